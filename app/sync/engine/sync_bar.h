#pragma once
// What the sync status bar shows and the full re-sync's outcome message, decided here
// so the view only lays them out.
#include "app/frame/app_localizations.h"
#include "app/frame/gym_context.h"
#include "app/frame/sync_scheduler.h"
#include "app/sync/core/sync_state.h"

#include <QDateTime>
#include <optional>

namespace korvane::sync {

struct SyncBarInput {
    bool syncing = false;
    bool offline = false;
    std::optional<QDateTime> lastSyncAt;
    QDateTime now;
    qint64 pending = 0;
    // Saving on this desk fails for the file's or the disk's sake: work is not being kept.
    bool storageFailing = false;
};

struct SyncBarState {
    QString text;  // status and pending joined by " · "
    SyncTone tone = SyncTone::normal;
    QString icon;         // "sync", "cloud-done", "cloud-upload", "cloud-off"
    QString colorRole;    // "muted", "warning", "danger"
    bool tinted = false;  // background in the colour at 12 %
    QString key;          // "offline-bar" while offline
    QString hint;         // accessibility hint
    bool actionsEnabled = true;
    bool operator==(const SyncBarState&) const = default;
};

SyncBarState syncBarStateOf(const SyncBarInput& in, const frame::AppLocalizations& texts, const frame::GymContext& gym);

struct FullResyncTexts {
    QString title, body, cancel, confirm;
};
FullResyncTexts fullResyncTexts(const frame::AppLocalizations& texts);

// The snack bar after a full re-sync.
QString resyncMessage(const frame::ResyncResult& result, const frame::AppLocalizations& texts,
                      const frame::GymContext& gym);

}  // namespace korvane::sync
