#include "app/sync/engine/sync_bar.h"

#include "app/frame/plural.h"

namespace korvane::sync {

namespace {

QString pick(const frame::AppLocalizations& t, const char* en, const char* ar)
{
    return t.isEnglish() ? QString::fromUtf8(en) : QString::fromUtf8(ar);
}

// The bar's pending text: the count in plain decimal, never the compact "1.5K" form.
QString pendingText(qint64 count, const frame::AppLocalizations& t)
{
    static const frame::PluralForms ar{.one = QString::fromUtf8("عملية معلّقة"),
                                       .two = QString::fromUtf8("عمليتان معلّقتان"),
                                       .few = QString::fromUtf8("{n} عمليات معلّقة"),
                                       .many = QString::fromUtf8("{n} عملية معلّقة"),
                                       .other = QString::fromUtf8("{n} عملية معلّقة")};
    static const frame::PluralForms en{.one = QStringLiteral("1 pending"), .other = QStringLiteral("{n} pending")};
    QString form = frame::selectPluralForm(count, t.localeName(), t.isEnglish() ? en : ar);
    return form.replace(QStringLiteral("{n}"), frame::formatPlainCount(count));
}

}  // namespace

SyncBarState syncBarStateOf(const SyncBarInput& in, const frame::AppLocalizations& texts, const frame::GymContext& gym)
{
    SyncBarState s;
    s.tone = syncHealthOf(in.lastSyncAt, in.now, in.pending);

    QString status;
    if (in.storageFailing) {
        // Never "saved on this phone" while saves fail; a restart says why.
        status = pick(texts, "Couldn't save on this phone — restart the app", "تعذّر الحفظ على الهاتف — أعد تشغيل التطبيق");
    } else if (in.syncing) {
        status = pick(texts, "Syncing…", "جارٍ المزامنة…");
    } else if (in.offline) {
        status = pick(texts, "Offline — work is saved on this phone", "غير متصل — العمل محفوظ على الهاتف");
    } else if (!in.lastSyncAt) {
        status = pick(texts, "Not synced yet", "لم تتم المزامنة بعد");
    } else {
        status = pick(texts, "Last sync ", "آخر مزامنة ")
            + gym.relativeTimeText(db::DateTime::fromQDateTime(*in.lastSyncAt), db::DateTime::fromQDateTime(in.now), texts);
    }
    s.text = status;
    if (in.pending > 0) {
        s.text += QStringLiteral(" · ") + gym.localizeDigits(pendingText(in.pending, texts));
    }

    if (in.storageFailing) s.icon = QStringLiteral("cloud-off");
    else if (in.syncing) s.icon = QStringLiteral("sync");
    else if (in.offline) s.icon = QStringLiteral("cloud-off");
    else if (s.tone == SyncTone::normal) s.icon = QStringLiteral("cloud-done");
    else s.icon = QStringLiteral("cloud-upload");

    if (s.tone == SyncTone::stale || in.storageFailing) s.colorRole = QStringLiteral("danger");
    else if (s.tone == SyncTone::pending || in.offline) s.colorRole = QStringLiteral("warning");
    else s.colorRole = QStringLiteral("muted");
    s.tinted = s.tone != SyncTone::normal || in.offline || in.storageFailing;
    if (in.offline) s.key = QStringLiteral("offline-bar");
    s.hint = pick(texts, "Tap to sync now", "اضغط للمزامنة الآن") + QStringLiteral(". ") +
             pick(texts, "Long-press for a full re-sync", "اضغط مطولاً لإعادة مزامنة كاملة");
    s.actionsEnabled = !in.syncing;
    return s;
}

FullResyncTexts fullResyncTexts(const frame::AppLocalizations& t)
{
    return {pick(t, "Full re-sync?", "إعادة مزامنة كاملة؟"),
            pick(t,
                 "The gym data on this phone is deleted and downloaded again from the server. Nothing is lost: unsent "
                 "work is uploaded first, and if that fails nothing is deleted. Needs internet and may take a minute.",
                 "يُحذف ما على هذا الهاتف من بيانات النادي ثم يُنزَّل كاملاً من الخادم. لا يُفقد أي عمل: العمليات غير "
                 "المرفوعة تُرفع أولاً، وإن تعذّر ذلك لا يُحذف شيء. يحتاج اتصالاً بالإنترنت وقد يستغرق دقيقة."),
            pick(t, "Cancel", "إلغاء"), pick(t, "Re-sync", "إعادة المزامنة")};
}

QString resyncMessage(const frame::ResyncResult& result, const frame::AppLocalizations& t, const frame::GymContext& gym)
{
    if (result.done) return pick(t, "Re-sync complete.", "اكتملت إعادة المزامنة.");
    if (result.pendingCount > 0) {
        QString text;
        if (result.pendingCount == 1) {
            text = pick(t, "1 operation hasn't been uploaded yet, so nothing was deleted. Check the connection and try again.",
                        "توجد عملية لم تُرفع بعد، فلم يُحذف شيء. تحقق من الاتصال وحاول مرة أخرى.");
        } else {
            const QString n = frame::formatPlainCount(result.pendingCount);
            text = t.isEnglish()
                       ? n + QStringLiteral(" operations haven't been uploaded yet, so nothing was deleted. Check the "
                                            "connection and try again.")
                       : QStringLiteral("توجد ") + n +
                             QStringLiteral(" عمليات لم تُرفع بعد، فلم يُحذف شيء. تحقق من الاتصال وحاول مرة أخرى.");
        }
        return gym.localizeDigits(text);
    }
    return pick(t, "Couldn't finish the re-sync. Check the connection, then tap the sync bar.",
                "تعذّر إكمال إعادة المزامنة. تحقق من الاتصال ثم اضغط على شريط المزامنة.");
}

}  // namespace korvane::sync
