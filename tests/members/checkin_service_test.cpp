/*
 * Scans members in at the desk and checks the outcome handed back, the visit rows in the local
 * database and the operations queued for sync. Tests write members and subscriptions through the
 * fixture, scan, and often move the clock to see whether a second scan counts as a repeat.
 * Subscription times are taken from the clock when they are written, so the clock is set before
 * the member. A recorded visit adds one row and one operation; a repeat adds neither.
 */
#include "members_fixture.h"

using namespace korvane;
using namespace korvane::test;
using db::CheckinMethod;
using db::CheckinResult;

namespace {

class CheckinFlow : public DeskFixture {
protected:
    members::CheckinOutcome scan(const QString& code, CheckinMethod method = CheckinMethod::qr)
    {
        return await(checkins->checkIn(code, method));
    }
    // A member whose subscription runs from a day ago for 30 days.
    void activeMember(const QString& id, const QString& number)
    {
        addMember(id, number, QStringLiteral("Member ") + number);
        // The subscription id is built from the member id: m1 gets s-m1, which tests compare with
        // the stored row.
        addSubscription(QStringLiteral("s-") + id, id, now().addMicros(-kDay), now().addMicros(29 * kDay));
    }
    QString expectedPayload(const db::CheckinRow& row, const char* tail)
    {
        // Payloads are compared as whole text, so key order and spacing count. %3 brings its own
        // quotes, because a missing subscription is a bare null. One arg call fills the places in
        // a single pass, so a percent sign inside a value is not taken for another place.
        return QStringLiteral(R"({"id":"%1","member_id":"%2","subscription_id":%3,"checked_in_at":"%4",%5})")
            .arg(row.id, row.memberId,
                 row.subscriptionId ? QStringLiteral("\"") + *row.subscriptionId + QStringLiteral("\"")
                                    : QStringLiteral("null"),
                 row.checkedInAt.toSqlText(), QString::fromUtf8(tail));
    }
};

TEST_F(CheckinFlow, LooksUpByIdThenByNumberAmongLiveMembers)
{
    activeMember(QStringLiteral("id-1"), QStringLiteral("100"));
    activeMember(QStringLiteral("100"), QStringLiteral("200"));  // this member's id is the other's number
    addMember(QStringLiteral("gone"), QStringLiteral("300"), QStringLiteral("Gone"));
    await(members->deleteMember(QStringLiteral("gone")));
    // Counted after the setup, so that whatever the deletion queued or poked stays out of the
    // checks below.
    const int opsBefore = ops().size();
    const int pokesBefore = *pokeCount;

    struct Case {
        const char* code;
        const char* memberId;  // nullptr: no match
    };
    // Surrounding white space is trimmed. 100 is the number of id-1 and also the id of the second
    // member, and the id wins; 200 is no id, so it is found by number. Case must match, and 10
    // does not match the start of 100.
    const Case cases[] = {
        {" id-1\n", "id-1"}, {"100", "100"},    {"200", "100"},  {"gone", nullptr},
        {"300", nullptr},    {"ID-1", nullptr}, {"10", nullptr},
    };
    for (const Case& c : cases) {
        const auto m = await(checkins->findMember(QString::fromLatin1(c.code)));
        if (c.memberId) {
            ASSERT_TRUE(m.has_value()) << c.code;
            EXPECT_EQ(m->id, QString::fromLatin1(c.memberId)) << c.code;
        } else {
            EXPECT_FALSE(m.has_value()) << c.code;
        }
    }
    const members::CheckinOutcome unknown = scan(QStringLiteral("gone"));
    EXPECT_EQ(unknown, members::noMatchOutcome());
    EXPECT_EQ(unknown.result, CheckinResult::unknown);
    EXPECT_EQ(ops().size(), opsBefore);
    EXPECT_EQ(*pokeCount, pokesBefore);
}

TEST_F(CheckinFlow, AllowedVisitIsRecordedOnceWithinTheWindowAndTheDay)
{
    activeMember(QStringLiteral("m1"), QStringLiteral("5"));
    const members::CheckinOutcome first = scan(QStringLiteral("m1"));
    EXPECT_EQ(first.result, CheckinResult::allowed);
    EXPECT_FALSE(first.alreadyCheckedIn);
    ASSERT_TRUE(first.member.has_value());
    EXPECT_EQ(first.member->recentCheckins.size(), 1);  // includes the visit just written
    // The outcome's list has to equal a fresh load, so it must already contain the row this scan
    // wrote.
    EXPECT_EQ(first.member->recentCheckins, await(members->loadDetail(QStringLiteral("m1")))->recentCheckins);

    const QList<db::CheckinRow> rows = checkinRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].subscriptionId, QStringLiteral("s-m1"));
    EXPECT_EQ(rows[0].checkedInAt, now());
    EXPECT_EQ(rows[0].createdAt, now());
    EXPECT_EQ(rows[0].performedBy, 7);
    EXPECT_EQ(rows[0].overrideReason, std::nullopt);
    ASSERT_EQ(ops().size(), 1);
    EXPECT_EQ(ops()[0].type, QStringLiteral("checkin.create"));
    EXPECT_EQ(ops()[0].payload, expectedPayload(rows[0], R"("method":"qr","result":"allowed")"));
    EXPECT_EQ(*pokeCount, 1);

    struct Later {
        qint64 after;  // since the first scan
        bool already;
    };
    // 30 s later; at 15:00 the same gym day; after midnight UTC (the gym's zone here).
    const Later later[] = {{30'000'000LL, true}, {6 * kHour, true}, {15 * kHour + 1, false}};
    // Kept because setNow() changes what now() returns: the offsets count from the first scan at
    // 09:00, not from the scan before. 15 hours and one microsecond later is just past midnight.
    const db::DateTime start = now();
    for (const Later& l : later) {
        setNow(start.addMicros(l.after));
        // The first scan used the id and qr, this one the number and manual. It is still
        // recognised as a repeat, since neither the code nor the method decides that.
        const members::CheckinOutcome again = scan(QStringLiteral("5"), CheckinMethod::manual);
        EXPECT_EQ(again.result, CheckinResult::allowed);
        EXPECT_EQ(again.alreadyCheckedIn, l.already) << l.after;
    }
    EXPECT_EQ(checkinRows().size(), 2);
    EXPECT_EQ(ops().size(), 2);
}

