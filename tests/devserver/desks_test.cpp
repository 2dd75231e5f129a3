// Two desks, each with its own database, its sync engine and the repositories the screens
// use, against one development server: what one desk sold reads the same on the other and
// after a full re-sync, a sale the server cannot take is refused without spoiling the
// desk's copy, and a change of the gym's currency reaches every desk's plans.
#include "running_server.h"

#include "app/subscriptions/core/membership_state.h"
#include "app/subscriptions/data/plans_repository.h"
#include "app/subscriptions/data/subscriptions_repository.h"
#include "app/sync/engine/sync_engine.h"
#include "support/async_test.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>
#include <QTimeZone>

using namespace korvane;
using korvane::test::await;
using korvane::test::ready;

namespace {

using Fields = std::map<std::string, std::string>;
constexpr qint64 kDayMicros = 86'400'000'000LL;

struct Desk {
    std::unique_ptr<db::AppDatabase> database;
    std::unique_ptr<server::HttpApiClient> client;
    std::optional<QString> token;
    std::shared_ptr<sync::SyncEngine> engine;
    std::shared_ptr<subscriptions::SubscriptionsRepository> sales;
    std::shared_ptr<subscriptions::PlansRepository> plans;
};

class DevServerDesks : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        devserver::DevConfig config;
        config.gym.name = "Test Gym";
        config.gym.slug = "test-gym";
        config.gym.currency = "SYP";
        config.users.push_back(
            {"Owner", "+963944000001", "owner", devserver::hashPassword("owner-pass-1", 1000), false, 1});
        auto add = [&](const char* table, Fields f) { config.seeds.push_back({table, std::move(f)}); };
        auto plan = [&](const char* id, const char* name, const char* days, const char* price) {
            add("plans", {{"id", id},
                          {"name", name},
                          {"type", "membership"},
                          {"duration_days", days},
                          {"price", price},
                          {"currency", "SYP"}});
        };
        plan("1", "Monthly", "30", "25000");
        plan("5", "Old offer", "30", "10000");
        plan("6", "Archived", "90", "60000");
        config.seeds.back().fields["archived_at"] = "now-10d";
        config.seeds.back().fields["is_active"] = "false";
        add("members", {{"id", "m1"}, {"name", "Rami"}, {"joined_at", "now-40d"}});
        ASSERT_TRUE(server.start(config, dir.filePath("dev.sqlite")));
        for (int i = 0; i < 2; ++i) openDesk(desks[i], i);
    }
    void TearDown() override
    {
        for (auto& d : desks) {
            d.sales.reset();
            d.plans.reset();
            d.engine.reset();
            if (d.database) await(d.database->close());
            d.client.reset();
        }
        server.stop();
    }

    // The owner signed in at a desk of its own, with the repositories the screens use.
    void openDesk(Desk& d, int index)
    {
        QDir().mkpath(dir.filePath(QStringLiteral("desk%1").arg(index)));
        d.database = db::AppDatabase::open(dir.filePath(QStringLiteral("desk%1/plovest.sqlite").arg(index)));
        const QString deviceId = QStringLiteral("desk-%1").arg(index);
        d.client = server.client(deviceId, [&d] { return ready(d.token); });
        const server::LoginResponse login = await(
            d.client->login({deviceId, QStringLiteral("DESK"), QStringLiteral("windows"), QStringLiteral("1.0.0")},
                            QStringLiteral("owner-pass-1"), QStringLiteral("+963944000001")));
        d.token = login.token;
        const qint64 userId = login.user.id;
        d.engine = std::make_shared<sync::SyncEngine>(
            *d.database, *d.client, [deviceId] { return ready(deviceId); }, sync::SyncEngine::Callbacks{});

        subscriptions::SubscriptionsRepository::Sources s;
        s.currentUserId = [userId] { return userId; };
        s.isOwner = [] { return true; };
        s.canCustomPrice = [] { return true; };
        s.canFreeze = [] { return true; };
        s.gymCurrency = [] { return QStringLiteral("SYP"); };
        s.serverNow = [] { return db::DateTime::nowUtc(); };
        s.expiringWindowDays = [] { return 2; };
        d.sales = std::make_shared<subscriptions::SubscriptionsRepository>(*d.database, std::move(s));
        subscriptions::PlansRepository::Sources p;
        p.currentUserId = [userId] { return userId; };
        p.serverNow = [] { return db::DateTime::nowUtc(); };
        d.plans = std::make_shared<subscriptions::PlansRepository>(*d.database, *d.client, std::move(p));
    }

    void sync(Desk& d) { ASSERT_TRUE(await(d.engine->sync()).ok); }
    db::PlanRow plan(Desk& d, qint64 id)
    {
        db::Query q;
        q.where = QStringLiteral("id = ?");
        q.args.append(db::SqlValue(id));
        return *await(d.database->selectSingle(d.database->plans(), q));
    }
    QList<db::SubscriptionRow> subscriptionsOf(Desk& d)
    {
        db::Query q;
        q.orderBy = QStringLiteral("starts_at");
        return await(d.database->select(d.database->subscriptions(), q));
    }
    // "id: custom list status" of every subscription of the desk, earliest start first.
    QStringList sales(Desk& d)
    {
        QStringList out;
        for (const db::SubscriptionRow& s : subscriptionsOf(d)) {
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(s.pricePaid)
                       .arg(s.isCustomPrice ? "custom" : "list")
                       .arg(s.listPrice)
                       .arg(db::enumName(s.status));
        }
        return out;
    }
    QStringList planCurrencies(Desk& d)
    {
        db::Query q;
        q.orderBy = QStringLiteral("id");
        QStringList out;
        for (const db::PlanRow& p : await(d.database->select(d.database->plans(), q)))
            out << QStringLiteral("%1:%2").arg(p.id).arg(p.currency.value_or(QString()));
        return out;
    }

    QTemporaryDir dir;
    test::RunningServer server;
    Desk desks[2];
};

