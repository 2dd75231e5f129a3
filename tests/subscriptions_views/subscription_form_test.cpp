// The sale form over a real database: what it previews is what the repository writes.
#include "app/subscriptions/views/subscription_form.h"

#include "subscriptions/subscriptions_fixture.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QSignalSpy>

#include <algorithm>
#include <stdexcept>

namespace korvane::test {
namespace {

using subscriptionsviews::SubscriptionFormController;

const QString kMember = QStringLiteral("m1");
// Picked days are calendar days in this zone, so an expected midnight must be worked out here and
// not in UTC.
const QTimeZone kDamascus(QByteArrayLiteral("Asia/Damascus"));

// Wires the controller to the fixture's repository through its ports, so a confirmed sale ends in
// real rows. Messages land in snacks, and the clock and the language are read anew at each call,
// which lets a test change them midway.
class SaleFormTest : public SubscriptionsFixture {
protected:
    void SetUp() override
    {
        // The base class goes first because repo and settings are copied into the ports right
        // after it.
        SubscriptionsFixture::SetUp();
        subscriptionsviews::SaleFormPorts p;
        auto r = repo;
        p.sell = [r](QString memberId, db::PlanRow plan, qint64 amount, std::optional<db::DateTime> start) {
            return r->createSubscription(std::move(memberId), std::move(plan), amount, start);
        };
        auto s = settings;
        p.now = [s] { return s->serverNow; };
        // Reads the english flag at the time of the call, so flipping it in a test changes the
        // language without setting the ports again.
        p.gymContext = [this] {
            return frame::GymContext(english ? QStringLiteral("en") : QStringLiteral("ar"),
                                     frame::DigitSetting::western, QStringLiteral("Asia/Damascus"));
        };
        p.language = [this] { return english ? QStringLiteral("en") : QStringLiteral("ar"); };
        p.gymCurrency = [] { return QStringLiteral("SYP"); };
        p.showMessage = [this](const QString& text) { snacks << text; };
        form.setPorts(std::move(p));
        form.showOptions(subscriptions::PaymentOptions::of(true, true, true));
    }

    // The member's detail as the page loads it: subscriptions newest start first.
    members::MemberDetail detail(std::optional<db::Gender> gender = db::Gender::f)
    {
        members::MemberDetail d;
        d.member.id = kMember;
        d.member.name = QStringLiteral("Hala Mansour");
        d.member.membershipNumber = QStringLiteral("117");
        d.member.gender = gender;
        // Read back from the database at each call, so rows added or deleted since the last load
        // are seen only after a new one.
        d.subscriptions = await(repo->memberSubscriptions(kMember));
        // The arguments are swapped in the comparison to put the latest start first.
        std::sort(d.subscriptions.begin(), d.subscriptions.end(),
                  [](const auto& a, const auto& b) { return b.startsAt.isBefore(a.startsAt); });
        // Uses the same server time as the now port, so the member's state and the form's preview
        // agree on what is running.
        d.state = subscriptions::memberSubscriptionState(2, {}, settings->serverNow, d.subscriptions);
        return d;
    }
    // Hands the form both things it waits for. Subscriptions must be added before this call, since
    // the detail is read here.
    void load(QList<db::PlanRow> plans, std::optional<db::Gender> gender = db::Gender::f)
    {
        form.showPlans(std::move(plans));
        form.showDetail(detail(gender));
    }
    // Answers the confirmation and waits for the write to end either way.
    void confirm(QSignalSpy& receipts)
    {
        // Needs a confirmation that continueSale() has opened, and a spy created before the
        // answer. A sale that succeeds leaves saving on and is seen by its receipt, while one that
        // fails sends no receipt and is seen by saving going off, hence the two conditions in the
        // wait.
        form.confirmAnswered(true);
        ASSERT_TRUE(spinUntil([&] { return receipts.count() > 0 || !form.saving(); }));
    }
    db::DateTime now() const { return settings->serverNow; }
    static db::PlanRow audiencePlan(qint64 id, db::PlanAudience audience)
    {
        db::PlanRow p = plan(id, 1000, 30);
        p.audience = audience;
        return p;
    }