TEST_F(CheckinFlow, RepeatedRefusalsWithinTwoMinutesWriteNothing)
{
    addMember(QStringLiteral("m1"), QStringLiteral("5"), QStringLiteral("No Plan"));
    const members::CheckinOutcome first = scan(QStringLiteral("m1"));
    EXPECT_EQ(first.result, CheckinResult::expired);
    ASSERT_EQ(checkinRows().size(), 1);
    EXPECT_EQ(checkinRows()[0].subscriptionId, std::nullopt);
    EXPECT_EQ(ops()[0].payload, expectedPayload(checkinRows()[0], R"("method":"qr","result":"expired")"));

    advance(30'000'000LL);
    const members::CheckinOutcome second = scan(QStringLiteral("m1"));
    EXPECT_EQ(second.result, CheckinResult::expired);
    EXPECT_TRUE(second.alreadyCheckedIn);
    EXPECT_EQ(checkinRows().size(), 1);

    advance(150'000'000LL);  // three minutes after the first
    const members::CheckinOutcome third = scan(QStringLiteral("m1"));
    EXPECT_FALSE(third.alreadyCheckedIn);
    EXPECT_EQ(checkinRows().size(), 2);
    EXPECT_EQ(ops().size(), 2);
}

TEST_F(CheckinFlow, RefusalDoesNotBlockEntryAfterRenewal)
{
    addMember(QStringLiteral("m1"), QStringLiteral("5"), QStringLiteral("Late Payer"));
    // Ended a day ago while its stored status is still the default active, so the refusal comes
    // from the dates.
    addSubscription(QStringLiteral("old"), QStringLiteral("m1"), now().addMicros(-31 * kDay), now().addMicros(-kDay));
    EXPECT_EQ(scan(QStringLiteral("m1")).result, CheckinResult::expired);

    advance(40'000'000LL);  // renewed at the desk, scanned again within two minutes
    addSubscription(QStringLiteral("new"), QStringLiteral("m1"), now().addMicros(-1000), now().addMicros(30 * kDay));
    const members::CheckinOutcome again = scan(QStringLiteral("m1"));
    EXPECT_EQ(again.result, CheckinResult::allowed);
    // Only 40 s have passed, but the recent row is a refusal and this scan is allowed, so a new
    // visit is written.
    EXPECT_FALSE(again.alreadyCheckedIn);
    const QList<db::CheckinRow> rows = checkinRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].result, CheckinResult::allowed);
    EXPECT_EQ(rows[1].subscriptionId, QStringLiteral("new"));
    EXPECT_EQ(ops().size(), 2);
}

