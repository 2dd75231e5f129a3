/*
 * Builds the picker request for a birth date: with today 2024-05-10 and nothing stored, it runs
 * from 1924-01-01 to 2024-05-10 and opens on 1999-01-01.
 */
#include "app/members/views/calendar_pick.h"

#include <QDateTime>

namespace korvane::membersviews {

CalendarPickRequest birthDatePick(const QDate& today, const std::optional<QString>& storedIsoDate,
                                  const QString& title)
{
    QDate initial = QDate(today.year() - 25, 1, 1);
    if (storedIsoDate) {
        const QDate stored = QDate::fromString(*storedIsoDate, Qt::ISODate);
        // Stored text that does not parse leaves the default opening date.
        if (stored.isValid()) initial = stored;
    }
    CalendarPickRequest r = pickCalendarDate(QDateTime(QDate(today.year() - 100, 1, 1), QTime()),
                                             QDateTime(initial, QTime()), QDateTime(today, QTime()), title);
    r.today = today;
    return r;
}

}  // namespace korvane::membersviews
