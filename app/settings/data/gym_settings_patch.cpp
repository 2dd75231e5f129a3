/*
 * Sends the owner's settings to the server and passes the gym it answers with to a callback. The
 * typed methods put their value under one key and go through updateSettings, which wraps it, waits
 * for the request and then for the callback. The provider's callback looks up the session
 * controller at each call and does nothing when none is bound.
 */
#include "app/settings/data/gym_settings_patch.h"

#include "app/server/server_providers.h"
#include "app/server/session/session_providers.h"

#include <QJsonArray>

#include <algorithm>

namespace korvane::settings {

QJsonObject settingsPatchBody(const QJsonObject& partial)
{
    return QJsonObject{{QStringLiteral("settings"), partial}};
}

QList<qint64> reminderDaysToSend(QList<qint64> chosen)
{
    // std::unique removes only equal neighbours, so the sort must come first: 1, 7, 3, 7 becomes
    // 7, 7, 3, 1 and then 7, 3, 1.
    std::sort(chosen.begin(), chosen.end(), std::greater<>());
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    return chosen;
}

bool reminderDayTappable(const QList<qint64>& chosen, qint64 day)
{
    // With 7, 5, 3, 2 and 1 chosen, day 5 can be tapped and day 4 cannot.
    return chosen.contains(day) || chosen.size() < kMaxReminderDays;
}

GymSettingsPatches::GymSettingsPatches(server::ApiClient& api, ReplaceGym replaceGym)
    : api_(api), replaceGym_(std::move(replaceGym))
{
}

QCoro::Task<server::Gym> GymSettingsPatches::updateSettings(QJsonObject partial)
{
    // Both are taken before the wait, so nothing is read through `this` after it. The client is
    // still a reference and has to outlive the request.
    server::ApiClient& api = api_;
    const ReplaceGym replace = replaceGym_;
    server::Gym gym = co_await api.updateGym(settingsPatchBody(partial));
    // An empty callback is allowed and skips this step; a request that throws does not reach it.
    if (replace) co_await replace(gym);
    co_return gym;
}

QCoro::Task<server::Gym> GymSettingsPatches::updateNotificationSettings(server::NotificationSettings settings)
{
    return updateSettings(QJsonObject{{QStringLiteral("notifications"), settings.toJson()}});
}

QCoro::Task<server::Gym> GymSettingsPatches::updateReminderDays(QList<qint64> days)
{
    QJsonArray list;
    // No chosen days send an empty list, not a missing key.
    for (const qint64 d : reminderDaysToSend(std::move(days))) list.append(d);
    return updateSettings(QJsonObject{{QStringLiteral("reminder_days_before"), list}});
}

QCoro::Task<server::Gym> GymSettingsPatches::updateDigitStyle(server::Digits digits)
{
    return updateSettings(QJsonObject{{QStringLiteral("digits"), server::wireText(digits)}});
}

QCoro::Task<server::Gym> GymSettingsPatches::updateStaffCanOverridePrice(bool allowed)
{
    return updateSettings(QJsonObject{{QStringLiteral("staff_can_override_price"), allowed}});
}

const frame::Provider<GymSettingsPatches> gymSettingsPatchesProvider{
    "gymSettingsPatchesProvider", [](frame::ProviderContainer& c) {
        frame::ProviderContainer* pc = &c;
        // The closure holds a bare pointer, so the container must outlive the callback.
        GymSettingsPatches::ReplaceGym replace = [pc](server::Gym gym) -> QCoro::Task<> {
            session::SessionController* controller = nullptr;
            try {
                controller = &session::sessionController(*pc);
            } catch (const frame::ProviderError&) {
                co_return;  // no session code in this container
            }
            co_await controller->replaceGym(std::move(gym));
        };
        return std::make_unique<GymSettingsPatches>(c.read(server::apiClientProvider), std::move(replace));
    }};

}  // namespace korvane::settings
