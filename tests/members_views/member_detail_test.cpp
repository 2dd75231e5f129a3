// The member page's texts, hints, buttons and visits.
#include "app/members/views/member_detail.h"

#include "app/database/db_error.h"
#include "members_views/english_context.h"
#include "support/async_test.h"

#include <gtest/gtest.h>
#include <QSignalSpy>

namespace korvane::membersviews {
namespace {

// Hours matter only where a text shows the time: the visits pass 18, the other dates keep 9.
db::DateTime utc(int y, int m, int d, int h = 9)
{
    return db::DateTime::fromQDateTime(QDateTime(QDate(y, m, d), QTime(h, 0), Qt::UTC));
}
using test::en;

// A member with phone, gender and number filled in, but no subscription, day count, freezes or
// check-ins. Each test adds or removes just what its case is about, so a new default here can
// change the hints other tests count.
members::MemberDetail detailOf(members::MembershipStatus status)
{
    members::MemberDetail d;
    d.member.id = QStringLiteral("m-1");
    d.member.name = QStringLiteral("Rami");
    d.member.membershipNumber = QStringLiteral("55");
    d.member.phone = QStringLiteral("+963944123456");
    d.member.gender = db::Gender::m;
    d.member.activity = QStringLiteral("active");
    d.member.source = QStringLiteral("app");
    d.member.joinedAt = utc(2024, 1, 2);
    d.state.status = status;
    return d;
}

TEST(MembersViewsDetail, NumberAndHints)
{
    auto d = detailOf(members::MembershipStatus::none);
    d.member.isProvisionalNumber = true;
    // This, the missing phone and the missing gender each give one hint, and the view lists them
    // in that order. The checks below go by index, so the order is part of what is tested.
    d.member.needsFix = QStringLiteral("phone");
    d.member.phone.reset();
    d.member.gender.reset();
    const MemberDetailView v = memberDetailView(d, en(), true, false);
    // The escapes are Unicode isolate marks: they keep the number's direction apart from the text
    // around it, and are part of the string compared.
    EXPECT_EQ(v.number, QStringLiteral("Temporary No. \u206655\u2069, confirmed when synced"));
    ASSERT_EQ(v.hints.size(), 3);
    EXPECT_EQ(v.hints[0].toMap().value("text").toString(),
              QStringLiteral("Duplicate number on the server — edit the number to sync"));
    // The route carries the member's id and names the field to focus, so the hint leads straight
    // to the missing phone.
    EXPECT_EQ(v.hints[1].toMap().value("route").toString(), QStringLiteral("/members/m-1/edit?focus=phone"));
    EXPECT_EQ(v.hints[1].toMap().value("text").toString(), QStringLiteral("No phone number · Add a number"));
    EXPECT_EQ(v.hints[2].toMap().value("text").toString(), QStringLiteral("Add the gender"));
    EXPECT_EQ(v.subscriptionEmpty, QStringLiteral("No subscription yet."));
    EXPECT_EQ(v.renewLabel, QStringLiteral("New subscription"));
    EXPECT_EQ(v.noVisits, QStringLiteral("No visits yet."));
    EXPECT_EQ(v.joined, QStringLiteral("Joined Jan 2, 2024"));

    // Phone and gender are still missing, so their hints remain; the one for the duplicate stays
    // first and now names the other field.
    d.member.needsFix = QStringLiteral("name");
    d.member.isProvisionalNumber = false;
    const MemberDetailView fixed = memberDetailView(d, en(), true, false);
    EXPECT_EQ(fixed.number, QStringLiteral("No. \u206655\u2069"));
    EXPECT_EQ(fixed.hints[0].toMap().value("text").toString(),
              QStringLiteral("Duplicate name on the server — edit the name to sync"));
}

TEST(MembersViewsDetail, SubscriptionCardByStatus)
{
    // One subscription serves all the cards below. Its own status is not set: the cards differ
    // through the status in the member's state.
    db::SubscriptionRow sub;
    sub.id = QStringLiteral("s-1");
    sub.startsAt = utc(2025, 3, 1);
    sub.endsAt = utc(2025, 3, 31);

    auto upcoming = detailOf(members::MembershipStatus::upcoming);
    upcoming.state.subscription = sub;
    const MemberDetailView staff = memberDetailView(upcoming, en(), true, false);
    EXPECT_EQ(staff.summaryLines, (QStringList{"Ends Mar 31, 2025", "Starts Mar 1, 2025"}));
    EXPECT_TRUE(staff.renewLabel.isEmpty());
    EXPECT_FALSE(staff.editStart);
    // Only the last argument differs from the call above, and it alone brings the start date's
    // edit.
    EXPECT_TRUE(memberDetailView(upcoming, en(), true, true).editStart);

    auto expired = detailOf(members::MembershipStatus::expired);
    expired.state.subscription = sub;
    EXPECT_EQ(memberDetailView(expired, en(), true, false).summaryLines, QStringList{"Ended Mar 31, 2025"});
    EXPECT_EQ(memberDetailView(expired, en(), true, false).renewLabel, QStringLiteral("Renew"));

    auto frozen = detailOf(members::MembershipStatus::frozen);
    frozen.state.subscription = sub;
    // The first freeze was resumed on 6 March and the second has no resume time. The card must
    // date from the open one, Mar 10, and not from the first in the list, Mar 5.
    db::SubscriptionFreezeRow resumed, open;
    resumed.subscriptionId = open.subscriptionId = sub.id;
    resumed.frozenAt = utc(2025, 3, 5);
    resumed.resumedAt = utc(2025, 3, 6);
    open.frozenAt = utc(2025, 3, 10);
    frozen.freezes = {resumed, open};
    EXPECT_EQ(memberDetailView(frozen, en(), true, false).summaryLines, QStringList{"Frozen since Mar 10, 2025"});

    auto expiring = detailOf(members::MembershipStatus::expiring);
    expiring.state.subscription = sub;
    // The count adds the second line, in the singular for 1. The expired card above has no count
    // and shows its end alone.
    expiring.state.daysLeft = 1;
    const MemberDetailView e = memberDetailView(expiring, en(), true, false);
    EXPECT_EQ(e.summaryLines, (QStringList{"Ends Mar 31, 2025", "1 day left"}));
    EXPECT_EQ(e.renewLabel, QStringLiteral("Extend"));
}

TEST(MembersViewsDetail, NewestFiveVisitsWithExceptions)
{
    auto d = detailOf(members::MembershipStatus::active);
    // Eight check-ins from 20 March back to 13 March, newest first. The page keeps five, so c0 to
    // c4 (20 to 16 March) are shown and the last three are dropped.
    for (int i = 0; i < 8; ++i) {
        db::CheckinRow c;
        c.id = QStringLiteral("c%1").arg(i);
        c.checkedInAt = utc(2025, 3, 20 - i, 18);
        c.result = db::CheckinResult::allowed;
        // The result stays allowed, so the override reason alone marks the second visit as an
        // exception.
        if (i == 1) c.overrideReason = QStringLiteral("upcoming");
        d.recentCheckins.append(c);
    }
    const MemberDetailView v = memberDetailView(d, en(), true, false);
    ASSERT_EQ(v.visits.size(), 5);
    EXPECT_EQ(v.visits[0].toMap().value("when").toString(), QStringLiteral("Mar 20, 2025 18:00"));
    EXPECT_TRUE(v.visits[1].toMap().value("exception").toBool());
    EXPECT_EQ(v.visits[0].toMap().value("result").toString(), QStringLiteral("Active"));
}

// The owner's delete, confirmed: done, the page says so and closes; failed, the page
// stays and says why.
TEST(MembersViewsDetail, DeleteTellsHowItEnded)
{
    // The write stands in for the deletion and ends by returning or throwing; closes is how often
    // the page may ask to be closed, 0 after a failure so that the member stays in view.
    struct Case {
        const char* name;
        std::function<void()> write;
        QString message;
        int closes;
    };
    // The last case throws an int, which no handler for std::exception catches, so the page must
    // handle whatever type is thrown to reach its message.
    const Case cases[] = {
        {"done", [] {}, QStringLiteral("Member deleted."), 1},
        {"database error", [] { throw db::DbError(db::DbError::Kind::Sqlite, QStringLiteral("disk I/O error")); },
         QStringLiteral("Couldn't save on this phone. Try again."), 0},
        {"other error", [] { throw 7; }, QStringLiteral("Couldn't save on this phone. Try again."), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemberDetailController page;
        QStringList messages;
        // A coroutine, so what the write throws reaches the page when it awaits the task. It reads
        // the case through a reference, which holds because the page and the case both outlast the
        // wait below.
        page.deleteMember = [&](QString) -> QCoro::Task<void> {
            c.write();
            co_return;
        };
        page.showMessage = [&](const QString& text) { messages.append(text); };
        page.show(detailOf(members::MembershipStatus::active), en(), true, true);
        // Watching starts before the delete, so a close asked for during confirmDelete() itself is
        // counted too.
        QSignalSpy closes(&page, &MemberDetailController::closeRequested);
        page.confirmDelete();
        // The deletion runs as a coroutine and confirmDelete() is not awaited, so the message is
        // the sign that it has ended, whether well or badly.
        ASSERT_TRUE(test::spinUntil([&] { return !messages.isEmpty(); }, 2000));
        // The whole list is compared, so a failure that also announced success would not pass.
        EXPECT_EQ(messages, QStringList{c.message});
        EXPECT_EQ(closes.count(), c.closes);
    }
}

}  // namespace
}  // namespace korvane::membersviews
