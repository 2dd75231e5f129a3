// The date picker's range: dates without time, the opening day kept in range, and the
// month navigation limited to it.
#include "app/members/views/calendar_pick.h"

#include <gtest/gtest.h>

namespace korvane::membersviews {
namespace {

TEST(MembersViewsCalendar, RangeIsCutToDatesAndOpensInside)
{
    const CalendarPickRequest r =
        pickCalendarDate(QDateTime(QDate(2024, 3, 5), QTime(23, 59)), QDateTime(QDate(2026, 1, 1), QTime(8, 0)),
                         QDateTime(QDate(2025, 3, 5), QTime(0, 1)), QStringLiteral("Date"));
    EXPECT_EQ(r.first, QDate(2024, 3, 5));
    EXPECT_EQ(r.last, QDate(2025, 3, 5));
    EXPECT_EQ(r.initial, QDate(2025, 3, 5));  // a later start is brought back to the last day
    EXPECT_EQ(r.mode, CalendarEntryMode::calendar);
}

TEST(MembersViewsCalendar, BirthDateRange)
{
    const QDate today(2025, 6, 15);
    const CalendarPickRequest fresh = birthDatePick(today, std::nullopt);
    EXPECT_EQ(fresh.first, QDate(1925, 1, 1));
    EXPECT_EQ(fresh.last, today);
    EXPECT_EQ(fresh.initial, QDate(2000, 1, 1));
    EXPECT_EQ(birthDatePick(today, QStringLiteral("1990-07-20")).initial, QDate(1990, 7, 20));

    CalendarPickerModel model;
    model.open(birthDatePick(today, QStringLiteral("2025-06-01")));
    EXPECT_FALSE(model.canGoForward());
    model.nextMonth();
    EXPECT_EQ(model.month(), 5);       // June stays: no month after today's
    model.select(QDate(2025, 6, 20));  // the future cannot be picked
    EXPECT_EQ(model.selectedIso(), QStringLiteral("2025-06-01"));
    model.previousMonth();
    model.select(QDate(2025, 5, 31));
    EXPECT_EQ(model.selectedIso(), QStringLiteral("2025-05-31"));
}

struct GridCase {
    int year, month;
    Qt::DayOfWeek firstDay;
    int blanks, days;
};

// A month starting on each day of the week, for a week from Saturday and one from Sunday,
// and both Februaries.
TEST(MembersViewsCalendar, MonthGridLeavesBlanksBeforeTheFirstDay)
{
    const GridCase cases[] = {
        {2024, 6, Qt::Saturday, 0, 30},  {2024, 9, Qt::Saturday, 1, 30}, {2024, 1, Qt::Saturday, 2, 31},
        {2024, 10, Qt::Saturday, 3, 31}, {2024, 5, Qt::Saturday, 4, 31}, {2024, 2, Qt::Saturday, 5, 29},
        {2024, 3, Qt::Saturday, 6, 31},  {2024, 9, Qt::Sunday, 0, 30},   {2024, 1, Qt::Sunday, 1, 31},
        {2024, 10, Qt::Sunday, 2, 31},   {2024, 5, Qt::Sunday, 3, 31},   {2024, 2, Qt::Sunday, 4, 29},
        {2024, 3, Qt::Sunday, 5, 31},    {2024, 6, Qt::Sunday, 6, 30},   {2023, 2, Qt::Saturday, 4, 28},
        {2026, 2, Qt::Monday, 6, 28},
    };
    for (const GridCase& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1-%2 from %3").arg(c.year).arg(c.month).arg(int(c.firstDay)).toStdString());
        const QList<int> cells = monthGridDays(c.year, c.month, c.firstDay);
        ASSERT_EQ(cells.size(), kCalendarGridCells);
        QList<int> want(kCalendarGridCells, 0);
        for (int d = 1; d <= c.days; ++d) want[c.blanks + d - 1] = d;
        EXPECT_EQ(cells, want);
    }
}

TEST(MembersViewsCalendar, WeekdayHeadsFollowTheLanguage)
{
    EXPECT_EQ(weekStart(QStringLiteral("ar")), Qt::Saturday);
    EXPECT_EQ(weekStart(QStringLiteral("en")), Qt::Sunday);
    const auto column = [](const QVariantList& heads, const char* key) {
        QStringList out;
        for (const QVariant& h : heads) out << h.toMap().value(QString::fromLatin1(key)).toString();
        return out;
    };
    EXPECT_EQ(column(weekdayHeads(QStringLiteral("ar")), "short"), (QStringList{"س", "ح", "ن", "ث", "ر", "خ", "ج"}));
    EXPECT_EQ(column(weekdayHeads(QStringLiteral("ar")), "long").first(), QStringLiteral("السبت"));
    EXPECT_EQ(column(weekdayHeads(QStringLiteral("en")), "short"),
              (QStringList{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}));
}

// The cells the dialog shows: the month in the app language and the gym's digits,
// today and the selected day marked, days after the last one not selectable.
TEST(MembersViewsCalendar, GridCellsMarkTodayAndSelection)
{
    CalendarPickerModel model;
    model.setContext(frame::GymContext(QStringLiteral("en"), frame::DigitSetting::western, QStringLiteral("UTC")));
    model.open(birthDatePick(QDate(2025, 6, 15), QStringLiteral("2025-06-03")));
    EXPECT_EQ(model.title(), QStringLiteral("June 2025"));
    const QVariantList days = model.days();
    ASSERT_EQ(days.size(), kCalendarGridCells);
    EXPECT_EQ(days[0].toMap().value("day").toInt(), 1);  // 1 June 2025 is a Sunday
    EXPECT_TRUE(days[2].toMap().value("selected").toBool());
    EXPECT_TRUE(days[14].toMap().value("today").toBool());
    EXPECT_FALSE(days[15].toMap().value("selectable").toBool());
    model.selectDay(16);
    EXPECT_EQ(model.selectedIso(), QStringLiteral("2025-06-03"));
    model.selectDay(10);
    EXPECT_EQ(model.selectedIso(), QStringLiteral("2025-06-10"));

    model.setContext(frame::GymContext(QStringLiteral("ar"), frame::DigitSetting::eastern, QStringLiteral("UTC")));
    EXPECT_EQ(model.days()[1].toMap().value("text").toString(), QStringLiteral("١"));  // Saturday first: one blank
    model.showYear(1900);  // before the range: its first month
    EXPECT_EQ(model.year(), 1925);
    EXPECT_EQ(model.month(), 0);
    EXPECT_EQ(model.years().size(), 101);
}

}  // namespace
}  // namespace korvane::membersviews
