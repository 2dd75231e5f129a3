// The subscriptions repository against a real local database: its refusals, the rows
// and outbox payloads of each write, and the arithmetic of a resume.
#include "subscriptions_fixture.h"

using namespace korvane;
using namespace korvane::test;
using db::SubscriptionStatus;

namespace {

// "NotAllowed:<action>" or "InvalidState:<code>" of the refusal, "" for none.
std::string refusalOf(const std::function<void()>& call)
{
    // Just these two refusals are turned into text. Any other exception passes through and fails
    // the test instead of being mistaken for a refusal.
    try {
        call();
    } catch (const server::NotAllowed& e) {
        return "NotAllowed:" + e.action.toStdString();
    } catch (const server::InvalidState& e) {
        return "InvalidState:" + e.code.toStdString();
    }
    return "";
}

}  // namespace

// Seeds one row for each state a call can be refused in, then runs the refused calls one after
// another on the same data. That works because a refusal leaves the data as it was, which the loop
// checks with a snapshot and the poke count around each call.
TEST_F(SubscriptionsFixture, EveryRefusalWritesNothingAndPokesNothing)
{
    const db::DateTime now = settings->deviceNow;
    addSubscription("running", "m1", now.addMicros(-5 * kDay), now.addMicros(25 * kDay));
    addSubscription("ended", "m1", now.addMicros(-40 * kDay), now.addMicros(-10 * kDay), SubscriptionStatus::expired);
    addSubscription("cancelled", "m1", now.addMicros(-5 * kDay), now.addMicros(25 * kDay),
                    SubscriptionStatus::cancelled);
    addSubscription("frozen", "m2", now.addMicros(-5 * kDay), now.addMicros(25 * kDay));
    // Frozen through the repository rather than seeded with the status, so a real freeze row
    // stands behind it. The rights are all still granted at this point.
    await(repo->freezeSubscription("frozen", "travel"));
    addPayment("paid", "m1", QStringLiteral("running"), 1000);
    // This payment belongs to no subscription, so reversing it leaves "running" alone. Reversing a
    // subscription's payment cancels that subscription, which would spoil the cases that need it
    // active.
    addPayment("reversed", "m1", std::nullopt, 1000);
    // The id of the reversal is kept for the case that tries to reverse the reversal itself.
    const QString reversal = await(repo->reversePayment("reversed", "mistake"));
    addPayment("free", "m1", std::nullopt, 0);
    // At a price of 1000, both 1001 and -1 differ from the plan, so without the right both are
    // refused as custom prices.
    const db::PlanRow monthly = plan(1, 1000, 30);

    struct Case {
        const char* name;
        bool owner, customPrice, freeze;
        std::function<void()> call;
        std::string refusal;
    };
    const std::optional<db::DateTime> none;
    // Several rows pin which check comes first. A price of -1 is a missing right for staff, but a
    // bad price once the right is there. Staff who may set prices still can't edit or reverse, as
    // those follow the owner flag. The end one microsecond before the start marks the limit: an
    // end equal to the start is accepted in the edit test below.
    const std::vector<Case> cases = {
        {"price above the plan without the right", false, false, false,
         [&] { await(repo->createSubscription("m1", monthly, 1001, none)); }, "NotAllowed:custom_price"},
        {"negative price without the right", false, false, false,
         [&] { await(repo->createSubscription("m1", monthly, -1, none)); }, "NotAllowed:custom_price"},
        {"negative price with the right", true, true, true,
         [&] { await(repo->createSubscription("m1", monthly, -1, none)); }, "InvalidState:price"},
        {"edit by staff", false, true, false,
         [&] { await(repo->updateSubscription("running", now, std::nullopt, now)); }, "NotAllowed:subscription_update"},
        {"edit of an unknown subscription", true, true, true,
         [&] { await(repo->updateSubscription("nope", now, std::nullopt, now)); }, "InvalidState:not_editable"},
        {"edit of a cancelled subscription", true, true, true,
         [&] { await(repo->updateSubscription("cancelled", now, std::nullopt, now)); }, "InvalidState:not_editable"},
        {"end a microsecond before the start", true, true, true,
         [&] { await(repo->updateSubscription("running", now.addMicros(-1), std::nullopt, now)); },
         "InvalidState:end_before_start"},
        {"freeze without the right", true, true, false, [&] { await(repo->freezeSubscription("running", "")); },
         "NotAllowed:freeze"},
        {"resume without the right", true, true, false, [&] { await(repo->resumeSubscription("frozen")); },
         "NotAllowed:freeze"},
        {"freezing twice", true, true, true, [&] { await(repo->freezeSubscription("frozen", "again")); },
         "InvalidState:not_freezable"},
        {"freezing an ended subscription", true, true, true, [&] { await(repo->freezeSubscription("ended", "")); },
         "InvalidState:not_freezable"},
        {"freezing a cancelled subscription", true, true, true,
         [&] { await(repo->freezeSubscription("cancelled", "")); }, "InvalidState:not_freezable"},
        {"freezing an unknown subscription", true, true, true, [&] { await(repo->freezeSubscription("nope", "")); },
         "InvalidState:not_freezable"},
        {"resuming what is not frozen", true, true, true, [&] { await(repo->resumeSubscription("running")); },
         "InvalidState:not_frozen"},
        {"reverse by staff", false, true, false, [&] { await(repo->reversePayment("paid", "why")); },
         "NotAllowed:reverse"},
        {"reverse with a reason of blanks", true, true, true, [&] { await(repo->reversePayment("paid", " \t ")); },
         "InvalidState:reason_required"},
        {"reversing twice", true, true, true, [&] { await(repo->reversePayment("reversed", "again")); },
         "InvalidState:not_reversible"},
        {"reversing a reversal", true, true, true, [&] { await(repo->reversePayment(reversal, "again")); },
         "InvalidState:not_reversible"},
        {"reversing a payment of nothing", true, true, true, [&] { await(repo->reversePayment("free", "why")); },
         "InvalidState:not_reversible"},
        {"reversing an unknown payment", true, true, true, [&] { await(repo->reversePayment("nope", "why")); },
         "InvalidState:not_reversible"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rights are set for each case because the previous one may have left them different.
        // The repository reads them when the call is made.
        settings->owner = c.owner;
        settings->customPrice = c.customPrice;
        settings->freeze = c.freeze;
        // Taken inside the loop, after the seeding and its own writes, so the comparison covers
        // just the call under test.
        const Written before = written();
        const int pokes = settings->pokes;
        EXPECT_EQ(refusalOf(c.call), c.refusal);
        EXPECT_TRUE(written() == before);
        EXPECT_EQ(settings->pokes, pokes);
    }
}

// A sale: its rows carry the device clock, its start and status follow the server clock.
TEST_F(SubscriptionsFixture, SaleWritesTheSubscriptionItsPaymentAndOneOperation)
{
    // The device runs an hour behind the server.
    const subscriptions::SubscriptionSaleResult sale =
        await(repo->createSubscription("m1", plan(4, 25000, 30), 25000, std::nullopt));
    // Two rows and an operation are written, but the sync is poked once for the whole sale.
    EXPECT_EQ(settings->pokes, 1);
    const db::PaymentRow paid = payment(sale.paymentId);
    // The subscription is found through its payment, so the test also proves that the two rows are
    // linked.
    const QString id = *paid.subscriptionId;
    const db::SubscriptionRow s = subscription(id);
    EXPECT_EQ(s.startsAt, utc(2026, 3, 1, 10, 0));
    // The plan's 30 days are added to the server's March 1, 10:00, which gives March 31 at the
    // same hour.
    EXPECT_EQ(s.endsAt, utc(2026, 3, 31, 10, 0));
    EXPECT_EQ(s.status, SubscriptionStatus::active);
    EXPECT_EQ(s.createdAt, std::optional<db::DateTime>(utc(2026, 3, 1, 9, 0)));
    EXPECT_EQ(s.updatedAt, std::optional<db::DateTime>(utc(2026, 3, 1, 9, 0)));
    EXPECT_EQ(s.syncedAt, std::nullopt);
    EXPECT_EQ(s.currency, std::optional<QString>("SYP"));
    EXPECT_EQ(s.performedBy, 7);
    EXPECT_EQ(s.source, "app");
    // The price paid equals the plan's price of 25000, so it isn't marked as custom, even though
    // the seller holds the right to set one.
    EXPECT_FALSE(s.isCustomPrice);
    EXPECT_EQ(paid.amount, 25000);
    EXPECT_EQ(paid.memberId, std::optional<QString>("m1"));
    EXPECT_EQ(paid.paidAt, utc(2026, 3, 1, 9, 0));
    EXPECT_EQ(paid.method, db::PaymentMethod::cash);
    // The expected list has a single entry: the payment travels inside the subscription's
    // operation, so the two can't be sent apart. Within it starts_at carries the server's 10:00
    // and paid_at the device's 09:00.
    EXPECT_EQ(
        opTexts(),
        QStringList{QStringLiteral(R"(subscription.create {"id":"%1","member_id":"m1","plan_id":4,"price_paid":25000,)"
                                   R"("currency":"SYP","starts_at":"2026-03-01T10:00:00.000Z","payment":{"id":"%2",)"
                                   R"("amount":25000,"paid_at":"2026-03-01T09:00:00.000Z"}})")
                        .arg(id, sale.paymentId)});
}

// Sells into a database that already holds a chain of subscriptions and checks where the new one
// starts. The cases share the database, so each sale becomes part of what the later ones find, and
// their order matters.
TEST_F(SubscriptionsFixture, SaleStartAndPriceRules)
{
    const db::DateTime server = settings->serverNow;
    // These two rows form the chain for m1: the first runs until March 10, 08:00, and the second
    // starts at that very moment and ends on April 9.
    addSubscription("running", "m1", server.addMicros(-20 * kDay), utc(2026, 3, 10, 8, 0));
    addSubscription("renewal", "m1", utc(2026, 3, 10, 8, 0), utc(2026, 4, 9, 8, 0));
    // Belongs to m2 and ends much later, on June 1. If other members' rows were counted, the first
    // case would start then instead of on April 9.
    addSubscription("other member", "m2", server.addMicros(-1 * kDay), utc(2026, 6, 1));
    struct Case {
        const char* name;
        bool customPrice;
        QString member;
        std::optional<db::DateTime> picked;
        qint64 price;
        std::optional<QString> planCurrency;
        db::DateTime start;
        SubscriptionStatus status;
        bool custom;
        QString currency;
    };
    // With no start picked, the first sale follows the chain to April 9. With March 5 picked, the
    // second moves to March 10 and stays there, although the renewal already covers that time. The
    // third case leaves m3 a subscription from March 8, yet the fourth still starts at the
    // server's now: nothing is running at that moment, and one that begins later doesn't push the
    // start back.
    const std::vector<Case> cases = {
        {"no start picked: after the whole chain of renewals", false, "m1", std::nullopt, 3000, std::nullopt,
         utc(2026, 4, 9, 8, 0), SubscriptionStatus::upcoming, false, "SYP"},
        {"a start inside the running one moves to its end, one level only", false, "m1", utc(2026, 3, 5), 3000,
         std::nullopt, utc(2026, 3, 10, 8, 0), SubscriptionStatus::upcoming, false, "SYP"},
        {"a start a week ahead is upcoming", false, "m3", utc(2026, 3, 8), 3000, QStringLiteral("USD"), utc(2026, 3, 8),
         SubscriptionStatus::upcoming, false, "USD"},
        {"no subscription: starts at the server's now", false, "m3", std::nullopt, 3000, QString(), server,
         SubscriptionStatus::active, false, "SYP"},
        {"a price of 0 by the owner is custom", true, "m4", std::nullopt, 0, std::nullopt, server,
         SubscriptionStatus::active, true, "SYP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first four cases pay the plan's own price of 3000 and need no right. The last one
        // pays 0 and would be refused without it.
        settings->customPrice = c.customPrice;
        const auto sale =
            await(repo->createSubscription(c.member, plan(2, 3000, 30, c.planCurrency), c.price, c.picked));
        const db::SubscriptionRow s = subscription(*payment(sale.paymentId).subscriptionId);
        EXPECT_EQ(s.startsAt, c.start);
        // The end is counted from the start actually used, not the one picked. In the second case
        // that is March 10, 08:00 plus 30 days, so April 9, 08:00.
        EXPECT_EQ(s.endsAt, c.start.addMicros(30 * kDay));
        EXPECT_EQ(s.status, c.status);
        EXPECT_EQ(s.isCustomPrice, c.custom);
        // The plan's price is kept beside the price paid, so a sale at 0 still shows what the plan
        // cost.
        EXPECT_EQ(s.listPrice, 3000);
        EXPECT_EQ(s.pricePaid, c.price);
        EXPECT_EQ(s.currency, std::optional<QString>(c.currency));
        // The payment carries the same currency as its subscription: the plan's if it names one,
        // otherwise the gym's SYP.
        EXPECT_EQ(payment(sale.paymentId).currency, std::optional<QString>(c.currency));
    }
}

// Edits the same rows step by step and compares the payload with the values that differ from the
// stored ones. A later case starts from what the earlier one saved, so the cases can't be
// reordered freely.
TEST_F(SubscriptionsFixture, EditSendsOnlyTheChangedKeys)
{
    const db::DateTime start = utc(2026, 2, 20, 10, 0);
    const db::DateTime end = utc(2026, 3, 22, 10, 0);
    addSubscription("s", "m1", start, end);
    // Seeded with the status alone and no freeze row, which is enough for an edit to keep it
    // frozen.
    addSubscription("f", "m1", start, end, SubscriptionStatus::frozen);
    struct Case {
        const char* name;
        QString id;
        db::DateTime start, end;
        std::optional<qint64> planId;
        QString op;  // empty: nothing written
        SubscriptionStatus status;
    };
    // The first case passes plan 1, which is already stored, so it counts as no change. The second
    // ends one day after the server's now, inside the two-day window, and becomes expiring. The
    // third passes the end saved by the second, so ends_at is left out of its payload, and its
    // start lies ahead, which makes it upcoming rather than expiring.
    const std::vector<Case> cases = {
        {"nothing changed", "s", start, end, 1, "", SubscriptionStatus::active},
        {"the end only", "s", start, utc(2026, 3, 2, 10, 0), std::nullopt,
         R"({"id":"s","ends_at":"2026-03-02T10:00:00.000Z"})", SubscriptionStatus::expiring},
        {"start and plan; end equal to the start", "s", utc(2026, 3, 2, 10, 0), utc(2026, 3, 2, 10, 0), 5,
         R"({"id":"s","starts_at":"2026-03-02T10:00:00.000Z","plan_id":5})", SubscriptionStatus::upcoming},
        {"a frozen subscription stays frozen", "f", start, utc(2026, 4, 1), std::nullopt,
         R"({"id":"f","ends_at":"2026-04-01T00:00:00.000Z"})", SubscriptionStatus::frozen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Written before = written();
        const int pokes = settings->pokes;
        // The new end comes before the plan and the start comes last. Both dates have the same
        // type, so swapping them would still compile.
        await(repo->updateSubscription(c.id, c.end, c.planId, c.start));
        // Saved or not, the sync is asked for.
        EXPECT_EQ(settings->pokes, pokes + 1);
        if (c.op.isEmpty()) {
            EXPECT_TRUE(written() == before);
            continue;
        }
        EXPECT_EQ(opTexts().last(), "subscription.update " + c.op);
        const db::SubscriptionRow s = subscription(c.id);
        EXPECT_EQ(s.startsAt, c.start);
        EXPECT_EQ(s.endsAt, c.end);
        EXPECT_EQ(s.status, c.status);
        // The change is stamped with the device clock, while the status above was worked out from
        // the server clock.
        EXPECT_EQ(s.updatedAt, std::optional<db::DateTime>(settings->deviceNow));
        EXPECT_EQ(s.syncedAt, std::nullopt);
        // No plan given means the stored one is kept. The fallback of 1 is the plan the fixture
        // seeds, so a further edit of "s" without a plan, after the case that sets 5, would need 5
        // here.
        EXPECT_EQ(s.planId, c.planId.value_or(1));
    }
}

// Runs freeze, resume, freeze again and reverse on one subscription and compares the four payloads
// in the order they were queued.
TEST_F(SubscriptionsFixture, FreezeAndReversePayloads)
{
    addSubscription("s", "m1", utc(2026, 2, 20), utc(2026, 3, 22));
    addPayment("p", "m1", QStringLiteral("s"), 1000);
    // A reason of blanks is accepted for a freeze and sent as null, whereas a reversal with such a
    // reason is refused.
    const QString plain = await(repo->freezeSubscription("s", "  "));
    // The second freeze depends on this resume, since freezing a frozen subscription is refused.
    await(repo->resumeSubscription("s"));
    // The blanks around the reason are cut off before it is stored or sent, as the payload below
    // shows. The reversal treats its reason the same way.
    const QString withReason = await(repo->freezeSubscription("s", " travel "));
    const QString reversal = await(repo->reversePayment("p", " wrong plan "));
    // The extra parentheses around the list are needed: the preprocessor would otherwise take the
    // commas between its entries as separate macro arguments.
    EXPECT_EQ(
        opTexts(),
        (QStringList{
            QStringLiteral(R"(subscription.freeze {"id":"%1","subscription_id":"s",)"
                           R"("frozen_at":"2026-03-01T09:00:00.000Z","reason":null})")
                .arg(plain),
            R"(subscription.resume {"subscription_id":"s","resumed_at":"2026-03-01T09:00:00.000Z"})",
            QStringLiteral(R"(subscription.freeze {"id":"%1","subscription_id":"s",)"
                           R"("frozen_at":"2026-03-01T09:00:00.000Z","reason":"travel"})")
                .arg(withReason),
            QStringLiteral(R"(payment.reverse {"id":"%1","payment_id":"p","reason":"wrong plan"})").arg(reversal)}));

    const db::PaymentRow back = payment(reversal);
    // The original payment keeps its row, and a second one with the opposite amount cancels it
    // out, so 1000 and -1000 add up to zero.
    EXPECT_EQ(back.amount, -1000);
    EXPECT_EQ(back.memberId, std::optional<QString>("m1"));
    EXPECT_EQ(back.subscriptionId, std::optional<QString>("s"));
    EXPECT_EQ(back.reversesPaymentId, std::optional<QString>("p"));
    EXPECT_EQ(back.reversalReason, std::optional<QString>("wrong plan"));
    EXPECT_EQ(back.paidAt, settings->deviceNow);
    const db::PaymentRow original = payment("p");
    // The link is stored in both directions, and both rows carry the trimmed reason.
    EXPECT_EQ(original.reversedByPaymentId, std::optional<QString>(reversal));
    EXPECT_EQ(original.reversalReason, std::optional<QString>("wrong plan"));
    // The subscription was frozen when its payment was reversed, and it still ends up cancelled.
    EXPECT_EQ(subscription("s").status, SubscriptionStatus::cancelled);
}

// Freezes and resumes one subscription per case, with other subscriptions around it that should or
// shouldn't move. The length of the freeze comes from the device clock, which the test sets before
// each of the two calls.
TEST_F(SubscriptionsFixture, ResumeAddsTheFrozenDaysAndMovesLaterSubscriptions)
{
    const db::DateTime frozenAt = settings->deviceNow;
    // The frozen subscription starts tomorrow by the server's clock: resumed, it must not
    // be stored as upcoming.
    const db::DateTime start = settings->serverNow.addMicros(kDay);
    // The start is March 2, 10:00, so the end falls on April 1, 10:00. The cases below shift that
    // end.
    const db::DateTime end = start.addMicros(30 * kDay);
    struct Case {
        const char* name;
        qint64 afterFreeze;  // microseconds from the freeze to the resume on the device clock
        qint64 days;
    };
    // A day that has begun counts in full: ten seconds give 1 and a day plus a second gives 2,
    // while exactly one day stays 1. A device clock set back behind the freeze gives 0 and not a
    // negative number, so a resume can't shorten a subscription.
    const std::vector<Case> cases = {
        {"ten seconds", 10 * kSecond, 1},
        {"exactly a day", kDay, 1},
        {"a day and a second", kDay + kSecond, 2},
        {"device clock behind the freeze", -5 * kSecond, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A member of its own for each case keeps a resume from moving the rows left by earlier
        // cases.
        const QString m = QStringLiteral("m%1").arg(++n);
        const QString s = m + "-s";
        addSubscription(s, m, start, end);
        // Starts at the very moment the frozen one ends, so the limit for moving later
        // subscriptions includes an equal time.
        addSubscription(m + "-renewal", m, end, end.addMicros(30 * kDay));
        addSubscription(m + "-earlier", m, start.addMicros(-60 * kDay), start.addMicros(-30 * kDay),
                        SubscriptionStatus::expired);
        // Has the same dates as the renewal and differs in status alone, as the next row differs
        // in its member. If either moved, that one condition would be to blame.
        addSubscription(m + "-cancelled", m, end, end.addMicros(30 * kDay), SubscriptionStatus::cancelled);
        addSubscription(m + "-other-member", "x" + m, end, end.addMicros(30 * kDay));
        // The previous case left the clock at its own resume time, so it goes back to the common
        // starting point before the freeze.
        settings->deviceNow = frozenAt;
        const QString freezeId = await(repo->freezeSubscription(s, ""));
        settings->deviceNow = frozenAt.addMicros(c.afterFreeze);

        EXPECT_EQ(await(repo->resumeSubscription(s)), c.days);
        // For a day and a second the shift is two days: the frozen subscription then ends on April
        // 3, and its renewal runs from April 3 to May 3.
        const qint64 shift = c.days * kDay;
        const db::SubscriptionRow resumed = subscription(s);
        EXPECT_EQ(resumed.endsAt, end.addMicros(shift));
        EXPECT_EQ(resumed.frozenDaysTotal, c.days);
        EXPECT_EQ(resumed.status, SubscriptionStatus::active);
        EXPECT_EQ(subscription(m + "-renewal").startsAt, end.addMicros(shift));
        // Both ends of the renewal move by the same amount, so it keeps its 30 days.
        EXPECT_EQ(subscription(m + "-renewal").endsAt, end.addMicros(30 * kDay + shift));
        EXPECT_EQ(subscription(m + "-earlier").startsAt, start.addMicros(-60 * kDay));
        EXPECT_EQ(subscription(m + "-cancelled").startsAt, end);
        EXPECT_EQ(subscription(m + "-other-member").startsAt, end);

        const auto freezes = all<db::SubscriptionFreezeRow>(database->subscriptionFreezes());
        // Freezes from the earlier cases are still in the table, so the right one is picked by its
        // id.
        const auto freeze =
            std::find_if(freezes.begin(), freezes.end(), [&](const auto& f) { return f.id == freezeId; });
        // Stops the test here if nothing was found, because the lines below dereference the
        // iterator.
        ASSERT_NE(freeze, freezes.end());
        // With the clock five seconds behind, the resume is stored at the time of the freeze
        // itself, so a freeze doesn't end before it began.
        const db::DateTime resumedAt = c.afterFreeze < 0 ? frozenAt : frozenAt.addMicros(c.afterFreeze);
        EXPECT_EQ(freeze->resumedAt, std::optional<db::DateTime>(resumedAt));
        EXPECT_EQ(freeze->days, std::optional<qint64>(c.days));
    }
}
