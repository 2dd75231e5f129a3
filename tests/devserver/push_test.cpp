// What the development server lets each account push, whose rows they become, and the
// subscription statuses it keeps as operations and time change them.
#include "running_server.h"

#include "dev_sqlite.h"
#include "support/async_test.h"

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QTemporaryDir>

#include <atomic>

using namespace korvane;
using korvane::test::await;
using korvane::test::ready;
using server::OpStatus;

namespace {

using Fields = std::map<std::string, std::string>;
using std::chrono::hours;
using std::chrono::system_clock;

// The accounts sign in with these numbers. start() gives them the roles owner, staff and checkin,
// in that order, and the ids 1, 2 and 3 that performed_by carries on pulled rows.
constexpr const char* kOwner = "+963944000001";
constexpr const char* kStaff = "+963944000002";
constexpr const char* kDoor = "+963944000003";

QString iso(system_clock::time_point at)
{
    return QString::fromStdString(devserver::isoAt(at));
}

// Gives each test its own server on a database in a temporary directory, a clock the test moves by
// hand and one HTTP client. A test calls start() first, then signIn() before it pushes or pulls; a
// further signIn() switches the same client to another account.
class DevServerPush : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void start()
    {
        devserver::DevConfig config;
        config.gym.name = "Push Gym";
        config.gym.slug = "push-gym";
        // One hash serves the three accounts, so signIn() can use a single password and change
        // only the phone.
        const std::string hash = devserver::hashPassword("desk-pass-1", 1000);
        config.users.push_back({"Owner", kOwner, "owner", hash, false, 1});
        config.users.push_back({"Sara", kStaff, "staff", hash, false, 2});
        config.users.push_back({"Door", kDoor, "checkin", hash, false, 3});
        auto add = [&](const char* table, Fields f) { config.seeds.push_back({table, std::move(f)}); };
        add("plans",
            {{"id", "1"}, {"name", "Month"}, {"type", "membership"}, {"duration_days", "30"}, {"price", "100"}});
        // No seeded sale uses plan 5, which leaves it free for the owner's plan.delete; plan 1 is
        // held by s1.
        add("plans",
            {{"id", "5"}, {"name", "Unused"}, {"type", "membership"}, {"duration_days", "30"}, {"price", "100"}});
        add("members", {{"id", "m1"}, {"name", "Rami"}});
        // Ten of the plan's 30 days are gone and 20 are left, so s1 is a running sale when a test
        // begins. Its one payment is p1.
        add("subscriptions", {{"id", "s1"},
                              {"member_id", "m1"},
                              {"plan_id", "1"},
                              {"price_paid", "100"},
                              {"list_price", "100"},
                              {"starts_at", "now-10d"},
                              {"ends_at", "now+20d"}});
        add("payments",
            {{"id", "p1"}, {"member_id", "m1"}, {"subscription_id", "s1"}, {"amount", "100"}, {"paid_at", "now"}});
        add("payments", {{"id", "p2"}, {"daily_entry_id", "d1"}, {"amount", "50"}, {"paid_at", "now"}});
        // Reverses p2, which does not name it.
        add("payments", {{"id", "r2"},
                         {"daily_entry_id", "d1"},
                         {"amount", "-50"},
                         {"reverses_payment_id", "p2"},
                         {"paid_at", "now"}});
        add("expenses", {{"id", "e0"}, {"amount", "70"}, {"category", "rent"}, {"spent_at", "now"}});
        // The server gets its time through this callback, so storing a new value in clock is
        // enough to move it forward.
        ASSERT_TRUE(server.start(config, dir.filePath("dev.sqlite"), [this] { return clock.load(); }));
        // The callback reads token when the client asks for it, not when the client is made. That
        // is why signIn() can replace the token without building a new client.
        api = server.client(QStringLiteral("desk-1"), [this] { return ready(token); });
    }
    void TearDown() override
    {
        api.reset();
        server.stop();
    }

