#pragma once
// The server clock, the last-sync time and the sync bar's tone.
#include <QDateTime>
#include <QString>
#include <optional>

namespace korvane::sync {

// Device clock corrected by the offset the sync measured (server minus device).
struct ServerClock {
    qint64 offsetMs = 0;

    QDateTime now() const { return QDateTime::currentDateTimeUtc().addMSecs(offsetMs); }
    bool operator==(const ServerClock&) const = default;

    // The stored "server_time_offset_ms" text; absent, empty or unreadable is 0.
    static ServerClock fromOffsetText(const std::optional<QString>& text);
};

// "last_sync_at" as an instant in UTC; absent or unreadable means never synced.
std::optional<QDateTime> lastSyncAtFromText(const std::optional<QString>& text);

enum class SyncTone { normal, pending, stale };

SyncTone syncHealthOf(const std::optional<QDateTime>& lastSyncAt, const QDateTime& now, qint64 pending);

// Offline unless the connection is up (unknown counts as up) and the last pass
// did not fail for want of a network.
bool offlineOf(const std::optional<bool>& online, bool lastErrorWasNetwork);

}  // namespace korvane::sync
