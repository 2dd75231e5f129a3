// The sync bar's texts, tones, icons and colours, and the full re-sync's messages.
#include "app/sync/engine/sync_bar.h"

#include <gtest/gtest.h>

#include <QTimeZone>

using namespace korvane;

namespace sync_bar_test {

// A fixed clock in UTC, handed in as the current time and used as the base of the last-sync times,
// so an expected "5 minutes ago" doesn't depend on when the tests run.
const QDateTime kNow(QDate(2026, 3, 1), QTime(10, 0), QTimeZone::utc());

// Owns the texts. The tests keep it in a local variable and pass *texts on, so the texts outlive
// the call that reads them.
struct Lang {
    std::unique_ptr<frame::AppLocalizations> texts;
    frame::GymContext gym;
};
// The digits default to western, so expected strings hold 0 to 9 even in Arabic unless a case asks
// for eastern. The braced return moves the new texts into the struct, as a unique_ptr can't be
// copied.
Lang lang(const char* code, frame::DigitSetting digits = frame::DigitSetting::western)
{
    return {frame::lookupAppLocalizations(QString::fromLatin1(code)),
            frame::GymContext(QString::fromLatin1(code), digits, QStringLiteral("Asia/Damascus"))};
}

TEST(SyncBar, TextToneIconAndColourFollowTheState)
{
    struct Case {
        const char* name;
        const char* language;
        // Filled by position below: syncing, offline, the last sync (nullopt for none), the
        // current time, the pending count and, where saves fail, a sixth value of true. Swapping
        // the two leading flags would still compile.
        sync::SyncBarInput in;
        QString text;
        QString icon;
        QString colour;
        bool tinted;
        bool actions;
    };
    // The cases pin down which state wins. A running sync gives an untinted "Syncing…" with the
    // actions off. Failing saves replace both the offline and the last-sync text and turn the
    // colour to danger. Ages count in whole units: 300 s is 5 minutes, and 25 * 3600 = 90000 s is
    // 1 day, which is danger even with nothing pending. One pending operation is danger when there
    // was no sync yet, while two with a sync 600 s ago are a warning.
    const QList<Case> cases{
        {"syncing", "en", {true, false, kNow.addSecs(-300), kNow, 0}, "Syncing…", "sync", "muted", false, false},
        {"offline with 3 pending",
         "en",
         {false, true, kNow.addSecs(-300), kNow, 3},
         "Offline — work is saved on this phone · 3 pending",
         "cloud-off",
         "warning",
         true,
         true},
        {"last sync 5 minutes ago",
         "en",
         {false, false, kNow.addSecs(-300), kNow, 0},
         "Last sync 5 minutes ago",
         "cloud-done",
         "muted",
         false,
         true},
        {"never synced, nothing pending",
         "en",
         {false, false, std::nullopt, kNow, 0},
         "Not synced yet",
         "cloud-done",
         "muted",
         false,
         true},
        {"never synced, one pending: stale",
         "en",
         {false, false, std::nullopt, kNow, 1},
         "Not synced yet · 1 pending",
         "cloud-upload",
         "danger",
         true,
         true},
        {"25 hours ago: stale",
         "en",
         {false, false, kNow.addSecs(-25 * 3600), kNow, 0},
         "Last sync 1 day ago",
         "cloud-upload",
         "danger",
         true,
         true},
        {"offline and normal tone: amber",
         "en",
         {false, true, kNow.addSecs(-60), kNow, 0},
         "Offline — work is saved on this phone",
         "cloud-off",
         "warning",
         true,
         true},
        {"Arabic, two pending",
         "ar",
         {false, false, kNow.addSecs(-600), kNow, 2},
         "آخر مزامنة منذ 10 دقائق · عمليتان معلّقتان",
         "cloud-upload",
         "warning",
         true,
         true},
        {"Arabic syncing", "ar", {true, false, std::nullopt, kNow, 0}, "جارٍ المزامنة…", "sync", "muted", false, false},
        // Saves that fail are never reported as saved, offline or not.
        {"offline while saves fail",
         "en",
         {false, true, kNow.addSecs(-60), kNow, 3, true},
         "Couldn't save on this phone — restart the app · 3 pending",
         "cloud-off",
         "danger",
         true,
         true},
        {"online while saves fail",
         "en",
         {false, false, kNow.addSecs(-60), kNow, 0, true},
         "Couldn't save on this phone — restart the app",
         "cloud-off",
         "danger",
         true,
         true},
        {"Arabic, offline while saves fail",
         "ar",
         {false, true, kNow.addSecs(-60), kNow, 0, true},
         "تعذّر الحفظ على الهاتف — أعد تشغيل التطبيق",
         "cloud-off",
         "danger",
         true,
         true},
    };
    for (const Case& c : cases) {
        // Names the case in a failure message. The EXPECT checks don't stop the loop, so one run
        // reports the wrong fields of several cases.
        SCOPED_TRACE(c.name);
        const Lang l = lang(c.language);
        const sync::SyncBarState s = sync::syncBarStateOf(c.in, *l.texts, l.gym);
        EXPECT_EQ(s.text, c.text);
        EXPECT_EQ(s.icon, c.icon);
        EXPECT_EQ(s.colorRole, c.colour);
        EXPECT_EQ(s.tinted, c.tinted);
        EXPECT_EQ(s.actionsEnabled, c.actions);
        // The key follows the offline flag, not the icon: "online while saves fail" shows
        // cloud-off and still has no key. A null QString equals an empty one, so either passes.
        EXPECT_EQ(s.key, c.in.offline ? QStringLiteral("offline-bar") : QString());
    }
}

TEST(SyncBar, HintAndEasternDigits)
{
    const Lang en = lang("en");
    EXPECT_EQ(sync::syncBarStateOf({false, false, kNow, kNow, 0}, *en.texts, en.gym).hint,
              QStringLiteral("Tap to sync now. Long-press for a full re-sync"));
    const Lang ar = lang("ar", frame::DigitSetting::eastern);
    const sync::SyncBarState s = sync::syncBarStateOf({false, true, kNow, kNow, 5}, *ar.texts, ar.gym);
    // The count 5 comes out as ٥, with the Arabic plural used for 3 to 10.
    EXPECT_EQ(s.text, QStringLiteral("غير متصل — العمل محفوظ على الهاتف · ٥ عمليات معلّقة"));
    EXPECT_EQ(s.hint, QStringLiteral("اضغط للمزامنة الآن. اضغط مطولاً لإعادة مزامنة كاملة"));
}

TEST(SyncBar, PendingCountIsPlainDecimal)
{
    struct Case {
        const char* language;
        frame::DigitSetting digits;
        qint64 pending;
        QString text;
    };
    // The count has no grouping marks, so a million stays seven bare digits. The Arabic noun
    // follows the count modulo 100: 103 leaves 3, which lies in 3 to 10 and takes عمليات, while
    // 1500 leaves 0 and 12345 leaves 45, and both take عملية.
    const QList<Case> cases{
        {"en", frame::DigitSetting::western, 1500, "Offline — work is saved on this phone · 1500 pending"},
        {"en", frame::DigitSetting::western, 1000000, "Offline — work is saved on this phone · 1000000 pending"},
        {"ar", frame::DigitSetting::western, 1500, "غير متصل — العمل محفوظ على الهاتف · 1500 عملية معلّقة"},
        {"ar", frame::DigitSetting::eastern, 12345, "غير متصل — العمل محفوظ على الهاتف · ١٢٣٤٥ عملية معلّقة"},
        {"ar", frame::DigitSetting::western, 103, "غير متصل — العمل محفوظ على الهاتف · 103 عمليات معلّقة"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const Lang l = lang(c.language, c.digits);
        EXPECT_EQ(sync::syncBarStateOf({false, true, kNow, kNow, c.pending}, *l.texts, l.gym).text, c.text);
    }
}

TEST(SyncBar, ResyncMessages)
{
    struct Case {
        const char* language;
        // The result's parts, not the result: GCC 12 misreads copies of an optional inside an
        // initializer list as uninitialised.
        bool done;
        int pendingCount;
        const char* errorCode;  // none when null
        QString message;
    };
    // A pending count above 0 decides the message even when there is an error code: 12 with
    // "network" still says that nothing was deleted. With a count of 0, "network" and "server"
    // lead to the same advice, each in its language.
    const QList<Case> cases{
        {"en", true, 0, nullptr, "Re-sync complete."},
        {"ar", true, 0, nullptr, "اكتملت إعادة المزامنة."},
        {"en", false, 1, nullptr,
         "1 operation hasn't been uploaded yet, so nothing was deleted. Check the connection and try again."},
        {"en", false, 12, "network",
         "12 operations haven't been uploaded yet, so nothing was deleted. Check the connection and try again."},
        {"ar", false, 1, nullptr, "توجد عملية لم تُرفع بعد، فلم يُحذف شيء. تحقق من الاتصال وحاول مرة أخرى."},
        {"ar", false, 3, nullptr, "توجد 3 عمليات لم تُرفع بعد، فلم يُحذف شيء. تحقق من الاتصال وحاول مرة أخرى."},
        {"en", false, 0, "network", "Couldn't finish the re-sync. Check the connection, then tap the sync bar."},
        {"ar", false, 0, "server", "تعذّر إكمال إعادة المزامنة. تحقق من الاتصال ثم اضغط على شريط المزامنة."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        const Lang l = lang(c.language);
        frame::ResyncResult result;
        result.done = c.done;
        result.pendingCount = c.pendingCount;
        // A null code has to leave errorCode unset. Handing null to fromLatin1 would give an empty
        // string, and the result would then carry an error code.
        if (c.errorCode) {
            result.errorCode = QString::fromLatin1(c.errorCode);
        }
        EXPECT_EQ(sync::resyncMessage(result, *l.texts, l.gym), c.message);
    }
}

}  // namespace sync_bar_test
