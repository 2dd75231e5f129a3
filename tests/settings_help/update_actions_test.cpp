// The update banner and the update page as the views drive them: the close action and
// the 72 hours on a fake clock (also across a restart), the download address and its
// failure snack, the page's explanation and notes.
#include "app/frame/frame_providers.h"
#include "app/settings/core/external_links.h"
#include "app/settings/data/help_updates.h"
#include "app/settings/views/help_views.h"
#include "app/sync/views/sync_views.h"
#include "support/async_test.h"
#include "support/fake_timer_service.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

using namespace korvane;

namespace update_actions_test {

// One hour in milliseconds, 3,600,000, so 72 * kHour is 259,200,000. It is 64 bits wide like
// `skew`, which is worked out from it.
constexpr qint64 kHour = 60LL * 60 * 1000;
// What a download must open when no address is held: the webBaseUrl set in start() plus the
// installer's path. Change the host in both places or the fallback cases fail.
const QString kInstaller = QStringLiteral("https://web.korvane.test/download/korvane-setup.exe");

// The fake timers of the fixture, handed to a container that owns its timer service.
class SharedTimers final : public frame::TimerService {
public:
    // Keeps a reference and owns nothing. Each container can destroy its own wrapper while the
    // fixture's one fake service goes on counting.
    explicit SharedTimers(test::FakeTimerService& t) : t_(t) {}
    std::unique_ptr<frame::TimerHandle> singleShot(int ms, std::function<void()> fire) override
    {
        return t_.singleShot(ms, std::move(fire));
    }
    std::unique_ptr<frame::TimerHandle> periodic(int ms, std::function<void()> fire) override
    {
        return t_.periodic(ms, std::move(fire));
    }

private:
    // The fake must outlive every container that holds a wrapper. The fixture sees to this by
    // declaring `timers` before `container`.
    test::FakeTimerService& t_;
};

// Runs the real update bindings with the clock, the timers, the link opener and the preferences
// path replaced. Nothing starts in a SetUp, so a test must call start() before it touches
// `container`, which is null until then.
class UpdateViews : public ::testing::Test {
protected:
    // A fresh container over the same preferences file: a start of the app.
    void start(const QString& language = QStringLiteral("en"), const QString& digits = QStringLiteral("western"))
    {
        // The old container goes first, so its preferences store is gone before a new one opens
        // the same file.
        container.reset();
        auto prefs = std::make_unique<frame::PreferencesStore>(dir.filePath("prefs.ini"));
        // Language and digits are written on each start and replace what the file held. Other
        // keys, such as the time of a dismissal, stay in the file and are what a restart finds.
        test::await(prefs->setString(frame::prefkeys::locale, language));
        test::await(prefs->setString(frame::prefkeys::digits, digits));
        settings::DeploymentSettings deployment;
        deployment.webBaseUrl = QUrl(QStringLiteral("https://web.korvane.test"));
        std::vector<frame::ProviderOverride> o{
            frame::overrideWithObject(frame::sharedPreferencesProvider, std::move(prefs)),
            frame::overrideWithValue(frame::platformInfoProvider,
                                     frame::AppDeviceInfo{"0.9.3", "15", "windows", "DESK-1"}),
            frame::overrideWithValue(settings::deploymentSettingsProvider, deployment),
            frame::overrideWith(frame::timerServiceProvider,
                                [this](frame::ProviderContainer&) {
                                    // Every container gets a new wrapper around the same fake, so
                                    // timers.now() does not go back to zero on a restart.
                                    return std::unique_ptr<frame::TimerService>(std::make_unique<SharedTimers>(timers));
                                }),
            frame::overrideWithValue(settings::updateClockProvider,
                                     settings::UpdateClock([this] { return epoch.addMSecs(skew + timers.now()); })),
            frame::overrideWithValue(settings::openExternalUrlProvider,
                                     settings::OpenExternalUrl([this](const QUrl& u) {
                                         // Notes the address even when the answer is a failure.
                                         // `opens` is read at the moment of the call, so a test
                                         // may change it after start().
                                         opened << u.toString();
                                         return opens;
                                     })),
        };
        for (auto& b : settings::updateBindings()) o.push_back(std::move(b));
        container = std::make_unique<frame::ProviderContainer>(std::move(o));
        // The messenger belongs to the container, so each start has to connect again. `snacks`
        // itself is not emptied here and keeps the texts of earlier starts.
        QObject::connect(&container->read(frame::messengerKeyProvider), &frame::AppMessenger::messageRequested,
                         [this](const QString& text) { snacks << text; });
    }
    void hold(const settings::UpdateInfo& info)
    {
        // Waits until the save is finished, so a view made or asked after this call finds the info
        // in place.
        test::await(container->read(settings::updateInfoProvider).save(info));
    }

