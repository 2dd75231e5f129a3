// The entry point's steps run in order, and the app reaches the splash without
// opening the database; the splash then hands over to the guard.
#include "app/database/db_error.h"
#include "app/frame/frame_providers.h"
#include "app/frame/timers.h"
#include "app/frame/views/licence_registry.h"
#include "app/frame/views/messenger.h"
#include "app/frame/views/theme.h"
#include "app/root/app_root.h"
#include "app/root/app_startup.h"
#include "app/server/views/splash_sequence.h"
#include "support/fake_timer_service.h"
#include "tests/support/async_test.h"

#include <gtest/gtest.h>

#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QPromise>
#include <QTemporaryDir>

using namespace korvane;
using namespace korvane::frame;
using korvane::test::FakeTimerService;

namespace {

class RecordingSteps : public root::StartupSteps {
public:
    QStringList order;
    std::unique_ptr<ProviderContainer> container;
    bool databaseTouched = false;

    void initBindings() override { order << "bindings"; }
    QCoro::Task<> requestPortraitOrientation() override
    {
        order << "orientation";
        co_return;
    }
    void registerFontLicences() override { order << "licences"; }
    void loadTimeZones() override { order << "timezones"; }
    QCoro::Task<std::unique_ptr<PreferencesStore>> openPreferences() override
    {
        order << "preferences";
        co_return co_await PreferencesStore::open(dir.filePath("prefs.ini"));
    }
    QCoro::Task<AppDeviceInfo> loadDeviceInfo() override
    {
        order << "device";
        co_return AppDeviceInfo::fromVersionText("1.2.3+4", "desk");
    }
    std::vector<ProviderOverride> serviceBindings() override
    {
        return {overrideWith(databaseWarmUpProvider, [this](ProviderContainer&) {
            return std::make_unique<DatabaseWarmUp>([this]() -> QCoro::Task<> {
                databaseTouched = true;
                co_return;
            });
        })};
    }
    void runApp(std::unique_ptr<ProviderContainer> c) override
    {
        order << "runApp";
        container = std::move(c);
    }

