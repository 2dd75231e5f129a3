/*
 * Sends a change of the gym to the server and carries the answer into the session, the local plans
 * and the currency notice. updateSettings wraps its partial and goes through updateGym, so both
 * take the same path. The steps wait for one another in that order, and an exception from one
 * skips those after it.
 */
#include "app/settings/data/gym_repository.h"

#include "app/server/server_providers.h"
#include "app/server/session/session_providers.h"
#include "app/subscriptions/data/subscriptions_providers.h"

#include <QPointer>

namespace korvane::settings {

namespace {

session::SessionController* gymSessionController(frame::ProviderContainer& c)
{
    try {
        return &session::sessionController(c);
    } catch (const frame::ProviderError&) {
        return nullptr;  // no session code in this container
    }
}

}  // namespace

QCoro::Task<server::Gym> GymRepository::updateGym(QJsonObject body)
{
    frame::ProviderContainer& c = *c_;
    // What this call works with is taken now: a later sign-out or rebuild does not
    // change the objects a save in progress finishes with.
    QPointer<session::SessionController> sessions = gymSessionController(c);
    // Read before the request, because replaceGym puts the new gym in the session. Without a
    // session it stays empty and the currency step is skipped.
    std::optional<QString> before;
    if (sessions && sessions->session()) before = sessions->session()->gym.currency;
    server::ApiClient& api = c.read(server::apiClientProvider);
    // The shared pointer keeps the plans repository alive across the waits. A QPointer only turns
    // null when its object is deleted, hence the tests before use.
    const std::shared_ptr<subscriptions::PlansRepository> plans =
        c.read(subscriptions::plansRepositoryProvider).shared();
    QPointer<subscriptions::PlansCurrencyNoticeNotifier> notice = &c.read(subscriptions::plansCurrencyNoticeProvider);

    const server::Gym gym = co_await api.updateGym(body);
    if (sessions) co_await sessions->replaceGym(gym);
    // Sending "EUR" over "USD" moves the plans once the answer says "EUR"; sending "USD" again
    // leaves them alone.
    if (body.contains(QStringLiteral("currency")) && before && gym.currency != *before) {
        co_await plans->rewriteCurrency(gym.currency);
        if (notice) co_await notice->show(gym.currency);
    }
    co_return gym;
}

QCoro::Task<server::Gym> GymRepository::updateSettings(QJsonObject partial)
{
    QJsonObject body{{QStringLiteral("settings"), partial}};
    co_return co_await updateGym(std::move(body));
}

const frame::Provider<GymRepository> gymRepositoryProvider{
    QStringLiteral("gymRepositoryProvider"),
    [](frame::ProviderContainer& c) { return std::make_unique<GymRepository>(c); }};

}  // namespace korvane::settings
