// Report periods, their chart step, the period notifier and the range picker's bounds.
#include "app/accounts/data/report_period.h"

#include <gtest/gtest.h>

#include <memory>

using namespace korvane;
using namespace korvane::accounts;

namespace {

// Text that is not a valid ISO date gives an invalid QDate rather than an error, so a typo in a
// test date shows up only as a failed comparison.
QDate day(const char* text)
{
    return QDate::fromString(QString::fromLatin1(text), Qt::ISODate);
}

// A container whose device clock and gym zone the test sets.
struct PeriodRig {
    // Shared with the clock callback below, which copies the pointer and reads the time behind it
    // at each call. Replacing the pointer instead of the value would leave the clock at the old
    // time.
    std::shared_ptr<QDateTime> now = std::make_shared<QDateTime>();
    std::unique_ptr<frame::ProviderContainer> c;

    // The trailing Z in the instants makes them UTC. The gym's day then comes from the zone alone,
    // whatever zone the machine running the test is in.
    explicit PeriodRig(const char* utcInstant, const char* zone = "Asia/Damascus")
    {
        *now = QDateTime::fromString(QString::fromLatin1(utcInstant), Qt::ISODate);
        const frame::GymContext gym(QStringLiteral("en"), frame::DigitSetting{}, QString::fromLatin1(zone));
        c = std::make_unique<frame::ProviderContainer>(std::vector<frame::ProviderOverride>{
            frame::overrideWith(
                deviceClockProvider,
                [n = now](frame::ProviderContainer&) { return std::make_unique<DeviceClock>([n] { return *n; }); }),
            frame::overrideWith(frame::gymContextProvider, [gym](frame::ProviderContainer&) {
                // The gym is captured by value because the constructor's local is gone by the time
                // the provider is read. The empty list means it depends on no other notifier.
                return std::make_unique<frame::Computed<frame::GymContext>>([gym] { return gym; },
                                                                            std::initializer_list<frame::Notifier*>{});
            })});
    }
    // Moves the clock without telling any provider, so a test has to call refresh() to see a
    // period react to the new day.
    void setNow(const char* utcInstant) { *now = QDateTime::fromString(QString::fromLatin1(utcInstant), Qt::ISODate); }
};

}  // namespace

// The name becomes part of the generated test's name, so it must be unique and hold only letters
// and digits.
struct StepCase {
    const char* name;
    ReportPeriod period;
    qint64 days;
    ReportGranularity step;
};

class ReportPeriodStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(ReportPeriodStep, DayCountAndGranularity)
{
    EXPECT_EQ(GetParam().period.dayCount(), GetParam().days);
    EXPECT_EQ(GetParam().period.granularity(), GetParam().step);
}

