/*
 * Turns the facts of a sync into words, icon names and colour roles for the view, keeping no state
 * of its own. The bar is built from one health tone plus the storage, syncing and offline flags,
 * and its text, icon and colour each rank these in their own order. The outcome message of a full
 * re-sync is picked from its done flag and pending count alone.
 */
#include "app/sync/engine/sync_bar.h"

#include "app/frame/plural.h"
#include "app/sync/engine/sync_texts.h"

namespace korvane::sync {

SyncBarState syncBarStateOf(const SyncBarInput& in, const frame::AppLocalizations& l10n, const frame::GymContext& gym)
{
    SyncBarState s;
    s.tone = syncHealthOf(in.lastSyncAt, in.now, in.pending);

    QString status;
    if (in.storageFailing) {
        // Never "saved on this phone" while saves fail; a restart says why.
        status = l10n.text(texts::storageFailing);
    } else if (in.syncing) {
        status = l10n.text(texts::syncing);
    } else if (in.offline) {
        status = l10n.text(texts::offline);
    } else if (!in.lastSyncAt) {
        status = l10n.text(texts::notSyncedYet);
    } else {
        status = l10n.text(texts::lastSyncPrefix)
                 + gym.relativeTimeText(db::DateTime::fromQDateTime(*in.lastSyncAt),
                                        db::DateTime::fromQDateTime(in.now), l10n);
    }
    s.text = status;
    // The count follows whichever status won above, even the failing or syncing one; zero adds
    // nothing.
    if (in.pending > 0) {
        s.text += QStringLiteral(" · ") + gym.localizeDigits(l10n.pendingOpsPlainCount(in.pending));
    }

    if (in.storageFailing)
        s.icon = QStringLiteral("cloud-off");
    else if (in.syncing)
        s.icon = QStringLiteral("sync");
    else if (in.offline)
        s.icon = QStringLiteral("cloud-off");
    else if (s.tone == SyncTone::normal)
        s.icon = QStringLiteral("cloud-done");
    else
        s.icon = QStringLiteral("cloud-upload");

    // Colour ranks staleness above being offline: an offline bar with a stale tone turns danger,
    // while one with a normal tone is only a warning. Syncing has no say here.
    if (s.tone == SyncTone::stale || in.storageFailing)
        s.colorRole = QStringLiteral("danger");
    else if (s.tone == SyncTone::pending || in.offline)
        s.colorRole = QStringLiteral("warning");
    else
        s.colorRole = QStringLiteral("muted");
    s.tinted = s.tone != SyncTone::normal || in.offline || in.storageFailing;
    if (in.offline) s.key = QStringLiteral("offline-bar");
    s.hint = l10n.text(texts::tapToSync) + QStringLiteral(". ") + l10n.text(texts::longPressToResync);
    s.actionsEnabled = !in.syncing;
    return s;
}

FullResyncTexts fullResyncTexts(const frame::AppLocalizations& t)
{
    // Filled by position, and all four are strings, so a swapped pair would still compile.
    return {t.text(texts::resyncTitle), t.text(texts::resyncBody), t.text(frame::texts::cancel),
            t.text(texts::resyncConfirm)};
}

QString resyncMessage(const frame::ResyncResult& result, const frame::AppLocalizations& t, const frame::GymContext& gym)
{
    if (result.done) return t.text(texts::resyncDone);
    // Unsent work is named before the general failure. In English a count of 5 reads "5 operations
    // haven't been uploaded yet…", the prefix being empty there; 1 needs its own sentence.
    if (result.pendingCount > 0) {
        const QString text = result.pendingCount == 1
                                 ? t.text(texts::resyncOnePending)
                                 : t.text(texts::resyncPendingPrefix) + frame::formatPlainCount(result.pendingCount)
                                       + t.text(texts::resyncPendingSuffix);
        return gym.localizeDigits(text);
    }
    return t.text(texts::resyncFailed);
}

}  // namespace korvane::sync