    void signIn(const char* phone)
    {
        token = await(api->login({"desk-1", "DESK", "windows", "1.0.0"}, "desk-pass-1", phone)).token;
    }
    // Every operation claims to be the owner's: only the token may say whose it is.
    QList<server::OpResult> push(const QList<std::pair<const char*, QJsonObject>>& ops)
    {
        QList<server::SyncOp> batch;
        for (const auto& [type, payload] : ops) {
            server::SyncOp op;
            // The count runs on through the whole test, so a payload pushed again goes out as a
            // new operation and not as a repeat of an old one. The owner's list below is pushed
            // three times this way, as op-1 to op-8, op-9 to op-16 and op-17 to op-24.
            op.opId = QStringLiteral("op-%1").arg(++opCount);
            op.type = QString::fromLatin1(type);
            // This is the real time and does not follow clock: at the last status step the
            // server's time is 400 days ahead of it.
            op.deviceTime = QDateTime::currentDateTimeUtc();
            op.performedBy = 1;
            op.payload = payload;
            batch << op;
        }
        return await(api->pushOps(QStringLiteral("desk-1"), batch, QDateTime::currentDateTimeUtc())).results;
    }
    server::OpResult pushOne(const char* type, QJsonObject payload)
    {
        // With no result in the answer, value(0) gives a default OpResult where an index would be
        // out of range.
        return push({{type, std::move(payload)}}).value(0);
    }
    // The gym's rows as a new desk pulls them, by table and id.
    QMap<QString, QMap<QString, QJsonObject>> pullAll()
    {
        QMap<QString, QMap<QString, QJsonObject>> out;
        const server::PullResponse page = await(api->pullChanges(std::nullopt));
        // Only one page is read, so the map is the whole gym only while everything fits in it.
        // Seeds that spill onto a second page fail here and not as a puzzling missing row later.
        EXPECT_FALSE(page.hasMore);
        for (auto t = page.data.begin(); t != page.data.end(); ++t) {
            // Going through QVariant gives numeric and text ids the same kind of key: plan 5 is
            // found under "5", just as a sale is under "s1".
            for (const QJsonObject& row : t.value()) out[t.key()][row.value("id").toVariant().toString()] = row;
        }
        return out;
    }

    // Members are destroyed in reverse order, so the client and the server go before the token and
    // clock their callbacks read, and before the directory that holds the database.
    QTemporaryDir dir;
    std::atomic<system_clock::time_point> clock{system_clock::now()};
    test::RunningServer server;
    int opCount = 0;
    std::optional<QString> token;
    std::unique_ptr<server::HttpApiClient> api;
};

