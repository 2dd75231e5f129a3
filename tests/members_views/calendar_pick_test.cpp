// The date picker's range: dates without time, the opening day kept in range, and the
// month navigation limited to it.
#include "app/members/views/calendar_pick.h"

#include <gtest/gtest.h>

namespace korvane::membersviews {
namespace {

TEST(MembersViewsCalendar, RangeIsCutToDatesAndOpensInside)
{
    const CalendarPickRequest r = pickCalendarDate(QDateTime(QDate(2024, 3, 5), QTime(23, 59)),
                                                   QDateTime(QDate(2026, 1, 1), QTime(8, 0)),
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
    EXPECT_EQ(model.month(), 5);  // June stays: no month after today's
    model.select(QDate(2025, 6, 20));  // the future cannot be picked
    EXPECT_EQ(model.selectedIso(), QStringLiteral("2025-06-01"));
    model.previousMonth();
    model.select(QDate(2025, 5, 31));
    EXPECT_EQ(model.selectedIso(), QStringLiteral("2025-05-31"));
}

}  // namespace
}  // namespace korvane::membersviews
