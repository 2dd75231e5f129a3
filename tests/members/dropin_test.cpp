/*
 * Records paid day visits by guests and checks that the entry, its payment and the queued sync
 * operation are written together or not at all. The fixture's service writes to the local
 * database, and the tests read the tables back and compare the payload as exact text. The last
 * test needs no stored rows: it filters a list of plans by the guest's gender.
 */
#include "members_fixture.h"

using namespace korvane;
using namespace korvane::test;

namespace {

class DropIn : public DeskFixture {
protected:
    // Builds the plan in memory only. Tests that record an entry also store a plan with the same
    // id through addPlan(), and the two must agree.
    db::PlanRow plan(qint64 id, db::PlanAudience audience, std::optional<QString> currency = std::nullopt)
    {
        db::PlanRow p;
        p.id = id;
        p.name = QStringLiteral("Day %1").arg(id);
        p.type = db::PlanType::daily;
        p.price = 5000;
        p.currency = currency;
        p.audience = audience;
        return p;
    }
    int count(const char* table)
    {
        // A table name cannot be bound as a parameter, so it is joined into the SQL; callers pass
        // literals. COUNT(*) returns one row even for an empty table, so first() has something to
        // read.
        const QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromLatin1(table);
        return int(std::get<qint64>(await(database->customSelect(sql)).first().at(0)));
    }
};

TEST_F(DropIn, EntryPaymentAndOperationTogether)
{
    addPlan(3, QStringLiteral("Day"), db::PlanType::daily, 5000, std::nullopt);
    // The amount taken, 4500, differs from the plan's price of 5000, which shows that the given
    // amount is stored. The blank name becomes null.
    const QString id =
        await(dropIns->record(4500, db::Gender::m, QStringLiteral("  "), std::nullopt, plan(3, db::PlanAudience::all)));

    const QList<db::DailyEntryRow> entries = await(database->select(database->dailyEntries()));
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].id, id);
    EXPECT_EQ(entries[0].amount, 4500);
    // The plan has no currency of its own, so the default passed in makeServices() applies.
    EXPECT_EQ(entries[0].currency, QStringLiteral("SYP"));
    EXPECT_EQ(entries[0].guestName, std::nullopt);
    EXPECT_EQ(entries[0].enteredAt, now());
    EXPECT_EQ(entries[0].performedBy, 7);
    const QList<db::PaymentRow> payments = await(database->select(database->payments()));
    ASSERT_EQ(payments.size(), 1);
    EXPECT_EQ(payments[0].dailyEntryId, id);
    EXPECT_EQ(payments[0].memberId, std::nullopt);
    EXPECT_EQ(payments[0].subscriptionId, std::nullopt);
    EXPECT_EQ(payments[0].paidAt, entries[0].enteredAt);
    EXPECT_EQ(payments[0].method, db::PaymentMethod::cash);
    EXPECT_EQ(payments[0].source, QStringLiteral("app"));

    const QList<db::PendingOpRow> all = ops();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].type, QStringLiteral("daily_entry.create"));
    // Name and phone are written as null when missing. %1 is the entry id and %2 the payment id,
    // tying the operation to both stored rows.
    EXPECT_EQ(all[0].payload,
              QStringLiteral(
                  R"({"id":"%1","plan_id":3,"amount":4500,"currency":"SYP","entered_at":"2025-03-10T09:00:00.000Z",)"
                  R"("guest_name":null,"guest_phone":null,"guest_gender":"m",)"
                  R"("payment":{"id":"%2","amount":4500,"paid_at":"2025-03-10T09:00:00.000Z"}})")
                  .arg(id, payments[0].id));
    EXPECT_EQ(*pokeCount, 1);
}

TEST_F(DropIn, PlanCurrencyNameAndPhoneAndNoGenderKey)
{
    addPlan(4, QStringLiteral("Day"), db::PlanType::daily, 5000, QStringLiteral("USD"));
    const QString id =
        await(dropIns->record(500, std::nullopt, QStringLiteral(" Guest Sam "), QStringLiteral("+963944123456"),
                              plan(4, db::PlanAudience::all, QStringLiteral("USD"))));
    const QList<db::PaymentRow> payments = await(database->select(database->payments()));
    ASSERT_EQ(payments.size(), 1);
    // With no gender the guest_gender key is left out, unlike a missing name or phone. The name
    // arrives trimmed and the plan's USD replaces the default currency.
    EXPECT_EQ(ops()[0].payload,
              QStringLiteral(
                  R"({"id":"%1","plan_id":4,"amount":500,"currency":"USD","entered_at":"2025-03-10T09:00:00.000Z",)"
                  R"("guest_name":"Guest Sam","guest_phone":"+963944123456",)"
                  R"("payment":{"id":"%2","amount":500,"paid_at":"2025-03-10T09:00:00.000Z"}})")
                  .arg(id, payments[0].id));
}

TEST_F(DropIn, AFailedWriteLeavesNoneOfTheThreeRows)
{
    addPlan(3, QStringLiteral("Day"), db::PlanType::daily, 5000, std::nullopt);
    // The outbox write, the last of the three, fails.
    const QString trigger = QStringLiteral(
        "CREATE TRIGGER refuse_ops BEFORE INSERT ON pending_ops BEGIN SELECT RAISE(ABORT, 'refused'); END");
    await(database->customUpdate(trigger, {}, {}));
    EXPECT_ANY_THROW(
        await(dropIns->record(4500, db::Gender::f, QStringLiteral("A"), std::nullopt, plan(3, db::PlanAudience::all))));
    EXPECT_EQ(count("daily_entries"), 0);
    EXPECT_EQ(count("payments"), 0);
    EXPECT_EQ(count("pending_ops"), 0);
    // The poke must not come before the write has succeeded, or sync would be woken for nothing.
    EXPECT_EQ(*pokeCount, 0);

    const QString drop = QStringLiteral("DROP TRIGGER refuse_ops");
    await(database->customUpdate(drop, {}, {}));
    // The same call now succeeds, so the failed attempt left nothing behind that blocks a retry.
    await(dropIns->record(4500, db::Gender::f, QStringLiteral("A"), std::nullopt, plan(3, db::PlanAudience::all)));
    EXPECT_EQ(count("daily_entries"), 1);
    EXPECT_EQ(count("payments"), 1);
    EXPECT_EQ(count("pending_ops"), 1);
}

TEST_F(DropIn, PlansOfferedByGender)
{
    const QList<db::PlanRow> plans{plan(1, db::PlanAudience::male), plan(2, db::PlanAudience::all),
                                   plan(3, db::PlanAudience::female)};
    auto ids = [](const QList<db::PlanRow>& ps) {
        QList<qint64> out;
        for (const auto& p : ps) out.append(p.id);
        return out;
    };
    // An unknown gender hides no plan. A known one keeps its own plans and those for everyone, in
    // list order; with no match the result is empty, with no fallback to the full list.
    EXPECT_EQ(ids(members::eligibleDropInPlans(plans, std::nullopt)), (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(ids(members::eligibleDropInPlans(plans, db::Gender::f)), (QList<qint64>{2, 3}));
    EXPECT_EQ(ids(members::eligibleDropInPlans(plans, db::Gender::m)), (QList<qint64>{1, 2}));
    const QList<db::PlanRow> womenOnly{plan(3, db::PlanAudience::female)};
    EXPECT_TRUE(members::eligibleDropInPlans(womenOnly, db::Gender::m).isEmpty());
}

}  // namespace