// The owner's screens make these; a staff or door account's token pushing them is refused,
// whatever the operation says of its performer, and nothing of them is stored.
TEST_F(DevServerPush, OnlyTheOwnerPushesTheOwnersOperations)
{
    start();
    const QString now = iso(clock.load());
    // The order matters when the owner's push is applied. The resume needs the freeze before it,
    // and the reversal of p1 comes after the other changes to s1 because it cancels that sale.
    // Likewise e0 is updated before it is deleted.
    const QList<std::pair<const char*, QJsonObject>> owners{
        {"subscription.freeze",
         {{"id", "f1"}, {"subscription_id", "s1"}, {"frozen_at", now}, {"reason", QJsonValue()}}},
        {"subscription.resume", {{"subscription_id", "s1"}, {"resumed_at", now}}},
        {"subscription.update", {{"id", "s1"}, {"ends_at", iso(clock.load() + hours(24 * 40))}}},
        {"payment.reverse", {{"id", "r1"}, {"payment_id", "p1"}, {"reason", "Paid twice"}}},
        {"plan.delete", {{"id", 5}}},
        {"expense.create",
         {{"id", "e1"}, {"amount", 10}, {"currency", "SYP"}, {"category", "rent"}, {"note", ""}, {"spent_at", now}}},
        {"expense.update", {{"id", "e0"}, {"amount", 80}}},
        {"expense.delete", {{"id", "e0"}}},
    };
    // Both snapshots are pulled as the owner and the clock stands still between them, so a
    // difference can only come from the refused pushes.
    const auto before = [&] {
        signIn(kOwner);
        return pullAll();
    }();
    for (const char* phone : {kStaff, kDoor}) {
        signIn(phone);
        const QList<server::OpResult> results = push(owners);
        // Results are matched to operations by position, so the sizes must agree before owners[i]
        // is read. It also shows that a refusal does not end the batch: each operation gets its
        // own answer.
        ASSERT_EQ(results.size(), owners.size());
        for (qsizetype i = 0; i < results.size(); ++i) {
            EXPECT_EQ(results[i].status, OpStatus::rejected) << phone << " " << owners[i].first;
            EXPECT_EQ(results[i].reason, QStringLiteral("forbidden")) << phone << " " << owners[i].first;
        }
    }
    signIn(kOwner);
    EXPECT_EQ(pullAll(), before);

    // The same operations from the owner are applied: the refusal was the role's.
    for (const server::OpResult& r : push(owners)) EXPECT_EQ(r.status, OpStatus::applied) << r.opId.toStdString();
    const auto after = pullAll();
    // The payload names only the payment, so the server works out the amount itself: p1's 100 with
    // its sign turned.
    EXPECT_EQ(after["payments"]["r1"].value("amount").toInt(), -100);
    EXPECT_FALSE(after["plans"].contains("5"));
    EXPECT_FALSE(after["expenses"].contains("e0"));
    EXPECT_EQ(after["expenses"]["e1"].value("performed_by").toInt(), 1);
}

// Rows made by a push are the signed-in account's, not the account the operation names.
TEST_F(DevServerPush, ThePerformerIsTheSignedInAccount)
{
    start();
    signIn(kStaff);
    const QString now = iso(clock.load());
    // push() marks these operations as account 1's while the token is Sara's, account 2. The sale
    // is at the plan's own 100 because a staff account may not choose another price by default;
    // the daily entry at 30 is accepted all the same.
    const QList<server::OpResult> results = push({
        {"subscription.create",
         {{"id", "s2"},
          {"member_id", "m1"},
          {"plan_id", 1},
          {"price_paid", 100},
          {"currency", "SYP"},
          {"starts_at", now},
          {"payment", QJsonObject{{"id", "p3"}, {"amount", 100}, {"paid_at", now}}}}},
        {"daily_entry.create",
         {{"id", "d2"},
          {"plan_id", 1},
          {"amount", 30},
          {"currency", "SYP"},
          {"entered_at", now},
          {"payment", QJsonObject{{"id", "p4"}, {"amount", 30}, {"paid_at", now}}}}},
        {"checkin.create",
         {{"id", "c1"}, {"member_id", "m1"}, {"checked_in_at", now}, {"method", "qr"}, {"result", "allowed"}}},
    });
    for (const server::OpResult& r : results) EXPECT_EQ(r.status, OpStatus::applied) << r.opId.toStdString();
    const auto rows = pullAll();
    const std::pair<const char*, const char*> made[] = {
        {"subscriptions", "s2"}, {"payments", "p3"}, {"daily_entries", "d2"}, {"payments", "p4"}, {"checkins", "c1"}};
    // The payments inside the sale and the daily entry are checked as rows of their own. A missing
    // row reads as an empty object, whose performed_by is 0, so it fails here too.
    for (const auto& [table, id] : made)
        EXPECT_EQ(rows[table][id].value("performed_by").toInt(), 2) << table << " " << id;
}

