// The settings list without a server: which rows each role sees, the subtitles the list
// computes, the digit row's owner rule, and the offline flag the sync bar shows.
#include "app/database/app_database.h"
#include "app/frame/frame_providers.h"
#include "app/frame/preferences_store.h"
#include "app/frame/views/app_scope.h"
#include "app/settings/data/settings_list.h"
#include "app/settings/views/settings_list_views.h"
#include "app/sync/engine/sync_bindings.h"
#include "support/async_test.h"

#include <gtest/gtest.h>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace korvane;
using frame::UserRole;
using korvane::test::await;

namespace {

// Both ends are included, so rowRange(11, 17) gives seven numbers. A last below first gives an
// empty list.
QList<int> rowRange(int first, int last)
{
    QList<int> out;
    for (int n = first; n <= last; ++n) out << n;
    return out;
}

TEST(SettingsRows, EachRoleSeesItsRowSet)
{
    // Staff lose rows 2 to 10, check-in loses row 18 as well, and with no role row 1 goes too.
    // Check-in and signed out both come to 22 rows, so a check on the size alone could not tell
    // them apart.
    const struct {
        const char* name;
        std::optional<UserRole> role;
        QList<int> rows;
    } cases[] = {
        {"owner", UserRole::owner, rowRange(1, 32)},
        {"staff", UserRole::staff, QList<int>{1} + rowRange(11, 32)},
        {"checkin", UserRole::checkin, QList<int>{1} + rowRange(11, 17) + rowRange(19, 32)},
        {"signed out", std::nullopt, rowRange(11, 32)},
    };
    for (const auto& c : cases) {
        // Comparing whole lists makes a missing row, an extra row and a wrong order fail alike.
        EXPECT_EQ(settings::settingsRowsFor(c.role), c.rows) << c.name;
    }
    // The table holds each row once, in order, and only the rows that open pages have routes.
    int expected = 1;
    for (const settings::SettingsRowSpec& row : settings::settingsRowTable()) {
        EXPECT_EQ(row.number, expected++);
        // Two kinds of row count as opening a page, so a new kind that navigates has to be added
        // here too.
        const bool opens =
            row.kind == settings::SettingsRowKind::page || row.kind == settings::SettingsRowKind::whatsapp;
        // Comparing with opens tests both directions: a row that opens a page must have the
        // prefix, and a row of another kind must not have it.
        EXPECT_EQ(QString::fromLatin1(row.route).startsWith(QLatin1String("/settings/")), opens) << row.number;
    }
    // The counter starts at 1 and moves once per row, so 33 means 32 rows were seen. The loop
    // alone would not notice a table cut short at its end.
    EXPECT_EQ(expected, 33);
}

TEST(SettingsRows, UnreadAndReminderSubtitlesFollowLanguagePluralAndDigits)
{
    // The two contexts differ in nothing but the digit setting. The language comes from the
    // separate flag, which is why English text with the eastern context still expects an eastern
    // digit.
    const frame::GymContext western(QStringLiteral("ar"), frame::DigitSetting::western, QStringLiteral("UTC"));
    const frame::GymContext eastern(QStringLiteral("ar"), frame::DigitSetting::eastern, QStringLiteral("UTC"));
    // A count of 0 gives no subtitle at all, not an empty one. In Arabic 1 and 2 are written as
    // words without a digit, 3 takes the plural noun, and 11 and 100 share one form.
    const struct {
        qint64 count;
        bool english;
        const frame::GymContext* ctx;
        std::optional<QString> text;
    } unread[] = {
        {0, false, &eastern, std::nullopt},
        {0, true, &western, std::nullopt},
        {1, false, &western, QStringLiteral("إشعار واحد غير مقروء")},
        {2, false, &eastern, QStringLiteral("إشعاران غير مقروءان")},
        {3, false, &western, QStringLiteral("3 إشعارات غير مقروءة")},
        {11, false, &eastern, QStringLiteral("١١ إشعاراً غير مقروء")},
        {11, false, &western, QStringLiteral("11 إشعاراً غير مقروء")},
        {100, false, &western, QStringLiteral("100 إشعاراً غير مقروء")},
        {1, true, &western, QStringLiteral("1 unread notification")},
        {2, true, &eastern, QStringLiteral("٢ unread notifications")},
    };
    for (const auto& c : unread) {
        EXPECT_EQ(settings::unreadNotificationsSubtitle(c.count, *c.ctx, c.english), c.text)
            << c.count << " english " << c.english;
    }

    // The days are listed from the largest down whatever order they come in: {3, 7, 1} reads 7, 3,
    // 1. An empty list gives a sentence asking for a day, not an empty string.
    const struct {
        QList<qint64> days;
        bool english;
        const frame::GymContext* ctx;
        QString text;
    } reminders[] = {
        {{2, 1}, true, &western, QStringLiteral("2 days before · 1 day before")},
        {{2, 1}, false, &western, QStringLiteral("قبل يومين · قبل يوم")},
        {{1, 3}, true, &western, QStringLiteral("3 days before · 1 day before")},
        {{3, 7, 1}, false, &eastern, QStringLiteral("قبل ٧ أيام · قبل ٣ أيام · قبل يوم")},
        {{}, true, &western, QStringLiteral("No reminders — pick at least one day.")},
        {{}, false, &eastern, QStringLiteral("بلا تذكيرات — اختر يوماً واحداً على الأقل.")},
    };
    for (const auto& c : reminders) {
        EXPECT_EQ(settings::reminderDaysSummary(c.days, *c.ctx, c.english), c.text) << c.text.toStdString();
    }
    // The Arabic plural forms of a day count past the chips' range.
    EXPECT_EQ(settings::reminderDayText(11, false), QStringLiteral("قبل 11 يوماً"));
    // 100 takes a different noun form from 11 here, unlike in the unread subtitle, where both
    // share one.
    EXPECT_EQ(settings::reminderDayText(100, false), QStringLiteral("قبل 100 يوم"));
}

// ---- The digit row and the offline flag in a container of their own ---------------------

class FixedSession : public frame::SessionNotifier {
public:
    FixedSession(frame::TokenStore& t, std::optional<frame::SessionSnapshot> s) : SessionNotifier(t), s_(std::move(s))
    {
    }

protected:
    // Returns a copy of the given snapshot without consulting any store or server, so a repeated
    // restore gives the same answer.
    QCoro::Task<std::optional<frame::SessionSnapshot>> restore() override { co_return s_; }

private:
    std::optional<frame::SessionSnapshot> s_;
};

// Members are destroyed in reverse order, so the directory must stay first: the preferences and
// database files lie in it and have to outlive the container. The scope refers to the container
// and therefore comes last.
struct RoleContainer {
    QTemporaryDir dir;
    std::unique_ptr<frame::ProviderContainer> container;
    std::unique_ptr<frame::AppScope> scope;