TEST_F(CheckinFlow, GymMidnightAheadOfThePcStartsANewDay)
{
    // The gym is three hours ahead of UTC; its midnight comes at 21:00 UTC.
    makeServices(2, QStringLiteral("Asia/Damascus"));
    // 23:00 on the 10th at the gym. The subscription written next starts a day earlier and covers
    // both gym days scanned here.
    setNow(utc(2025, 3, 10, 20, 0));
    activeMember(QStringLiteral("m1"), QStringLiteral("5"));
    EXPECT_FALSE(scan(QStringLiteral("m1")).alreadyCheckedIn);
    EXPECT_EQ(checkins->gymDayStart(), utc(2025, 3, 9, 21, 0));

    setNow(utc(2025, 3, 10, 20, 50));  // 23:50 at the gym
    EXPECT_TRUE(scan(QStringLiteral("m1")).alreadyCheckedIn);
    setNow(utc(2025, 3, 10, 21, 5));  // 00:05 at the gym, still the 10th in UTC
    EXPECT_EQ(checkins->gymDayStart(), utc(2025, 3, 10, 21, 0));
    // 65 minutes after the first visit and on the same UTC date, yet a new visit, because the day
    // is cut at the gym's midnight.
    EXPECT_FALSE(scan(QStringLiteral("m1")).alreadyCheckedIn);
    EXPECT_EQ(checkinRows().size(), 2);

    // An unknown zone name means UTC.
    makeServices(2, QStringLiteral("Mars/Olympus"));
    // The clock still stands at 21:05 UTC on the 10th, so the day starts at 00:00 UTC of that
    // date.
    EXPECT_EQ(checkins->gymDayStart(), utc(2025, 3, 10, 0, 0));
}

// Visits written here carry microseconds; pulled ones and the gym's midnight carry whole
// milliseconds. Within one millisecond the two stored forms must still compare in time
// order, at the two-minute window's edge and at the gym's midnight.
TEST_F(CheckinFlow, WindowsHoldWithinOneMillisecondOfTheirEdge)
{
    // A refusal repeats within two minutes, an allowed visit within the gym day; allowedMember
    // picks the rule. In plain text order a time ending in .000Z sorts after one that goes on with
    // more digits, as Z follows the digits in ASCII, so a bare text comparison could go wrong at
    // these edges.
    struct Case {
        const char* name;
        bool allowedMember;
        qint64 firstAt;   // microseconds after 09:00:00 UTC
        qint64 secondAt;  // microseconds after 09:00:00 UTC
        bool already;
    };
    constexpr qint64 kTwoMinutes = 120'000'000LL;
    const Case cases[] = {
        // A refusal 0.5 ms inside the window: the repeat writes nothing.
        {"refusal just inside the window", false, 500, kTwoMinutes, true},
        // A refusal 0.3 ms before the window: a new visit.
        {"refusal just before the window", false, 0, kTwoMinutes + 300, false},
        // An allowed visit 0.3 ms after the gym's midnight (UTC here) is today's.
        {"visit just after midnight", true, -9 * kHour + 300, kHour, true},
        // One 0.3 ms before midnight was yesterday's.
        {"visit just before midnight", true, -9 * kHour - 300, kHour, false},
    };
    // The cases share one database, so each gets its own member, w1 with number 901 first, and
    // earlier visits cannot count as repeats.
    int n = 0;
    for (const Case& c : cases) {
        const QString id = QStringLiteral("w%1").arg(++n);
        const QString number = QStringLiteral("90%1").arg(n);
        // Setting up two days early makes the subscription run from 7 March 09:00, so it already
        // covers the earliest scan, 0.3 ms before midnight at the start of the 10th.
        setNow(utc(2025, 3, 10, 9, 0).addMicros(-2 * kDay));
        if (c.allowedMember) {
            activeMember(id, number);
        } else {
            addMember(id, number, QStringLiteral("No Plan"));
        }
        // In the first case the scans are at 09:00:00.0005 and 09:02:00, a gap of 119.9995 s, so a
        // repeat. The second case has a gap of 120.0003 s, so a new visit.
        setNow(utc(2025, 3, 10, 9, 0).addMicros(c.firstAt));
        ASSERT_FALSE(scan(number).alreadyCheckedIn) << c.name;
        setNow(utc(2025, 3, 10, 9, 0).addMicros(c.secondAt));
        EXPECT_EQ(scan(number).alreadyCheckedIn, c.already) << c.name;
    }
}