    QTemporaryDir dir;
};

TEST(StartupTest, StepsRunInOrderAndNoDatabaseBeforeTheSplash)
{
    RecordingSteps steps;
    test::await(root::runMain(steps));
    EXPECT_EQ(steps.order,
              (QStringList{"bindings", "orientation", "licences", "timezones", "preferences", "device", "runApp"}));
    ASSERT_TRUE(steps.container);
    EXPECT_EQ(steps.container->read(platformInfoProvider).platform, "windows");
    EXPECT_NO_THROW(steps.container->read(sharedPreferencesProvider));

    root::AppRootController app(*steps.container);
    app.start();
    EXPECT_EQ(app.router()->location(), "/splash");
    EXPECT_FALSE(steps.databaseTouched);
    EXPECT_FALSE(steps.container->exists(startupProvider));

    // The splash screen runs the start-up work; with it done the guard moves on.
    sessionviews::SplashController splash;
    splash.setApp(&app);
    splash.startIntro(true);
    EXPECT_TRUE(test::spinUntil([&] { return app.router()->location() != "/splash"; }));
    EXPECT_TRUE(steps.databaseTouched);
    EXPECT_EQ(app.router()->location(), "/onboarding");
    test::await(steps.container->read(onboardingSeenProvider).set(true));
    EXPECT_TRUE(test::spinUntil([&] { return app.router()->location() == "/login"; }));
}

// The database fails only after the intro has ended, so the failure is what ends the
// splash: the message must be there before the guard would be asked, and the guard must
// not move the app on from the splash then or later. Fake time decides when the intro
// ends; the warm-up waits for the test to let it fail.
TEST(StartupTest, UnusableDatabaseStopsWithAMessageAndGoesNoFurther)
{
    QTemporaryDir dir;
    auto failNow = std::make_shared<QPromise<void>>();
    failNow->start();
    FakeTimerService* timers = nullptr;
    bool warmUpStarted = false;
    ProviderContainer failing(
        {overrideWithObject(sharedPreferencesProvider, test::await(PreferencesStore::open(dir.filePath("f.ini")))),
         overrideWith(timerServiceProvider,
                      [&timers](ProviderContainer&) {
                          auto t = std::make_unique<FakeTimerService>();
                          timers = t.get();
                          return std::unique_ptr<TimerService>(std::move(t));
                      }),
         overrideWith(databaseWarmUpProvider, [failNow, &warmUpStarted](ProviderContainer&) {
             return std::make_unique<DatabaseWarmUp>([failNow, &warmUpStarted]() -> QCoro::Task<> {
                 warmUpStarted = true;
                 co_await failNow->future();
                 // The database's first statement fails: the file is from a newer version.
                 throw db::DbUnusable(db::DbUnusable::Reason::newerVersion,
                                      db::DbError(db::DbError::Kind::State, "schema version 12 is newer"),
                                      "/desk/plovest.sqlite");
             });
         })});
    root::AppRootController app(failing);
    app.start();
    sessionviews::SplashController splash;
    splash.setApp(&app);
    splash.startIntro(true);
    ASSERT_TRUE(timers);
    ASSERT_TRUE(test::spinUntil([&] { return warmUpStarted; }));
    timers->advance(sessionviews::SplashSequence::kReducedIntroMs);
    EXPECT_FALSE(failing.read(bootstrapDoneProvider).state());  // the start-up work still runs

    failNow->finish();
    // The splash ends with the failure (not at its 6 s cap), and the guard is not asked where to go.
    EXPECT_TRUE(test::spinUntil([&] { return failing.read(bootstrapDoneProvider).state(); }));
    EXPECT_TRUE(app.startupFailure().contains("The local database could not be opened"));
    EXPECT_TRUE(app.startupFailure().contains("The data file was saved by a newer version of korvane."));
    EXPECT_TRUE(app.startupFailure().contains("/desk/plovest.sqlite"));
    EXPECT_EQ(app.router()->location(), "/splash");
    timers->advance(sessionviews::SplashSequence::kCapMs);
    QCoreApplication::processEvents();
    EXPECT_EQ(app.router()->location(), "/splash");
}

TEST(StartupTest, FontAndLibraryLicencesInOrder)
{
    LicenceRegistry::instance().reset();
    RecordingSteps steps;
    steps.root::StartupSteps::registerFontLicences();
    const auto entries = test::await(LicenceRegistry::instance().entries());
    ASSERT_EQ(entries.size(), 12);
    EXPECT_EQ(entries[0].packages, QStringList{"Almarai"});
    EXPECT_EQ(entries[1].packages, QStringList{"DM Sans"});
    EXPECT_EQ(entries[2].packages, QStringList{"Geist"});
    EXPECT_EQ(entries[3].packages, QStringList{"Material Symbols"});
    // The icon family's text comes with its files, when they were fetched.
    if (QFileInfo::exists(QDir(root::assetsRoot()).filePath("assets/icons"))) {
        EXPECT_TRUE(entries[3].text.contains("Apache License")) << entries[3].text.left(200).toStdString();
    }
    // The libraries' texts are part of the sources: each is there and names its licence.
    const std::pair<const char*, const char*> libraries[] = {
        {"Qt", "GNU LESSER GENERAL PUBLIC LICENSE"},
        {"ICU", "Unicode, Inc."},
        {"SQLite", "public domain"},
        {"libphonenumber", "Apache License"},
        {"Protocol Buffers", "Google Inc."},
        {"QtKeychain", "Redistribution and use"},
        {"QCoro", "Permission is hereby granted"},
        {"libqrencode", "GNU LESSER GENERAL PUBLIC LICENSE"},
    };
    for (size_t i = 0; i < std::size(libraries); ++i) {
        const auto& [name, words] = libraries[i];
        EXPECT_EQ(entries[4 + i].packages, QStringList{QString::fromLatin1(name)});
        EXPECT_TRUE(entries[4 + i].text.contains(QLatin1String(words))) << name;
    }
}

TEST(StartupTest, ThemeModeFromPreferences)
{
    struct Case {
        const char* stored;
        bool dark;
    };
    const Case cases[] = {{nullptr, true}, {"Light", true}, {"light", false}, {"dark", true}};
    for (const Case& c : cases) {
        RecordingSteps steps;
        auto prefs = test::await(PreferencesStore::open(steps.dir.filePath("p.ini")));
        if (c.stored) test::await(prefs->setString(prefkeys::themeMode, c.stored));
        ProviderContainer container({overrideWithObject(sharedPreferencesProvider, std::move(prefs))});
        root::AppRootController app(container);
        EXPECT_EQ(Theme::instance()->dark(), c.dark) << (c.stored ? c.stored : "(none)");
    }
}

TEST(MessengerTest, OneSnackAtATimeForFourSeconds)
{
    Messenger* m = Messenger::instance();
    m->showTextSnack("first", 300);
    m->showTextSnack("second", 300);
    EXPECT_TRUE(m->snackVisible());
    EXPECT_EQ(m->snackText(), "second");
    test::spinFor(200);
    EXPECT_TRUE(m->snackVisible());  // the second keeps its full time
    EXPECT_TRUE(test::spinUntil([&] { return !m->snackVisible(); }, 1000));
    EXPECT_EQ(Messenger::kSnackMs, 4000);
}

TEST(MessengerTest, PromptResults)
{
    Messenger* m = Messenger::instance();
    QObject::connect(m, &Messenger::promptRequested, m, [m](int id, const QString& title) {
        // A stand-in sheet: "back" for a title "back", else the typed text.
        QMetaObject::invokeMethod(
            m,
            [m, id, title] { m->finishPrompt(id, title == "back" ? QVariant() : QVariant(QStringLiteral("reason"))); },
            Qt::QueuedConnection);
    });
    EXPECT_EQ(test::await(m->promptText("m", "OK", "back")), std::nullopt);
    EXPECT_EQ(test::await(m->promptText("m", "OK", "t", "Reason")), std::optional<QString>("reason"));
}

}  // namespace
