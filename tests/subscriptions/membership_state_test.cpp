/*
 * Checks how a member's subscriptions and freezes are boiled down to one status, one subscription
 * and a count of days left, and how the related rules for renewals, reminder windows and history
 * labels behave. Rows are built as offsets from one fixed instant, which is also handed to the
 * functions as the present, so results do not depend on the machine's clock. A table of cases
 * drives the member state, and plain tests cover the smaller functions. Many cases sit exactly on
 * a boundary or one microsecond past it.
 */
#include "app/subscriptions/core/membership_state.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::subscriptions;
using db::DateTime;
using db::SubscriptionStatus;

namespace {

// Offsets in this file are in microseconds, so 48 * H + 1 means one microsecond more than two
// days.
constexpr qint64 H = 3'600'000'000LL;  // one hour in microseconds
constexpr qint64 D = 24 * H;
// 2025-03-10 12:00:00 UTC
const qint64 kNow = 1'741'608'000'000'000LL;

// Negative offsets lie in the past and positive ones ahead; at(0) is the instant the tests pass as
// now.
DateTime at(qint64 offset)
{
    return DateTime::fromMicrosUtc(kNow + offset);
}

// Start and end are offsets from kNow. The start belongs to the period and the end does not: a row
// starting at 0 is already running, and one ending at 0 is over.
db::SubscriptionRow sub(const char* id, qint64 start, qint64 end,
                        SubscriptionStatus status = SubscriptionStatus::active)
{
    db::SubscriptionRow s;
    s.id = QString::fromLatin1(id);
    s.memberId = QStringLiteral("m1");
    s.startsAt = at(start);
    s.endsAt = at(end);
    s.status = status;
    return s;
}

// The freeze began a day before now. It stays open unless resumed is set, which ends it an hour
// before now, so in both forms the only question is whether resumedAt is filled.
db::SubscriptionFreezeRow freeze(const char* subscriptionId, bool resumed = false)
{
    db::SubscriptionFreezeRow f;
    f.id = QStringLiteral("f-") + QString::fromLatin1(subscriptionId);
    f.subscriptionId = QString::fromLatin1(subscriptionId);
    f.frozenAt = at(-D);
    if (resumed) {
        f.resumedAt = at(-H);
    }
    return f;
}

// One row of the table: the inputs first, then the expected state.
struct StateCase {
    const char* name;
    // Days before the end at which a subscription counts as expiring; 0 switches that status off.
    int window;
    QList<db::SubscriptionRow> subs;
    QList<db::SubscriptionFreezeRow> freezes;
    MembershipStatus status;
    const char* subscriptionId;  // nullptr: none
    // Empty, not 0, when no days are counted: with no subscription, or an upcoming, expired or
    // frozen one. A 0 means it still runs with less than a day left.
    std::optional<qint64> daysLeft;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StateCase. A failing case then prints its name instead of its raw bytes.
void PrintTo(const StateCase& c, std::ostream* os)
{
    *os << c.name;
}

class MembershipStateCases : public ::testing::TestWithParam<StateCase> {};

TEST_P(MembershipStateCases, GivesStatusSubscriptionAndDays)
{
    const StateCase& c = GetParam();
    const MembershipState s = memberSubscriptionState(c.window, c.freezes, at(0), c.subs);
    // Compared as text so that a failure shows the status names.
    EXPECT_EQ(membershipStatusText(s.status), membershipStatusText(c.status));
    if (c.subscriptionId) {
        // An ASSERT, because the next line reads through the optional and must not run when it is
        // empty.
        ASSERT_TRUE(s.subscription.has_value());
        EXPECT_EQ(s.subscription->id, QString::fromLatin1(c.subscriptionId));
    } else {
        EXPECT_FALSE(s.subscription.has_value());
    }
    EXPECT_EQ(s.daysLeft, c.daysLeft);
}

using MS = MembershipStatus;
using SS = SubscriptionStatus;

// Days are whole days rounded down, while the status uses the exact time. With 29 * D - H left, 28
// days and 23 hours give 28. With a window of 2, 48 * H is expiring and 48 * H + 1 is active,
// though both give 2 days. A chain needs the next start to meet the previous end: periods ending
// and starting at 5 * D join, those with 10 * D and 12 * D do not. The case names become test
// names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    SubsRules, MembershipStateCases,
    ::testing::Values(
        StateCase{"NoSubscriptions", 2, {}, {}, MS::none, nullptr, std::nullopt},
        StateCase{"OnlyCancelled", 2, {sub("a", -D, 29 * D, SS::cancelled)}, {}, MS::none, nullptr, std::nullopt},
        // Started yesterday (and an hour) for 30 days: 28 days and 23 hours remain.
        StateCase{"ThirtyDaysStartedYesterday", 2, {sub("a", -D - H, 29 * D - H)}, {}, MS::active, "a", 28},
        StateCase{"FortySevenHoursLeft", 2, {sub("a", -10 * D, 47 * H)}, {}, MS::expiring, "a", 1},
        StateCase{"ExactlyTheWindowLeft", 2, {sub("a", -10 * D, 48 * H)}, {}, MS::expiring, "a", 2},
        StateCase{"WindowAndOneMicrosecondLeft", 2, {sub("a", -10 * D, 48 * H + 1)}, {}, MS::active, "a", 2},
        StateCase{"EmptyReminderListNeverExpiring", 0, {sub("a", -10 * D, 1)}, {}, MS::active, "a", 0},
        StateCase{"TwentyThreeHoursLeftIsZeroDays",
                  2,
                  {sub("a", -10 * D, 23 * H + 59 * 60'000'000LL)},
                  {},
                  MS::expiring,
                  "a",
                  0},
        // A renewal sold ahead continues the running one; days count to its end.
        StateCase{"RenewalChained", 2, {sub("b", 5 * D, 35 * D), sub("a", -25 * D, 5 * D)}, {}, MS::active, "b", 35},
        StateCase{"TwoRenewalsChained",
                  2,
                  {sub("c", 35 * D, 65 * D), sub("a", -25 * D, 5 * D), sub("b", 5 * D, 35 * D)},
                  {},
                  MS::active,
                  "c",
                  65},
        StateCase{"RenewalAfterGapNotChained",
                  2,
                  {sub("a", -20 * D, 10 * D), sub("b", 12 * D, 42 * D)},
                  {},
                  MS::active,
                  "a",
                  10},
        StateCase{
            "InTheGapUpcoming", 2, {sub("a", -30 * D, -D), sub("b", D, 31 * D)}, {}, MS::upcoming, "b", std::nullopt},
        StateCase{"TwoFutureSoonestFirst",
                  2,
                  {sub("late", 10 * D, 40 * D), sub("soon", 3 * D, 50 * D)},
                  {},
                  MS::upcoming,
                  "soon",
                  std::nullopt},
        StateCase{"EndedIsExpired", 2, {sub("a", -40 * D, -10 * D)}, {}, MS::expired, "a", std::nullopt},
        StateCase{"StartsNowCountsAsStarted", 2, {sub("a", 0, 30 * D)}, {}, MS::active, "a", 30},
        StateCase{"EndsNowHasEnded", 2, {sub("a", -30 * D, 0)}, {}, MS::expired, "a", std::nullopt},
        StateCase{"CancelledLaterOneIgnored",
                  2,
                  {sub("a", -30 * D, -D), sub("x", -5 * D, 25 * D, SS::cancelled)},
                  {},
                  MS::expired,
                  "a",
                  std::nullopt},
        StateCase{"OpenFreezeOnCurrent", 2, {sub("a", -10 * D, 20 * D)}, {freeze("a")}, MS::frozen, "a", std::nullopt},
        StateCase{
            "OpenFreezeOnEndedCurrent", 2, {sub("a", -40 * D, -10 * D)}, {freeze("a")}, MS::frozen, "a", std::nullopt},
        StateCase{"ResumedFreezeIgnored", 2, {sub("a", -10 * D, 20 * D)}, {freeze("a", true)}, MS::active, "a", 20},
        // A freeze left on an old subscription, separated from the current one by a gap.
        StateCase{"FreezeAcrossGapIgnored",
                  2,
                  {sub("old", -60 * D, -30 * D), sub("a", -10 * D, 20 * D)},
                  {freeze("old")},
                  MS::active,
                  "a",
                  20},
        // A renewal sold ahead is the current subscription; an open freeze left on the
        // one it replaced does not freeze the member.
        StateCase{"FreezeOnReplacedSubscriptionIgnored",
                  2,
                  {sub("a", -10 * D, 20 * D), sub("b", 20 * D, 50 * D)},
                  {freeze("a")},
                  MS::active,
                  "b",
                  50},
        StateCase{"ResumedRunningWithPreSoldRenewal",
                  2,
                  {sub("a", -10 * D, 20 * D), sub("b", 20 * D, 50 * D)},
                  {freeze("a", true)},
                  MS::active,
                  "b",
                  50},
        StateCase{"FreezeOnRenewalInChain",
                  2,
                  {sub("a", -10 * D, 20 * D), sub("b", 20 * D, 50 * D)},
                  {freeze("b")},
                  MS::frozen,
                  "b",
                  std::nullopt}),
    [](const ::testing::TestParamInfo<StateCase>& info) { return std::string(info.param.name); });

TEST(SubsRulesState, NoSubscriptionIsOneSharedValue)
{
    const MembershipState& none = noSubscriptionState();
    EXPECT_EQ(none.status, MembershipStatus::none);
    EXPECT_FALSE(none.subscription);
    EXPECT_FALSE(none.daysLeft);
    EXPECT_EQ(membershipStatusText(MembershipStatus::expiring), QStringLiteral("MembershipStatus.expiring"));
}

// The order of the days does not matter, and an empty list gives 0, the window with which nothing
// is ever expiring.
TEST(SubsRulesState, ExpiringWindowIsTheLargestReminderDay)
{
    EXPECT_EQ(expiringWindowOf({2, 1}), 2);
    EXPECT_EQ(expiringWindowOf({1, 7, 3}), 7);
    EXPECT_EQ(expiringWindowOf({}), 0);
}

// The first rule that fits decides: a start still ahead, then an end that has been reached, then
// an end within the window, and otherwise active.
TEST(SubsRulesStatusOf, FollowsTheRulesInOrder)
{
    struct Case {
        qint64 end;
        // Without a start the upcoming rule cannot apply, and the end alone decides.
        std::optional<qint64> start;
        SubscriptionStatus expected;
    };
    const Case cases[] = {
        {-10 * D, 1'000'000, SS::upcoming},  // a start one second ahead wins over an ended end
        {30 * D, 1'000'000, SS::upcoming},      {0, std::nullopt, SS::expired},        // ends now: ended
        {-D, std::nullopt, SS::expired},        {48 * H, std::nullopt, SS::expiring},  // exactly the window
        {48 * H + 1, std::nullopt, SS::active}, {30 * D, -D, SS::active},
    };
    for (const Case& c : cases) {
        const std::optional<DateTime> start = c.start ? std::optional<DateTime>(at(*c.start)) : std::nullopt;
        // The end offset is printed on failure to tell which row it was.
        EXPECT_EQ(subscriptionStatusOf(at(c.end), 2, at(0), start), c.expected) << c.end;
    }
}

TEST(SubsRulesRenewal, StartFromLooksOneLevelChainEndFollowsTheChain)
{
    // At now "a" is running and "b" follows it without a gap. The start stops at the end of "a",
    // 10 * D, while the chain goes on to 40 * D. The cancelled "x" covers both now and 50 * D, yet
    // it must not affect either answer.
    const QList<db::SubscriptionRow> subs{sub("a", -20 * D, 10 * D), sub("b", 10 * D, 40 * D),
                                          sub("x", -5 * D, 90 * D, SS::cancelled)};
    EXPECT_EQ(renewalStartFrom(subs, at(0)), at(10 * D));
    EXPECT_EQ(renewalChainEnd(subs, at(0)), at(40 * D));
    // Nothing covers the instant: it comes back unchanged.
    EXPECT_EQ(renewalStartFrom(subs, at(50 * D)), at(50 * D));
    EXPECT_EQ(renewalChainEnd(subs, at(50 * D)), at(50 * D));
    // Given out of order, the chain is still followed to its end.
    const QList<db::SubscriptionRow> reversed{sub("c", 40 * D, 70 * D), sub("b", 10 * D, 40 * D),
                                              sub("a", -20 * D, 10 * D)};
    EXPECT_EQ(renewalChainEnd(reversed, at(0)), at(70 * D));
}

TEST(SubsRulesHistory, JudgesEachSubscriptionByItsOwnDates)
{
    // Cancelled comes before frozen: the open freeze passed as true changes nothing here.
    EXPECT_EQ(historyLabelOf(sub("a", -D, D, SS::cancelled), true, at(0)), HistoryLabel::cancelled);
    EXPECT_EQ(historyLabelOf(sub("a", -D, D), true, at(0)), HistoryLabel::frozen);
    // Resumed (no open freeze): judged by its dates again.
    EXPECT_EQ(historyLabelOf(sub("a", -D, D, SS::frozen), false, at(0)), HistoryLabel::active);
    // The stored status still says active, but the end equals now, so the dates win. The next
    // check does the same with a start one microsecond ahead.
    EXPECT_EQ(historyLabelOf(sub("a", -2 * D, 0, SS::active), false, at(0)), HistoryLabel::expired);
    EXPECT_EQ(historyLabelOf(sub("a", 1, D, SS::expiring), false, at(0)), HistoryLabel::upcoming);
    // The flag chooses the language of the label: true gives Arabic, false English.
    EXPECT_EQ(historyLabelText(HistoryLabel::upcoming, true), QStringLiteral("يبدأ لاحقاً"));
    EXPECT_EQ(historyLabelText(HistoryLabel::expired, false), QStringLiteral("Expired"));
}

}  // namespace
