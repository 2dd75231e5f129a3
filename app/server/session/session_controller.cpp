/*
 * Keeps the app's published session in step with the session service, the desk's view and the
 * gym's device preferences. Work that brings a new session runs in one order: get or save it
 * through the service, apply the preferences, then publish. Publishing updates the desk and the
 * held session before the notifier's state. Because each await may let a sign-out in, refresh and
 * sign-in remember the service's epoch at the start and drop their result if it has moved.
 */
#include "app/server/session/session_controller.h"

#include "app/frame/device_settings.h"
#include "app/frame/frame_providers.h"
#include "app/frame/preferences_store.h"
#include "app/members/core/desk_session.h"
#include "app/server/session/session_providers.h"
#include "app/settings/core/update_providers.h"

#include <QMetaObject>
#include <QPointer>

namespace korvane::session {

namespace {

// Only what the members code needs is copied, so that code does not depend on the server's models.
// The role travels as its wire text, not as an enum number.
members::DeskSession deskOf(const Session& s)
{
    members::DeskSession d;
    d.userId = s.user.id;
    d.role = server::wireText(s.user.role);
    d.timeZone = s.gym.timezone;
    d.currency = s.gym.currency;
    d.reminderDaysBefore = s.gym.settings.reminderDaysBefore;
    d.country = s.gym.country;
    d.membershipNumberPrefix = s.gym.settings.membershipNumberPrefix;
    return d;
}

}  // namespace

frame::SessionSnapshot snapshotOf(const Session& s)
{
    frame::SessionSnapshot snap;
    // The cast goes through the number, so both role enums must give the same role the same value.
    // Adding or reordering a role in one alone would silently change what a user is taken for.
    snap.role = static_cast<frame::UserRole>(static_cast<int>(s.user.role));
    snap.mustChangePassword = s.mustChangePassword;
    snap.gymCurrency = s.gym.currency;
    snap.gymCountry = s.gym.country;
    snap.notificationsUnread = s.notificationsUnread;
    snap.gymId = s.gym.id;
    return snap;
}

SessionController::SessionController(frame::ProviderContainer& container)
    : SessionNotifier(container.read(frame::tokenStoreProvider)), container_(container)
{
}

SessionController::~SessionController() = default;

SessionService& SessionController::service()
{
    return container_.read(sessionServiceProvider);
}

// restore() uses this instead of publish() because its return value carries the notifier's state.
// A null session clears the desk too.
void SessionController::setCurrent(SessionPtr session)
{
    session_ = std::move(session);
    auto& desk = container_.read(members::deskSessionProvider);
    desk.setState(session_ ? std::optional<members::DeskSession>(deskOf(*session_)) : std::nullopt);
}

// The session is set before setData(), so a watcher woken by the change that calls session()
// already gets the new one. supportContactsProvider depends on this.
void SessionController::publish(SessionPtr session)
{
    setCurrent(session);
    setData(session ? std::optional<frame::SessionSnapshot>(snapshotOf(*session)) : std::nullopt);
}

QCoro::Task<std::optional<frame::SessionSnapshot>> SessionController::restore()
{
    std::optional<Session> restored = co_await service().restore();
    if (!restored) {
        // With nothing restored, the desk must be cleared as well, not just the returned snapshot.
        setCurrent(nullptr);
        co_return std::nullopt;
    }
    auto shared = std::make_shared<const Session>(std::move(*restored));
    co_await applyGymPreferences(shared->gym, false);
    setCurrent(shared);
    // Runs right after the restored session is published.
    QPointer<SessionController> self(this);
    // The queued call waits for the event loop, so the cached session can be shown first and the
    // server asked afterwards.
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self) return;
            // The pointer is passed as a parameter because a coroutine copies its parameters into
            // its own frame. A capture would live in the lambda object, which is gone once this
            // statement ends, while the refresh may still be suspended.
            [](QPointer<SessionController> s) -> QCoro::Task<> {
                try {
                    co_await s->refresh();
                } catch (const std::exception& e) {
                    // Nobody awaits this task, so a failure is logged here and the restored
                    // session stays in use.
                    qWarning("session refresh failed: %s", e.what());
                }
            }(self);
        },
        Qt::QueuedConnection);
    co_return snapshotOf(*shared);
}