    QTemporaryDir dir;
    // Members are destroyed in reverse order: declared above the container, the fake timers are
    // still there while the container and its timer handles go.
    test::FakeTimerService timers;
    qint64 skew = 0;  // moves the clock without firing timers: time that passed while the app was closed
    // The app's time is epoch + skew + timers.now(). After advancing 71 hours with no skew it
    // reads 4 December, 08:00 UTC, and one hour later the 72 hours are full.
    const QDateTime epoch = QDateTime(QDate(2026, 12, 1), QTime(9, 0), Qt::UTC);
    std::unique_ptr<frame::ProviderContainer> container;
    QStringList opened;
    QStringList snacks;
    bool opens = true;
};

TEST_F(UpdateViews, AClosedBannerStaysAwayFor72HoursAlsoAcrossARestart)
{
    start();
    // The running version is 0.9.3: 0.9.4 is newer and 0.9.0 is older, so the update is offered
    // but not required. Only then may the banner show.
    hold({"0.9.4", "0.9.0", kInstaller, {}});
    settings::UpdateBannerController banner;
    banner.setContainer(container.get());
    ASSERT_TRUE(banner.shown());
    EXPECT_EQ(banner.text(), "Update available 0.9.4");

    int changes = 0;
    QObject::connect(&banner, &settings::UpdateBannerController::changed, [&] { ++changes; });
    banner.dismiss();
    EXPECT_FALSE(banner.shown());
    // The banner hides at once, but the time of the dismissal is stored later, from the event
    // loop. The next check dereferences that value and the restarts below depend on it, so wait
    // for it here.
    ASSERT_TRUE(test::spinUntil([&] {
        return container->read(frame::sharedPreferencesProvider).getString("app_update.dismissed_at").has_value();
    }));
    // Compared as a time, not as text, so the exact ISO form does not matter. It equals epoch
    // because neither the timers nor the skew have moved yet.
    EXPECT_EQ(QDateTime::fromString(
                  *container->read(frame::sharedPreferencesProvider).getString("app_update.dismissed_at"), Qt::ISODate),
              epoch);

    // Left open on the desk: hidden an hour before the end, back at 72 hours by itself.
    timers.advance(71 * kHour);
    EXPECT_FALSE(banner.shown());
    // Forget the signals of the dismissal, so that the count below can only come from the banner's
    // return.
    changes = 0;
    // Nothing touches the banner between this step and the check, so its return must come from a
    // timer of its own and be announced by `changed`.
    timers.advance(kHour);
    EXPECT_TRUE(banner.shown());
    EXPECT_GT(changes, 0);

    // A start of the app some time after the same dismissal.
    const std::pair<qint64, bool> restarts[] = {{71 * kHour, false}, {72 * kHour - 1, false}, {72 * kHour, true}};
    for (const auto& [after, shown] : restarts) {
        SCOPED_TRACE(after);
        // The timers already stand at 72 hours, so the skew is the difference: minus one hour for
        // the first case, minus one millisecond for the second, zero for the third. The clock then
        // reads epoch + after without firing a timer.
        skew = after - timers.now();
        start();
        settings::UpdateBannerController again;
        again.setContainer(container.get());
        // The limit is exact: one millisecond short of 72 hours still hides the banner, 72 hours
        // to the millisecond shows it.
        EXPECT_EQ(again.shown(), shown);
    }
}

TEST_F(UpdateViews, TheDownloadOpensTheHeldAddressOrElseTheInstaller)
{
    struct Case {
        const char* name;
        std::optional<settings::UpdateInfo> held;
        QString expected;
    };
    start();
    // This reference dies with the first container, which the loop below resets. The cases are
    // built as values before that, so do not use the notifier inside the loop.
    const auto& notifier = container->read(settings::updateInfoProvider);
    const Case cases[] = {
        {"nothing held", std::nullopt, kInstaller},
        {"/me without download_url", notifier.fromAppUpdate("1.0.0", "1.0.0", std::nullopt, {}), kInstaller},
        {"/me with download_url",
         notifier.fromAppUpdate("1.0.0", "1.0.0", QStringLiteral("https://dl.korvane.test/1.0.0/setup.exe"), {}),
         QStringLiteral("https://dl.korvane.test/1.0.0/setup.exe")},
    };
    for (const Case& c : cases) {
        // Both views must choose the same address, so each of the three cases runs twice, six runs
        // in all.
        for (const bool page : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (page ? " (update page)" : " (banner)"));
            container.reset();
            // Deleted between two containers, so that nothing saved in the run before reaches this
            // one. Without it "nothing held" would be true only by its place in the order.
            QFile::remove(dir.filePath("prefs.ini"));
            start();
            if (c.held) hold(*c.held);
            opened.clear();
            if (page) {
                settings::UpdateRequiredController view;
                view.setContainer(container.get());
                view.download();
            } else {
                settings::UpdateBannerController view;
                view.setContainer(container.get());
                view.download();
            }
            // Comparing the whole list also proves that one click opens one address, not two.
            EXPECT_EQ(opened, QStringList{c.expected});
            // `snacks` is never cleared in this test, so the check covers all runs so far.
            EXPECT_TRUE(snacks.isEmpty());
        }
    }
}

