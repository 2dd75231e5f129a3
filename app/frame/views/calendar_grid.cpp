/*
 * Computes the cells and column heads of a month calendar, taking the Arabic locale for every
 * language but "en". Cells and heads line up only when both use the same first day of the week.
 */
#include "app/frame/views/calendar_grid.h"

#include <QDate>
#include <QLocale>
#include <QVariantMap>

namespace korvane::frame {

namespace {
QLocale calendarLocale(const QString& language)
{
    return QLocale(language == QLatin1String("en") ? QStringLiteral("en") : QStringLiteral("ar"));
}
}  // namespace

QList<int> monthGridDays(int year, int month, Qt::DayOfWeek firstDay)
{
    const QDate first(year, month, 1);
    // Weekdays count from Monday as 1: a month starting on Wednesday in a week from Saturday gets
    // (3 - 6 + 7) % 7 = 4 blanks. Even 6 blanks and 31 days fit in the 42 cells.
    const int blanks = (first.dayOfWeek() - int(firstDay) + 7) % 7;
    QList<int> cells(kCalendarGridCells, 0);
    for (int d = 1; d <= first.daysInMonth(); ++d) cells[blanks + d - 1] = d;
    return cells;
}

Qt::DayOfWeek weekStart(const QString& language)
{
    return calendarLocale(language).firstDayOfWeek();
}

QList<Qt::DayOfWeek> weekdayOrder(Qt::DayOfWeek firstDay)
{
    QList<Qt::DayOfWeek> out;
    // From Saturday this gives 6, 7, 1 and on to 5.
    for (int i = 0; i < 7; ++i) out.append(Qt::DayOfWeek((int(firstDay) - 1 + i) % 7 + 1));
    return out;
}

QVariantList weekdayHeads(const QString& language)
{
    const bool en = language == QLatin1String("en");
    const QLocale locale = calendarLocale(language);
    QVariantList out;
    for (Qt::DayOfWeek d : weekdayOrder(weekStart(language))) {
        out.append(
            QVariantMap{{"short", locale.standaloneDayName(d, en ? QLocale::ShortFormat : QLocale::NarrowFormat)},
                        {"long", locale.standaloneDayName(d, QLocale::LongFormat)}});
    }
    return out;
}

}  // namespace korvane::frame
