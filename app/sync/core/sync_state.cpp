/*
 * Turns the stored sync texts into a clock offset and a last-sync instant, and derives the tone
 * and the offline flag from plain values, with no database access.
 */
#include "app/sync/core/sync_state.h"

namespace korvane::sync {

ServerClock ServerClock::fromOffsetText(const std::optional<QString>& text)
{
    bool ok = false;
    const qint64 ms = text.value_or(QString()).trimmed().toLongLong(&ok);
    return ServerClock{ok ? ms : 0};
}

std::optional<QDateTime> lastSyncAtFromText(const std::optional<QString>& text)
{
    if (!text) return std::nullopt;
    const QDateTime dt = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!dt.isValid()) return std::nullopt;
    return dt.toUTC();
}

SyncTone syncHealthOf(const std::optional<QDateTime>& lastSyncAt, const QDateTime& now, qint64 pending)
{
    constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;
    // Exactly 24 hours (86400000 ms) since the last sync is not stale yet, one millisecond more
    // is. Never synced is stale only while something is pending.
    if (lastSyncAt) {
        if (now.toMSecsSinceEpoch() - lastSyncAt->toMSecsSinceEpoch() > kDayMs) return SyncTone::stale;
    } else if (pending > 0) {
        return SyncTone::stale;
    }
    return pending < 1 ? SyncTone::normal : SyncTone::pending;
}

bool offlineOf(const std::optional<bool>& online, bool lastErrorWasNetwork)
{
    return !(online.value_or(true) && !lastErrorWasNetwork);
}

}  // namespace korvane::sync
