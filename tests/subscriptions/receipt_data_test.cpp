// A payment's receipt as read from the local database, and its watched form that an
// open receipt screen follows.
#include "subscriptions_fixture.h"

#include "app/subscriptions/data/subscriptions_providers.h"

using namespace korvane;
using namespace korvane::test;

namespace {

// Adds the rows a receipt is put together from. The tests store only some of them, to see which
// parts of the receipt stay empty.
class ReceiptLoad : public SubscriptionsFixture {
protected:
    void addGym(const QString& name, const QString& currency)
    {
        db::GymsCompanion gym =
            db::GymsCompanion::insert(name, QStringLiteral("g"), QStringLiteral("SY"), QStringLiteral("UTC"), currency,
                                      QStringLiteral("ar"), db::GymStatus::active);
        // The id is not among the arguments of insert, so it is set on the companion afterwards;
        // the same goes for users below.
        gym.id = 1;
        await(database->insert(database->gyms(), gym));
    }
    void addUser(qint64 id, const QString& name)
    {
        db::UsersCompanion user =
            db::UsersCompanion::insert(name, QStringLiteral("+963944000001"), db::UserRole::owner);
        user.id = id;
        await(database->insert(database->users(), user));
    }
    void addMember(const QString& id, const QString& name)
    {
        await(database->insert(database->members(),
                               db::MembersCompanion::insert(id, QStringLiteral("117"), name, settings->deviceNow)));
    }
    void addPlan(qint64 id, const QString& name, db::PlanType type)
    {
        db::PlansCompanion p;
        p.id = id;
        p.name = name;
        p.type = type;
        p.durationDays = 30;
        p.price = 1000;
        await(database->insert(database->plans(), p));
    }
    // Stores a pass and its payment, both of 500 and recorded by user 7. The payment points at the
    // entry and has no member, subscription or currency. The plan id is not checked, so a test can
    // name a plan that does not exist.
    void addDropIn(const QString& entryId, qint64 planId, const QString& paymentId)
    {
        await(database->insert(database->dailyEntries(),
                               db::DailyEntriesCompanion::insert(entryId, planId, 500, settings->deviceNow, 7)));
        db::PaymentsCompanion pay = db::PaymentsCompanion::insert(paymentId, 500, settings->deviceNow, 7);
        pay.dailyEntryId = std::optional<QString>(entryId);
        await(database->insert(database->payments(), pay));
    }
    // Empty when there is no payment with this id.
    std::optional<subscriptions::ReceiptData> receipt(const QString& id) { return await(repo->loadReceipt(id)); }
};

// A sale: every link read, the plan through the subscription, the recorder by performed_by.
TEST_F(ReceiptLoad, SaleReadsEveryLinkedRow)
{
    addGym(QStringLiteral("Al Nour Gym"), QStringLiteral("USD"));
    addUser(7, QStringLiteral("Sample Desk"));
    // A second user and a second plan are stored so that a receipt taking just any row, and not
    // the linked one, gives the wrong name.
    addUser(8, QStringLiteral("Someone Else"));
    addMember(QStringLiteral("m1"), QStringLiteral("Hala Mansour"));
    addPlan(1, QStringLiteral("Month"), db::PlanType::membership);
    addPlan(2, QStringLiteral("Day pass"), db::PlanType::daily);
    addSubscription(QStringLiteral("s1"), QStringLiteral("m1"), utc(2026, 3, 1), utc(2026, 3, 31));
    addPayment(QStringLiteral("p1"), QStringLiteral("m1"), QStringLiteral("s1"), 1000);

    const auto r = receipt(QStringLiteral("p1"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->payment.id, QStringLiteral("p1"));
    EXPECT_EQ(r->gymName, QStringLiteral("Al Nour Gym"));
    EXPECT_EQ(r->currency, QStringLiteral("SYP"));  // the payment's own, not the gym's
    ASSERT_TRUE(r->member);
    EXPECT_EQ(r->member->name, QStringLiteral("Hala Mansour"));
    ASSERT_TRUE(r->subscription);
    EXPECT_EQ(r->subscription->id, QStringLiteral("s1"));
    ASSERT_TRUE(r->plan);
    EXPECT_EQ(r->plan->name, QStringLiteral("Month"));
    EXPECT_FALSE(r->dailyEntry);
    EXPECT_EQ(r->recorderName, std::optional<QString>(QStringLiteral("Sample Desk")));
    EXPECT_FALSE(r->reversesPayment);
    EXPECT_FALSE(r->isReversal());

    // An unknown payment gives no receipt at all, not one with empty parts.
    EXPECT_EQ(receipt(QStringLiteral("p2")), std::nullopt);
}

// A drop-in pass: the plan comes from the entry; with that plan gone there is none, and
// without a stored member, gym or recorder those stay empty.
TEST_F(ReceiptLoad, DropInTakesTheEntrysPlan)
{
    addPlan(2, QStringLiteral("Day pass"), db::PlanType::daily);
    addDropIn(QStringLiteral("d1"), 2, QStringLiteral("p1"));
    // Plan 9 is never stored, which stands for an entry whose plan is gone.
    addDropIn(QStringLiteral("d2"), 9, QStringLiteral("p2"));

    const auto pass = receipt(QStringLiteral("p1"));
    ASSERT_TRUE(pass);
    ASSERT_TRUE(pass->dailyEntry);
    EXPECT_EQ(pass->dailyEntry->id, QStringLiteral("d1"));
    ASSERT_TRUE(pass->plan);
    EXPECT_EQ(pass->plan->name, QStringLiteral("Day pass"));
    EXPECT_FALSE(pass->member);
    EXPECT_FALSE(pass->subscription);
    // A missing gym gives an empty text, while a missing recorder gives an empty optional.
    EXPECT_EQ(pass->gymName, QString());
    EXPECT_EQ(pass->recorderName, std::nullopt);

    const auto unknownPlan = receipt(QStringLiteral("p2"));
    ASSERT_TRUE(unknownPlan);
    // The entry is still there; only the plan behind it is missing.
    EXPECT_TRUE(unknownPlan->dailyEntry);
    EXPECT_FALSE(unknownPlan->plan);
}

// The currency falls back from the payment to the stored gym, then to the signed-in
// gym (the fixture's "SYP" source stands for it here, so a gym row is told apart by
// "EUR"), and a reversal finds the payment it reverses.
TEST_F(ReceiptLoad, ReversalAndCurrencyFallback)
{
    addMember(QStringLiteral("m1"), QStringLiteral("Hala"));
    addSubscription(QStringLiteral("s1"), QStringLiteral("m1"), utc(2026, 3, 1), utc(2026, 3, 31));
    addPayment(QStringLiteral("p1"), QStringLiteral("m1"), QStringLiteral("s1"), 1000);
    // A reversal is a payment of its own, and the id returned is that of the new row.
    const QString reversalId = await(repo->reversePayment(QStringLiteral("p1"), QStringLiteral("Paid twice")));
    // Carries no currency, so the receipt has to take one from elsewhere.
    db::PaymentsCompanion noCurrency = db::PaymentsCompanion::insert(QStringLiteral("p3"), 200, settings->deviceNow, 7);
    await(database->insert(database->payments(), noCurrency));

    const auto reversal = receipt(reversalId);
    ASSERT_TRUE(reversal);
    EXPECT_TRUE(reversal->isReversal());
    ASSERT_TRUE(reversal->reversesPayment);
    EXPECT_EQ(reversal->reversesPayment->id, QStringLiteral("p1"));
    EXPECT_EQ(reversal->payment.reversalReason, std::optional<QString>(QStringLiteral("Paid twice")));
    const auto reversed = receipt(QStringLiteral("p1"));
    ASSERT_TRUE(reversed);
    // The two payments point at each other: the original names its reversal here, and the reversal
    // found p1 above. Only the reversal fills reversesPayment, so the original is not taken for
    // one.
    EXPECT_EQ(reversed->payment.reversedByPaymentId, std::optional<QString>(reversalId));
    EXPECT_FALSE(reversed->reversesPayment);

    // Read before and after the gym is stored. The same payment first gives SYP from the signed-in
    // gym, then EUR from the stored row, which shows that the stored gym comes first.
    EXPECT_EQ(receipt(QStringLiteral("p3"))->currency, QStringLiteral("SYP"));
    addGym(QStringLiteral("Gym"), QStringLiteral("EUR"));
    EXPECT_EQ(receipt(QStringLiteral("p3"))->currency, QStringLiteral("EUR"));
}

// The watched receipt: one object per payment id; it follows writes to its tables (a
// sync stamp, a reversal, a renamed gym) without being asked again.
TEST(ReceiptProvider, FollowsWritesToItsTables)
{
    // Declared before the container, so the folder is removed only after the database in it is
    // gone.
    QTemporaryDir dir;
    auto c = std::make_unique<frame::ProviderContainer>(std::vector<frame::ProviderOverride>{frame::overrideWithObject(
        frame::appDatabaseProvider, db::AppDatabase::open(dir.filePath(QStringLiteral("plovest.sqlite"))))});
    db::AppDatabase& database = c->read(frame::appDatabaseProvider);
    db::PaymentsCompanion pay = db::PaymentsCompanion::insert(QStringLiteral("p1"), 500, db::DateTime::nowUtc(), 7);
    await(database.insert(database.payments(), pay));

    auto& receipt = c->read(subscriptions::receiptProvider, QStringLiteral("p1"));
    // The addresses are compared: a second read with the same id must return the same object, and
    // another id a different one.
    EXPECT_EQ(&c->read(subscriptions::receiptProvider, QStringLiteral("p1")), &receipt);
    auto& missing = c->read(subscriptions::receiptProvider, QStringLiteral("nope"));
    EXPECT_NE(&missing, &receipt);
    // The receipts load in the background, so the event loop has to run until both have their
    // first value.
    ASSERT_TRUE(spinUntil([&] { return receipt.hasValue() && missing.hasValue(); }));
    ASSERT_TRUE(receipt.value());
    EXPECT_FALSE(receipt.value()->payment.syncedAt);
    // Here the provider has a value, and that value is an empty receipt. This is how a payment
    // that does not exist differs from one still loading.
    EXPECT_EQ(missing.value(), std::nullopt);

    // Only syncedAt is set, so the update leaves the other columns of the payment as they are.
    db::PaymentsCompanion stamp;
    stamp.syncedAt = std::optional<db::DateTime>(db::DateTime::nowUtc());
    await(database.update(database.payments(), stamp, QStringLiteral("id = 'p1'")));
    // hasValue is asked first and the receipt checked next, since the last part reads through
    // both.
    ASSERT_TRUE(spinUntil([&] { return receipt.hasValue() && receipt.value() && receipt.value()->payment.syncedAt; }));

    // The payment itself is not touched. The name can reach the receipt only if it follows the
    // gyms table too, even though that was empty at the first load.
    await(database.insert(
        database.gyms(), db::GymsCompanion::insert(QStringLiteral("Renamed"), QStringLiteral("g"), QStringLiteral("SY"),
                                                   QStringLiteral("UTC"), QStringLiteral("SYP"), QStringLiteral("ar"),
                                                   db::GymStatus::active)));
    ASSERT_TRUE(spinUntil([&] { return receipt.value() && receipt.value()->gymName == QStringLiteral("Renamed"); }));
    // Gives reads started by the last write time to finish before the database closes.
    spinFor(50);
    await(database.close());
    // The references to the database and the receipts come from this container and must not be
    // used after this.
    c.reset();
}

}  // namespace
