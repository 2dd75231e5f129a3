#pragma once
// The providers of the frame, and the least of later subsystems' providers that the
// frame reads (session, onboarding, update status, token store, sync scheduler). The
// subsystems that own those bind their own objects here at start-up.
//
// Subclassed notifiers are bound by overriding the provider, for example:
//     overrideWith(sessionProvider, [](ProviderContainer& c) {
//         auto s = std::make_unique<SessionController>(c);
//         s->startRestore();
//         return std::unique_ptr<SessionNotifier>(std::move(s)); })
#include "app/frame/device_info.h"
#include "app/frame/device_settings.h"
#include "app/frame/gym_context.h"
#include "app/frame/preferences_store.h"
#include "app/frame/provider.h"
#include "app/frame/session_state.h"
#include "app/frame/sync_scheduler.h"
#include "app/frame/timers.h"

#include <QDateTime>

#include <functional>
#include <vector>

namespace korvane::db {
class AppDatabase;
}

namespace korvane::frame {

// ---- Objects made by main before anything else (reading them unbound fails) ----------
extern const Provider<PreferencesStore> sharedPreferencesProvider;
extern const Provider<AppDeviceInfo> platformInfoProvider;

// ---- The five callbacks lower layers call; defaults apply when main binds nothing ------
using OnUnauthorized = std::function<QCoro::Task<>()>;
using SyncCallback = std::function<void()>;
using FullResync = std::function<QCoro::Task<ResyncResult>()>;
using OpenPushMessage = std::function<void(const PushMessage&)>;

extern const Provider<OnUnauthorized> onUnauthorizedProvider;    // default: deletes the token
extern const Provider<SyncCallback> syncNowProvider;             // default: nothing
extern const Provider<SyncCallback> localChangeProvider;         // default: nothing
extern const Provider<FullResync> fullResyncProvider;            // default: done false, 0 pending
extern const Provider<OpenPushMessage> openPushMessageProvider;  // default: nothing

// The bindings main adds after the two objects above: each looks its service up when
// called, so binding makes no service.
std::vector<ProviderOverride> startupBindings();

// ---- Start-up ----------------------------------------------------------------------
// The one local database; lazy: its first statement opens (and upgrades) the file.
extern const Provider<db::AppDatabase> appDatabaseProvider;
// Opens the local database and checks that this desk can work with the file
// (AppDatabase::checkUsable), then runs "SELECT 1" on it.
// Tests may override it.
using DatabaseWarmUp = std::function<QCoro::Task<>()>;
extern const Provider<DatabaseWarmUp> databaseWarmUpProvider;
// The database's opening and check, then the session restore; computed once.
extern const Provider<AsyncState<Done>> startupProvider;
// The start-up work's failure as soon as it has failed; null until then and after a
// success. Reading it starts no work, so the root view watches it from the first frame.
class StartupFailureNotifier : public StateNotifier<std::exception_ptr> {};
extern const Provider<StartupFailureNotifier> startupFailureProvider;

class BootstrapDoneNotifier : public StateNotifier<bool> {
public:
    BootstrapDoneNotifier() : StateNotifier(false) {}
};
extern const Provider<BootstrapDoneNotifier> bootstrapDoneProvider;

// A snack bar with a button: an optional bold title above the text, and an action
// that closes the bar and runs its callback.
struct SnackAction {
    QString title;
    QString text;
    QString actionLabel;
    std::function<void()> onAction{};
    int durationMs = 4000;
};

// The app-wide snack-bar messenger that the root view hosts.
class AppMessenger : public Notifier {
    Q_OBJECT
public:
    QString debugLabel() const { return QStringLiteral("app-messenger"); }
    // Replaces the snack bar shown now.
    void show(const QString& text) { emit messageRequested(text); }
    // Waits for the snack bars shown or waiting before it.
    void enqueue(const QString& text) { emit queuedMessageRequested(text); }
    // Replaces the snack bar shown now with one that has an action button.
    void showAction(const SnackAction& snack) { emit actionMessageRequested(snack); }

signals:
    void messageRequested(const QString& text);
    void queuedMessageRequested(const QString& text);
    void actionMessageRequested(const korvane::frame::SnackAction& snack);
};
extern const Provider<AppMessenger> messengerKeyProvider;

// Navigation asked for outside any view; the root view hands it to its router.
class AppNavigator : public Notifier {
    Q_OBJECT
public:
    // Replaces the current location.
    void go(const QString& location) { emit goRequested(location); }
    // Puts a named route with its path parameters on top.
    void pushNamed(const QString& name, const QVariantMap& params) { emit pushNamedRequested(name, params); }

signals:
    void goRequested(const QString& location);
    void pushNamedRequested(const QString& name, const QVariantMap& params);
};
extern const Provider<AppNavigator> routerProvider;

// True in this build: the desktop has no push messaging.
extern const Provider<bool> isDesktopProvider;

// ---- Later subsystems' providers that the frame reads --------------------------------
extern const Provider<TimerService> timerServiceProvider;
extern const Provider<TokenStore> tokenStoreProvider;
extern const Provider<SessionNotifier> sessionProvider;
extern const Provider<OnboardingSeenNotifier> onboardingSeenProvider;
extern const Provider<UpdateStatusNotifier> updateStatusProvider;
// The scheduler's callback (the sync pass); nothing until the sync code binds it.
extern const Provider<SyncCallback> scheduledSyncProvider;
extern const Provider<SyncScheduler> syncSchedulerProvider;
// Unbound, these fail when read; the sync and push code bind them at start-up.
extern const Provider<SyncEngineService> syncEngineProvider;
extern const Provider<PushMessagingService> pushMessagingServiceProvider;

// ---- Texts and locale ---------------------------------------------------------------
extern const Provider<LocaleNotifier> localeProvider;
extern const Provider<DigitStyleNotifier> digitStyleProvider;
extern const Provider<GymTimeZoneNotifier> gymTimeZoneProvider;
extern const Provider<QString> gymCountryProvider;  // read once per run
extern const Provider<ThemeModeNotifier> themeModeProvider;

// ---- Gym context --------------------------------------------------------------------
extern const Provider<Computed<GymContext>> gymContextProvider;
// The signed-in gym's currency, "SYP" without a session.
extern const Provider<Computed<QString>> gymCurrencyProvider;

// The signed-in gym's country, "SY" without a session.
QString gymCountryCode(ProviderContainer& c);
// A plan's currency when it has one, else the gym's, else "SYP".
QString currencyOrGymCurrency(ProviderContainer& c, const std::optional<QString>& planCurrency);
// The device's current time in the gym's zone.
QDateTime gymNow(ProviderContainer& c);

}  // namespace korvane::frame