TEST_F(DevServerPush, ACustomPriceNeedsTheOwnerOrTheGymsSetting)
{
    start();
    // Role, setting and price decide together. Staff at 90 with the setting off is refused, the
    // owner at 90 is not, and with the setting on staff may go down to 0.
    const struct {
        const char* phone;
        bool staffMayOverride;
        int price;
        bool applied;
    } cases[] = {
        {kStaff, false, 100, true},  // the plan's price
        {kStaff, false, 90, false}, {kDoor, false, 90, false}, {kOwner, false, 90, true},
        {kStaff, true, 90, true},   {kStaff, true, 0, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A new id for each case means that a row found under it can only come from this case's
        // push.
        const QString id = QStringLiteral("sale-%1").arg(++n);
        SCOPED_TRACE(id.toStdString());
        signIn(kOwner);
        // Only the owner's token is used to change the setting, so each case signs in twice.
        // Setting it every time also keeps a case from inheriting the value of the one before.
        await(api->updateGym({{"settings", QJsonObject{{"staff_can_override_price", c.staffMayOverride}}}}));
        signIn(c.phone);
        const server::OpResult r =
            pushOne("subscription.create", {{"id", id},
                                            {"member_id", "m1"},
                                            {"plan_id", 1},
                                            {"price_paid", c.price},
                                            {"currency", "SYP"},
                                            {"starts_at", iso(clock.load())},
                                            {"payment", QJsonObject{{"id", id + "-p"}, {"amount", c.price}}}});
        EXPECT_EQ(r.status, c.applied ? OpStatus::applied : OpStatus::rejected);
        const QJsonObject row = pullAll()["subscriptions"][id];
        EXPECT_EQ(row.isEmpty(), !c.applied);
        if (c.applied) {
            // The payload carries no list price: the server takes 100 from plan 1 and marks the
            // sale as custom when the price paid differs from it.
            EXPECT_EQ(row.value("list_price").toInt(), 100);
            EXPECT_EQ(row.value("price_paid").toInt(), c.price);
            EXPECT_EQ(row.value("is_custom_price").toBool(), c.price != 100);
        } else {
            EXPECT_EQ(r.reason, QStringLiteral("forbidden"));
        }
    }
}

// Money that came in goes back once; a reversal itself never goes back.
TEST_F(DevServerPush, APaymentIsReversedOnlyOnce)
{
    start();
    signIn(kOwner);
    const struct {
        const char *reversal, *payment;
        bool applied;
    } cases[] = {
        {"r1", "p1", true},  {"r3", "r1", false},  // the reversal of a reversal
        {"r4", "p1", false},                       // p1 again
        {"r5", "p2", false},                       // reversed by r2, which only the reversal tells
        {"r6", "r2", false}, {"r7", "nope", false},
    };
    // The cases share their rows and must run in this order. Without r1 applied first, r3 would
    // name a payment that does not exist, and r4 would be the first reversal of p1 and go through.
    for (const auto& c : cases) {
        const server::OpResult r =
            pushOne("payment.reverse", {{"id", c.reversal}, {"payment_id", c.payment}, {"reason", "Refund"}});
        EXPECT_EQ(r.status, c.applied ? OpStatus::applied : OpStatus::rejected) << c.reversal;
    }
    // Only r1 was added: 100 - 100 + 50 - 50.
    const auto rows = pullAll();
    qint64 sum = 0;
    for (const QJsonObject& p : rows["payments"]) sum += p.value("amount").toInteger();
    EXPECT_EQ(sum, 0);
    // The sum alone could hide stored mistakes: r3 at +100 and r4 at -100 would still add up to 0.
    // The ids rule that out, and QMap returns them sorted, so the list can be compared as it is.
    EXPECT_EQ(QStringList(rows["payments"].keys()), (QStringList{"p1", "p2", "r1", "r2"}));
    // Nothing cancels s1 directly; taking back its only payment does.
    EXPECT_EQ(rows["subscriptions"]["s1"].value("status").toString(), "cancelled");
}

// The stored status is worked out by the desk's own rule at every write, and again when
// time moves past the sale's start, its expiring window and its end.
TEST_F(DevServerPush, TheStatusFollowsEveryWriteAndThePassingTime)
{
    start();
    signIn(kOwner);
    const system_clock::time_point t0 = clock.load();
    const auto day = hours(24);
    // Taken before the sale exists, so the first step's pull must bring s2 as a change.
    std::optional<QString> cursor = await(api->pullChanges(std::nullopt)).nextCursor;
    // Each step moves the clock, maybe pushes one operation, then reads the sale's status
    // in the pull after the last one (sent there only when it changed, so every desk gets
    // it once) and in a whole pull.
    const struct {
        // Counted from t0, not from the step before. Two steps with the same value leave the clock
        // where it was, so the operation alone accounts for the change.
        system_clock::duration at;
        const char* type;  // the operation pushed; "settings" patches the gym; none: time only
        QJsonObject payload;
        const char* status;
        bool sent;
    } steps[] = {
        // Sold today, starting in ten days, for thirty.
        {{},
         "subscription.create",
         {{"id", "s2"},
          {"member_id", "m1"},
          {"plan_id", 1},
          {"price_paid", 100},
          {"starts_at", iso(t0 + 10 * day)},
          {"payment", QJsonObject{{"id", "p3"}, {"amount", 100}}}},
         "upcoming",
         true},
        {9 * day, nullptr, {}, "upcoming", false},
        {10 * day + hours(1), nullptr, {}, "active", true},
        // Two days (the gym's largest reminder day) before its end on day 40.
        {38 * day + hours(1), nullptr, {}, "expiring", true},
        {38 * day + hours(2), "subscription.update", {{"id", "s2"}, {"ends_at", iso(t0 + 60 * day)}}, "active", true},
        {38 * day + hours(3),
         "subscription.freeze",
         {{"id", "f1"}, {"subscription_id", "s2"}, {"frozen_at", iso(t0 + 38 * day + hours(3))}},
         "frozen",
         true},
        {70 * day, nullptr, {}, "frozen", false},
        // 31 days and 21 hours frozen: 32 days more, to day 92.
        {70 * day,
         "subscription.resume",
         {{"subscription_id", "s2"}, {"resumed_at", iso(t0 + 70 * day)}},
         "active",
         true},
        {85 * day, nullptr, {}, "active", false},
        // Ten reminder days: seven left is expiring now.
        {85 * day, "settings", {{"reminder_days_before", QJsonArray{10, 3}}}, "expiring", true},
        {92 * day + hours(1), nullptr, {}, "expired", true},
        {92 * day + hours(2),
         "payment.reverse",
         {{"id", "r3"}, {"payment_id", "p3"}, {"reason", "Refund"}},
         "cancelled",
         true},
        {400 * day, nullptr, {}, "cancelled", false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(std::string(s.type ? s.type : "time") + " -> " + s.status);
        // The clock moves before anything is sent. A time-only step then does nothing but pull, so
        // the new status has to appear without a write to prompt it.
        clock = t0 + s.at;
        // The null check comes first because a std::string cannot be made from a null pointer, and
        // the conversion makes this compare text, not addresses.
        if (s.type && std::string(s.type) == "settings") {
            await(api->updateGym({{"settings", s.payload}}));
        } else if (s.type) {
            const server::OpResult r = pushOne(s.type, s.payload);
            ASSERT_EQ(r.status, OpStatus::applied) << r.reason.value_or(QString()).toStdString();
        }
        const server::PullResponse page = await(api->pullChanges(cursor));
        const auto& subscriptions = page.data.value(QStringLiteral("subscriptions"));
        const auto s2 = std::find_if(subscriptions.begin(), subscriptions.end(),
                                     [](const QJsonObject& r) { return r.value("id").toString() == "s2"; });
        // Fails both ways: when a change is not sent and when an unchanged sale is sent again. It
        // has to stop the test, because s2 is dereferenced below.
        ASSERT_EQ(s2 != subscriptions.end(), s.sent);
        if (s.sent) {
            EXPECT_EQ(s2->value("status").toString(), s.status);
        }
        // Without this the day 9 step would find s2 again from the first sale, though nothing had
        // changed since.
        cursor = page.nextCursor;
        // The whole pull shows the status on steps where nothing was sent, and it leaves cursor
        // alone, so the next step still starts from the last partial pull.
        EXPECT_EQ(pullAll()["subscriptions"]["s2"].value("status").toString(), s.status);
    }
}

}  // namespace