TEST_F(CheckinFlow, FrozenAndExpiringMembers)
{
    addMember(QStringLiteral("f"), QStringLiteral("1"), QStringLiteral("Frozen"));
    addSubscription(QStringLiteral("sf"), QStringLiteral("f"), now().addMicros(-kDay), now().addMicros(20 * kDay));
    // No resume time is given, so the freeze is still open and the running subscription is refused
    // as frozen.
    addFreeze(QStringLiteral("fz"), QStringLiteral("sf"));
    addMember(QStringLiteral("e"), QStringLiteral("2"), QStringLiteral("Expiring"));
    addSubscription(QStringLiteral("se"), QStringLiteral("e"), now().addMicros(-kDay), now().addMicros(kDay));
    // A renewal sold ahead replaces the frozen subscription as the current one: the freeze
    // left on the one it replaced does not keep the member out.
    addMember(QStringLiteral("r"), QStringLiteral("3"), QStringLiteral("Renewed"));
    addSubscription(QStringLiteral("sr"), QStringLiteral("r"), now().addMicros(-kDay), now().addMicros(20 * kDay));
    addSubscription(QStringLiteral("sr2"), QStringLiteral("r"), now().addMicros(20 * kDay), now().addMicros(50 * kDay));
    addFreeze(QStringLiteral("fr"), QStringLiteral("sr"));

    const members::CheckinOutcome frozen = scan(QStringLiteral("f"));
    EXPECT_EQ(frozen.result, CheckinResult::frozen);
    EXPECT_EQ(scan(QStringLiteral("e")).result, CheckinResult::allowed);
    // One millisecond gives the next visit a later time, so it sorts last and is found at rows[2].
    advance(1000);
    EXPECT_EQ(scan(QStringLiteral("r")).result, CheckinResult::allowed);
    const QList<db::CheckinRow> rows = checkinRows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].memberId, QStringLiteral("f"));
    EXPECT_EQ(rows[0].subscriptionId, QStringLiteral("sf"));
    EXPECT_EQ(rows[0].result, CheckinResult::frozen);
    EXPECT_EQ(rows[2].memberId, QStringLiteral("r"));
    // The visit is booked on sr2, although that one starts only in 20 days, at the moment sr ends.
    EXPECT_EQ(rows[2].subscriptionId, QStringLiteral("sr2"));
}

TEST_F(CheckinFlow, UpcomingMemberLetInAsAnException)
{
    addMember(QStringLiteral("m1"), QStringLiteral("5"), QStringLiteral("Early"));
    addSubscription(QStringLiteral("s1"), QStringLiteral("m1"), now().addMicros(2 * kDay), now().addMicros(32 * kDay));
    const members::CheckinOutcome refused = scan(QStringLiteral("m1"));
    EXPECT_EQ(refused.result, CheckinResult::upcoming);

    // Sorts the second row after the first. It is also well within two minutes, so the test shows
    // that the refusal just written does not block the exception.
    advance(5'000'000LL);
    const members::CheckinOutcome let = await(checkins->allowUpcoming(refused));
    EXPECT_EQ(let.result, CheckinResult::allowed);
    EXPECT_EQ(let.override, QStringLiteral("upcoming"));
    ASSERT_TRUE(let.member.has_value());
    EXPECT_EQ(let.member->recentCheckins, await(members->loadDetail(QStringLiteral("m1")))->recentCheckins);
    EXPECT_FALSE(let.alreadyCheckedIn);

    const QList<db::CheckinRow> rows = checkinRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].method, CheckinMethod::manual);
    EXPECT_EQ(rows[1].result, CheckinResult::allowed);
    EXPECT_EQ(rows[1].overrideReason, QStringLiteral("upcoming"));
    const QList<db::PendingOpRow> all = ops();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].payload, expectedPayload(rows[0], R"("method":"qr","result":"upcoming")"));
    // The override key comes last. The refused scan's payload above leaves the key out altogether
    // instead of writing null.
    EXPECT_EQ(all[1].payload,
              expectedPayload(rows[1], R"("method":"manual","result":"allowed","override":"upcoming")"));

    // Anything but an upcoming outcome comes back unchanged.
    EXPECT_EQ(await(checkins->allowUpcoming(let)), let);
    EXPECT_EQ(checkinRows().size(), 2);
}

TEST_F(CheckinFlow, ResultForEveryStatus)
{
    using MS = members::MembershipStatus;
    // Having no subscription gives expired, the same as a lapsed one; the refusals of the No Plan
    // members above depend on this.
    const std::pair<MS, CheckinResult> cases[] = {
        {MS::active, CheckinResult::allowed}, {MS::expiring, CheckinResult::allowed},
        {MS::frozen, CheckinResult::frozen},  {MS::expired, CheckinResult::expired},
        {MS::none, CheckinResult::expired},   {MS::upcoming, CheckinResult::upcoming},
    };
    for (const auto& [status, result] : cases) {
        EXPECT_EQ(members::checkinResultFor(status), result);
    }
}

}  // namespace
