/*
 * Holds the installed fault handler and the table that ties each fault point to its text name.
 * Both lookups scan that one table, so a name and its point stay consistent in either direction.
 */
#include "app/database/fault_points.h"

namespace korvane::db {

namespace detail {
// Starts as null, which faultPoint treats as nothing to call.
std::atomic<FaultHandler> faultHandler{nullptr};
}

const QList<FaultPointName>& faultPointNames()
{
    static const QList<FaultPointName> names{
        {FaultPoint::writeBeforeOutboxRow, "write-before-outbox-row"},
        {FaultPoint::writeBeforeCommit, "write-before-commit"},
        {FaultPoint::writeBeforeSyncPoke, "write-before-sync-poke"},
        {FaultPoint::pushAwaitingAnswer, "push-awaiting-answer"},
        {FaultPoint::pushBeforeApply, "push-before-apply"},
        {FaultPoint::pushInsideApply, "push-inside-apply"},
        {FaultPoint::pullInsidePage, "pull-inside-page"},
        {FaultPoint::pullAfterPage, "pull-after-page"},
        {FaultPoint::resyncInsideWipe, "resync-inside-wipe"},
        {FaultPoint::resyncAfterWipe, "resync-after-wipe"},
    };
    return names;
}

std::optional<FaultPoint> faultPointNamed(const QString& name)
{
    // The match is exact and case-sensitive; an unknown name gives nullopt.
    for (const FaultPointName& n : faultPointNames()) {
        if (name == QLatin1String(n.name)) return n.point;
    }
    return std::nullopt;
}

const char* faultPointName(FaultPoint point)
{
    for (const FaultPointName& n : faultPointNames()) {
        if (n.point == point) return n.name;
    }
    return "";
}

void setFaultHandler(FaultHandler handler)
{
    // Relaxed order publishes only the pointer itself; data the handler reads needs its own
    // synchronisation.
    detail::faultHandler.store(handler, std::memory_order_relaxed);
}

}  // namespace korvane::db
