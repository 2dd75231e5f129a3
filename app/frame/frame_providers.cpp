/*
 * Defines the app's shared objects as providers whose contents are made on a read, many with
 * defaults that main or a later subsystem can replace. The constants refer to one another only
 * inside lambdas, so their order in this file does not matter. Start-up runs through
 * startupProvider: database warm-up, then session restore, with an error copied to
 * startupFailureProvider. The settings notifiers and the session feed computed values such as the
 * gym context and currency. Many callbacks keep a reference to the container, so it has to outlive
 * them.
 */
#include "app/frame/frame_providers.h"

#include "app/database/app_database.h"

namespace korvane::frame {

namespace {

// The return type is there only so that a provider's lambda can return the call; nothing is ever
// returned. The name goes into the error, which tells the reader which binding is absent.
template <typename T>
std::unique_ptr<T> mustBeOverridden(const char* name)
{
    throw ProviderError(std::string(name) + " must be overridden in main()");
}

QCoro::Task<ResyncResult> notResynced()
{
    co_return ResyncResult{false, 0, std::nullopt};
}

QCoro::Task<Done> startupWork(ProviderContainer& c)
{
    // Copied into this coroutine's frame on purpose: a coroutine lambda reaches its captures
    // through the function object, which therefore has to live until the warm-up has ended.
    const DatabaseWarmUp warmUp = c.read(databaseWarmUpProvider);
    co_await warmUp();
    // Read after the warm-up, so when the database check throws, this function neither touches the
    // session nor waits for it, and the database error is the one reported.
    SessionNotifier& session = c.read(sessionProvider);
    co_await session.future();
    co_return Done{};
}

}  // namespace

const Provider<PreferencesStore> sharedPreferencesProvider{
    "sharedPreferencesProvider",
    [](ProviderContainer&) { return mustBeOverridden<PreferencesStore>("sharedPreferencesProvider"); }};

const Provider<AppDeviceInfo> platformInfoProvider{
    "platformInfoProvider", [](ProviderContainer&) { return mustBeOverridden<AppDeviceInfo>("platformInfoProvider"); }};

// The token store is looked up when the callback runs, not when it is made. With startupBindings()
// in place this default is replaced by a local sign-out of the whole session.
const Provider<OnUnauthorized> onUnauthorizedProvider{
    "onUnauthorizedProvider", [](ProviderContainer& c) {
        return std::make_unique<OnUnauthorized>([&c]() { return c.read(tokenStoreProvider).deleteToken(); });
    }};

// A function with an empty body, not an empty std::function: calling the latter would throw
// std::bad_function_call, so callers need no check.
const Provider<SyncCallback> syncNowProvider{"syncNowProvider",
                                             [](ProviderContainer&) { return std::make_unique<SyncCallback>([] {}); }};

const Provider<SyncCallback> localChangeProvider{
    "localChangeProvider", [](ProviderContainer&) { return std::make_unique<SyncCallback>([] {}); }};

const Provider<FullResync> fullResyncProvider{
    "fullResyncProvider", [](ProviderContainer&) { return std::make_unique<FullResync>(&notResynced); }};

const Provider<OpenPushMessage> openPushMessageProvider{
    "openPushMessageProvider",
    [](ProviderContainer&) { return std::make_unique<OpenPushMessage>([](const PushMessage&) {}); }};

// Replaces the defaults of the five callbacks with calls into the real services. A sync asked for
// directly goes to runNow(), while a local change goes to syncSoon(). Overriding a service's own
// provider is enough to redirect its callback, since the lookup happens at call time.
std::vector<ProviderOverride> startupBindings()
{
    return {
        overrideWith(onUnauthorizedProvider,
                     [](ProviderContainer& c) {
                         return std::make_unique<OnUnauthorized>(
                             [&c]() { return c.read(sessionProvider).signOutLocally(); });
                     }),
        overrideWith(syncNowProvider,
                     [](ProviderContainer& c) {
                         return std::make_unique<SyncCallback>([&c] { c.read(syncSchedulerProvider).runNow(); });
                     }),
        overrideWith(localChangeProvider,
                     [](ProviderContainer& c) {
                         return std::make_unique<SyncCallback>([&c] { c.read(syncSchedulerProvider).syncSoon(); });
                     }),
        overrideWith(fullResyncProvider,
                     [](ProviderContainer& c) {
                         return std::make_unique<FullResync>([&c] { return c.read(syncEngineProvider).fullResync(); });
                     }),
        overrideWith(openPushMessageProvider,
                     [](ProviderContainer& c) {
                         return std::make_unique<OpenPushMessage>(
                             [&c](const PushMessage& m) { c.read(pushMessagingServiceProvider).openPushMessage(m); });
                     }),
    };
}

const Provider<db::AppDatabase> appDatabaseProvider{"appDatabaseProvider",
                                                    [](ProviderContainer&) { return db::AppDatabase::open(); }};

const Provider<DatabaseWarmUp> databaseWarmUpProvider{
    "databaseWarmUpProvider", [](ProviderContainer& c) {
        // The lambda is itself a coroutine and captures the container by reference; whoever awaits
        // its task has to keep both the container and the function object alive until it ends.
        return std::make_unique<DatabaseWarmUp>([&c]() -> QCoro::Task<> {
            db::AppDatabase& database = c.read(appDatabaseProvider);
            // Opens the file and checks it: a file this desk cannot keep its work in (or
            // cannot open at all) fails here, with the reason.
            co_await database.checkUsable();
            // A named local stays in the coroutine frame while the query is awaited.
            const QString sql = QStringLiteral("SELECT 1");
            co_await database.customSelect(sql);
        });
    }};

const Provider<StartupFailureNotifier> startupFailureProvider{
    "startupFailureProvider", [](ProviderContainer&) { return std::make_unique<StartupFailureNotifier>(); }};

const Provider<AsyncState<Done>> startupProvider{"startupProvider", [](ProviderContainer& c) {
                                                     auto state = std::make_unique<AsyncState<Done>>();
                                                     // Reading the failure notifier here makes sure it
                                                     // exists before the work can fail. It does not
                                                     // depend on startupProvider in return, so watching
                                                     // it does not start the work.
                                                     StartupFailureNotifier& failure = c.read(startupFailureProvider);
                                                     // A raw pointer, because ownership leaves with the
                                                     // returned unique_ptr; the object itself stays at
                                                     // the same address.
                                                     AsyncState<Done>* work = state.get();
                                                     // The failure notifier is the connection's context
                                                     // object, so Qt drops the connection when either
                                                     // side is destroyed and the two captured addresses
                                                     // are not used afterwards. Only the Error phase is
                                                     // passed on; other phases leave the failure state as
                                                     // it is.
                                                     QObject::connect(
                                                         work, &Notifier::changed, &failure, [work, &failure] {
                                                             if (work->phase() == AsyncState<Done>::Phase::Error) {
                                                                 failure.setState(work->error());
                                                             }
                                                         });
                                                     // Run comes after connect, so that a change
                                                     // signalled while the work is still being started
                                                     // also reaches the handler.
                                                     state->run(startupWork(c));
                                                     return state;
                                                 }};

const Provider<BootstrapDoneNotifier> bootstrapDoneProvider{
    "bootstrapDoneProvider", [](ProviderContainer&) { return std::make_unique<BootstrapDoneNotifier>(); }};

const Provider<AppMessenger> messengerKeyProvider{"messengerKeyProvider",
                                                  [](ProviderContainer&) { return std::make_unique<AppMessenger>(); }};

const Provider<AppNavigator> routerProvider{"routerProvider",
                                            [](ProviderContainer&) { return std::make_unique<AppNavigator>(); }};

const Provider<bool> isDesktopProvider{"isDesktopProvider",
                                       [](ProviderContainer&) { return std::make_unique<bool>(true); }};

const Provider<TimerService> timerServiceProvider{
    "timerServiceProvider", [](ProviderContainer&) { return std::make_unique<QtTimerService>(); }};

const Provider<TokenStore> tokenStoreProvider{"tokenStoreProvider",
                                              [](ProviderContainer&) { return std::make_unique<TokenStore>(); }};

// The restore is begun before the notifier is handed out. startupWork() awaits the session's
// future() but does not call startRestore(), so an override has to start its own restore in the
// same way.
const Provider<SessionNotifier> sessionProvider{"sessionProvider", [](ProviderContainer& c) {
                                                    auto s =
                                                        std::make_unique<SessionNotifier>(c.read(tokenStoreProvider));
                                                    s->startRestore();
                                                    return s;
                                                }};

const Provider<OnboardingSeenNotifier> onboardingSeenProvider{
    "onboardingSeenProvider",
    [](ProviderContainer& c) { return std::make_unique<OnboardingSeenNotifier>(c.read(sharedPreferencesProvider)); }};

const Provider<UpdateStatusNotifier> updateStatusProvider{
    "updateStatusProvider", [](ProviderContainer&) { return std::make_unique<UpdateStatusNotifier>(); }};

const Provider<SyncCallback> scheduledSyncProvider{
    "scheduledSyncProvider", [](ProviderContainer&) { return std::make_unique<SyncCallback>([] {}); }};

// The sync callback is looked up at each run and not when the scheduler is made, so creating the
// scheduler does not create whatever the sync binding needs.
const Provider<SyncScheduler> syncSchedulerProvider{
    "syncSchedulerProvider", [](ProviderContainer& c) {
        return std::make_unique<SyncScheduler>(c.read(timerServiceProvider), [&c] { c.read(scheduledSyncProvider)(); });
    }};

const Provider<SyncEngineService> syncEngineProvider{
    "syncEngineProvider", [](ProviderContainer&) { return mustBeOverridden<SyncEngineService>("syncEngineProvider"); }};

const Provider<PushMessagingService> pushMessagingServiceProvider{
    "pushMessagingServiceProvider",
    [](ProviderContainer&) { return mustBeOverridden<PushMessagingService>("pushMessagingServiceProvider"); }};

const Provider<LocaleNotifier> localeProvider{
    "localeProvider",
    [](ProviderContainer& c) { return std::make_unique<LocaleNotifier>(c.read(sharedPreferencesProvider)); }};

const Provider<DigitStyleNotifier> digitStyleProvider{
    "digitStyleProvider",
    [](ProviderContainer& c) { return std::make_unique<DigitStyleNotifier>(c.read(sharedPreferencesProvider)); }};

const Provider<GymTimeZoneNotifier> gymTimeZoneProvider{
    "gymTimeZoneProvider",
    [](ProviderContainer& c) { return std::make_unique<GymTimeZoneNotifier>(c.read(sharedPreferencesProvider)); }};

// A snapshot of the country in the preferences, taken when the object is made. It is separate from
// gymCountryCode(), which asks the current session and does not look here.
const Provider<QString> gymCountryProvider{
    "gymCountryProvider", [](ProviderContainer& c) {
        return std::make_unique<QString>(storedGymCountry(c.read(sharedPreferencesProvider)));
    }};

const Provider<ThemeModeNotifier> themeModeProvider{
    "themeModeProvider",
    [](ProviderContainer& c) { return std::make_unique<ThemeModeNotifier>(c.read(sharedPreferencesProvider)); }};

const Provider<Computed<GymContext>> gymContextProvider{
    "gymContextProvider", [](ProviderContainer& c) {
        auto* zone = &c.read(gymTimeZoneProvider);
        auto* locale = &c.read(localeProvider);
        auto* digits = &c.read(digitStyleProvider);
        // The lambda reads three notifiers and the list names the same three. A source that is
        // read but not listed would leave the value stale after that source changes, so the two
        // have to be edited together.
        return std::make_unique<Computed<GymContext>>(
            [=] { return GymContext(locale->state(), digits->state(), zone->state()); },
            std::initializer_list<Notifier*>{zone, locale, digits});
    }};

const Provider<Computed<QString>> gymCurrencyProvider{
    "gymCurrencyProvider", [](ProviderContainer& c) {
        auto* session = &c.read(sessionProvider);
        return std::make_unique<Computed<QString>>(
            [session] {
                // A session whose currency is empty counts like no session at all, so the result
                // is never an empty code.
                const auto s = session->current();
                return s && !s->gymCurrency.isEmpty() ? s->gymCurrency : QStringLiteral("SYP");
            },
            std::initializer_list<Notifier*>{session});
    }};

// Read from the session at the moment of the call, with no notifier behind the result: a caller
// that keeps the text does not see a later sign-in. An empty country counts as absent.
QString gymCountryCode(ProviderContainer& c)
{
    const auto s = c.read(sessionProvider).current();
    return s && !s->gymCountry.isEmpty() ? s->gymCountry : QStringLiteral("SY");
}

// A plan in "USD" at a gym using "SYP" gives "USD"; an absent or empty plan currency gives "SYP".
// The plan's code is returned as it stands, with no check and no change of case.
QString currencyOrGymCurrency(ProviderContainer& c, const std::optional<QString>& planCurrency)
{
    if (planCurrency && !planCurrency->isEmpty()) {
        return *planCurrency;
    }
    return c.read(gymCurrencyProvider).value();
}

// Only the wall clock changes, not the instant: at 22:30 UTC a gym three hours ahead gets 01:30 of
// the next day, so the date part is the gym's own.
QDateTime gymNow(ProviderContainer& c)
{
    return QDateTime::currentDateTimeUtc().toTimeZone(c.read(gymContextProvider).value().location());
}

}  // namespace korvane::frame