    explicit RoleContainer(std::optional<UserRole> role)
    {
        // Stays empty when no role is given, and the restore then ends without a session.
        std::optional<frame::SessionSnapshot> snapshot;
        if (role) snapshot = frame::SessionSnapshot{*role, false, "SYP", "SY"};
        // The database factory captures this, so the rig must stay where it was built. Its
        // declared destructor and owning pointers already rule out moves and copies.
        container = std::make_unique<frame::ProviderContainer>(std::vector<frame::ProviderOverride>{
            frame::overrideWithObject(frame::sharedPreferencesProvider,
                                      std::make_unique<frame::PreferencesStore>(dir.filePath("prefs.ini"))),
            frame::overrideWith(
                frame::appDatabaseProvider,
                [this](frame::ProviderContainer&) { return db::AppDatabase::open(dir.filePath("desk.sqlite")); }),
            frame::overrideWith(frame::sessionProvider, [snapshot](frame::ProviderContainer& c) {
                auto s = std::make_unique<FixedSession>(c.read(frame::tokenStoreProvider), snapshot);
                s->startRestore();
                return std::unique_ptr<frame::SessionNotifier>(std::move(s));
            })});
        // The restore started in the factory has to finish before a controller is attached, or a
        // test could read the role too early.
        await(container->read(frame::sessionProvider).future());
        scope = std::make_unique<frame::AppScope>(*container);
    }
    ~RoleContainer()
    {
        // The scope goes first, then the event loop gets a short turn for work still queued, and
        // the database is closed last, while the container that holds it is still alive.
        scope.reset();
        test::spinFor(20);
        await(container->read(frame::appDatabaseProvider).close());
    }
};

TEST(SettingsRows, OnlyTheOwnerMayChangeTheDigitsOthersSeeTheOwnerNote)
{
    const struct {
        UserRole role;
        bool editable;
        QString note;
    } cases[] = {
        {UserRole::owner, true, QString()},
        {UserRole::staff, false, QStringLiteral("يحدده مالك النادي لكل الأجهزة")},
        {UserRole::checkin, false, QStringLiteral("يحدده مالك النادي لكل الأجهزة")},
    };
    for (const auto& c : cases) {
        RoleContainer rig(c.role);
        // Declared after the rig so that it is destroyed before the scope it is given.
        settingsviews::DigitStyleController digits;
        digits.setApp(rig.scope.get());
        EXPECT_EQ(digits.editable(), c.editable) << int(c.role);
        EXPECT_EQ(digits.note(), c.note) << int(c.role);
        if (!c.editable) {
            // A choice from a role that may not make it starts nothing.
            digits.choose(QStringLiteral("eastern"));
            // Checked straight after the call, with no event loop turn between, so a save that had
            // begun could not already have finished unseen.
            EXPECT_FALSE(digits.busy()) << int(c.role);
            EXPECT_EQ(digits.style(), QStringLiteral("western")) << int(c.role);
        }
    }
}

TEST(SettingsRows, HeaderLineNamesTheRoleAndTheListFollowsTheLanguage)
{
    RoleContainer rig(UserRole::checkin);
    settingsviews::SettingsListController list;
    list.setApp(rig.scope.get());
    EXPECT_EQ(list.headerLine(), QStringLiteral("حضور فقط"));
    QStringList titles;
    for (const QVariant& row : list.rows()) titles << row.toMap().value("title").toString();
    EXPECT_TRUE(titles.contains(QStringLiteral("الإشعارات")));
    // The title found just above gives this absence its meaning, since an empty list would pass it
    // too.
    EXPECT_FALSE(titles.contains(QStringLiteral("الأرقام")));

    // Attached after setApp, so signals from the first load are not counted. One language choice
    // may signal more than once, hence the lower bound below.
    QSignalSpy changed(&list, &settingsviews::SettingsListController::changed);
    list.chooseLanguage(QStringLiteral("en"));
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(list.language(), QStringLiteral("en"));
    EXPECT_EQ(list.headerLine(), QStringLiteral("Check-in only"));
    EXPECT_TRUE(rig.container->read(frame::localeProvider).isUserChoice());

    list.chooseTheme(QStringLiteral("light"));
    EXPECT_EQ(list.themeMode(), QStringLiteral("light"));
    // Reads the shared provider as well, because the controller could report the new theme without
    // passing it on.
    EXPECT_EQ(rig.container->read(frame::themeModeProvider).state(), frame::ThemeMode::light);

    // The sound must start switched on, otherwise turning it off below would prove nothing.
    ASSERT_TRUE(list.expiredSound());
    list.setExpiredSound(false);
    EXPECT_FALSE(list.expiredSound());
}

TEST(SyncOffline, OfflineUnlessOnlineAndTheLastPassDidNotFailWithNetwork)
{
    using server::ApiErrorCode;
    // Offline means that online is false or the last error is network. An unknown connection
    // without an error counts as online, and a server error alone does not make the desk offline.
    const struct {
        std::optional<bool> online;
        std::optional<ApiErrorCode> lastError;
        bool offline;
    } cases[] = {
        {std::nullopt, std::nullopt, false},         {true, std::nullopt, false},
        {true, ApiErrorCode::server, false},         {true, ApiErrorCode::network, true},
        {std::nullopt, ApiErrorCode::network, true}, {false, std::nullopt, true},
        {false, ApiErrorCode::server, true},
    };
    for (const auto& c : cases) {
        // A container per case keeps one case's state from reaching the next.
        RoleContainer rig(UserRole::owner);
        rig.container->read(sync::onlineProvider).setState(c.online);
        rig.container->read(sync::lastSyncErrorProvider).setState(c.lastError);
        // In the failure text -1 stands for an unset value.
        EXPECT_EQ(rig.container->read(sync::offlineProvider).value(), c.offline)
            << (c.online ? int(*c.online) : -1) << " " << (c.lastError ? int(*c.lastError) : -1);
    }

    // Connected, but the last pass found no connection: offline until a good pass.
    RoleContainer rig(UserRole::owner);
    auto& offline = rig.container->read(sync::offlineProvider);
    QSignalSpy changed(&offline, &frame::Notifier::changed);
    rig.container->read(sync::onlineProvider).setState(true);
    rig.container->read(sync::lastSyncErrorProvider).setState(ApiErrorCode::network);
    EXPECT_TRUE(offline.value());
    rig.container->read(sync::lastSyncErrorProvider).setState(std::nullopt);
    EXPECT_FALSE(offline.value());
    // Setting online to true leaves the value false and signals nothing. The network error turns
    // it true and clearing the error turns it false, which makes two signals, so the provider must
    // stay silent when its result does not change.
    EXPECT_EQ(changed.count(), 2);
}

}  // namespace
