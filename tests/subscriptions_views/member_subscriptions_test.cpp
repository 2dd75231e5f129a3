// The member's subscriptions section: freeze or resume, the rows, the prompts' snacks
// and the subscription editor.
#include "app/subscriptions/views/member_subscriptions.h"

#include "app/frame/views/messenger.h"
#include "app/server/api_error.h"
#include "support/async_test.h"

#include <gtest/gtest.h>
#include <QSignalSpy>
#include <QTimer>

namespace korvane::subscriptionsviews {
namespace {

// Minutes and seconds can be given too, since the editor cases depend on them; a plain date still
// means 09:00:00 UTC.
db::DateTime utc(int y, int m, int d, int h = 9, int min = 0, int s = 0)
{
    return db::DateTime::fromQDateTime(QDateTime(QDate(y, m, d), QTime(h, min, s), Qt::UTC));
}

frame::GymContext english()
{
    return frame::GymContext(QStringLiteral("en"), frame::DigitSetting::western, QStringLiteral("UTC"));
}

// Language, digits and zone all differ from english() here, so a text that ignores one of them
// shows up as a mismatch.
frame::GymContext arabicEastern()
{
    return frame::GymContext(QStringLiteral("ar"), frame::DigitSetting::eastern, QStringLiteral("Asia/Damascus"));
}

// Keeps texts and digits plain while moving the zone three hours ahead of UTC in March 2025, so
// the editor cases can tell the gym's day from the UTC day.
frame::GymContext englishDamascus()
{
    return frame::GymContext(QStringLiteral("en"), frame::DigitSetting::western, QStringLiteral("Asia/Damascus"));
}

// The currency is not set here. A row made by this helper therefore relies on the currency handed
// to the view, which RowsAndPayments checks with SYP.
db::SubscriptionRow sub(const char* id, db::DateTime starts, db::DateTime ends,
                        db::SubscriptionStatus status = db::SubscriptionStatus::active, qint64 planId = 1)
{
    db::SubscriptionRow s;
    s.id = QString::fromLatin1(id);
    s.memberId = QStringLiteral("m-1");
    s.planId = planId;
    s.pricePaid = 300000;
    s.startsAt = starts;
    s.endsAt = ends;
    s.status = status;
    return s;
}

// An open freeze has no resumedAt; a resumed one ended an hour after it began. The id follows from
// the subscription, so "frz" gives "f-frz".
db::SubscriptionFreezeRow freezeOf(const char* subscriptionId, db::DateTime at, bool resumed = false)
{
    db::SubscriptionFreezeRow f;
    f.id = QStringLiteral("f-") + QString::fromLatin1(subscriptionId);
    f.subscriptionId = QString::fromLatin1(subscriptionId);
    f.frozenAt = at;
    if (resumed) f.resumedAt = at.addSecs(3600);
    return f;
}

// Has the same 09:00 as the dates made by utc(), so a row can start or end at exactly this instant
// in the boundary cases.
const db::DateTime kNow = utc(2025, 3, 10);

TEST(SubscriptionsSection, ResumedSnackArabicEasternDigits)
{
    // Arabic changes the noun with the number: one and two days are written as words without a
    // digit, three takes the plural, and eleven takes another form with its digits. Zero drops the
    // part about added days altogether.
    const struct {
        qint64 n;
        const char* text;
    } cases[] = {
        {0, "استُؤنف الاشتراك."},
        {1, "استُؤنف الاشتراك وأُضيف يوم واحد."},
        {2, "استُؤنف الاشتراك وأُضيف يومان."},
        {3, "استُؤنف الاشتراك وأُضيفت ٣ أيام."},
        {11, "استُؤنف الاشتراك وأُضيف ١١ يوماً."},
        {100, "استُؤنف الاشتراك وأُضيف ١٠٠ يوماً."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        // The language comes from the last argument and the digits from the context, so both have
        // to be given to match.
        EXPECT_EQ(resumedText(c.n, arabicEastern(), false), QString::fromUtf8(c.text));
    }
    EXPECT_EQ(resumedText(0, english(), true), QStringLiteral("Subscription resumed."));
    EXPECT_EQ(resumedText(1, english(), true), QStringLiteral("Subscription resumed; 1 day added."));
    EXPECT_EQ(resumedText(2, english(), true), QStringLiteral("Subscription resumed; 2 days added."));
}

// Which of Freeze and Resume the owner is offered, by the member's rows at kNow.
TEST(SubscriptionsSection, FreezeOrResumeAction)
{
    using S = db::SubscriptionStatus;
    // All but the upcoming row cover kNow by their dates, so their status and freezes decide the
    // outcome rather than the period.
    const auto running = sub("run", utc(2025, 3, 1), utc(2025, 3, 31));
    const auto upcoming = sub("up", utc(2025, 3, 20), utc(2025, 4, 19), S::upcoming);
    const auto frozen = sub("frz", utc(2025, 2, 20), utc(2025, 3, 22), S::frozen);
    const auto cancelled = sub("cxl", utc(2025, 3, 1), utc(2025, 3, 31), S::cancelled);
    // The start of a period counts as inside it and the end does not: a row starting at kNow can
    // be frozen, one ending at kNow cannot. An open freeze wins over the status, so a row still
    // marked active offers Resume. A frozen status without a freeze row offers nothing, and
    // neither does a cancelled row with an open freeze.
    const struct {
        const char* name;
        QList<db::SubscriptionRow> subs;
        QList<db::SubscriptionFreezeRow> freezes;
        QString action;
        QString openOn;  // the subscription of the open freeze, "" for none
    } cases[] = {
        {"running", {running}, {}, "freeze", ""},
        {"upcoming only", {upcoming}, {}, "", ""},
        {"starts exactly now", {sub("now", kNow, utc(2025, 4, 9))}, {}, "freeze", ""},
        {"ended exactly now", {sub("end", utc(2025, 2, 8), kNow)}, {}, "", ""},
        {"frozen beside a running one",
         {upcoming, running, frozen},
         {freezeOf("frz", utc(2025, 3, 5))},
         "resume",
         "frz"},
        {"open freeze on a row still marked active", {running}, {freezeOf("run", utc(2025, 3, 5))}, "resume", "run"},
        {"resumed freeze", {running}, {freezeOf("run", utc(2025, 3, 5), true)}, "freeze", ""},
        {"cancelled never", {cancelled}, {freezeOf("cxl", utc(2025, 3, 5))}, "", ""},
        {"frozen status without its freeze row", {frozen}, {}, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        members::MemberDetail d;
        d.subscriptions = c.subs;
        d.freezes = c.freezes;
        // The lookup gets the same rows as the view below, which ties the offered action to the
        // freeze it would act on.
        const auto open = openFreezeOf(c.subs, c.freezes);
        EXPECT_EQ(open ? open->subscription.id : QString(), c.openOn);
        const auto owner = memberSubscriptionsView(d, {}, true, english(), kNow, {}, true);
        EXPECT_EQ(owner.action, c.action);
        // The "frozen since" text is filled exactly when there is an open freeze, even if another
        // row is running beside it.
        EXPECT_EQ(owner.frozenSince.isEmpty(), c.openOn.isEmpty());
        const auto staff = memberSubscriptionsView(d, {}, false, english(), kNow, {}, true);
        // Staff get the same rows but no action, and the loop below checks that none of those rows
        // can be edited.
        EXPECT_EQ(staff.action, QString());
        for (const QVariant& row : staff.subscriptions) {
            EXPECT_FALSE(row.toMap().value("editable").toBool());
        }
    }
}

TEST(SubscriptionsSection, RowsAndPayments)
{
    members::MemberDetail d;
    // This row has its own currency and a custom price, while the second has neither and names
    // plan 99, which is not in the map passed to the view.
    auto custom = sub("s-2", utc(2025, 3, 1), utc(2025, 3, 31));
    custom.isCustomPrice = true;
    custom.currency = QStringLiteral("USD");
    custom.pricePaid = 2500;
    d.subscriptions = {custom, sub("s-1", utc(2025, 1, 1), utc(2025, 1, 31), db::SubscriptionStatus::cancelled, 99)};
    db::PaymentRow paid;
    paid.id = QStringLiteral("p-1");
    paid.amount = 300000;
    paid.paidAt = utc(2025, 1, 1, 10, 5);
    paid.reversedByPaymentId = QStringLiteral("p-2");
    // Copying the paid row brings its reversedByPaymentId along, so the link has to be reset below
    // or the reversal would look reversed itself.
    db::PaymentRow reversal = paid;
    reversal.id = QStringLiteral("p-2");
    reversal.amount = -300000;
    reversal.reversedByPaymentId.reset();
    db::PaymentRow plain = paid;
    plain.id = QStringLiteral("p-3");
    plain.reversedByPaymentId.reset();
    // The checks on v.payments go by position, so they rely on this order: the reversal, the
    // payment it reverses, then one left alone.
    d.payments = {reversal, paid, plain};
    db::PlanRow month;
    month.id = 1;
    month.name = QStringLiteral("Month");

    // SYP is the currency for rows without one of their own. The first row keeps its USD, the
    // second is shown in SYP.
    const auto v = memberSubscriptionsView(d, {{1, month}}, true, english(), kNow, QStringLiteral("SYP"), true);
    ASSERT_EQ(v.subscriptions.size(), 2);
    const QVariantMap first = v.subscriptions[0].toMap();
    EXPECT_EQ(first.value("plan").toString(), QStringLiteral("Month"));
    EXPECT_EQ(first.value("period").toString(), QStringLiteral("Mar 1, 2025 – Mar 31, 2025"));
    // The expected text comes from formatMoney itself, so this checks which amount and currency
    // were chosen, not how money is written.
    EXPECT_EQ(first.value("amount").toString(), english().formatMoney(2500, QStringLiteral("USD")));
    EXPECT_EQ(first.value("label").toString(), QStringLiteral("Active · Custom price"));
    EXPECT_TRUE(first.value("editable").toBool());
    const QVariantMap cancelledRow = v.subscriptions[1].toMap();
    // Plan 99 has no entry in the map, so a dash stands where its name would be.
    EXPECT_EQ(cancelledRow.value("plan").toString(), QStringLiteral("—"));
    EXPECT_EQ(cancelledRow.value("label").toString(), QStringLiteral("Cancelled"));
    EXPECT_FALSE(cancelledRow.value("editable").toBool());
    EXPECT_EQ(cancelledRow.value("amount").toString(), english().formatMoney(300000, QStringLiteral("SYP")));

    ASSERT_EQ(v.payments.size(), 3);
    EXPECT_EQ(v.payments[0].toMap().value("trailing").toString(), QStringLiteral("reversal"));
    EXPECT_TRUE(v.payments[0].toMap().value("reversal").toBool());
    EXPECT_EQ(v.payments[1].toMap().value("trailing").toString(), QStringLiteral("reversed"));
    EXPECT_EQ(v.payments[2].toMap().value("trailing").toString(), QString());
    // All three payments share paidAt through the copies, so the same time is right whichever of
    // them is looked at.
    EXPECT_EQ(v.payments[2].toMap().value("when").toString(), english().formatDateTime(paid.paidAt.toQDateTime()));

    // In Arabic the period is written with words for "from" and "to" instead of the dash between
    // two dates.
    const auto ar = memberSubscriptionsView(d, {{1, month}}, true, arabicEastern(), kNow, QString(), false);
    EXPECT_TRUE(ar.subscriptions[0].toMap().value("period").toString().startsWith(QStringLiteral("من ")));
    EXPECT_TRUE(ar.subscriptions[0].toMap().value("period").toString().contains(QStringLiteral(" إلى ")));
    // A member with no rows at all still gives a usable view, with a text to show in place of the
    // list.
    EXPECT_TRUE(memberSubscriptionsView({}, {}, true, english(), kNow, {}, true).empty
                == QStringLiteral("No subscriptions yet."));
}

// A day picked in the calendar keeps the value's time of day in the gym's zone.
TEST(SubscriptionsEditor, PickedDayKeepsGymTimeOfDay)
{
    const frame::GymContext ctx = englishDamascus();  // UTC+3
    // In the last case 22:15 UTC on 28 February is already 01:15 on 1 March at the gym. Picking 5
    // March means 01:15 that day, which is 22:15 UTC on 4 March. Working from the UTC day would
    // give a start one day off, both for the calendar's first day and for the result.
    const struct {
        const char* name;
        db::DateTime value;
        QDate day;
        db::DateTime expected;
        QDate initial;
    } cases[] = {
        {"14:30 gym time", utc(2025, 3, 1, 11, 30), QDate(2025, 3, 5), utc(2025, 3, 5, 11, 30), QDate(2025, 3, 1)},
        {"seconds dropped", utc(2025, 3, 1, 11, 30, 45), QDate(2025, 3, 5), utc(2025, 3, 5, 11, 30), QDate(2025, 3, 1)},
        {"gym day ahead of UTC", utc(2025, 2, 28, 22, 15), QDate(2025, 3, 5), utc(2025, 3, 4, 22, 15),
         QDate(2025, 3, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Micros are compared so that leftover seconds would fail: 11:30:45 has to come back as
        // exactly 11:30:00.
        EXPECT_EQ(withPickedDay(c.value, c.day, ctx).micros(), c.expected.micros());
        const auto request = editorPickRequest(c.value, ctx);
        EXPECT_EQ(request.initial, c.initial);
        // All three values fall in 2025, and the calendar reaches from 1 January two years before
        // to 1 January two years after.
        EXPECT_EQ(request.first, QDate(2023, 1, 1));
        EXPECT_EQ(request.last, QDate(2027, 1, 1));
    }
}

TEST(SubscriptionsEditor, SaveChecksTheDatesAndKeepsAnArchivedPlan)
{
    const frame::GymContext ctx = englishDamascus();
    db::PlanRow month, quarter;
    month.id = 1;
    month.name = QStringLiteral("Month");
    quarter.id = 12;
    quarter.name = QStringLiteral("Quarter");
    quarter.audience = db::PlanAudience::female;

    SubscriptionEditor editor;
    // The editor asks its sheet to close through this signal, so the spy's count tells an accepted
    // save from a refused one.
    QSignalSpy close(&editor, &SubscriptionEditor::closeRequested);
    // Plan 13 is archived: not among the offered plans.
    auto row = sub("s-1", utc(2025, 3, 1, 11, 30), utc(2025, 3, 31, 11, 30), db::SubscriptionStatus::active, 13);
    // One minute before the start is enough to be refused, although both fall on the same day.
    row.endsAt = row.startsAt.addSecs(-60);
    editor.begin(row, {month, quarter}, ctx, true);
    // An archived plan is shown as no choice at all; picking the nearest offered plan instead
    // would change the subscription on save.
    EXPECT_EQ(editor.planIndex(), -1);
    EXPECT_EQ(editor.plans().at(1).toMap().value("audience").toString(), QStringLiteral("female"));
    editor.save();
    // A refused save leaves three traces to check: the message, no request to close, and no result
    // for the caller.
    EXPECT_EQ(editor.errorText(), QStringLiteral("The end date is before the start."));
    EXPECT_EQ(close.size(), 0);
    EXPECT_FALSE(editor.result().has_value());

    // Picking the end's day clears the error.
    editor.pick(QStringLiteral("end"), QStringLiteral("2025-03-02"));
    // The end was 14:29 gym time on 1 March. The pick keeps that time on the 2nd, which is after
    // the start at 14:30 on the 1st.
    EXPECT_EQ(editor.errorText(), QString());
    // Going back gives no result even though the dates are valid by now.
    editor.back();
    EXPECT_FALSE(editor.result().has_value());
    editor.closed();

    // An end equal to the start saves; the archived plan is returned untouched.
    row.endsAt = row.startsAt;
    editor.begin(row, {month, quarter}, ctx, true);
    // Drops whatever the earlier round recorded, so the count below belongs to the next save
    // alone.
    close.clear();
    editor.save();
    ASSERT_EQ(close.size(), 1);
    ASSERT_TRUE(editor.result().has_value());
    // Plan 13 comes back although it was not among the offered plans and planIndex() could not
    // point at it.
    EXPECT_EQ(editor.result()->planId, 13);
    EXPECT_EQ(editor.result()->end, row.startsAt);
    EXPECT_EQ(editor.result()->start, row.startsAt);
    EXPECT_EQ(editor.errorText(), QString());

    editor.begin(row, {month, quarter}, ctx, true);
    // Beginning again forgets the result of the save before, so a caller cannot pick up stale
    // dates.
    EXPECT_FALSE(editor.result().has_value());
    editor.choosePlan(12);
    // The index is a place in the offered list, not a plan id: plan 12 is second, so 1.
    EXPECT_EQ(editor.planIndex(), 1);
}

// ---- The controller's flows, through the app's messenger --------------------------------

struct Flow {
    // The real controller runs here with recording ports, while prompts and snacks go through the
    // app's own messenger. A test sets failure, answer or daysAdded first, then shows a member,
    // awaits a flow and reads snack() and calls.
    MemberSubscriptionsController controller;
    QStringList calls;
    std::exception_ptr failure;
    qint64 daysAdded = 1;
    // What the prompt answers: none (dismissed) or the typed text.
    std::optional<QString> answer = QStringLiteral("");
    QStringList promptTitles;
    QMetaObject::Connection promptConnection;

    Flow()
    {
        auto* m = frame::Messenger::instance();
        // The messenger is shared by the whole process, so a snack left by an earlier case has to
        // go before this one is checked.
        m->hideCurrentSnack();
        // The controller is the connection's context, so the connection ends with this Flow.
        // Otherwise the next Flow's prompts would also reach this lambda and its dead this
        // pointer.
        promptConnection = QObject::connect(
            m, &frame::Messenger::promptRequested, &controller,
            [this, m](int id, const QString& title, const QString&, const QString&, const QString&, const QString&) {
                promptTitles << title;
                // A null QVariant means dismissed, while one holding an empty string means
                // confirmed without a reason.
                const QVariant result = answer ? QVariant(*answer) : QVariant();
                // The answer waits for the event loop, so the code that raised the prompt can get
                // back to waiting before the answer arrives.
                QTimer::singleShot(0, m, [m, id, result] { m->finishPrompt(id, result); });
            });
        SectionPorts p;
        p.freeze = [this](QString id, QString reason) -> QCoro::Task<QString> {
            // Recorded before the failure is thrown, so a call that fails still counts in the
            // tests.
            calls << QStringLiteral("freeze ") + id + QStringLiteral(" ") + reason;
            // Thrown inside a coroutine, the exception is kept in the task and comes out where the
            // controller awaits it.
            if (failure) std::rethrow_exception(failure);
            co_return QStringLiteral("f-new");
        };
        p.resume = [this](QString id) -> QCoro::Task<qint64> {
            calls << QStringLiteral("resume ") + id;
            if (failure) std::rethrow_exception(failure);
            co_return daysAdded;
        };
        // The port gets the end before the start, but the recorded line puts the start first. Both
        // are the same type, so swapping them would compile.
        p.update = [this](QString id, db::DateTime end, std::optional<qint64> plan,
                          db::DateTime start) -> QCoro::Task<void> {
            calls << QStringLiteral("update %1 %2 %3 %4")
                         .arg(id, start.toSqlText(), end.toSqlText())
                         .arg(plan.value_or(-1));
            if (failure) std::rethrow_exception(failure);
            co_return;
        };
        p.offeredPlans = [] { return QList<db::PlanRow>{}; };
        p.prompt = sharedPrompt;
        p.showMessage = [](const QString& text) { frame::showTextSnack(text); };
        controller.setPorts(std::move(p));
    }
    // No visible snack reads as an empty string, which lets the tables write "" for "nothing
    // shown".
    QString snack() const
    {
        auto* m = frame::Messenger::instance();
        return m->snackVisible() ? m->snackText() : QString();
    }
};

TEST(SubscriptionsSectionFlows, FreezeAndResumeSnacks)
{
    const auto running = sub("s-1", utc(2025, 3, 1), utc(2025, 3, 31));
    const auto notAllowed = std::make_exception_ptr(server::NotAllowed(QStringLiteral("freeze")));
    const auto broken = std::make_exception_ptr(std::runtime_error("disk"));
    // Each case runs both flows, so two calls means one freeze and one resume. A dismissed prompt
    // makes neither call and shows no snack.
    const struct {
        const char* name;
        std::optional<QString> answer;
        std::exception_ptr failure;
        QString freezeSnack, resumeSnack;
        int calls;
    } cases[] = {
        {"confirmed", QStringLiteral("Travel"), nullptr, "Subscription frozen.", "Subscription resumed; 1 day added.",
         2},
        {"dismissed", std::nullopt, nullptr, "", "", 0},
        {"refused", QStringLiteral(""), notAllowed, server::localWriteErrorMessage("en", notAllowed),
         server::localWriteErrorMessage("en", notAllowed), 2},
        {"failed", QStringLiteral(""), broken, server::localWriteErrorMessage("en", broken),
         server::localWriteErrorMessage("en", broken), 2},
    };
    // If the two messages were alike, the table could not tell a refusal from a breakdown.
    ASSERT_NE(server::localWriteErrorMessage("en", notAllowed), server::localWriteErrorMessage("en", broken));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Flow f;
        f.answer = c.answer;
        f.failure = c.failure;
        // The flows take their language and digits from what was last shown, so this comes before
        // either of them.
        f.controller.show(members::MemberDetail{}, english(), true, true, kNow);
        test::await(f.controller.confirmFreeze(running));
        EXPECT_EQ(f.snack(), c.freezeSnack);
        // Clears the freeze's snack, or it could still be showing when the resume's text is read.
        frame::Messenger::instance()->hideCurrentSnack();
        test::await(f.controller.confirmResume(running, freezeOf("s-1", utc(2025, 3, 5))));
        EXPECT_EQ(f.snack(), c.resumeSnack);
        EXPECT_EQ(f.calls.size(), c.calls);
        // Both prompts were raised in every case, the dismissed one included, so the missing calls
        // there come from the answer.
        EXPECT_EQ(f.promptTitles, (QStringList{QStringLiteral("Freeze the subscription?"),
                                               QStringLiteral("Resume the subscription?")}));
        // With a dismissed prompt the list is empty, and first() must not be called on it.
        if (c.calls) {
            EXPECT_EQ(f.calls.first(), QStringLiteral("freeze s-1 ") + c.answer.value_or(QString()));
        }
    }
}

TEST(SubscriptionsSectionFlows, ResumeSnackInArabic)
{
    Flow f;
    // Eleven needs both the Arabic form for larger numbers and the eastern digits, so it checks
    // language and context together.
    f.daysAdded = 11;
    f.controller.show(members::MemberDetail{}, arabicEastern(), false, true, kNow);
    test::await(
        f.controller.confirmResume(sub("s-1", utc(2025, 3, 1), utc(2025, 3, 31)), freezeOf("s-1", utc(2025, 3, 5))));
    EXPECT_EQ(f.snack(), QStringLiteral("استُؤنف الاشتراك وأُضيف ١١ يوماً."));
}

TEST(SubscriptionsSectionFlows, EditorSavesThroughTheRepository)
{
    // 11:30 UTC is 14:30 at the gym, so a picked start of 5 March must be stored as 11:30 UTC on
    // that day.
    const auto row = sub("s-1", utc(2025, 3, 1, 11, 30), utc(2025, 3, 31, 11, 30));
    const auto broken = std::make_exception_ptr(std::runtime_error("disk"));
    // The failed case separates an editor that accepted the dates from a repository that did not
    // store them: save is true, saved is false.
    const struct {
        const char* name;
        bool save;
        std::exception_ptr failure;
        bool saved;
        QString snack;
    } cases[] = {
        {"saved", true, nullptr, true, "Subscription updated."},
        {"back", false, nullptr, false, ""},
        {"failed", true, broken, false, server::localWriteErrorMessage("en", broken)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Flow f;
        f.failure = c.failure;
        f.controller.show(members::MemberDetail{}, englishDamascus(), true, true, kNow);
        SubscriptionEditor* editor = f.controller.editor();
        // The sheet: moves the start to the 5th, then saves or goes back, then closes.
        QObject::connect(&f.controller, &MemberSubscriptionsController::editorOpenRequested, editor, [editor, &c] {
            // Runs on a later turn of the event loop, once the request to open has returned to the
            // controller. closed() comes last, after save() or back() has settled the result.
            QTimer::singleShot(0, editor, [editor, &c] {
                editor->pick(QStringLiteral("start"), QStringLiteral("2025-03-05"));
                c.save ? editor->save() : editor->back();
                editor->closed();
            });
        });
        // True means stored. Going back and a failed write both give false, and only the snack
        // tells them apart.
        EXPECT_EQ(test::await(f.controller.showEditSubscription(row)), c.saved);
        EXPECT_EQ(f.snack(), c.snack);
        if (c.save) {
            // Also checked for the failed case, as the call is noted before it throws. The end and
            // plan stay as they were; just the start moves.
            EXPECT_EQ(f.calls, QStringList{QStringLiteral("update s-1 %1 %2 1")
                                               .arg(utc(2025, 3, 5, 11, 30).toSqlText(), row.endsAt.toSqlText())});
        } else {
            EXPECT_TRUE(f.calls.isEmpty());
        }
    }
}

}  // namespace
}  // namespace korvane::subscriptionsviews
