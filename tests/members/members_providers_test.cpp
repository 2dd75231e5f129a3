#include "app/members/data/members_providers.h"
#include "app/database/sync_state.h"
#include "app/sync/core/sync_providers.h"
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
    session.setState(members::DeskSession{.userId = 9,
                                          .role = QStringLiteral("staff"),
                                          .timeZone = QStringLiteral("Asia/Damascus"),
                                          .currency = QStringLiteral("USD"),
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

// A call in progress finishes with the objects it started with: each holder is made
// again while one of its calls waits on the database, and the call still ends well.
TEST(MembersProviders, CallsOutliveARebuildOfTheirHolder)
{
    QTemporaryDir dir;
    auto c = std::make_unique<frame::ProviderContainer>(std::vector<frame::ProviderOverride>{frame::overrideWithObject(
        frame::appDatabaseProvider, db::AppDatabase::open(dir.filePath(QStringLiteral("plovest.sqlite"))))});
    auto& session = c->read(members::deskSessionProvider);
    const members::DeskSession first{.userId = 9,
                                     .role = QStringLiteral("staff"),
                                     .timeZone = QStringLiteral("Asia/Damascus"),
                                     .currency = QStringLiteral("USD"),
                                     .reminderDaysBefore = {}};
    session.setState(first);
    auto& repo = c->read(members::membersRepositoryProvider);
    auto& checkins = c->read(members::checkinServiceProvider);
    auto& dropIns = c->read(members::dropInServiceProvider);
    QStringList ids;
    for (const char* name : {"Sara", "Omar", "Lina"}) {
        members::MemberEditInput in;
        in.name = QString::fromLatin1(name);
        ids << await(repo.repository().create(in));
    }
    db::PlanRow day;
    day.id = 1;
    day.name = QStringLiteral("Day pass");
    day.price = 500;

    struct Case {
        const char* name;
        std::function<QCoro::Task<void>()> start;  // starts the call; it is awaited after the change
        std::function<void(members::DeskSession&)> change;
    };
    int listed = 0;
    const Case cases[] = {
        {"list load, new reminder days",
         [&]() -> QCoro::Task<void> { listed = int((co_await repo.repository().loadList()).size()); },
         [](members::DeskSession& s) { s.reminderDaysBefore = {7}; }},
        {"second list load reuses what the first kept",
         [&]() -> QCoro::Task<void> { listed = int((co_await repo.repository().loadList()).size()); },
         [](members::DeskSession& s) { s.reminderDaysBefore = {3}; }},
        {"member edit, new reminder days",
         [&]() -> QCoro::Task<void> {
             members::MemberEditInput in;
             in.name = QStringLiteral("Sara Ali");
             co_await repo.repository().update(ids[0], in);
         },
         [](members::DeskSession& s) { s.reminderDaysBefore = {5}; }},
        {"member create, new reminder days",
         [&]() -> QCoro::Task<void> {
             members::MemberEditInput in;
             in.name = QStringLiteral("Hadi");
             ids << co_await repo.repository().create(in);
         },
         [](members::DeskSession& s) { s.reminderDaysBefore = {2}; }},
        {"check-in, new user and reminder days (both services made again)",
         [&]() -> QCoro::Task<void> {
             const members::CheckinOutcome out = co_await checkins.service().checkIn(ids[1], db::CheckinMethod::qr);
             EXPECT_EQ(out.result, db::CheckinResult::expired);
         },
         [](members::DeskSession& s) {
             s.userId += 1;
             s.reminderDaysBefore = {4};
         }},
        {"drop-in, new currency",
         [&]() -> QCoro::Task<void> {
             const QString entry =
                 co_await dropIns.service().record(500, std::nullopt, QStringLiteral("Guest"), std::nullopt, day);
             EXPECT_FALSE(entry.isEmpty());
         },
         [](members::DeskSession& s) {
             s.currency = s.currency == QLatin1String("USD") ? QStringLiteral("EUR") : QStringLiteral("USD");
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        QCoro::Task<void> call = k.start();
        members::DeskSession next = *session.state();
        k.change(next);
        session.setState(next);
        EXPECT_NO_THROW(await(std::move(call)));
    }
    EXPECT_EQ(listed, 3);
    EXPECT_EQ(await(repo.repository().loadList()).size(), 4);
    db::AppDatabase& database = c->read(frame::appDatabaseProvider);
    test::spinFor(50);
    await(database.close());
    c.reset();
}

// The app's one members list: loaded on its first read, again after each write, and the
// same object for the container's life. A reload that starts while the repository is made
// again (new reminder days) finishes, and the next one reads with the new repository.
TEST(MembersProviders, TheMembersListFollowsWritesAcrossARepositoryRebuild)
{
    QTemporaryDir dir;
    auto c = std::make_unique<frame::ProviderContainer>(std::vector<frame::ProviderOverride>{frame::overrideWithObject(
        frame::appDatabaseProvider, db::AppDatabase::open(dir.filePath(QStringLiteral("plovest.sqlite"))))});
    auto& session = c->read(members::deskSessionProvider);
    session.setState(members::DeskSession{.userId = 9,
                                          .role = QStringLiteral("staff"),
                                          .timeZone = QStringLiteral("UTC"),
                                          .currency = QStringLiteral("USD"),
                                          .reminderDaysBefore = {}});
    auto& repo = c->read(members::membersRepositoryProvider);
    members::MembersListQuery& list = c->read(members::membersListProvider);
    ASSERT_TRUE(test::spinUntil([&] { return list.hasValue(); }));
    EXPECT_TRUE(list.value().isEmpty());
    for (const char* name : {"Sara", "Omar", "Lina"}) {
        members::MemberEditInput in;
        in.name = QString::fromLatin1(name);
        await(repo.repository().create(in));
        members::DeskSession next = *session.state();
        next.reminderDaysBefore.append(qint64(next.reminderDaysBefore.size() + 3));
        session.setState(next);
    }
    ASSERT_TRUE(test::spinUntil([&] { return list.hasValue() && list.value().size() == 3; }));
    EXPECT_EQ(&c->read(members::membersListProvider), &list);
    EXPECT_EQ(repo.repository().expiringWindowDays(), 5);
    db::AppDatabase& database = c->read(frame::appDatabaseProvider);
    test::spinFor(50);
    await(database.close());
    c.reset();
}

// The server clock moves after nearly every sync: the services read it at call time and
// are not made again for it.
TEST(MembersProviders, TheServerClockIsReadAtCallTime)
{
    QTemporaryDir dir;
    auto c = std::make_unique<frame::ProviderContainer>(std::vector<frame::ProviderOverride>{frame::overrideWithObject(
        frame::appDatabaseProvider, db::AppDatabase::open(dir.filePath(QStringLiteral("plovest.sqlite"))))});
    c->read(members::deskSessionProvider)
        .setState(members::DeskSession{.userId = 9,
                                       .role = QStringLiteral("staff"),
                                       .timeZone = QStringLiteral("UTC"),
                                       .currency = QStringLiteral("USD"),
                                       .reminderDaysBefore = {}});
    auto& repo = c->read(members::membersRepositoryProvider);
    auto& checkins = c->read(members::checkinServiceProvider);
    auto& dropIns = c->read(members::dropInServiceProvider);
    auto& clock = c->read(sync::serverClockProvider);
    const members::MembersRepository* repoBefore = &repo.repository();
    const members::CheckinService* checkinBefore = &checkins.service();
    const members::DropInService* dropInBefore = &dropIns.service();
    int rebuilt = 0;
    for (frame::Notifier* n : std::initializer_list<frame::Notifier*>{&repo, &checkins, &dropIns}) {
        QObject::connect(n, &frame::Notifier::changed, [&rebuilt] { ++rebuilt; });
    }

    db::AppDatabase& database = c->read(frame::appDatabaseProvider);
    for (const qint64 offset : {3'600'000LL, 3'600'007LL, -90'000LL}) {
        SCOPED_TRACE(offset);
        await(db::writeSyncStateValue(database, QStringLiteral("server_time_offset_ms"), QString::number(offset)));
        ASSERT_TRUE(test::spinUntil([&] { return clock.state().offsetMs == offset; }));
        const qint64 skew = repo.repository().now().micros() - db::DateTime::nowUtc().micros();
        EXPECT_NEAR(double(skew), double(offset) * 1000, 2'000'000);
    }
    EXPECT_EQ(&repo.repository(), repoBefore);
    EXPECT_EQ(&checkins.service(), checkinBefore);
    EXPECT_EQ(&dropIns.service(), dropInBefore);
    EXPECT_EQ(rebuilt, 0);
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
        {300, 0, false, 300},                                                      // right after a long read
        {300, 120, false, 180},                                                    // part of it already passed
        {300, 300, false, 0},                                                      // all of it passed
        {300, 5000, false, 0},  {4000, 200, false, 800},                           // capped
        {2, 0, false, 2},                                                          // short reads hardly wait
        {300, 100, true, 1100}, {300, 1300, true, 0},    {4000, 500, true, 1500},  // capped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lastLoadMs << " " << c.sinceEndMs << " " << c.syncing);
        EXPECT_EQ(members::reloadPauseMs(c.lastLoadMs, c.sinceEndMs, c.syncing), c.pauseMs);
    }
}

}  // namespace
