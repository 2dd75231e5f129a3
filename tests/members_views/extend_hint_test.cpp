// The member page's line under "Extend" and its membership-card row.
#include "app/members/views/member_detail.h"

#include <gtest/gtest.h>

namespace korvane::membersviews {
namespace extend_hint_test {

// The hour defaults to 9 so that a case names only the day. The time is in UTC like the contexts
// of the tests, so a day written here is the same day in the expected texts.
db::DateTime utc(int y, int m, int d, int h = 9)
{
    return db::DateTime::fromQDateTime(QDateTime(QDate(y, m, d), QTime(h, 0), Qt::UTC));
}

// The start is worked out from the end: 30 days are 2,592,000 seconds, so an end on 31 March 2025
// gives a start on 1 March 2025, both at 09:00.
db::SubscriptionRow sub(const char* id, const db::DateTime& ends, db::SubscriptionStatus status)
{
    db::SubscriptionRow s;
    s.id = QString::fromLatin1(id);
    s.memberId = QStringLiteral("m-1");
    // Must stay the key that monthPlan() uses, or the hint finds no plan and comes out empty.
    s.planId = 3;
    s.startsAt = ends.addSecs(-30LL * 24 * 3600);
    s.endsAt = ends;
    s.status = status;
    return s;
}

// An active subscription to 31 March with two renewals sold after it (to 30 April and
// 30 May) and a cancelled one that would end later still.
members::MemberDetail renewedTwice(members::MembershipStatus status, std::optional<qint64> daysLeft)
{
    members::MemberDetail d;
    d.member.id = QStringLiteral("m-1");
    d.member.name = QStringLiteral("Rami");
    d.member.membershipNumber = QStringLiteral("55");
    d.member.phone = QStringLiteral("+963944123456");
    d.member.gender = db::Gender::m;
    d.member.joinedAt = utc(2024, 1, 2);
    const db::SubscriptionRow current = sub("s-1", utc(2025, 3, 31), db::SubscriptionStatus::active);
    // The cancelled row has the latest end on purpose: counted by mistake, it would move the
    // extended end to Jan 30, 2026.
    d.subscriptions = {current, sub("s-2", utc(2025, 4, 30), db::SubscriptionStatus::upcoming),
                       sub("s-3", utc(2025, 5, 30), db::SubscriptionStatus::upcoming),
                       sub("s-4", utc(2025, 12, 31), db::SubscriptionStatus::cancelled)};
    d.state.status = status;
    d.state.subscription = current;
    // Given by the caller and not worked out from the end date, so a case can pair a status with a
    // count, or with none.
    d.state.daysLeft = daysLeft;
    return d;
}

PlansById monthPlan()
{
    db::PlanRow p;
    p.id = 3;
    p.name = QStringLiteral("Month");
    p.durationDays = 30;
    return {{3, p}};
}

TEST(MembersViewsExtendHint, CountsFromTheLastLiveEnd)
{
    const frame::GymContext en(QStringLiteral("en"), frame::DigitSetting::western, QStringLiteral("UTC"));
    using S = members::MembershipStatus;
    // The last live end is 30 May, and the plan's 30 days lead to Jun 29. Counting from the
    // running subscription's end, 31 March, would give Apr 30.
    EXPECT_EQ(extendHintText(renewedTwice(S::active, 5), monthPlan(), en, true),
              QStringLiteral("5 days left · after extending, ends on Jun 29, 2025"));
    EXPECT_EQ(extendHintText(renewedTwice(S::expiring, 0), monthPlan(), en, true),
              QStringLiteral("Ends today · after extending, ends on Jun 29, 2025"));
    EXPECT_EQ(extendHintText(renewedTwice(S::expiring, 1), monthPlan(), en, true),
              QStringLiteral("1 day left · after extending, ends on Jun 29, 2025"));

    // Arabic changes the noun with the count, so 5 and 11 need different words, and the digits
    // follow the eastern setting. Only the start of the text is compared, which leaves the Arabic
    // date unchecked.
    const frame::GymContext ar(QStringLiteral("ar"), frame::DigitSetting::eastern, QStringLiteral("UTC"));
    EXPECT_TRUE(extendHintText(renewedTwice(S::active, 5), monthPlan(), ar, false)
                    .startsWith(QStringLiteral("متبقٍ ٥ أيام · بعد التمديد ينتهي في ")));
    EXPECT_TRUE(extendHintText(renewedTwice(S::active, 11), monthPlan(), ar, false)
                    .startsWith(QStringLiteral("متبقٍ ١١ يوماً · ")));
}

TEST(MembersViewsExtendHint, HiddenWithoutARunningSubscriptionOrItsPlan)
{
    const frame::GymContext en(QStringLiteral("en"), frame::DigitSetting::western, QStringLiteral("UTC"));
    using S = members::MembershipStatus;
    struct Case {
        const char* name;
        members::MemberDetail detail;
        PlansById plans;
    };
    members::MemberDetail noSubscription = renewedTwice(S::none, std::nullopt);
    // The fixture fills this in for every status, so it is cleared by hand; the rows in the list
    // stay.
    noSubscription.state.subscription.reset();
    // Each case departs from a setup that does give a hint. The expired, frozen and upcoming cases
    // keep the 5 days and the plan, so the status alone must hide it.
    const QList<Case> cases{
        {"plan not stored here", renewedTwice(S::active, 5), {}},
        {"no days left count", renewedTwice(S::active, std::nullopt), monthPlan()},
        {"expired", renewedTwice(S::expired, 5), monthPlan()},
        {"frozen", renewedTwice(S::frozen, 5), monthPlan()},
        {"upcoming", renewedTwice(S::upcoming, 5), monthPlan()},
        {"no subscription", noSubscription, monthPlan()},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(extendHintText(k.detail, k.plans, en, true), QString());
        EXPECT_EQ(memberDetailView(k.detail, en, true, false, k.plans).extendHint, QString());
    }
    // The same view with nothing taken away fills the field, so the empty results above come from
    // their cases.
    EXPECT_EQ(memberDetailView(renewedTwice(S::active, 5), en, true, false, monthPlan()).extendHint,
              QStringLiteral("5 days left · after extending, ends on Jun 29, 2025"));
}

}  // namespace extend_hint_test
}  // namespace korvane::membersviews