    // Tests run in English unless they clear this.
    bool english = true;
    QStringList snacks;
    // Declared last, so it is destroyed first, while the flag and the list that its ports reach
    // through the fixture still exist.
    SubscriptionFormController form;
};

// Keeps the order, so comparisons check the order of the plans as well as the choice.
QList<qint64> idsOf(const QList<db::PlanRow>& plans)
{
    QList<qint64> out;
    for (const auto& p : plans) out << p.id;
    return out;
}

// ---- Where the sale starts -----------------------------------------------------------

struct StartCase {
    const char* name;
    // Subscriptions as {start, end} offsets from now in days.
    QList<std::pair<int, int>> subscriptions;
    QString pickedDay;  // "" for the automatic start
    int startDays;      // expected start, days from now (or from the picked midnight: see pickIsStart)
    bool pickIsStart;   // the start is the picked day's midnight itself
    bool startsLater;
    bool picked;  // a pick stays recorded
};

TEST_F(SaleFormTest, PreviewedStartIsTheStartTheRepositoryWrites)
{
    // now = 2026-03-01 10:00 UTC = 13:00 in Damascus.
    const QList<StartCase> cases{
        {"running and two renewals: end of the last", {{-10, 20}, {20, 50}, {50, 80}}, "", 80, false, true, false},
        {"a day inside the running one: its end", {{-10, 20}, {20, 50}}, "2026-03-06", 20, false, false, true},
        {"the chain's end day: automatic again", {{-10, 20}, {20, 50}}, "2026-04-20", 50, false, true, false},
        {"ended yesterday: now", {{-31, -1}}, "", 0, false, false, false},
        {"a day after the chain: that midnight", {{-10, 20}}, "2026-04-01", 0, true, false, true},
        {"nothing sold yet: now", {}, "", 0, false, false, false},
    };
    // Each case fills the same member's history, previews a start with a new controller, sells,
    // and compares the stored start with the preview. The rows are deleted at the end, or the next
    // case would start from this one's chain.
    int n = 0;
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Only a prefix for subscription ids, such as "member-10" and "member-11" in the first
        // case. The rows themselves all belong to kMember.
        const QString member = QStringLiteral("member-%1").arg(++n);
        for (int i = 0; i < c.subscriptions.size(); ++i) {
            const auto [from, to] = c.subscriptions.at(i);
            addSubscription(member + QString::number(i), kMember, now().addMicros(from * kDay),
                            now().addMicros(to * kDay));
        }
        // A new controller for each case, so a day picked in an earlier one cannot carry over.
        SubscriptionFormController sale;
        // Same ports as the fixture's form.
        subscriptionsviews::SaleFormPorts p;
        auto r = repo;
        p.sell = [r](QString memberId, db::PlanRow plan, qint64 amount, std::optional<db::DateTime> start) {
            return r->createSubscription(std::move(memberId), std::move(plan), amount, start);
        };
        auto s = settings;
        p.now = [s] { return s->serverNow; };
        p.gymContext = [] {
            return frame::GymContext(QStringLiteral("en"), frame::DigitSetting::western,
                                     QStringLiteral("Asia/Damascus"));
        };
        p.language = [] { return QStringLiteral("en"); };
        sale.setPorts(std::move(p));
        sale.showPlans({plan(1, 1000, 30)});
        sale.showDetail(detail());

        // The automatic cases never call startPicked(), so they test the start the form finds by
        // itself.
        if (!QString(c.pickedDay).isEmpty()) sale.startPicked(c.pickedDay);
        // A pick beyond the chain starts at that day's midnight in Damascus: with a chain that
        // ends on 2026-03-21, the pick "2026-04-01" stands as it is. A pick inside the chain is
        // moved to the end of the subscription running on that day: "2026-03-06" becomes now plus
        // 20 days.
        const db::DateTime expected =
            c.pickIsStart ? db::DateTime::fromMsUtc(
                QDateTime(QDate::fromString(c.pickedDay, Qt::ISODate), QTime(0, 0), kDamascus).toMSecsSinceEpoch())
                          : now().addMicros(c.startDays * kDay);
        const subscriptionsviews::SaleStart start = sale.start();
        EXPECT_EQ(start.start.micros(), expected.micros());
        EXPECT_EQ(start.startsLater, c.startsLater);
        // Picking the day the chain ends, 2026-04-20 for now plus 50 days, equals the automatic
        // start, so no pick stays recorded. A pick moved to an end inside the chain does stay.
        EXPECT_EQ(sale.pickedStart().has_value(), c.picked);
        // In the view this is a text, empty when the sale does not start later, and not a flag.
        EXPECT_EQ(sale.view().value("startsLater").toString().isEmpty(), !c.startsLater);
        ASSERT_TRUE(start.end);
        // The length is 30 times 24 hours counted from the exact start, so the end keeps the time
        // of day of the start in UTC.
        EXPECT_EQ(start.end->micros(), expected.micros() + 30 * kDay);

        // Created before the sale, as a spy records only signals sent after it.
        QSignalSpy receipts(&sale, &SubscriptionFormController::receiptRequested);
        sale.continueSale();
        sale.confirmAnswered(true);
        ASSERT_TRUE(spinUntil([&] { return receipts.count() > 0 || !sale.saving(); }));
        ASSERT_EQ(receipts.count(), 1);
        // The signal's first argument is the id of the payment, and the payment leads on to the
        // subscription that was written.
        const db::PaymentRow paid = payment(receipts.first().first().toString());
        EXPECT_EQ(subscription(*paid.subscriptionId).startsAt.micros(), start.start.micros());

        // The next case starts from a clean member.
        await(database->deleteWhere(database->subscriptions()));
    }
}

TEST_F(SaleFormTest, ThePickerOpensOnTheStartWithinAMonthBackAndAYearAhead)
{
    // Runs until 20 days from now, so the automatic start, and with it the day the picker opens
    // on, is 2026-03-21.
    addSubscription("s1", kMember, now().addMicros(-10 * kDay), now().addMicros(20 * kDay));
    load({plan(1, 1000, 30)});
    const membersviews::CalendarPickRequest r = form.startPickRequest();
    // The range is counted from today in the gym's zone: 30 days back from 2026-03-01 is
    // 2026-01-30, and a year ahead is 2027-03-01.
    EXPECT_EQ(r.today, QDate(2026, 3, 1));
    EXPECT_EQ(r.first, QDate(2026, 1, 30));
    EXPECT_EQ(r.last, QDate(2027, 3, 1));
    EXPECT_EQ(r.initial, QDate(2026, 3, 21));
}

// ---- Title, plans on offer and the preselected plan -----------------------------------

TEST_F(SaleFormTest, TitleFollowsTheMembersSubscriptions)
{
    using S = db::SubscriptionStatus;
    struct Case {
        const char* name;
        // Offsets from now in days. The stored status is given separately, so a cancelled
        // subscription can still have dates that cover today.
        int from, to;
        S status;
        const char* title;
    };
    // "Extend" needs a subscription that is running now, including one about to end. One that has
    // ended or not begun gives "Renew subscription", and a cancelled one counts as if there were
    // none, although its dates span today.
    const QList<Case> cases{
        {"running", -10, 20, S::active, "Extend"},
        {"ending tomorrow", -29, 1, S::expiring, "Extend"},
        {"ended", -40, -10, S::expired, "Renew subscription"},
        {"starts next week", 7, 37, S::upcoming, "Renew subscription"},
        {"only a cancelled one", -10, 20, S::cancelled, "New subscription"},
    };
    EXPECT_EQ(form.title(), "New subscription");  // while loading
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The id "s1" is used again in each case, so the previous row has to go first.
        await(database->deleteWhere(database->subscriptions()));
        addSubscription("s1", kMember, now().addMicros(c.from * kDay), now().addMicros(c.to * kDay), c.status);
        load({plan(1, 1000, 30)});
        EXPECT_EQ(form.title(), QString::fromUtf8(c.title));
    }
    // The last case left only a cancelled subscription, so this is the title for a new
    // subscription again, now in Arabic and without a reload.
    english = false;
    EXPECT_EQ(form.title(), QString::fromUtf8("اشتراك جديد"));
}

