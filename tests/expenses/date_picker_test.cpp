// The shared date picker: dates cut to days, an older initial date kept on its own
// month, and the typed entry.
#include "app/frame/views/calendar_pick.h"

#include <gtest/gtest.h>

namespace korvane::frame {
namespace {

QDateTime at(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

// The request the dialog opens with, and whether the initial day is kept.
TEST(DatePicker, RequestCutsToDaysAndKeepsAnOlderInitialDate)
{
    struct Case {
        const char* name;
        QDateTime first, initial, last;
        QDate wantFirst, wantInitial, wantLast;
    };
    const Case cases[] = {
        {"inside",
         at(2025, 3, 5, 23, 59),
         at(2025, 6, 1, 8),
         at(2026, 3, 5, 0, 1),
         {2025, 3, 5},
         {2025, 6, 1},
         {2026, 3, 5}},
        {"after the last day",
         at(2025, 3, 5),
         at(2026, 4, 1),
         at(2026, 3, 5),
         {2025, 3, 5},
         {2026, 3, 5},
         {2026, 3, 5}},
        {"before the first day",
         at(2025, 3, 5),
         at(2024, 9, 14, 12),
         at(2026, 3, 5),
         {2025, 3, 5},
         {2024, 9, 14},
         {2026, 3, 5}},
        {"last before first", at(2025, 3, 5), at(2025, 3, 5), at(2025, 1, 1), {2025, 3, 5}, {2025, 3, 5}, {2025, 3, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CalendarPickRequest r = pickCalendarDate(c.first, c.initial, c.last, QStringLiteral("Date"));
        EXPECT_EQ(r.first, c.wantFirst);
        EXPECT_EQ(r.initial, c.wantInitial);
        EXPECT_EQ(r.last, c.wantLast);
        EXPECT_EQ(r.helpText, QStringLiteral("Date"));
        EXPECT_EQ(r.mode, CalendarEntryMode::calendar);
    }
}

QVariantMap cellOf(const CalendarPickerModel& model, int day)
{
    for (const QVariant& cell : model.days()) {
        if (cell.toMap().value("day").toInt() == day) return cell.toMap();
    }
    return {};
}

// An 18-month-old record: its own month, its day chosen, every earlier day and the days
// up to the first one disabled; it can be kept, and the range's days can still be picked.
TEST(DatePicker, AnOlderInitialDateOpensOnItsOwnMonth)
{
    CalendarPickerModel model;
    model.setContext(GymContext(QStringLiteral("en"), DigitSetting::western, QStringLiteral("UTC")));
    CalendarPickRequest r = pickCalendarDate(at(2025, 6, 15), at(2024, 12, 20), at(2026, 6, 15));
    r.today = QDate(2026, 6, 15);
    model.open(r);
    EXPECT_EQ(model.year(), 2024);
    EXPECT_EQ(model.month(), 11);
    EXPECT_EQ(model.selectedIso(), QStringLiteral("2024-12-20"));
    EXPECT_TRUE(cellOf(model, 20).value("selected").toBool());
    EXPECT_TRUE(cellOf(model, 20).value("selectable").toBool());
    EXPECT_FALSE(cellOf(model, 19).value("selectable").toBool());
    EXPECT_FALSE(cellOf(model, 21).value("selectable").toBool());
    EXPECT_FALSE(model.canGoBack());  // nothing older than the record to show

    model.selectDay(21);  // disabled: the choice stays
    EXPECT_EQ(model.selectedIso(), QStringLiteral("2024-12-20"));
    for (int i = 0; i < 6; ++i) model.nextMonth();
    EXPECT_EQ(model.month(), 5);
    EXPECT_FALSE(cellOf(model, 14).value("selectable").toBool());
    model.selectDay(15);
    EXPECT_EQ(model.selectedIso(), QStringLiteral("2025-06-15"));
    model.select(QDate(2024, 12, 20));  // and back to the record's own day
    EXPECT_EQ(model.selectedIso(), QStringLiteral("2024-12-20"));

    model.showYear(2020);  // the year list starts at the record's year
    EXPECT_EQ(model.year(), 2024);
    EXPECT_EQ(model.years().size(), 3);
}

TEST(DatePicker, TypedDatesFollowTheRange)
{
    CalendarPickerModel model;
    model.setContext(GymContext(QStringLiteral("ar"), DigitSetting::eastern, QStringLiteral("UTC")));
    CalendarPickRequest r =
        pickCalendarDate(at(2025, 6, 15), at(2026, 1, 3), at(2026, 6, 15), QString(), CalendarEntryMode::input);
    model.open(r);
    EXPECT_TRUE(model.inputMode());
    EXPECT_EQ(model.selectedText(), QStringLiteral("٠٣/٠١/٢٠٢٦"));
    struct Case {
        const char* typed;
        bool ok;
        const char* selected;
    };
    const Case cases[] = {
        {"7/2/2026", true, "2026-02-07"},     {"١٢/٠٥/٢٠٢٦", true, "2026-05-12"},  {"16/06/2026", false, "2026-05-12"},
        {"14/06/2025", false, "2026-05-12"},  {"31/02/2026", false, "2026-05-12"}, {"2026-05-01", false, "2026-05-12"},
        {" 15/06/2025 ", true, "2025-06-15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(model.typeDate(QString::fromUtf8(c.typed)), c.ok);
        EXPECT_EQ(model.selectedIso(), QString::fromLatin1(c.selected));
        EXPECT_EQ(model.inputError().isEmpty(), c.ok);
    }
    model.toggleEntryMode();
    EXPECT_FALSE(model.inputMode());
    EXPECT_TRUE(model.inputError().isEmpty());
    EXPECT_EQ(model.month(), 5);  // the grid shows the typed day's month
}

// A refused date is told what is wrong with it: a typed day/month/year that the calendar
// does not have is not sent back to the form it already follows.
TEST(DatePicker, ARefusedTypedDateSaysWhatIsWrong)
{
    CalendarPickerModel model;
    const GymContext english(QStringLiteral("en"), DigitSetting::western, QStringLiteral("UTC"));
    model.setContext(english);
    model.open(pickCalendarDate(at(2025, 6, 15), at(2026, 1, 3), at(2026, 6, 15), QString(), CalendarEntryMode::input));
    const struct {
        const char* typed;
        const char* message;
    } cases[] = {
        {"31/02/2026", "There is no day 31 in February 2026."},
        {"29/02/2025", "There is no day 29 in February 2025."},
        {"0/03/2026", "There is no day 0 in March 2026."},
        {"12/13/2026", "There is no month 13: months run from 1 to 12."},
        {"16/06/2026", "Pick a date from Jun 15, 2025 to Jun 15, 2026."},
        {"2026-05-01", "Type the date as dd/mm/yyyy."},
        {"1/1/26", "Type the date as dd/mm/yyyy."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_FALSE(model.typeDate(QString::fromLatin1(c.typed)));
        EXPECT_EQ(model.inputError(), QString::fromLatin1(c.message));
        EXPECT_EQ(model.selectedIso(), QStringLiteral("2026-01-03"));
    }

    const GymContext arabic(QStringLiteral("ar"), DigitSetting::eastern, QStringLiteral("UTC"));
    model.setContext(arabic);
    EXPECT_FALSE(model.typeDate(QString::fromUtf8("٣١/٠٢/٢٠٢٦")));
    EXPECT_EQ(model.inputError(), QString::fromUtf8("لا يوجد يوم ٣١ في ") + arabic.formatMonthYear(2026, 2) + ".");
}

}  // namespace
}  // namespace korvane::frame