// Both ends count: 1 January to 3 March 2026 is 31 + 28 + 3 = 62 days. The pairs 62/63 and
// 1098/1099 sit on either side of the changes from day to month and from month to year. A year
// period stays by month even at one day, so the step depends on the kind as well as on the length.
INSTANTIATE_TEST_SUITE_P(
    Periods, ReportPeriodStep,
    ::testing::Values(StepCase{"Custom62Days", ReportPeriod::custom(day("2026-01-01"), day("2026-03-03")), 62,
                               ReportGranularity::day},
                      StepCase{"Custom63Days", ReportPeriod::custom(day("2026-01-01"), day("2026-03-04")), 63,
                               ReportGranularity::month},
                      StepCase{"Custom1098Days", ReportPeriod::custom(day("2023-01-01"), day("2026-01-02")), 1098,
                               ReportGranularity::month},
                      StepCase{"Custom1099Days", ReportPeriod::custom(day("2023-01-01"), day("2026-01-03")), 1099,
                               ReportGranularity::year},
                      StepCase{"LaterDayFirst", ReportPeriod::custom(day("2026-03-04"), day("2026-01-01")), 63,
                               ReportGranularity::month},
                      // Counted by calendar day, so the spring change of clocks loses no day.
                      StepCase{"AcrossDaylightSaving", ReportPeriod::custom(day("2026-03-28"), day("2026-03-30")), 3,
                               ReportGranularity::day},
                      StepCase{"YearIsByMonthEvenOnItsFirstDay", ReportPeriod::thisYear(day("2026-01-01")), 1,
                               ReportGranularity::month},
                      StepCase{"YearOfManyDaysIsByMonth", ReportPeriod::thisYear(day("2026-12-31")), 365,
                               ReportGranularity::month},
                      StepCase{"MonthIsByDay", ReportPeriod::thisMonth(day("2026-03-31")), 31, ReportGranularity::day}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReportPeriod, FirstOfJanuaryMakesMonthAndYearSingleDays)
{
    // On 1 January the start of the month, the start of the year and today are the same date, so
    // both periods shrink to one day.
    const QDate jan1 = day("2027-01-01");
    for (const ReportPeriod& p : {ReportPeriod::thisMonth(jan1), ReportPeriod::thisYear(jan1)}) {
        EXPECT_EQ(p.from, jan1);
        EXPECT_EQ(p.to, jan1);
        EXPECT_EQ(p.dayCount(), 1);
        EXPECT_TRUE(p.isSingleDay());
    }
    // The two ends are put in order, so a range picked backwards equals the same range picked
    // forwards.
    EXPECT_EQ(ReportPeriod::custom(day("2026-03-14"), day("2026-03-01")),
              ReportPeriod::custom(day("2026-03-01"), day("2026-03-14")));
    // With only a day to go by, the custom kind becomes a range of that one day.
    EXPECT_EQ(ReportPeriod::forKind(ReportPeriodKind::custom, jan1), ReportPeriod::custom(jan1, jan1));
}

TEST(ReportPeriod, KeysAndStepTexts)
{
    EXPECT_EQ(dateKey(day("2026-03-01")), "2026-03-01");
    EXPECT_EQ(monthKey(day("2026-03-14")), "2026-03");
    // The year is written without padding to four digits, so 987 stays three digits long.
    EXPECT_EQ(monthKey(QDate(987, 11, 2)), "987-11");
    EXPECT_EQ(granularityText(ReportGranularity::day), "day");
    EXPECT_EQ(granularityText(ReportGranularity::month), "month");
    EXPECT_EQ(granularityText(ReportGranularity::year), "year");
}

TEST(ReportPeriodNotifier, TodayIsTheGymsDayNotUtcs)
{
    // 22:30 UTC on 31 March is already 1 April in Damascus (UTC+3).
    PeriodRig rig("2026-03-31T22:30:00Z");
    // 22:30 plus three hours is 01:30 the next morning, so each provider below must start from 1
    // April and not from the UTC date.
    EXPECT_EQ(nowInGymZone(*rig.c).date(), day("2026-04-01"));
    EXPECT_EQ(rig.c->read(reportPeriodProvider).state(), ReportPeriod::thisMonth(day("2026-04-01")));
    EXPECT_EQ(rig.c->read(cashBookDayProvider).state(), day("2026-04-01"));
    // The guests' month is held as its first day, which here is also today.
    EXPECT_EQ(rig.c->read(guestsMonthProvider).state(), day("2026-04-01"));

    // An unknown zone name must not fail: the period is then built on 31 March, the date in UTC.
    PeriodRig utc("2026-03-31T22:30:00Z", "Not/AZone");
    EXPECT_EQ(utc.c->read(reportPeriodProvider).state(), ReportPeriod::thisMonth(day("2026-03-31")));
}

TEST(ReportPeriodNotifier, RefreshOnANewDayReanchorsAllButCustom)
{
    struct Case {
        ReportPeriodKind kind;
        ReportPeriod after;
    };
    const Case cases[] = {
        {ReportPeriodKind::today, ReportPeriod::today(day("2026-04-02"))},
        {ReportPeriodKind::month, ReportPeriod::thisMonth(day("2026-04-02"))},
        {ReportPeriodKind::year, ReportPeriod::thisYear(day("2026-04-02"))},
    };
    for (const Case& k : cases) {
        // A new rig for each kind, so the period is first anchored on 31 March and no state
        // carries over from the case before.
        PeriodRig rig("2026-03-31T10:00:00Z");
        auto& period = rig.c->read(reportPeriodProvider);
        period.setKind(k.kind);
        rig.setNow("2026-04-02T10:00:00Z");
        // The state is a stored value, so a later clock alone leaves it on the old day until
        // refresh() is called.
        EXPECT_NE(period.state(), k.after) << "does not move by itself";
        period.refresh();
        EXPECT_EQ(period.state(), k.after);
    }

    PeriodRig rig("2026-03-31T10:00:00Z");
    auto& period = rig.c->read(reportPeriodProvider);
    // Given later day first. The refresh must keep these ten-day-old bounds, in order, since a
    // custom range is not tied to today.
    period.setCustom(day("2026-03-20"), day("2026-03-10"));
    rig.setNow("2026-04-02T10:00:00Z");
    period.refresh();
    EXPECT_EQ(period.state(), ReportPeriod::custom(day("2026-03-10"), day("2026-03-20")));
    // Choosing custom while a custom range is set keeps that range instead of falling back to a
    // single day.
    period.setKind(ReportPeriodKind::custom);
    EXPECT_EQ(period.state(), ReportPeriod::custom(day("2026-03-10"), day("2026-03-20")));
    // Leaving custom reads the clock afresh, so today is 2 April and not the day the rig started
    // on.
    period.setKind(ReportPeriodKind::today);
    EXPECT_EQ(period.state(), ReportPeriod::today(day("2026-04-02")));
}

TEST(ReportRange, FromThreeYearsBackToTodayWithDaysAfterTodayClamped)
{
    // The first day offered is 1 January of the year three before this one, 2026 - 3 = 2023, and
    // not the same date three years back.
    const QDate today = day("2026-03-14");
    struct Case {
        const char* name;
        ReportPeriod current;
        QDate from;
        QDate to;
    };
    const Case cases[] = {
        {"InsideTheBounds", ReportPeriod::custom(day("2026-02-01"), day("2026-02-10")), day("2026-02-01"),
         day("2026-02-10")},
        {"EndAfterToday", ReportPeriod::custom(day("2026-03-01"), day("2026-03-20")), day("2026-03-01"), today},
        {"BothAfterToday", ReportPeriod::custom(day("2026-04-01"), day("2026-04-20")), today, today},
    };
    // Each end is limited to today separately: 1 to 20 March becomes 1 to 14 March, while a range
    // wholly in April shrinks to today alone. The bounds themselves do not depend on the current
    // period.
    for (const Case& k : cases) {
        const ReportRangeChoice choice = reportRangeChoice(k.current, today);
        EXPECT_EQ(choice.firstDay, day("2023-01-01")) << k.name;
        EXPECT_EQ(choice.lastDay, today) << k.name;
        EXPECT_EQ(choice.initialFrom, k.from) << k.name;
        EXPECT_EQ(choice.initialTo, k.to) << k.name;
    }
}
