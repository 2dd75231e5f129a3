/*
 * Supplies default session, token and onboarding behaviour for subclasses to extend; the storage
 * hooks and restore do nothing here.
 */
#include "app/frame/session_state.h"

#include "app/frame/device_settings.h"
#include "app/frame/preferences_store.h"

namespace korvane::frame {

std::optional<SessionSnapshot> SessionNotifier::current() const
{
    // Error is tested first, so a failed phase gives none even if a value is held.
    if (phase() == Phase::Error || !hasValue()) {
        return std::nullopt;
    }
    return value();
}

QCoro::Task<> SessionNotifier::signOutLocally()
{
    co_await tokens_.deleteToken();
    setData(std::nullopt);
}

QCoro::Task<std::optional<SessionSnapshot>> SessionNotifier::restore()
{
    co_return std::nullopt;
}

QCoro::Task<> TokenStore::save(QString token)
{
    co_await writeStored(token);
    // Set after the store write, so token() keeps the old token until then; deleteToken clears
    // memory first.
    token_ = std::move(token);
    emit changed();
}

QCoro::Task<> TokenStore::deleteToken()
{
    token_.reset();
    co_await eraseStored();
    emit changed();
}

QCoro::Task<> TokenStore::writeStored(const QString&)
{
    co_return;
}

QCoro::Task<> TokenStore::eraseStored()
{
    co_return;
}

OnboardingSeenNotifier::OnboardingSeenNotifier(PreferencesStore& prefs)
    : StateNotifier(prefs.getBool(prefkeys::onboardingSeen).value_or(false)), prefs_(prefs)
{
}

QCoro::Task<> OnboardingSeenNotifier::set(bool seen)
{
    // The new state is visible before the write finishes.
    setState(seen);
    co_await prefs_.setBool(prefkeys::onboardingSeen, seen);
}

}  // namespace korvane::frame