TEST_F(SaleFormTest, PlansOnOfferFollowTheMembersGender)
{
    const QList<db::PlanRow> plans{audiencePlan(1, db::PlanAudience::all), audiencePlan(2, db::PlanAudience::female),
                                   audiencePlan(3, db::PlanAudience::male)};
    struct Case {
        std::optional<db::Gender> gender;
        QList<qint64> offered;
        bool notice;
    };
    // With no gender stored nothing can be ruled out, so all three plans are offered along with a
    // notice. Otherwise the offer is the plans for everyone plus those for that gender.
    const QList<Case> cases{
        {std::nullopt, {1, 2, 3}, true}, {db::Gender::f, {1, 2}, false}, {db::Gender::m, {1, 3}, false}};
    for (const Case& c : cases) {
        load(plans, c.gender);
        EXPECT_EQ(idsOf(form.offered()), c.offered);
        // The tiles in the view must carry the same ids in the same order as offered(), or the
        // desk could tap a plan that the controller does not offer.
        QList<qint64> tiles;
        for (const QVariant& t : form.view().value("plans").toList()) tiles << t.toMap().value("id").toLongLong();
        EXPECT_EQ(tiles, c.offered);
        EXPECT_EQ(form.view().value("genderMissing").toBool(), c.notice);
        EXPECT_EQ(form.body(), "form");
    }
    // A woman and only plans for men: nothing suits.
    load({audiencePlan(3, db::PlanAudience::male)}, db::Gender::f);
    // Having no suitable plan and having no plan at all both show a message, but the texts differ,
    // since the first can happen while other plans exist.
    EXPECT_EQ(form.body(), "message");
    EXPECT_EQ(form.message(), "No membership plan suits this member. Add one in Settings → Plans.");
    load({}, db::Gender::f);
    EXPECT_EQ(form.message(), "No membership plans yet. The owner adds them in Settings.");
}

