/*
 * Holds the provider of the desk's session, empty until one is published, and answers questions
 * about it. The desk helpers replace a missing session or an empty text with fixed defaults. The
 * gym-day helpers turn an instant into a date in the gym's zone, and then into a midnight in UTC
 * microseconds.
 */
#include "app/members/core/desk_session.h"

#include <algorithm>

namespace korvane::members {

const frame::Provider<DeskSessionNotifier> deskSessionProvider{
    QStringLiteral("deskSessionProvider"),
    [](frame::ProviderContainer&) { return std::make_unique<DeskSessionNotifier>(std::nullopt); }};

qint64 deskUserId(const std::optional<DeskSession>& s)
{
    return s ? s->userId : 0;
}

QString deskTimeZone(const std::optional<DeskSession>& s)
{
    return s && !s->timeZone.isEmpty() ? s->timeZone : QStringLiteral("UTC");
}

QString deskCurrency(const std::optional<DeskSession>& s)
{
    return s && !s->currency.isEmpty() ? s->currency : QStringLiteral("SYP");
}

QString deskCountry(const std::optional<DeskSession>& s)
{
    return s && !s->country.isEmpty() ? s->country : QStringLiteral("SY");
}

int deskExpiringWindow(const std::optional<DeskSession>& s)
{
    const QList<qint64> days = s ? s->reminderDaysBefore : QList<qint64>{2, 1};
    if (days.isEmpty()) {
        return 0;
    }
    // The largest day wins, so {1, 7, 3} gives 7; a list of negatives gives 0.
    return static_cast<int>(std::max<qint64>(0, *std::max_element(days.begin(), days.end())));
}

QTimeZone gymZone(const QString& name)
{
    const QByteArray id = name.toUtf8();
    if (id.isEmpty() || !QTimeZone::isTimeZoneIdAvailable(id)) {
        return QTimeZone::utc();
    }
    QTimeZone zone(id);
    return zone.isValid() ? zone : QTimeZone::utc();
}

namespace {
qint64 midnightMicros(const QDate& date, const QTimeZone& zone)
{
    // A zone whose day starts with a skipped hour has no 00:00; Qt moves such a time
    // forward across the gap, which is the first instant of that day.
    const QDateTime start(date, QTime(0, 0), zone);
    return start.toMSecsSinceEpoch() * 1000;
}
}  // namespace

qint64 gymDayStartMicros(qint64 nowMicrosUtc, const QTimeZone& zone)
{
    // Rounds down before 1970 too: -1 microsecond becomes -1 ms, where plain division would give 0
    // and could move the instant to the next day.
    const qint64 ms = nowMicrosUtc >= 0 ? nowMicrosUtc / 1000 : -((-nowMicrosUtc + 999) / 1000);
    const QDate date = QDateTime::fromMSecsSinceEpoch(ms, zone).date();
    return midnightMicros(date, zone);
}

qint64 nextGymDayStartMicros(qint64 nowMicrosUtc, const QTimeZone& zone)
{
    const qint64 ms = nowMicrosUtc >= 0 ? nowMicrosUtc / 1000 : -((-nowMicrosUtc + 999) / 1000);
    const QDate date = QDateTime::fromMSecsSinceEpoch(ms, zone).date();
    // Steps by calendar date and not by 24 hours, so a day with a clock change still ends at its
    // own midnight.
    return midnightMicros(date.addDays(1), zone);
}

}  // namespace korvane::members
