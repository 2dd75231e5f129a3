#pragma once
// What the desk's repositories and services need of the signed-in session. The session
// code publishes it at start-up and on every change; tests set it directly.
#include "app/frame/provider.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace korvane::members {

struct DeskSession {
    qint64 userId = 0;
    QString role{};      // "owner", "staff" or "checkin"
    QString timeZone{};  // tz database name of the gym
    QString currency{};
    QList<qint64> reminderDaysBefore{2, 1};
    QString country{};
    QString membershipNumberPrefix{};

    bool operator==(const DeskSession&) const = default;
};

using DeskSessionNotifier = frame::StateNotifier<std::optional<DeskSession>>;
extern const frame::Provider<DeskSessionNotifier> deskSessionProvider;

// Values the desk falls back to without a session.
qint64 deskUserId(const std::optional<DeskSession>& s);
QString deskTimeZone(const std::optional<DeskSession>& s);  // "UTC" without a session
QString deskCurrency(const std::optional<DeskSession>& s);  // "SYP" without a session
QString deskCountry(const std::optional<DeskSession>& s);   // "SY" without a session
// The largest reminder day; [2, 1] without a session, 0 for an empty list.
int deskExpiringWindow(const std::optional<DeskSession>& s);

// The zone of a name; UTC for any name the time-zone database does not know.
QTimeZone gymZone(const QString& name);
// Midnight of the date that `nowUtc` has in `zone`, as a UTC instant in microseconds.
qint64 gymDayStartMicros(qint64 nowMicrosUtc, const QTimeZone& zone);
// The next midnight in `zone` after `nowUtc`, in microseconds (when "today" rolls over).
qint64 nextGymDayStartMicros(qint64 nowMicrosUtc, const QTimeZone& zone);

}  // namespace korvane::members