TEST_F(SaleFormTest, BodyWaitsForBothSourcesAndSaysWhatFailed)
{
    EXPECT_EQ(form.body(), "loading");
    // A failure of one source shows at once, without waiting for the other.
    form.showPlansFailure();
    EXPECT_EQ(form.body(), "failure");
    EXPECT_EQ(form.message(), "Couldn't save on this phone. Try again.");
    // An empty detail means the member is not there. It takes precedence over the failed plans,
    // because loading those again would not help.
    form.showDetail(std::nullopt);
    EXPECT_EQ(form.body(), "message");
    EXPECT_EQ(form.message(), "This member doesn't exist or was deleted.");
    // Data that arrives later replaces both the missing member and the failure, so the form
    // recovers without being rebuilt.
    form.showDetail(detail());
    form.showPlans({plan(1, 1000, 30)});
    EXPECT_EQ(form.body(), "form");
}

TEST_F(SaleFormTest, DefaultPlanFollowsTheTapThenTheHistoryThenTheOnlyOne)
{
    using S = db::SubscriptionStatus;
    const QList<db::PlanRow> three{plan(1, 1000, 30), plan(2, 2000, 60), plan(3, 3000, 90)};
    // Sets only the id, plan and status. The order in each case's list stands for newest first, as
    // no dates are given.
    const auto sub = [](const char* id, qint64 planId, S status) {
        db::SubscriptionRow s;
        s.id = QString::fromLatin1(id);
        s.planId = planId;
        s.status = status;
        return s;
    };
    struct Case {
        const char* name;
        std::optional<qint64> tapped;
        QList<db::SubscriptionRow> newestFirst;
        QList<db::PlanRow> offered;
        std::optional<qint64> expected;
    };
    // The tapped plan wins if it is on offer: 9 is not among 1, 2 and 3, so the history decides
    // and gives 2. In the history cancelled rows are skipped, but the search ends at the first
    // other row: with plan 7 gone the result is none, and the older plan 2 is not proposed. A
    // single plan on offer is taken only when nothing else has decided.
    const QList<Case> cases{
        {"the tapped plan", 3, {sub("a", 2, S::active)}, three, 3},
        {"a tapped plan no longer offered falls back", 9, {sub("a", 2, S::active)}, three, 2},
        {"the newest live subscription's plan",
         std::nullopt,
         {sub("a", 1, S::cancelled), sub("b", 2, S::expired)},
         three,
         2},
        {"its plan is gone: not an older one",
         std::nullopt,
         {sub("a", 7, S::active), sub("b", 2, S::expired)},
         three,
         std::nullopt},
        {"the only plan", std::nullopt, {}, {plan(5, 1000, 30)}, 5},
        {"several and no history: none", std::nullopt, {}, three, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = subscriptionsviews::defaultPlan(c.tapped, c.newestFirst, c.offered);
        // Compared by id, with an empty result staying empty.
        EXPECT_EQ(got ? std::optional<qint64>(got->id) : std::nullopt, c.expected);
    }
}

TEST_F(SaleFormTest, WithoutAChosenPlanContinueAsksNothing)
{
    // Two plans and no history, so nothing is preselected and the desk has to choose.
    load({plan(1, 1000, 30), plan(2, 2000, 60)});
    QSignalSpy asks(&form, &SubscriptionFormController::confirmRequested);
    EXPECT_FALSE(form.view().value("planChosen").toBool());
    form.continueSale();
    EXPECT_EQ(asks.count(), 0);
    form.selectPlan(2);
    EXPECT_EQ(form.chosenPlan()->id, 2);
    form.continueSale();
    EXPECT_EQ(asks.count(), 1);
}

// ---- The amount -------------------------------------------------------------------------

TEST_F(SaleFormTest, CustomAmountsAreReadOrRefused)
{
    // The price is in cents, so 125050 fills the field as "1250.50".
    const db::PlanRow usd = plan(1, 125050, 30, QStringLiteral("USD"));
    load({usd});
    form.setCustomPrice(true);
    EXPECT_EQ(form.amountText(), "1250.50");  // filled with the plan's price
    struct Case {
        const char* text;
        std::optional<qint64> amount;
    };
    // Spaces, Arabic separators and Arabic digits are all read, and "99" means whole dollars, so
    // 9900 cents. Three decimals are refused for USD rather than rounded.
    const QList<Case> cases{
        {"1250.50", 125050}, {"1 250.5", 125050},      {"1٬250.50", 125050}, {"١٬٢٥٠٫٥٠", 125050},
        {"99", 9900},        {"12.345", std::nullopt}, {"", std::nullopt},   {"12a", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        form.setAmountText(QString::fromUtf8(c.text));
        EXPECT_EQ(form.amount(), c.amount);
        // A new spy in each round, so its count starts at zero.
        QSignalSpy asks(&form, &SubscriptionFormController::confirmRequested);
        form.continueSale();
        EXPECT_EQ(asks.count(), c.amount ? 1 : 0);
        EXPECT_EQ(form.amountError().isEmpty(), c.amount.has_value());
        if (c.amount) {
            // A price counts as custom when it differs from the plan's, not because the switch is
            // on: "1250.50" typed by hand is still the plan's price, while "99" is custom.
            const bool custom = *c.amount != usd.price;
            EXPECT_EQ(form.view().value("customNote").toBool(), custom);
            EXPECT_EQ(form.confirmation().value("amount").toString().endsWith(" · Custom price"), custom);
            EXPECT_FALSE(form.confirmation().value("cashNotice").toString().contains("Custom price"));
            // Dismisses the sheet, so the next case does not start with a confirmation still open,
            // and nothing is written.
            form.confirmAnswered(false);
        }
    }
    // The field lets through only what an amount may hold.
    const QRegularExpression allowed = QRegularExpression(
        QRegularExpression::anchoredPattern(SubscriptionFormController::amountCharacters().pattern()));
    for (const char* ok : {"1 250.50", "١٬٢٥٠٫٥٠", "۱۲,۵"})
        EXPECT_TRUE(allowed.match(QString::fromUtf8(ok)).hasMatch()) << ok;
    for (const char* refused : {"12a", "-5", "1e3"})
        EXPECT_FALSE(allowed.match(QString::fromUtf8(refused)).hasMatch()) << refused;
    // The error shows until the next edit.
    form.setAmountText("12.345");
    // Typing alone reports nothing; the error appears when the desk tries to continue.
    form.continueSale();
    EXPECT_EQ(form.amountError(), "Enter a valid amount in the gym currency.");
    form.setAmountText("12.34");
    EXPECT_TRUE(form.amountError().isEmpty());
    // Each confirmation above was dismissed, so no amount, readable or not, has reached the
    // database.
    EXPECT_EQ(written().subscriptions.size(), 0);
}

// A custom amount that cannot be sold never reaches the confirmation and writes nothing;
// one past the largest amount names it.
TEST_F(SaleFormTest, ARefusedCustomAmountSaysWhyAndAsksNothing)
{
    load({plan(1, 1000, 30)});
    form.setCustomPrice(true);
    const QString largest = QStringLiteral("Enter an amount no larger than SYP 999,999,999,999.");
    const QString invalid = QStringLiteral("Enter a valid amount in the gym currency.");
    // SYP amounts are whole here, so "1.5" is invalid. "1000000000000" is one above the limit, and
    // "12345678901234567890" does not even fit a signed 64-bit integer, yet it must still be
    // reported as too large and not as unreadable.
    const struct {
        const char* typed;
        QString message;
    } cases[] = {
        {"", invalid},
        {"abc", invalid},
        {"1.5", invalid},
        {"1000000000000", largest},
        {"123456789012345", largest},
        {"12345678901234567890", largest},
        {"٩٩٩٬٩٩٩٬٩٩٩٬٩٩٩٬٩٩٩", largest},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        form.setAmountText(QString::fromUtf8(c.typed));
        QSignalSpy asks(&form, &SubscriptionFormController::confirmRequested);
        form.continueSale();
        EXPECT_EQ(asks.count(), 0);
        EXPECT_EQ(form.amountError(), c.message);
    }
    // The largest amount itself is sold.
    form.setAmountText("999999999999");
    QSignalSpy receipts(&form, &SubscriptionFormController::receiptRequested);
    form.continueSale();
    // An accepted amount also clears the message left by the last refused one.
    EXPECT_TRUE(form.amountError().isEmpty());
    confirm(receipts);
    ASSERT_EQ(receipts.count(), 1);
    EXPECT_EQ(payment(receipts.first().first().toString()).amount, 999'999'999'999);
    // Exactly one row, which also shows that the refused amounts before it wrote nothing.
    EXPECT_EQ(written().subscriptions.size(), 1);
}

TEST_F(SaleFormTest, TappingAPlanRefillsTheCustomAmountOnlyWhileTheSwitchIsOn)
{
    load({plan(1, 1000, 30), plan(2, 2500, 60)});
    // Plan 1 costs 1000 and plan 2 costs 2500. While the switch is off amount() is the chosen
    // plan's price, whatever the text field holds.
    form.selectPlan(1);
    form.setAmountText("777");
    form.selectPlan(2);
    EXPECT_EQ(form.amountText(), "777");  // switch off: untouched, unused
    EXPECT_EQ(form.amount(), 2500);
    // Turning the switch on copies the chosen plan's price into the field, so the old "777" is not
    // sold by accident.
    form.setCustomPrice(true);
    EXPECT_EQ(form.amountText(), "2500");
    form.setAmountText("2000");
    // With the switch on, another plan replaces even an amount typed by hand, because 2000 was
    // meant for the other plan.
    form.selectPlan(1);
    EXPECT_EQ(form.amountText(), "1000");
    form.setAmountText("900");
    // Turning the switch off keeps the text but stops using it: the amount is the 1000 of plan 1
    // again.
    form.setCustomPrice(false);
    EXPECT_EQ(form.amountText(), "900");
    EXPECT_EQ(form.amount(), 1000);
}

// ---- Confirming and writing -------------------------------------------------------------

TEST_F(SaleFormTest, DismissingTheConfirmationWritesNothing)
{
    load({plan(1, 1000, 30)});
    form.continueSale();
    QSignalSpy receipts(&form, &SubscriptionFormController::receiptRequested);
    form.confirmAnswered(false);
    // Lets the event loop run, so a write started by mistake would have time to show up.
    spinFor(50);
    EXPECT_FALSE(form.saving());
    EXPECT_EQ(receipts.count(), 0);
    // A late "received" for the dismissed sheet writes nothing either.
    form.confirmAnswered(true);
    spinFor(50);
    // Compares with an empty Written as a whole, so a stray row of a kind it covers fails the
    // test.
    EXPECT_EQ(written(), Written{});
}

TEST_F(SaleFormTest, ASaleReplacesTheFormByItsReceipt)
{
    // The plan's price is 1000, so the 800 typed below makes this a custom sale, and the stored
    // subscription must be marked as such.
    load({plan(1, 1000, 30)});
    form.setCustomPrice(true);
    form.setAmountText("800");
    form.continueSale();
    EXPECT_EQ(form.confirmation().value("member").toString(), "Hala Mansour");
    EXPECT_EQ(form.confirmation().value("plan").toString(), "Plan 1");
    QSignalSpy receipts(&form, &SubscriptionFormController::receiptRequested);
    confirm(receipts);
    ASSERT_EQ(receipts.count(), 1);
    const db::PaymentRow paid = payment(receipts.first().first().toString());
    EXPECT_EQ(paid.amount, 800);
    EXPECT_TRUE(subscription(*paid.subscriptionId).isCustomPrice);
    // Saving is not cleared after a success, unlike after a failure, so the form cannot sell a
    // second time before the receipt takes its place.
    EXPECT_TRUE(form.saving());  // the form is on its way out
    EXPECT_TRUE(snacks.isEmpty());
}

TEST_F(SaleFormTest, EveryFailedSaleSaysWhyAndClearsSaving)
{
    struct Case {
        const char* name;
        bool repositoryAllowsCustom;
        bool brokenWrite;
        const char* snack;
    };
    // The two failures differ in where they arise: the first is refused by the repository, the
    // second is an exception from the write. The second case also replaces the form's ports, and
    // they stay replaced, so it has to be the last one.
    const QList<Case> cases{
        {"custom price refused", false, false, "This action isn't available for your account or the gym's plan."},
        {"write failed", true, true, "Couldn't save on this phone. Try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        snacks.clear();
        // Changes only what the repository allows. The form still has the options from SetUp, so
        // it lets the custom price through and the refusal comes from the write itself.
        settings->customPrice = c.repositoryAllowsCustom;
        if (c.brokenWrite) {
            subscriptionsviews::SaleFormPorts p;
            p.sell = [](QString, db::PlanRow, qint64,
                        std::optional<db::DateTime>) -> QCoro::Task<subscriptions::SubscriptionSaleResult> {
                // Suspends once before it throws, so the error arrives through the event loop
                // after confirmAnswered() has returned, as with a real write.
                co_await QCoro::sleepFor(std::chrono::milliseconds(1));
                throw std::runtime_error("disk full");
            };
            // The new ports leave out the clock, the gym's context and its currency, so the form
            // must get through this sale without them.
            p.language = [] { return QStringLiteral("en"); };
            p.showMessage = [this](const QString& text) { snacks << text; };
            form.setPorts(std::move(p));
        }
        load({plan(1, 1000, 30)});
        form.setCustomPrice(true);
        form.setAmountText("800");
        form.continueSale();
        QSignalSpy receipts(&form, &SubscriptionFormController::receiptRequested);
        confirm(receipts);
        EXPECT_EQ(receipts.count(), 0);
        EXPECT_FALSE(form.saving());
        EXPECT_EQ(snacks, QStringList{QString::fromUtf8(c.snack)});
        // The desk can try again without typing the amount a second time.
        EXPECT_EQ(form.amountText(), "800");  // the form keeps its values
        EXPECT_EQ(written(), Written{});
    }
}

// The message must go out even when nobody is on the form any more, or the desk would take a
// failed sale for a finished one.
TEST_F(SaleFormTest, AFormClosedDuringTheWriteStillReportsTheFailure)
{
    settings->customPrice = false;
    // Held by a pointer, so the test can destroy the controller at a chosen moment.
    auto sale = std::make_unique<SubscriptionFormController>();
    subscriptionsviews::SaleFormPorts p;
    auto r = repo;
    p.sell = [r](QString memberId, db::PlanRow plan, qint64 amount,
                 std::optional<db::DateTime> start) -> QCoro::Task<subscriptions::SubscriptionSaleResult> {
        // Keeps the write open for 20 ms, long enough for the form to be destroyed while the write
        // is still waiting.
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        co_return co_await r->createSubscription(std::move(memberId), std::move(plan), amount, start);
    };
    p.language = [] { return QStringLiteral("en"); };
    // Captures the fixture and not the controller, so the list is still there when the message
    // comes.
    p.showMessage = [this](const QString& text) { snacks << text; };
    sale->setPorts(std::move(p));
    // This controller does not go through SetUp, so it needs its own options before the custom
    // price is used.
    sale->showOptions(subscriptions::PaymentOptions::of(true, true, true));
    sale->showPlans({plan(1, 1000, 30)});
    sale->showDetail(detail());
    sale->setCustomPrice(true);
    sale->setAmountText("800");
    sale->continueSale();
    sale->confirmAnswered(true);
    // The event loop has not run since the answer, so the write is still in its delay when the
    // form goes away.
    sale.reset();
    // With the controller gone there is no saving flag to watch, so the message itself is the sign
    // that the write has ended.
    ASSERT_TRUE(spinUntil([&] { return !snacks.isEmpty(); }));
    EXPECT_EQ(snacks, QStringList{"This action isn't available for your account or the gym's plan."});
}

// ---- Texts ------------------------------------------------------------------------------

TEST(PlanDaysTextTest, CountsDaysInEachLanguage)
{
    const frame::GymContext ctx(QStringLiteral("ar"), frame::DigitSetting::western, QStringLiteral("UTC"));
    // One and two are words without a digit. From there the last two digits choose the form: 3 to
    // 10 take the plural, so 103 and 110 read like 3 and 10, while 11 to 99 take the other form.
    // So do 0, 100 and 102, since the words for one and two are used only for exactly 1 and 2.
    const QList<std::pair<qint64, const char*>> arabic{
        {1, "يوم واحد"},   {2, "يومان"},      {3, "3 أيام"},     {10, "10 أيام"},   {11, "11 يوماً"},
        {30, "30 يوماً"},   {99, "99 يوماً"},   {100, "100 يوماً"}, {102, "102 يوماً"}, {103, "103 أيام"},
        {110, "110 أيام"}, {111, "111 يوماً"}, {0, "0 يوماً"},
    };
    for (const auto& [days, text] : arabic) {
        EXPECT_EQ(subscriptionsviews::planDaysText(days, false, ctx), QString::fromUtf8(text)) << days;
    }
    // The flag alone picks the language of the words: the text is English although the context is
    // Arabic.
    EXPECT_EQ(subscriptionsviews::planDaysText(1, true, ctx), "1 day");
    EXPECT_EQ(subscriptionsviews::planDaysText(2, true, ctx), "2 days");
    EXPECT_EQ(subscriptionsviews::planDaysText(30, true, ctx), "30 days");
    // The digits come from the context's setting and not from the language, so the same Arabic
    // phrase for 30 is now written with eastern digits.
    const frame::GymContext eastern(QStringLiteral("ar"), frame::DigitSetting::eastern, QStringLiteral("UTC"));
    EXPECT_EQ(subscriptionsviews::planDaysText(30, false, eastern), QString::fromUtf8("٣٠ يوماً"));
}

}  // namespace
}  // namespace korvane::test
