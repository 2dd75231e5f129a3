// The drop-in sheet's rules: which plan is offered for the guest, the checks before
// anything is written, and what reaches the recording.
#include "app/members/views/dropin_sheet.h"

#include "app/frame/frame_providers.h"
#include "app/frame/preferences_store.h"
#include "app/frame/views/app_scope.h"
#include "app/subscriptions/data/subscriptions_providers.h"
#include "app/sync/engine/pull_pass.h"
#include "support/async_test.h"

#include <gtest/gtest.h>
#include <QCoroSignal>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace korvane::membersviews {
namespace {

db::PlanRow plan(qint64 id, const char* name, db::PlanAudience audience, qint64 price)
{
    db::PlanRow p;
    p.id = id;
    p.name = QString::fromLatin1(name);
    p.type = db::PlanType::daily;
    p.audience = audience;
    p.price = price;
    p.sortOrder = id;
    return p;
}

struct Recorded {
    qint64 amount;
    std::optional<db::Gender> gender;
    QString name;
    std::optional<QString> phone;
    qint64 planId;
};

struct Sheet {
    DailyPlansState plans;
    bool owner = false, customPrice = false, failWrite = false;
    bool hold = false;
    QObject gate;  // a held recording waits until its name changes
    int attempts = 0;
    QList<Recorded> recorded;
    QString message;
    DropInController form;