// Replaces the published session with the server's current one. Of the server's errors only
// "unauthenticated" has an effect, a local sign-out; others, such as a lost connection, leave the
// present session published.
QCoro::Task<> SessionController::refresh()
{
    if (!session_) co_return;
    QPointer<SessionController> self(this);
    SessionService& s = service();
    const quint64 started = s.epoch();
    bool refused = false;
    try {
        Session fresh = co_await s.fetchMe();
        if (!self) co_return;
        co_await applyGymPreferences(fresh.gym, false);
        co_await passUpdateInfo();
        // fetchMe() checked the epoch when its answer came, but the awaits since then gave a
        // sign-out another chance to run. Publishing now would bring the old session back.
        if (!self || s.epoch() != started) co_return;
        publish(std::make_shared<const Session>(std::move(fresh)));
    } catch (const SignedOutMeanwhile&) {
    } catch (const server::ApiException& e) {
        // Only noted here, because C++ does not allow co_await inside a catch block; the sign-out
        // follows after it.
        refused = e.code() == server::ApiErrorCode::unauthenticated;
    }
    // A refusal that arrives after a sign-out concerns a session that is gone.
    if (refused && self && s.epoch() == started) co_await self->signOutLocally();
}

// A sign-out during the request ends this quietly with nothing published. Server errors are not
// caught, so they reach the caller, who can show them.
QCoro::Task<> SessionController::signIn(QString phoneE164, QString password)
{
    SessionService& s = service();
    const quint64 started = s.epoch();
    Session session;
    try {
        session = co_await s.signIn(phoneE164, password);
    } catch (const SignedOutMeanwhile&) {
        co_return;
    }
    co_await applyGymPreferences(session.gym, true);
    co_await passUpdateInfo();
    // The preferences were awaited after the service's last check, so a sign-out may have come in
    // between.
    if (s.epoch() != started) co_return;
    publish(std::make_shared<const Session>(std::move(session)));
}

// Copies the gym's digits, time zone and country to the device. The language is applied only at
// sign-in; refresh, restore and gym changes pass false, so they do not switch it under the user.
QCoro::Task<> SessionController::applyGymPreferences(server::Gym gym, bool withLanguage)
{
    // Any value other than eastern gives western digits.
    const frame::DigitSetting digits =
        gym.settings.digits == server::Digits::eastern ? frame::DigitSetting::eastern : frame::DigitSetting::western;
    co_await container_.read(frame::digitStyleProvider).setDigitStyle(digits);
    co_await container_.read(frame::gymTimeZoneProvider).setTimeZone(gym.timezone);
    co_await container_.read(frame::sharedPreferencesProvider).setString(frame::prefkeys::country, gym.country);
    if (withLanguage) {
        frame::LocaleNotifier& locale = container_.read(frame::localeProvider);
        // A language the user picked wins over the gym's.
        if (!locale.isUserChoice()) co_await locale.setLocale(gym.locale, false);
    }
}

QCoro::Task<> SessionController::replaceGym(server::Gym gym)
{
    if (!session_) co_return;
    auto copy = std::make_shared<const Session>(session_->copyWith(gym));
    co_await applyGymPreferences(gym, false);
    // Saving comes before publishing here and in clearMustChangePassword(): if the save throws,
    // watchers keep the session they had.
    co_await service().saveSession(*copy);
    publish(copy);
}

QCoro::Task<> SessionController::clearMustChangePassword()
{
    // With the flag already clear there is nothing to save, and watchers are spared a needless
    // change.
    if (!session_ || !session_->mustChangePassword) co_return;
    auto copy = std::make_shared<const Session>(session_->copyWith(std::nullopt, false));
    co_await service().saveSession(*copy);
    publish(copy);
}

// Ends the session on this device without telling the server, and keeps the gym's local data.
// signOut() below also calls the server and wipes that data.
QCoro::Task<> SessionController::signOutLocally()
{
    co_await service().signOutLocally();
    publish(nullptr);
}

QCoro::Task<> SessionController::signOut()
{
    co_await service().signOut();
    publish(nullptr);
}

QCoro::Task<qint64> SessionController::pendingOperationCount()
{
    co_return co_await service().pendingOperationCount();
}

// The service holds update information only once an answer from the server has carried it; until
// then the saved information is left alone.
QCoro::Task<> SessionController::passUpdateInfo()
{
    const std::optional<server::AppUpdate> update = service().lastAppUpdate();
    if (!update) co_return;
    settings::UpdateInfoNotifier& info = container_.read(settings::updateInfoProvider);
    co_await info.save(
        info.fromAppUpdate(update->latestVersion, update->minSupportedVersion, update->downloadUrl, update->notes));
}

}  // namespace korvane::session