// A sale below the plan's price and a renewal that starts after the running month: the
// mark and the "upcoming" status the selling desk worked out come back from the server
// to the other desk, to the seller's next pull and to a full re-sync.
TEST_F(DevServerDesks, ACustomPriceAndAFutureStartReadTheSameOnEveryDesk)
{
    Desk& a = desks[0];
    Desk& b = desks[1];
    sync(a);
    sync(b);
    await(a.sales->createSubscription(QStringLiteral("m1"), plan(a, 1), 20000, std::nullopt));
    const db::DateTime later = db::DateTime::fromMicrosUtc(db::DateTime::nowUtc().micros() + 40 * kDayMicros);
    await(a.sales->createSubscription(QStringLiteral("m1"), plan(a, 1), 25000, later));
    const QStringList sold{"20000 custom 25000 active", "25000 list 25000 upcoming"};
    EXPECT_EQ(sales(a), sold);

    sync(a);
    EXPECT_EQ(sales(a), sold);
    sync(b);
    EXPECT_EQ(sales(b), sold);
    EXPECT_TRUE(await(a.engine->fullResync()).done);
    EXPECT_EQ(sales(a), sold);
}

// The other desk deleted the plan before this one's sale of it reached the server: the
// sale is refused with a reason, and the desk keeps the month it sold instead of a
// subscription that ends where it starts.
TEST_F(DevServerDesks, ASaleOfAPlanTheServerNoLongerHasIsRefused)
{
    Desk& a = desks[0];
    Desk& b = desks[1];
    sync(a);
    sync(b);
    await(b.plans->deletePlan(5));
    sync(b);

    await(a.sales->createSubscription(QStringLiteral("m1"), plan(a, 5), 10000, std::nullopt));
    sync(a);
    const QList<db::PendingOpRow> ops = await(a.database->select(a.database->pendingOps(), db::Query{}));
    ASSERT_EQ(ops.size(), 1);
    EXPECT_EQ(ops[0].type, QStringLiteral("subscription.create"));
    EXPECT_EQ(ops[0].state, db::PendingOpState::rejected);
    EXPECT_EQ(ops[0].lastError, std::optional<QString>("plan_not_found"));

    const QList<db::SubscriptionRow> kept = subscriptionsOf(a);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0].endsAt.micros() - kept[0].startsAt.micros(), 30 * kDayMicros);
    EXPECT_FALSE(kept[0].syncedAt.has_value());
    // What the member's screens and the door read: a running month.
    const subscriptions::MembershipState state =
        subscriptions::memberSubscriptionState(2, {}, db::DateTime::nowUtc(), kept);
    EXPECT_EQ(state.status, subscriptions::MembershipStatus::active);
    EXPECT_EQ(state.daysLeft, std::optional<qint64>(29));

    sync(b);
    EXPECT_TRUE(subscriptionsOf(b).isEmpty());
}

// The owner changes the gym's currency at one desk: its plans take the new code and the
// plans list's refresh keeps it; the other desk's pull brings it too. An archived plan
// keeps the currency it was sold in.
TEST_F(DevServerDesks, ACurrencyChangeReachesThePlansOfEveryDesk)
{
    Desk& a = desks[0];
    Desk& b = desks[1];
    sync(a);
    sync(b);
    const QStringList before{"1:SYP", "5:SYP", "6:SYP"};
    EXPECT_EQ(planCurrencies(a), before);

    // What saving the gym's details does, then what opening the plans list does.
    const server::Gym gym = await(a.client->updateGym({{"currency", "USD"}}));
    ASSERT_EQ(gym.currency, QStringLiteral("USD"));
    await(a.plans->rewriteCurrency(gym.currency));
    await(a.plans->refresh());
    const QStringList after{"1:USD", "5:USD", "6:SYP"};
    EXPECT_EQ(planCurrencies(a), after);
    sync(a);
    EXPECT_EQ(planCurrencies(a), after);
    sync(b);
    EXPECT_EQ(planCurrencies(b), after);

    // A sale of the rewritten plan is in the new currency on the server too.
    await(b.sales->createSubscription(QStringLiteral("m1"), plan(b, 1), 25000, std::nullopt));
    sync(b);
    const QString today =
        QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone("Asia/Damascus")).date().toString(Qt::ISODate);
    EXPECT_EQ(await(a.client->cashBookReport(QStringLiteral("USD"), today)).total, 25000);
}

}  // namespace