    explicit Sheet(QList<db::PlanRow> p, bool customPriceAllowed = false) : customPrice(customPriceAllowed)
    {
        plans.setData(std::move(p));
        DropInPorts ports;
        ports.dailyPlans = &plans;
        ports.record = [this](qint64 amount, std::optional<db::Gender> g, QString name, std::optional<QString> phone,
                              db::PlanRow pl) -> QCoro::Task<QString> {
            if (hold) co_await qCoro(&gate, &QObject::objectNameChanged);
            ++attempts;
            if (failWrite) throw std::runtime_error("disk full");
            recorded.append({amount, g, name, phone, pl.id});
            co_return QStringLiteral("entry-1");
        };
        ports.customPriceAllowed = [this] { return customPrice; };
        ports.isOwner = [this] { return owner; };
        ports.gymContext = [] {
            return frame::GymContext(QStringLiteral("en"), frame::DigitSetting::western, QStringLiteral("UTC"));
        };
        ports.language = [] { return QStringLiteral("en"); };
        ports.country = [] { return QStringLiteral("SY"); };
        ports.gymCurrency = [] { return QStringLiteral("SYP"); };
        ports.showMessage = [this](const QString& m) { message = m; };
        form.setPorts(std::move(ports));
    }
    void release() { gate.setObjectName(gate.objectName() + QStringLiteral("x")); }
};

TEST(MembersViewsDropIn, NoPlansTellsOwnerAndStaffApart)
{
    Sheet staff({});
    EXPECT_FALSE(staff.form.hasPlans());
    EXPECT_EQ(staff.form.noPlansText(), QStringLiteral("No drop-in plan yet. Ask the gym owner to add one."));
    staff.owner = true;
    EXPECT_EQ(staff.form.noPlansText(), QStringLiteral("No drop-in plan yet. Add one in Settings → Plans."));
}

TEST(MembersViewsDropIn, GenderNarrowsThePlansAndMovesTheChoice)
{
    Sheet sheet({plan(1, "Day men", db::PlanAudience::male, 300), plan(2, "Day", db::PlanAudience::all, 500)});
    EXPECT_EQ(sheet.form.planChips().size(), 2);
    EXPECT_EQ(sheet.form.chosenPlanId(), 1);
    EXPECT_EQ(sheet.form.planChips()[0].toMap().value("label").toString().left(12), QStringLiteral("Day men · Me"));
    sheet.form.chooseGender(1);  // woman
    EXPECT_EQ(sheet.form.chosenPlanId(), 2);
    EXPECT_TRUE(sheet.form.planChips().isEmpty());

    Sheet womenOnly({plan(3, "Ladies", db::PlanAudience::female, 400)});
    womenOnly.form.chooseGender(0);  // man
    EXPECT_TRUE(womenOnly.form.noSuitablePlan());
    EXPECT_FALSE(womenOnly.form.planChosen());
    EXPECT_FALSE(test::await(womenOnly.form.save()));
    EXPECT_TRUE(womenOnly.recorded.isEmpty());
}

TEST(MembersViewsDropIn, ChecksComeBeforeAnyWrite)
{
    Sheet sheet({plan(1, "Day", db::PlanAudience::all, 500)});
    EXPECT_FALSE(test::await(sheet.form.save()));
    EXPECT_TRUE(sheet.form.genderError());
    EXPECT_TRUE(sheet.recorded.isEmpty());
    sheet.form.chooseGender(0);
    EXPECT_FALSE(sheet.form.genderError());

    sheet.form.setGuestPhone(QStringLiteral("12"));
    EXPECT_FALSE(test::await(sheet.form.save()));
    EXPECT_EQ(sheet.form.phoneError(),
              QStringLiteral(
                  "That phone number isn't valid. Type it as it appears on the phone, like \u20660944 123 456\u2069."));
    EXPECT_TRUE(sheet.recorded.isEmpty());

    // Staff without price rights: the plan's price whatever is typed; blank phone is none.
    sheet.form.setGuestPhone(QStringLiteral("  "));
    sheet.form.setGuestName(QStringLiteral("Walk-in"));
    sheet.form.setAmountText(QStringLiteral("1"));
    QSignalSpy closes(&sheet.form, &DropInController::closeRequested);
    EXPECT_TRUE(test::await(sheet.form.save()));
    ASSERT_EQ(sheet.recorded.size(), 1);
    EXPECT_EQ(sheet.recorded[0].amount, 500);
    EXPECT_EQ(sheet.recorded[0].gender, db::Gender::m);
    EXPECT_EQ(sheet.recorded[0].phone, std::nullopt);
    EXPECT_EQ(closes.count(), 1);
    EXPECT_TRUE(sheet.message.startsWith(QStringLiteral("Drop-in recorded: ")));
}

TEST(MembersViewsDropIn, CustomAmountAndFailedWrite)
{
    Sheet sheet({plan(1, "Day", db::PlanAudience::all, 500)}, true);
    sheet.form.chooseGender(1);
    sheet.form.setAmountText(QStringLiteral("-3"));
    EXPECT_FALSE(test::await(sheet.form.save()));
    EXPECT_EQ(sheet.form.amountError(), QStringLiteral("Enter a valid amount."));

    sheet.failWrite = true;
    sheet.form.setAmountText(QStringLiteral("0"));
    EXPECT_FALSE(test::await(sheet.form.save()));
    EXPECT_FALSE(sheet.form.saving());
    EXPECT_EQ(sheet.form.errorText(), QStringLiteral("Couldn't save on this phone. Try again."));

    sheet.failWrite = false;
    EXPECT_TRUE(test::await(sheet.form.save()));
    ASSERT_EQ(sheet.recorded.size(), 1);
    EXPECT_EQ(sheet.recorded[0].amount, 0);
}

// Each refused amount says what is wrong and records nothing; one past the largest amount
// names it, also when its digits run past 64 bits.
TEST(MembersViewsDropIn, ARefusedAmountSaysWhyAndRecordsNothing)
{
    const QString largest = QStringLiteral("Enter an amount no larger than SYP 999,999,999,999.");
    const QString invalid = QStringLiteral("Enter a valid amount.");
    const struct {
        const char* typed;
        QString message;  // empty: recorded
        qint64 amount;
    } cases[] = {
        {"", invalid, 0},
        {"abc", invalid, 0},
        {"-5000", invalid, 0},
        {"1.5", invalid, 0},  // the pound has no decimals
        {"1000000000000", largest, 0},
        {"123456789012345", largest, 0},
        {"12345678901234567890", largest, 0},
        {"999,999,999,999", QString(), 999'999'999'999},
        {"٧٥٠", QString(), 750},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Sheet sheet({plan(1, "Day", db::PlanAudience::all, 500)}, true);
        sheet.form.chooseGender(0);
        sheet.form.setAmountText(QString::fromUtf8(c.typed));
        EXPECT_EQ(test::await(sheet.form.save()), c.message.isEmpty());
        EXPECT_EQ(sheet.form.amountError(), c.message);
        if (c.message.isEmpty()) {
            ASSERT_EQ(sheet.recorded.size(), 1);
            EXPECT_EQ(sheet.recorded[0].amount, c.amount);
        } else {
            EXPECT_TRUE(sheet.recorded.isEmpty());
        }
    }
}

// The sheet stays on the check-in screen between openings: each opening is a form of
// its own, and a recording ends on the opening it started in.
TEST(MembersViewsDropIn, EveryOpeningRecordsAndAnOlderRecordingLeavesALaterOneAlone)
{
    Sheet sheet({plan(1, "Day", db::PlanAudience::all, 500)});
    QSignalSpy closes(&sheet.form, &DropInController::closeRequested);
    sheet.form.open();
    sheet.form.chooseGender(0);
    EXPECT_TRUE(test::await(sheet.form.save()));
    EXPECT_EQ(closes.count(), 1);
    sheet.form.closed();

    // The next guest, in the next opening.
    sheet.form.open();
    EXPECT_FALSE(sheet.form.saving());
    sheet.form.chooseGender(0);
    sheet.message.clear();
    EXPECT_TRUE(test::await(sheet.form.save()));
    EXPECT_EQ(sheet.recorded.size(), 2);
    EXPECT_EQ(closes.count(), 2);
    EXPECT_TRUE(sheet.message.startsWith(QStringLiteral("Drop-in recorded: ")));
    sheet.form.closed();

    // Closed while recording, then opened again: the old recording ends without closing
    // the new sheet or showing the snack bar, and the new sheet records on its own.
    sheet.form.open();
    sheet.form.chooseGender(0);
    sheet.hold = true;
    sheet.message.clear();
    sheet.form.saveNow();
    EXPECT_TRUE(sheet.form.saving());
    sheet.form.closed();
    sheet.form.open();
    sheet.form.chooseGender(0);
    EXPECT_FALSE(sheet.form.saving());
    sheet.release();
    ASSERT_TRUE(test::spinUntil([&] { return sheet.recorded.size() == 3; }, 2000));
    EXPECT_EQ(closes.count(), 2);
    EXPECT_TRUE(sheet.message.isEmpty());
    sheet.hold = false;
    EXPECT_TRUE(test::await(sheet.form.save()));
    EXPECT_EQ(sheet.recorded.size(), 4);
    EXPECT_EQ(closes.count(), 3);
    sheet.form.closed();

    // A recording failing after its sheet closed leaves the sheet opened since alone.
    sheet.form.open();
    sheet.form.chooseGender(0);
    sheet.hold = true;
    sheet.failWrite = true;
    sheet.form.saveNow();
    sheet.form.closed();
    sheet.form.open();
    const int before = sheet.attempts;
    sheet.release();
    ASSERT_TRUE(test::spinUntil([&] { return sheet.attempts == before + 1; }, 2000));
    EXPECT_FALSE(sheet.form.saving());
    EXPECT_TRUE(sheet.form.errorText().isEmpty());
}

// Each opening is the next guest: the last guest's gender, name, phone and custom
// amount must not be recorded for them.
TEST(MembersViewsDropIn, EachOpeningStartsWithAnEmptyForm)
{
    Sheet sheet({plan(1, "Day", db::PlanAudience::all, 500), plan(2, "Women", db::PlanAudience::female, 400)},
                /*customPriceAllowed=*/true);
    sheet.form.open();
    sheet.form.chooseGender(1);
    sheet.form.selectPlan(2);
    sheet.form.setAmountText(QStringLiteral("900"));
    sheet.form.setGuestName(QStringLiteral("Last Guest"));
    sheet.form.setGuestPhone(QStringLiteral("0944 123 456"));
    sheet.form.closed();

    sheet.form.open();
    EXPECT_EQ(sheet.form.genderIndex(), -1);
    EXPECT_TRUE(sheet.form.guestName().isEmpty());
    EXPECT_TRUE(sheet.form.guestPhone().isEmpty());
    EXPECT_EQ(sheet.form.chosenPlanId(), 1);
    EXPECT_FALSE(test::await(sheet.form.save()));  // the gender must be chosen again
    EXPECT_TRUE(sheet.form.genderError());
    sheet.form.chooseGender(0);
    EXPECT_TRUE(test::await(sheet.form.save()));
    ASSERT_EQ(sheet.recorded.size(), 1);
    EXPECT_EQ(sheet.recorded[0].amount, 500);
    EXPECT_TRUE(sheet.recorded[0].name.isEmpty());
    EXPECT_FALSE(sheet.recorded[0].phone.has_value());
}

// A daily plan as the server's change feed carries it.
QJsonObject pulledDailyPlan(qint64 id, const char* name, const char* audience, qint64 price, int sortOrder)
{
    return {{"id", id},
            {"name", QString::fromLatin1(name)},
            {"type", "daily"},
            {"duration_days", 1},
            {"price", price},
            {"currency", "SYP"},
            {"is_active", true},
            {"sort_order", sortOrder},
            {"audience", QString::fromLatin1(audience)},
            {"updated_at", "2026-03-01T10:00:00Z"}};
}

QList<qint64> chipPlanIds(const DropInController& form)
{
    QList<qint64> ids;
    for (const QVariant& chip : form.planChips()) ids << chip.toMap().value("value").toLongLong();
    return ids;
}

// The sheet open at the desk while a pull changes the plans: it offers what the table
// now holds, and when the chosen plan goes the choice and the amount move to the first
// plan that suits the guest.
TEST(MembersViewsDropIn, AnOpenSheetFollowsPulledPlans)
{
    QTemporaryDir dir;
    frame::ProviderContainer c(
        {frame::overrideWithObject(frame::sharedPreferencesProvider,
                                   test::await(frame::PreferencesStore::open(dir.filePath(QStringLiteral("p.ini"))))),
         frame::overrideWithObject(frame::appDatabaseProvider,
                                   db::AppDatabase::open(dir.filePath(QStringLiteral("dropin.sqlite"))))});
    db::AppDatabase& database = c.read(frame::appDatabaseProvider);
    const auto pull = [&database](QList<QJsonObject> plans, QList<QJsonObject> deleted = {}) {
        server::PullResponse page;
        page.data.insert(QStringLiteral("plans"), plans);
        page.data.insert(QStringLiteral("deleted"), deleted);
        test::await(sync::storePullPage(database, page, {}, QDateTime::currentDateTimeUtc()));
    };
    pull({pulledDailyPlan(5, "Day", "all", 500, 1), pulledDailyPlan(6, "Men day", "male", 300, 0),
          pulledDailyPlan(7, "Late", "all", 700, 3)});
    const auto& daily = c.read(subscriptions::dailyPlansProvider);
    ASSERT_TRUE(test::spinUntil([&] { return daily.hasValue() && daily.value().size() == 3; }, 3000));

    frame::AppScope app(c);
    {
        DropInController form;
        form.setApp(&app);
        form.open();
        form.chooseGender(1);  // a woman: the plan for men is not offered
        ASSERT_EQ(form.chosenPlanId(), 5);
        EXPECT_EQ(chipPlanIds(form), (QList<qint64>{5, 7}));

        // One page archives the chosen plan and adds one for women before the others.
        QJsonObject archived = pulledDailyPlan(5, "Day", "all", 500, 1);
        archived.insert("archived_at", "2026-03-02T08:00:00Z");
        pull({archived, pulledDailyPlan(8, "Ladies", "female", 400, 2)});
        ASSERT_TRUE(test::spinUntil([&] { return form.chosenPlanId() == 8; }, 3000));
        EXPECT_EQ(chipPlanIds(form), (QList<qint64>{8, 7}));
        EXPECT_EQ(form.amountText(), frame::formatMinorUnits(400, QStringLiteral("SYP")));

        // Switched off on the server: one plan is left, chosen without chips.
        QJsonObject inactive = pulledDailyPlan(8, "Ladies", "female", 400, 2);
        inactive.insert("is_active", false);
        pull({inactive});
        ASSERT_TRUE(test::spinUntil([&] { return form.chosenPlanId() == 7; }, 3000));
        EXPECT_TRUE(form.planChips().isEmpty());
        EXPECT_EQ(form.amountText(), frame::formatMinorUnits(700, QStringLiteral("SYP")));

        // Deleted on the server: nothing suits the guest, and "Done" has no plan.
        pull({}, {QJsonObject{{"table", "plans"}, {"id", 7}}});
        ASSERT_TRUE(test::spinUntil([&] { return form.noSuitablePlan(); }, 3000));
        EXPECT_FALSE(form.planChosen());
        EXPECT_TRUE(form.hasPlans());
    }
    test::await(database.close());
}

}  // namespace
}  // namespace korvane::membersviews
