#pragma once
// The gym's settings as the owner changes them: each change is a PATCH "/gym" with
// {"settings": {one key}}, which the server merges key by key into the gym's settings;
// the whole gym it answers with replaces the session's gym, so every screen follows.
#include "app/frame/provider.h"
#include "app/server/api_client.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>

#include <functional>

namespace korvane::settings {

inline constexpr int kMaxReminderDays = 5;
inline constexpr qint64 kFirstReminderDay = 1;
inline constexpr qint64 kLastReminderDay = 7;

// {"settings": partial}.
QJsonObject settingsPatchBody(const QJsonObject& partial);
// The chosen days as they are sent: each once, largest first.
QList<qint64> reminderDaysToSend(QList<qint64> chosen);
// Whether a chip may be tapped: a chosen day can always be removed; another day only
// while fewer than five are chosen.
bool reminderDayTappable(const QList<qint64>& chosen, qint64 day);

class GymSettingsPatches {
public:
    using ReplaceGym = std::function<QCoro::Task<>(server::Gym)>;
    GymSettingsPatches(server::ApiClient& api, ReplaceGym replaceGym);

    // PATCH "/gym" with {"settings": partial}; the answered gym goes to the session.
    QCoro::Task<server::Gym> updateSettings(QJsonObject partial);
    // Every notification key, the unchanged ones as they are.
    QCoro::Task<server::Gym> updateNotificationSettings(server::NotificationSettings settings);
    QCoro::Task<server::Gym> updateReminderDays(QList<qint64> days);
    QCoro::Task<server::Gym> updateDigitStyle(server::Digits digits);
    QCoro::Task<server::Gym> updateStaffCanOverridePrice(bool allowed);

private:
    server::ApiClient& api_;
    ReplaceGym replaceGym_;
};

// Sends through the app's client and hands the answer to the session controller (when
// one is bound).
extern const frame::Provider<GymSettingsPatches> gymSettingsPatchesProvider;

}  // namespace korvane::settings
