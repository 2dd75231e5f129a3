/*
 * Writes check-ins and guest entries into a test database and checks what members::TodayVisits
 * reports for the current day: the two lists, the split by gender and the start of the day. A test
 * stores its members, builds the object with a clock, a time zone and fake timers, and waits for
 * two deliveries before it reads the lists. Results arrive asynchronously, so the checks on them
 * follow a spinUntil. Later writes, or a clock and timers moved past midnight, have to show up in
 * the same running object.
 */
#include "members_fixture.h"

#include "app/members/data/today_visits.h"
#include "support/fake_timer_service.h"

using namespace korvane;
using namespace korvane::test;

namespace {

// The clock lambdas in the tests capture the fixture, so setNow() also reaches a TodayVisits that
// is already running. That object is a local of the test body and is gone before the timers and
// the database of the fixture are destroyed.
class TodayAtTheDesk : public DeskFixture {
protected:
    // Waits for the insert to finish, so the row is stored before the test goes on. The member id
    // need not belong to a stored member, which the "ghost" visit relies on.
    void visit(const QString& id, const QString& memberId, const db::DateTime& at,
               db::CheckinResult result = db::CheckinResult::allowed)
    {
        const db::CheckinsCompanion c =
            db::CheckinsCompanion::insert(id, memberId, at, db::CheckinMethod::qr, result, 7);
        await(database->insert(database->checkins(), c));
    }
    void dropIn(const QString& id, const db::DateTime& at, std::optional<db::Gender> gender)
    {
        db::DailyEntriesCompanion e = db::DailyEntriesCompanion::insert(id, 1, 500, at, 7);
        // Set apart from insert(), which takes no gender here. A guest left at nullopt counts as
        // unknown in the split.
        e.guestGender = gender;
        await(database->insert(database->dailyEntries(), e));
    }
    test::FakeTimerService timers;
};

// Rows and people are counted differently. The list holds c1 to c6, both visits of m1 and the
// expired one included, while the split takes m1 once: m1 and m2 are the men, w1 the woman, and
// x1, the ghost and guest d1 the unknowns. Six check-ins plus one guest less one repeat gives the
// total of 6.
TEST_F(TodayAtTheDesk, CountsEachMemberOnceAndEveryGuest)
{
    addMember(QStringLiteral("m1"), QStringLiteral("1"), QStringLiteral("Adam"), {}, db::Gender::m);
    addMember(QStringLiteral("m2"), QStringLiteral("2"), QStringLiteral("Bilal"), {}, db::Gender::m);
    addMember(QStringLiteral("w1"), QStringLiteral("3"), QStringLiteral("Huda"), {}, db::Gender::f);
    addMember(QStringLiteral("x1"), QStringLiteral("4"), QStringLiteral("Sam"));
    const db::DateTime morning = utc(2025, 3, 10, 8, 0);
    visit(QStringLiteral("c0"), QStringLiteral("m1"), utc(2025, 3, 9, 23, 0));  // yesterday
    visit(QStringLiteral("c1"), QStringLiteral("m1"), morning, db::CheckinResult::expired);
    visit(QStringLiteral("c2"), QStringLiteral("m1"), morning.addSecs(3600));
    visit(QStringLiteral("c3"), QStringLiteral("m2"), morning.addSecs(60));
    visit(QStringLiteral("c4"), QStringLiteral("w1"), morning.addSecs(120));
    visit(QStringLiteral("c5"), QStringLiteral("x1"), morning.addSecs(180));
    visit(QStringLiteral("c6"), QStringLiteral("ghost"), morning.addSecs(240));  // member row missing
    dropIn(QStringLiteral("d1"), morning.addSecs(300), std::nullopt);

    members::TodayVisits today(
        *database, [this] { return now(); }, QStringLiteral("UTC"), timers);
    ASSERT_TRUE(spinUntil([&] { return today.deliveries() >= 2; }));
    ASSERT_EQ(today.checkins().size(), 6);
    EXPECT_EQ(today.checkins().first().checkin.id, QStringLiteral("c2"));  // newest first
    EXPECT_EQ(today.checkins().first().memberName, QStringLiteral("Adam"));
    // c6 at 08:04 comes right after c2 at 09:00. Its member row does not exist, yet the visit
    // stays in the list with an empty name.
    EXPECT_EQ(today.checkins()[1].memberName, QString());
    EXPECT_EQ(today.dropIns().size(), 1);
    // Two men, one woman, a member without gender, a missing member and a guest without gender.
    EXPECT_EQ(today.split(), (members::GenderSplit{2, 1, 3}));
    EXPECT_EQ(today.split().total(), 6);
    EXPECT_EQ(today.split().toString(), QStringLiteral("GenderSplit(men: 2, women: 1, unknown: 3)"));

    // The count is taken before the write, so a delivery caused by the write cannot slip into the
    // baseline. One more delivery is enough here because just the check-ins change.
    const int before = today.deliveries();
    visit(QStringLiteral("c7"), QStringLiteral("w1"), now());
    ASSERT_TRUE(spinUntil([&] { return today.deliveries() > before; }));
    EXPECT_EQ(today.checkins().size(), 7);
}

TEST_F(TodayAtTheDesk, RollsOverAtTheGymMidnightWhileRunning)
{
    // The gym is three hours ahead: its day ends at 21:00 UTC.
    setNow(utc(2025, 3, 10, 20, 0));
    // 20:00 UTC is 23:00 at the gym and the visit at 19:00 UTC is 22:00, both on 10 March local
    // time. That day began at 21:00 UTC on 9 March, which is the dayStart() expected below.
    addMember(QStringLiteral("m1"), QStringLiteral("1"), QStringLiteral("Adam"), {}, db::Gender::m);
    visit(QStringLiteral("c1"), QStringLiteral("m1"), utc(2025, 3, 10, 19, 0));
    members::TodayVisits today(
        *database, [this] { return now(); }, QStringLiteral("Asia/Damascus"), timers);
    ASSERT_TRUE(spinUntil([&] { return today.deliveries() >= 2; }));
    EXPECT_EQ(today.checkins().size(), 1);
    EXPECT_EQ(today.dayStart(), utc(2025, 3, 9, 21, 0));

    // The clock and the fake timers move separately, and the clock goes first: work started by the
    // timer must already read a time in the new day. From 20:00:00 to 21:00:01 is 3601 seconds,
    // the same step the timers take, one second past midnight.
    setNow(utc(2025, 3, 10, 21, 0, 1));
    const int before = today.deliveries();
    timers.advance(3601 * 1000);
    // Both lists are read again for the new day, so the wait is for two further deliveries; after
    // one of them the other list could still be yesterday's.
    ASSERT_TRUE(spinUntil([&] { return today.deliveries() >= before + 2; }));
    EXPECT_EQ(today.dayStart(), utc(2025, 3, 10, 21, 0));
    EXPECT_TRUE(today.checkins().isEmpty());
    EXPECT_EQ(today.split().total(), 0);
}

// The day starts at a whole millisecond; visits written here carry microseconds. One
// 0.3 ms after midnight is today's, one 0.3 ms before is not.
TEST_F(TodayAtTheDesk, ListsTheVisitsOfTheFirstMillisecondAfterMidnight)
{
    setNow(utc(2025, 3, 10, 20, 0));
    addMember(QStringLiteral("m1"), QStringLiteral("1"), QStringLiteral("Adam"), {}, db::Gender::m);
    addMember(QStringLiteral("m2"), QStringLiteral("2"), QStringLiteral("Basel"), {}, db::Gender::m);
    const db::DateTime midnight = utc(2025, 3, 10, 0, 0);
    visit(QStringLiteral("after"), QStringLiteral("m1"), midnight.addMicros(300));
    visit(QStringLiteral("before"), QStringLiteral("m2"), midnight.addMicros(-300));
    dropIn(QStringLiteral("g-after"), midnight.addMicros(300), db::Gender::f);
    dropIn(QStringLiteral("g-before"), midnight.addMicros(-300), db::Gender::f);
    members::TodayVisits today(
        *database, [this] { return now(); }, QStringLiteral("UTC"), timers);
    ASSERT_TRUE(spinUntil([&] { return today.deliveries() >= 2; }));
    ASSERT_EQ(today.checkins().size(), 1);
    EXPECT_EQ(today.checkins()[0].checkin.id, QStringLiteral("after"));
    ASSERT_EQ(today.dropIns().size(), 1);
    EXPECT_EQ(today.dropIns()[0].id, QStringLiteral("g-after"));
}

// Writes in quick succession: the list ends at the newest read and stays there, never
// replaced by the result of an older one.
TEST_F(TodayAtTheDesk, QuickWritesEndAtTheNewestList)
{
    addMember(QStringLiteral("m1"), QStringLiteral("1"), QStringLiteral("Adam"), {}, db::Gender::m);
    members::TodayVisits today(
        *database, [this] { return now(); }, QStringLiteral("UTC"), timers);
    ASSERT_TRUE(spinUntil([&] { return today.deliveries() >= 2; }));
    for (int i = 0; i < 30; ++i) {
        // Visit times run backwards while the writes run forwards: q0 is at now() and q29 is 29
        // seconds earlier. The list is sorted by visit time, so q0 stays first although it was
        // written first. now() must be at least 29 seconds past midnight for all 30 to be of
        // today.
        visit(QStringLiteral("q%1").arg(i), QStringLiteral("m1"), now().addSecs(-i));
    }
    ASSERT_TRUE(spinUntil([&] { return today.checkins().size() == 30; }));
    // Gives a slower, older read time to arrive. Without this pause the test would end at the
    // first moment the list is full and miss a shorter list replacing it.
    spinFor(100);
    EXPECT_EQ(today.checkins().size(), 30);
    EXPECT_EQ(today.checkins().first().checkin.id, QStringLiteral("q0"));
}

}  // namespace