TEST_F(UpdateViews, ALinkThatDoesNotOpenEndsInTheSnackInTheAppLanguage)
{
    const std::pair<const char*, const char*> languages[] = {{"en", "Couldn't open that app on this device."},
                                                             {"ar", "تعذّر فتح التطبيق المطلوب على هذا الجهاز."}};
    for (const auto& [language, text] : languages) {
        SCOPED_TRACE(language);
        start(QString::fromLatin1(language));
        // start() does not reset this flag. The link fails for both languages, and the page has to
        // turn the opener's false into a message.
        opens = false;
        snacks.clear();
        settings::UpdateRequiredController view;
        view.setContainer(container.get());
        view.download();
        EXPECT_EQ(snacks, QStringList{QString::fromUtf8(text)});
    }
}

TEST_F(UpdateViews, TheUpdatePageExplainsInTheGymDigitsAndShowsTheNotesItHas)
{
    start(QStringLiteral("ar"), QStringLiteral("eastern"));
    settings::UpdateRequiredController page;
    page.setContainer(container.get());
    // Nothing held yet: the minimum is empty, and no notes.
    EXPECT_EQ(page.explanation(),
              QString::fromUtf8("نسختك ٠.٩.٣ أقدم من أقدم نسخة مدعومة (). حمّل التحديث ثم افتح التطبيق من جديد."));
    EXPECT_EQ(page.notes(), "");

    // Only English notes: shown in Arabic too.
    hold({"1.0.0", "1.0.0", kInstaller, {{"en", "Faster sync."}}});
    // The same page object is asked again without a second setContainer(), so its text has to
    // follow the info held now. The minimum that was empty reads 1.0.0 in eastern digits.
    EXPECT_EQ(page.explanation(),
              QString::fromUtf8("نسختك ٠.٩.٣ أقدم من أقدم نسخة مدعومة (١.٠.٠). حمّل التحديث ثم افتح التطبيق من جديد."));
    EXPECT_EQ(page.notes(), "Faster sync.");
    hold({"1.0.0", "1.0.0", kInstaller, {{"en", "Faster sync."}, {"ar", QString::fromUtf8("مزامنة أسرع.")}}});
    // With both languages held, the app's own language wins over the English text.
    EXPECT_EQ(page.notes(), QString::fromUtf8("مزامنة أسرع."));

    // The banner never shows for a required update.
    settings::UpdateBannerController banner;
    banner.setContainer(container.get());
    // The minimum 1.0.0 is above the running 0.9.3, which makes the update required. This check
    // shows the banner is hidden for that reason and not because no update is known.
    EXPECT_EQ(container->read(frame::updateStatusProvider).state(), frame::AppUpdateStatus::required);
    EXPECT_FALSE(banner.shown());
}

