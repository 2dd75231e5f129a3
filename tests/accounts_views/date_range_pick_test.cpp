// The date-range picker's model: the range it opens on, and picking a first and a
// last day inside its bounds.
#include "app/frame/views/date_range_pick.h"

#include <gtest/gtest.h>

namespace korvane::frame {
namespace {

TEST(DateRangePicker, OpensOnARangeInOrderAndInsideItsBounds)
{
    struct Case {
        const char* name;
        QDate start, end;
        QDate openStart, openEnd;
    };
    const QDate first(2023, 1, 1);
    const QDate last(2026, 3, 14);
    // An expected range comes from the requested days put in order and cut to the bounds: 20 April
    // 2026 becomes 14 March 2026, and 5 May 2020 becomes 1 January 2023.
    const std::vector<Case> cases = {
        {"inside", QDate(2026, 3, 1), QDate(2026, 3, 9), QDate(2026, 3, 1), QDate(2026, 3, 9)},
        {"later day first", QDate(2026, 3, 9), QDate(2026, 3, 1), QDate(2026, 3, 1), QDate(2026, 3, 9)},
        {"end after the last day", QDate(2026, 3, 1), QDate(2026, 4, 20), QDate(2026, 3, 1), last},
        {"start before the first day", QDate(2020, 5, 5), QDate(2023, 2, 1), first, QDate(2023, 2, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DateRangePickerModel model;
        model.open(pickDateRange(first, last, c.start, c.end, last, QStringLiteral("Pick a range")));
        EXPECT_EQ(model.start(), c.openStart);
        EXPECT_EQ(model.end(), c.openEnd);
        // The model's month counts from 0, hence the - 1: March 2026 gives 2026 * 12 + 2 = 24314
        // on both sides. The month shown is that of the range's end, so the last case opens on
        // February 2023, not January.
        EXPECT_EQ(model.year() * 12 + model.month(), c.openEnd.year() * 12 + c.openEnd.month() - 1);
    }
}

TEST(DateRangePicker, TapsChooseTheStartThenTheEnd)
{
    struct Case {
        const char* name;
        QList<QDate> taps;
        QDate start, end;
    };
    const QDate d1(2026, 3, 1), d5(2026, 3, 5), d9(2026, 3, 9), d12(2026, 3, 12);
    // After a single tap both ends read as that day. A second tap completes the range only if it
    // is not earlier; 5 then 1 March leaves 1 March alone. 20 March lies past the last day, 14
    // March, so that tap leaves the 5th in place.
    const std::vector<Case> cases = {
        {"one day", {d5}, d5, d5},
        {"start then end", {d5, d9}, d5, d9},
        {"same day twice", {d5, d5}, d5, d5},
        {"earlier second day starts over", {d5, d1}, d1, d1},
        {"a third day starts a new range", {d5, d9, d12}, d12, d12},
        {"after today ignored", {d5, QDate(2026, 3, 20)}, d5, d5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DateRangePickerModel model;
        model.setContext(GymContext(QStringLiteral("en"), DigitSetting::western, QStringLiteral("UTC")));
        model.open(pickDateRange(QDate(2023, 1, 1), QDate(2026, 3, 14), d1, d9, QDate(2026, 3, 14), {}));
        // The opening range is whole, so the first tap starts a new one.
        for (const QDate& tap : c.taps) model.select(tap);
        EXPECT_EQ(model.start(), c.start);
        EXPECT_EQ(model.end(), c.end);
    }
    DateRangePickerModel model;
    model.setContext(GymContext(QStringLiteral("ar"), DigitSetting::eastern, QStringLiteral("UTC")));
    model.open(pickDateRange(QDate(2023, 1, 1), QDate(2026, 3, 14), d1, d9, QDate(2026, 3, 14), {}));
    // The text keeps the start first in logical order, with eastern digits padded to two places
    // for day and month.
    EXPECT_EQ(model.rangeText(), QString::fromUtf8("٠١/٠٣/٢٠٢٦ – ٠٩/٠٣/٢٠٢٦"));
    // The picker opens on March 2026, the month holding the last day, while earlier months reach
    // back to January 2023.
    EXPECT_FALSE(model.canGoForward());
    EXPECT_TRUE(model.canGoBack());
}

}  // namespace
}  // namespace korvane::frame
