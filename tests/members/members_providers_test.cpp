#include "app/members/data/members_providers.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace korvane;
using korvane::test::await;

namespace {

TEST(MembersProviders, ServicesFollowTheSessionTheyAreMadeFrom)
{
    QTemporaryDir dir;
    auto pokes = std::make_shared<int>(0);
    frame::SyncCallback poke = [pokes] { ++*pokes; };
    auto c = std::make_unique<frame::ProviderContainer>(std::vector<frame::ProviderOverride>{
        frame::overrideWithObject(frame::appDatabaseProvider,
                                  db::AppDatabase::open(dir.filePath(QStringLiteral("plovest.sqlite")))),
        frame::overrideWithValue(frame::localChangeProvider, poke)});
    auto& session = c->read(members::deskSessionProvider);
    session.setState(members::DeskSession{.userId = 9, .role = QStringLiteral("staff"),
                                          .timeZone = QStringLiteral("Asia/Damascus"), .currency = QStringLiteral("USD"),
                                          .reminderDaysBefore = {}});
    auto& checkins = c->read(members::checkinServiceProvider);
    auto& repo = c->read(members::membersRepositoryProvider);
    EXPECT_EQ(repo.repository().expiringWindowDays(), 0);  // empty reminder list
    EXPECT_EQ(checkins.service().zone().id(), QByteArray("Asia/Damascus"));

    members::MemberEditInput in;
    in.name = QStringLiteral("Sara");
    const QString id = await(repo.repository().create(in));
    const members::CheckinOutcome out = await(checkins.service().checkIn(id, db::CheckinMethod::qr));
    EXPECT_EQ(out.result, db::CheckinResult::expired);
    EXPECT_EQ(*pokes, 2);

    // The drop-in service follows only the user and the currency; the repository follows
    // the whole session (here its reminder days).
    auto& dropIns = c->read(members::dropInServiceProvider);
    members::DropInService* dropInBefore = &dropIns.service();
    members::DeskSession next = *session.state();
    next.reminderDaysBefore = {7, 3};
    session.setState(next);
    EXPECT_EQ(&dropIns.service(), dropInBefore);
    EXPECT_EQ(repo.repository().expiringWindowDays(), 7);
    next.currency = QStringLiteral("EUR");
    session.setState(next);
    EXPECT_NE(&dropIns.service(), dropInBefore);

    members::CheckinService* before = &checkins.service();
    next.userId = 11;
    session.setState(next);
    EXPECT_NE(&checkins.service(), before);
    EXPECT_EQ(repo.repository().currentUserId(), 11);

    db::AppDatabase& database = c->read(frame::appDatabaseProvider);
    db::Query q;
    q.orderBy = QStringLiteral("created_at, rowid");
    const QList<db::PendingOpRow> ops = await(database.select(database.pendingOps(), q));
    ASSERT_GE(ops.size(), 2);
    EXPECT_EQ(ops[0].performedBy, 9);
    EXPECT_EQ(ops[1].performedBy, 9);
    test::spinFor(50);
    await(database.close());
    c.reset();
}

// A reload waits until as long has passed since the previous one ended as that one took
// (at most 1 s); while a sync runs, four times as long (at most 2 s).
TEST(MembersProviders, ReloadPause)
{
    struct Case {
        qint64 lastLoadMs, sinceEndMs;
        bool syncing;
        qint64 pauseMs;
    };
    const Case cases[] = {
        {300, 0, false, 300},    // right after a long read
        {300, 120, false, 180},  // part of it already passed
        {300, 300, false, 0},    // all of it passed
        {300, 5000, false, 0},
        {4000, 200, false, 800},  // capped
        {2, 0, false, 2},         // short reads hardly wait
        {300, 100, true, 1100},
        {300, 1300, true, 0},
        {4000, 500, true, 1500},  // capped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lastLoadMs << " " << c.sinceEndMs << " " << c.syncing);
        EXPECT_EQ(members::reloadPauseMs(c.lastLoadMs, c.sinceEndMs, c.syncing), c.pauseMs);
    }
}

}  // namespace