// The update page brings its own sync scope and shows before the shell's scope goes:
// the scope that leaves last-but-one must not stop the sync of the page that stays.
TEST(UpdatePageSync, TheScopeThatArrivesKeepsTheSyncWhenTheShellsScopeGoes)
{
    int syncs = 0;
    frame::ProviderContainer c({
        frame::overrideWith(frame::timerServiceProvider,
                            [](frame::ProviderContainer&) {
                                return std::unique_ptr<frame::TimerService>(std::make_unique<test::FakeTimerService>());
                            }),
        frame::overrideWith(frame::scheduledSyncProvider,
                            [&syncs](frame::ProviderContainer&) {
                                return std::make_unique<frame::SyncCallback>([&syncs] { ++syncs; });
                            }),
    });
    frame::SyncScheduler& scheduler = c.read(frame::syncSchedulerProvider);
    auto shell = std::make_unique<syncviews::SyncLifecycleController>();
    shell->setContainer(&c);
    shell->setShown(true);
    // Makes sure the shell's scope alone has started the scheduler; otherwise the checks after the
    // handover would say nothing about it.
    ASSERT_TRUE(scheduler.isStarted());

    auto page = std::make_unique<syncviews::SyncLifecycleController>();
    page->setContainer(&c);
    page->setShown(true);
    // Destroyed without setShown(false), so the destructor itself has to give up the scope. The
    // shown scopes go from one to two, back to one, then to none, and only the last step may stop
    // the scheduler.
    shell.reset();
    EXPECT_TRUE(scheduler.isStarted());
    // A pending debounce shows that the scheduler still takes requests, beyond reporting that it
    // is started. Fake time stands still here, so the debounce cannot run out before the check.
    scheduler.syncSoon();
    EXPECT_TRUE(scheduler.hasPendingDebounce());

    // The last scope to go stops it.
    page.reset();
    EXPECT_FALSE(scheduler.isStarted());
}

TEST_F(UpdateViews, WhatsNewListsTheNineReleasesNewestFirstInTheGymDigits)
{
    start(QStringLiteral("ar"), QStringLiteral("eastern"));
    settings::HelpPageController page;
    page.setContainer(container.get());
    page.setPage(QStringLiteral("whats-new"));
    EXPECT_EQ(page.title(), QString::fromUtf8("ما الجديد"));
    const QVariantList releases = page.items();
    ASSERT_EQ(releases.size(), 9);
    const QVariantMap newest = releases.first().toMap();
    // Digits converted, points kept.
    EXPECT_EQ(newest.value("version").toString(), QString::fromUtf8("الإصدار ٠.٩.٠"));
    EXPECT_EQ(newest.value("notes").toStringList().size(), 2);
    EXPECT_EQ(releases.last().toMap().value("version").toString(), QString::fromUtf8("الإصدار ٠.١.٠"));
    // 0.2.0 and 0.1.0 came out the same day: both show it.
    const QString day = releases.at(7).toMap().value("date").toString();
    EXPECT_FALSE(day.isEmpty());
    EXPECT_TRUE(day.contains(QChar(0x0662)));  // ٢ of 25 and 2026
    EXPECT_EQ(releases.at(8).toMap().value("date").toString(), day);

    // A new language re-reads every text.
    int changes = 0;
    QObject::connect(&page, &settings::HelpPageController::changed, [&] { ++changes; });
    // Only the language changes. The digits setting stays eastern, which is why the English
    // "Version" below still carries eastern digits.
    test::await(container->read(frame::localeProvider).setLocale(QStringLiteral("en")));
    EXPECT_GT(changes, 0);
    EXPECT_EQ(page.items().first().toMap().value("version").toString(), QString::fromUtf8("Version ٠.٩.٠"));
    EXPECT_EQ(page.items().first().toMap().value("notes").toStringList().first(),
              "korvane for Windows on the front-desk PC, with a side menu on wide screens.");
}

}  // namespace update_actions_test
