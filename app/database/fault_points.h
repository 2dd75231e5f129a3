#pragma once
// Named places where a change is half-way between two durable states: inside a write's
// transaction, between a request and its answer, between a commit and what follows it.
// faultPoint does nothing until a handler is installed (a test's crash helper installs
// one that ends the process there); when none is, it costs one atomic load.
#include <QList>
#include <QString>

#include <atomic>
#include <optional>

namespace korvane::db {

enum class FaultPoint {
    writeBeforeOutboxRow,  // a desk write's transaction: the business rows written, the operation not yet
    writeBeforeCommit,     // the same transaction: the operation written, not yet committed
    writeBeforeSyncPoke,   // the write committed, the scheduler not yet asked for a pass
    pushAwaitingAnswer,    // a push batch handed to the network, its answer not yet read
    pushBeforeApply,       // the answer read, its results not yet applied
    pushInsideApply,       // the results' transaction, part of them written
    pullInsidePage,        // a pulled page's transaction: its rows written, its cursor not yet
    pullAfterPage,         // a page committed, the next request not yet made
    resyncInsideWipe,      // the full re-sync's wipe, part of the tables emptied
    resyncAfterWipe,       // the wipe committed, the second pass not yet started
};

using FaultHandler = void (*)(FaultPoint);

struct FaultPointName {
    FaultPoint point;
    const char* name;
};

// Every point with its name, in the order a write and a pass meet them.
const QList<FaultPointName>& faultPointNames();
std::optional<FaultPoint> faultPointNamed(const QString& name);
const char* faultPointName(FaultPoint point);

namespace detail {
extern std::atomic<FaultHandler> faultHandler;
}

// Installs the handler (none: back to doing nothing). The handler may run on the
// database's worker thread as well as on the UI thread.
void setFaultHandler(FaultHandler handler);

inline void faultPoint(FaultPoint point)
{
    if (const FaultHandler h = detail::faultHandler.load(std::memory_order_relaxed)) {
        h(point);
    }
}

}  // namespace korvane::db
