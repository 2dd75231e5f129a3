// The frame's providers: required objects, the five callbacks bound and unbound,
// the start-up work, device info and the stored device settings.
#include "app/frame/frame_providers.h"

#include "frame_test_util.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

namespace korvane::frame {
namespace {

// Opens the store on a fixed file name inside the given folder, so a second call with the same
// folder reopens the same file. The folder has to outlive the returned store.
std::unique_ptr<PreferencesStore> openStore(const QTemporaryDir& dir)
{
    return test::await(PreferencesStore::open(dir.filePath("preferences.ini")));
}

// Reads the provider and returns the text of the exception it throws, or an empty string when the
// read succeeds. Comparing the result with a non-empty message therefore fails both when nothing
// was thrown and when the wording differs. Exceptions not derived from std::exception pass through
// to the test.
template <typename T>
std::string readFailure(ProviderContainer& c, const Provider<T>& p)
{
    try {
        c.read(p);
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

TEST(FrameStartup, RequiredObjectsFailWithTheExactMessage)
{
    // No overrides are given, so both providers run their own factories, and those are what throw.
    ProviderContainer c;
    EXPECT_EQ(readFailure(c, sharedPreferencesProvider), "sharedPreferencesProvider must be overridden in main()");
    EXPECT_EQ(readFailure(c, platformInfoProvider), "platformInfoProvider must be overridden in main()");
}

// Counts calls to the token store's secure-store hook.
class CountingTokenStore : public TokenStore {
public:
    int erased = 0;

protected:
    // Ends without waiting on anything and touches no real secure store. The co_return makes the
    // body a coroutine, as the Task return type needs.
    QCoro::Task<> eraseStored() override
    {
        ++erased;
        co_return;
    }
};

TEST(FrameStartup, UnboundCallbacksDoTheirDefaults)
{
    CountingTokenStore* tokens = nullptr;
    // The container owns the token store, and the raw pointer only lets the test look inside it.
    // It stays null until the provider is first read, which the save below does.
    ProviderContainer c({overrideWith(tokenStoreProvider, [&](ProviderContainer&) {
        auto t = std::make_unique<CountingTokenStore>();
        tokens = t.get();
        return t;
    })});
    // A token is saved first so that the check for an empty token further down proves something
    // was cleared.
    test::await(c.read(tokenStoreProvider).save("secret"));

    test::await(c.read(onUnauthorizedProvider)());
    EXPECT_EQ(tokens->erased, 1);
    EXPECT_FALSE(tokens->token().has_value());

    // Unbound, the resync still gives a result: not done, zero items and no further value.
    // FakeEngine returns different values so that the bound case can be told apart from this one.
    EXPECT_EQ(test::await(c.read(fullResyncProvider)()), (ResyncResult{false, 0, std::nullopt}));

    c.read(syncNowProvider)();
    c.read(localChangeProvider)();
    c.read(openPushMessageProvider)(PushMessage{});
    // Nothing of the sync or push side was made by the no-op callbacks.
    EXPECT_FALSE(c.exists(syncSchedulerProvider));
    EXPECT_FALSE(c.exists(syncEngineProvider));
    EXPECT_FALSE(c.exists(pushMessagingServiceProvider));
}

class FakeEngine : public SyncEngineService {
public:
    QCoro::Task<ResyncResult> fullResync() override { co_return ResyncResult{true, 3, std::nullopt}; }
};

class FakePush : public PushMessagingService {
public:
    QStringList opened;
    // Records only the route entry of the message's data, which is enough to show which message
    // arrived.
    void openPushMessage(const PushMessage& m) override { opened << m.data.value("route").toString(); }
};

// The session code's sign-out, recorded.
class RecordingSession : public SessionNotifier {
public:
    using SessionNotifier::SessionNotifier;
    int signOuts = 0;
    QCoro::Task<> signOutLocally() override
    {
        // Counts the call and then runs the real sign-out. Without the base call, the later check
        // that the session is empty would not exercise the session code.
        ++signOuts;
        co_await SessionNotifier::signOutLocally();
    }
};

TEST(FrameStartup, BoundCallbacksLookTheirServiceUpOnlyWhenCalled)
{
    // Both pointers are declared before the container because its factories capture them by
    // reference. They are filled in only when the matching service is made.
    FakePush* push = nullptr;
    RecordingSession* session = nullptr;
    // Starts from the app's own bindings, so the callbacks under test are the real ones. Only the
    // three services behind them are replaced.
    auto overrides = startupBindings();
    overrides.push_back(
        overrideWith(syncEngineProvider, [](ProviderContainer&) { return std::make_unique<FakeEngine>(); }));
    overrides.push_back(overrideWith(pushMessagingServiceProvider, [&](ProviderContainer&) {
        auto p = std::make_unique<FakePush>();
        push = p.get();
        return p;
    }));
    overrides.push_back(overrideWith(sessionProvider, [&](ProviderContainer& c) {
        auto s = std::make_unique<RecordingSession>(c.read(tokenStoreProvider));
        session = s.get();
        // The override takes over the whole making of the session, so it also has to start the
        // restore itself.
        s->startRestore();
        return s;
    }));
    ProviderContainer c(std::move(overrides));

    // Reading every callback makes none of the services.
    c.read(onUnauthorizedProvider);
    // These reads fetch the callback without the second pair of parentheses that would call it.
    // The four checks below would fail if a binding captured its service early instead of looking
    // it up per call.
    c.read(syncNowProvider);
    c.read(localChangeProvider);
    c.read(fullResyncProvider);
    c.read(openPushMessageProvider);
    EXPECT_FALSE(c.exists(sessionProvider));
    EXPECT_FALSE(c.exists(syncSchedulerProvider));
    EXPECT_FALSE(c.exists(syncEngineProvider));
    EXPECT_FALSE(c.exists(pushMessagingServiceProvider));

    // The first real call makes the engine, and the values true and 3 can only have come from
    // FakeEngine.
    EXPECT_EQ(test::await(c.read(fullResyncProvider)()), (ResyncResult{true, 3, std::nullopt}));
    PushMessage m;
    m.data.insert("route", "/members/5");
    c.read(openPushMessageProvider)(m);
    // The pointer is set by now, because the callback above looked up the push service and so ran
    // its factory.
    EXPECT_EQ(push->opened, QStringList{"/members/5"});
    test::await(c.read(onUnauthorizedProvider)());
    EXPECT_EQ(session->signOuts, 1);
    EXPECT_FALSE(session->current().has_value());
}

// A session whose restore ends when the test says so.
class SlowSession : public SessionNotifier {
public:
    using SessionNotifier::SessionNotifier;
    QStringList* log = nullptr;
    std::optional<SessionSnapshot> outcome;
    bool fail = false;

protected:
    // Suspends for 20 ms before finishing, so start-up can't find the session already restored and
    // has to wait for it. The log entry is written after the wait and before the failure check, so
    // a failing restore is logged too. The log pointer must be set before the restore starts.
    QCoro::Task<std::optional<SessionSnapshot>> restore() override
    {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(20);
        co_await qCoro(&timer, &QTimer::timeout);
        *log << "session restored";
        if (fail) {
            throw std::runtime_error("restore failed");
        }
        co_return outcome;
    }
};

// Records the order of the start-up steps and can make either of them fail. The log and the flags
// are declared before the container because its factories reach them through this, and members are
// destroyed in reverse order, so they also outlive it.
struct StartupRig {
    QStringList log;
    bool dbFails = false;
    bool sessionFails = false;
    ProviderContainer c;

    StartupRig(bool dbFails, bool sessionFails)
        : dbFails(dbFails), sessionFails(sessionFails),
          c({overrideWith(databaseWarmUpProvider,
                          [this](ProviderContainer&) {
                              return std::make_unique<DatabaseWarmUp>([this]() -> QCoro::Task<> {
                                  log << "SELECT 1";
                                  // The this-> is needed: a plain dbFails would name the
                                  // constructor's parameter, which the lambda does not capture and
                                  // which is gone by the time the warm-up runs.
                                  if (this->dbFails) {
                                      throw std::runtime_error("database is newer than this app");
                                  }
                                  // Makes the lambda a coroutine, so the exception above is
                                  // carried by the task and appears where the task is awaited.
                                  co_return;
                              });
                          }),
             overrideWith(sessionProvider, [this](ProviderContainer& c) {
                 auto s = std::make_unique<SlowSession>(c.read(tokenStoreProvider));
                 // The log and the failure flag are set before startRestore, since the restore
                 // uses both.
                 s->log = &log;
                 s->fail = this->sessionFails;
                 s->startRestore();
                 return s;
             })})
    {
    }
};

TEST(FrameStartup, StartupOpensTheDatabaseThenWaitsForTheSession)
{
    StartupRig rig(false, false);
    AsyncState<Done>& startup = rig.c.read(startupProvider);
    // An empty text means that the future finished without an error.
    EXPECT_EQ(test::failureOf(startup.future()), "");
    // The order matters here: the database entry must come first, and the session entry shows that
    // start-up did not finish before the 20 ms restore did.
    EXPECT_EQ(rig.log, (QStringList{"SELECT 1", "session restored"}));
    // Computed once: a second read is the same finished work.
    EXPECT_EQ(&rig.c.read(startupProvider), &startup);
    // Still two entries, so the second read ran neither step again.
    EXPECT_EQ(rig.log.size(), 2);
}

TEST(FrameStartup, StartupFailsWithTheDatabaseOrSessionError)
{
    // Only the error text is checked for the database case. Whether the session was also touched
    // is left open.
    StartupRig dbBroken(true, false);
    EXPECT_EQ(test::failureOf(dbBroken.c.read(startupProvider).future()), "database is newer than this app");

    StartupRig sessionBroken(false, true);
    EXPECT_EQ(test::failureOf(sessionBroken.c.read(startupProvider).future()), "restore failed");
    // Both entries are present because the database step succeeded and the restore logs before it
    // throws.
    EXPECT_EQ(sessionBroken.log, (QStringList{"SELECT 1", "session restored"}));
}

TEST(FrameStartup, DefaultWarmUpOpensTheDatabaseFileInTheProfile)
{
    QTemporaryDir dir;
    // Points the profile at the temporary folder, so the default warm-up, which is not overridden
    // here, creates its file there. The variable belongs to the whole process and has to be unset
    // at the end. The checks are EXPECT and not ASSERT, so a failed one still reaches that line.
    qputenv("KORVANE_PROFILE_DIR", dir.path().toLocal8Bit());
    {
        ProviderContainer c;
        EXPECT_EQ(test::failureOf(c.read(startupProvider).future()), "");
        EXPECT_TRUE(QFileInfo::exists(dir.filePath("plovest.sqlite")));
    }
    qunsetenv("KORVANE_PROFILE_DIR");
}

TEST(FrameStartup, BootstrapFlagStartsFalse)
{
    ProviderContainer c;
    EXPECT_FALSE(c.read(bootstrapDoneProvider).state());
    EXPECT_EQ(c.read(messengerKeyProvider).debugLabel(), "app-messenger");
}

TEST(FrameDeviceInfo, VersionTextSplitsAtPlusAndPlatformIsWindows)
{
    // The part before the plus becomes the version and the part after it the build number, here
    // 1.4.2 and 17. The device name is passed through unchanged.
    const AppDeviceInfo a = AppDeviceInfo::fromVersionText("1.4.2+17", "DESK-1");
    EXPECT_EQ(a.appVersion, "1.4.2");
    EXPECT_EQ(a.buildNumber, "17");
    EXPECT_EQ(a.platform, "windows");
    EXPECT_EQ(a.deviceName, "DESK-1");
    // Without a plus the whole text is the version and the build number is empty.
    const AppDeviceInfo b = AppDeviceInfo::fromVersionText("2.0.0", "x");
    EXPECT_EQ(b.appVersion, "2.0.0");
    EXPECT_EQ(b.buildNumber, "");

    // Reads the running program's own values. This test checks only their form, so it does not
    // depend on the release number.
    const AppDeviceInfo loaded = test::await(AppDeviceInfo::load());
    EXPECT_EQ(loaded.platform, "windows");
    EXPECT_FALSE(loaded.appVersion.contains('+'));
    EXPECT_FALSE(loaded.appVersion.isEmpty());
}

// The Windows program's version block is made from the same text.
TEST(FrameDeviceInfo, ProgramReportsTheReleaseVersion)
{
    const AppDeviceInfo loaded = test::await(AppDeviceInfo::load());
    EXPECT_EQ(loaded.appVersion, "0.9.3");
    EXPECT_EQ(loaded.buildNumber, "15");
}

TEST(FramePreferences, ValuesSurviveReopeningAndDefaultToTheProfileDir)
{
    QTemporaryDir dir;
    {
        // The inner block destroys the first store before the second one opens, so the values
        // checked below must have come from the file.
        auto store = openStore(dir);
        test::await(store->setString("gym.timezone", "Asia/Damascus"));
        test::await(store->setBool("onboarding.seen", true));
        // A time in milliseconds is far above 2147483647, the 32-bit limit, so this fails if the
        // value is ever narrowed to an int.
        test::await(store->setInt("app_update.dismissed_at", 1700000000000));
        test::await(store->setString("gone", "x"));
        test::await(store->remove("gone"));
    }
    auto store = openStore(dir);
    EXPECT_EQ(store->getString("gym.timezone"), "Asia/Damascus");
    EXPECT_EQ(store->getBool("onboarding.seen"), true);
    EXPECT_EQ(store->getInt("app_update.dismissed_at"), 1700000000000);
    EXPECT_FALSE(store->contains("gone"));
    // A stored text that is not a boolean reads as no value rather than as false.
    EXPECT_EQ(store->getBool("gym.timezone"), std::nullopt);

    qputenv("KORVANE_PROFILE_DIR", dir.path().toLocal8Bit());
    EXPECT_EQ(PreferencesStore::defaultFile(), dir.filePath("preferences.ini"));
    qunsetenv("KORVANE_PROFILE_DIR");
}

// A container over a fresh store file, optionally with values already stored.
struct PrefsRig {
    // Declared first and so destroyed last: the container, which owns the store, goes while the
    // folder still exists.
    QTemporaryDir dir;
    PreferencesStore* store = nullptr;
    std::unique_ptr<ProviderContainer> c;

    explicit PrefsRig(const QList<QPair<QString, QString>>& stored = {})
    {
        // Values are written before the container is made, so each notifier finds them when it is
        // first read.
        auto s = openStore(dir);
        for (const auto& [k, v] : stored) {
            test::await(s->setString(k, v));
        }
        // The pointer is taken before ownership moves into the container below, and stays valid as
        // long as the container does.
        store = s.get();
        c = std::make_unique<ProviderContainer>(
            std::vector<ProviderOverride>{overrideWithObject(sharedPreferencesProvider, std::move(s))});
    }
};

TEST(FrameDeviceSettings, StoredLanguageIsMatchedExactly)
{
    // Matching is case-sensitive: "EN" is not taken as "en" and falls back to "ar", just as the
    // unsupported "fr" does.
    const QList<QPair<QString, QString>> cases{{"en", "en"}, {"ar", "ar"}, {"EN", "ar"}, {"fr", "ar"}, {"", "ar"}};
    for (const auto& [stored, expected] : cases) {
        PrefsRig rig({{"settings.locale", stored}});
        EXPECT_EQ(rig.c->read(localeProvider).state(), expected) << stored.toStdString();
    }
    PrefsRig nothing;
    EXPECT_EQ(nothing.c->read(localeProvider).state(), "ar");
}

TEST(FrameDeviceSettings, SetLocaleStoresTheLanguageAndTheUserChoice)
{
    PrefsRig rig;
    LocaleNotifier& locale = rig.c->read(localeProvider);
    // The region is dropped, so en_US is held and stored as "en". Passing false marks a change the
    // user did not make, and no user-choice key is written.
    test::await(locale.setLocale("en_US", false));
    EXPECT_EQ(locale.state(), "en");
    EXPECT_EQ(rig.store->getString("settings.locale"), "en");
    EXPECT_FALSE(rig.store->contains("settings.locale_user_choice"));
    EXPECT_FALSE(locale.isUserChoice());

    // With the second argument left out, the change counts as the user's own choice.
    test::await(locale.setLocale("ar"));
    EXPECT_TRUE(locale.isUserChoice());
    test::await(locale.setLocale("fr"));  // ignored
    EXPECT_EQ(locale.state(), "ar");
    EXPECT_EQ(rig.store->getString("settings.locale"), "ar");
}

TEST(FrameDeviceSettings, DigitsZoneCountryAndThemeDefaultsAndStoredValues)
{
    PrefsRig fresh;
    EXPECT_EQ(fresh.c->read(digitStyleProvider).state(), DigitSetting::western);
    EXPECT_EQ(fresh.c->read(gymTimeZoneProvider).state(), "UTC");
    // The country is a plain value and not a notifier, so it is read without state().
    EXPECT_EQ(fresh.c->read(gymCountryProvider), "SY");
    EXPECT_EQ(fresh.c->read(themeModeProvider).state(), ThemeMode::dark);
    EXPECT_FALSE(fresh.c->read(onboardingSeenProvider).state());

    PrefsRig stored({{"gym.settings.digits", "eastern"},
                     {"gym.timezone", "Asia/Damascus"},
                     {"gym.country", "JO"},
                     {"settings.theme_mode", "light"}});
    EXPECT_EQ(stored.c->read(digitStyleProvider).state(), DigitSetting::eastern);
    EXPECT_EQ(stored.c->read(gymTimeZoneProvider).state(), "Asia/Damascus");
    EXPECT_EQ(stored.c->read(gymCountryProvider), "JO");
    EXPECT_EQ(stored.c->read(themeModeProvider).state(), ThemeMode::light);

    // Capitalised values do not match, so both settings return to their defaults, western and
    // dark, and not to the stored meaning.
    PrefsRig odd({{"gym.settings.digits", "Eastern"}, {"settings.theme_mode", "Light"}});
    EXPECT_EQ(odd.c->read(digitStyleProvider).state(), DigitSetting::western);
    EXPECT_EQ(odd.c->read(themeModeProvider).state(), ThemeMode::dark);
}

TEST(FrameDeviceSettings, SettersChangeStateThenStore)
{
    PrefsRig rig;
    // Each setter is awaited, so its write has finished before the store is checked. The enums are
    // stored as the same lower-case words that the stored-values test reads back.
    test::await(rig.c->read(themeModeProvider).set(ThemeMode::system));
    test::await(rig.c->read(digitStyleProvider).setDigitStyle(DigitSetting::eastern));
    test::await(rig.c->read(gymTimeZoneProvider).setTimeZone("Europe/Istanbul"));
    test::await(rig.c->read(onboardingSeenProvider).set(true));
    EXPECT_EQ(rig.store->getString("settings.theme_mode"), "system");
    EXPECT_EQ(rig.store->getString("gym.settings.digits"), "eastern");
    EXPECT_EQ(rig.store->getString("gym.timezone"), "Europe/Istanbul");
    EXPECT_EQ(rig.store->getBool("onboarding.seen"), true);
}

TEST(FrameDeviceSettings, GymContextFollowsLanguageDigitsAndZone)
{
    PrefsRig rig;
    auto& ctx = rig.c->read(gymContextProvider);
    int fired = 0;
    // Connected before the first change, so all three setters below are counted.
    QObject::connect(&ctx, &Notifier::changed, [&] { ++fired; });
    EXPECT_EQ(ctx.value().locale(), "ar");
    EXPECT_EQ(ctx.value().location(), QTimeZone::utc());
    test::await(rig.c->read(digitStyleProvider).setDigitStyle(DigitSetting::eastern));
    test::await(rig.c->read(gymTimeZoneProvider).setTimeZone("Asia/Damascus"));
    test::await(rig.c->read(localeProvider).setLocale("en"));
    // One signal for each of the three setters. A missing dependency would give fewer, and a
    // setter that signals twice would give more.
    EXPECT_EQ(fired, 3);
    EXPECT_EQ(ctx.value().digits(), DigitSetting::eastern);
    EXPECT_EQ(ctx.value().location().id(), QByteArray("Asia/Damascus"));
    EXPECT_EQ(ctx.value().locale(), "en");
}

TEST(FrameDeviceSettings, GymCurrencyAndCountryComeFromTheSession)
{
    ProviderContainer c;
    SessionNotifier& session = c.read(sessionProvider);
    // No session data has been set yet, so currency and country come from the defaults.
    EXPECT_EQ(c.read(gymCurrencyProvider).value(), "SYP");
    EXPECT_EQ(gymCountryCode(c), "SY");
    EXPECT_EQ(currencyOrGymCurrency(c, std::nullopt), "SYP");
    // The same container is read again after this, so the new values show that the providers
    // follow the session instead of keeping their first result.
    session.setData(SessionSnapshot{UserRole::owner, false, "JOD", "JO"});
    EXPECT_EQ(c.read(gymCurrencyProvider).value(), "JOD");
    EXPECT_EQ(gymCountryCode(c), "JO");
    EXPECT_EQ(currencyOrGymCurrency(c, std::nullopt), "JOD");
    // A currency given explicitly wins over the gym's.
    EXPECT_EQ(currencyOrGymCurrency(c, QString("USD")), "USD");
}

}  // namespace
}  // namespace korvane::frame
