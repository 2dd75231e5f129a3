/*
 * Turns one member's stored subscriptions, freezes and payments into display-ready maps, and runs
 * the freeze, resume and edit actions offered on them. The controller starts once it has both an
 * app and a member id, then reloads the detail when the member tables change and announces it
 * through changed. The view is computed from that stored detail by free functions, and the header
 * action uses the same functions, so what is offered and what is run follow one rule. Writes go
 * through replaceable ports. The editor sheet is a shared object whose opening number ties each
 * waiting edit to its own sheet.
 */
#include "app/subscriptions/views/member_subscriptions.h"

#include "app/frame/frame_providers.h"
#include "app/frame/plural.h"
#include "app/frame/views/app_scope.h"
#include "app/frame/views/messenger.h"
#include "app/members/data/members_providers.h"
#include "app/server/api_error.h"
#include "app/subscriptions/core/membership_state.h"
#include "app/subscriptions/data/subscriptions_providers.h"
#include "app/subscriptions/views/payment_texts.h"
#include "app/subscriptions/views/section_texts.h"
#include "app/sync/core/sync_providers.h"

#include <QCoroSignal>

namespace korvane::subscriptionsviews {

namespace tx = subscriptions::texts;

namespace {

// A freeze counts as open while it has no resume time; finished freezes of the same subscription
// are passed over.
bool hasOpenFreezeOn(const QString& subscriptionId, const QList<db::SubscriptionFreezeRow>& freezes)
{
    for (const db::SubscriptionFreezeRow& f : freezes) {
        if (f.subscriptionId == subscriptionId && !f.resumedAt) return true;
    }
    return false;
}

QString historyLabelRole(subscriptions::HistoryLabel label)
{
    using subscriptions::HistoryLabel;
    switch (label) {
    case HistoryLabel::active:
        return QStringLiteral("success");
    case HistoryLabel::frozen:
        return QStringLiteral("info");
    case HistoryLabel::expired:
        return QStringLiteral("danger");
    case HistoryLabel::upcoming:
        return QStringLiteral("textSecondary");
    case HistoryLabel::cancelled:
        // Cancelled leaves the switch for the neutral role below. With no default case, the
        // compiler can warn when a new label is added and not handled here.
        break;
    }
    return QStringLiteral("neutral");
}

QString gymDateOf(const frame::GymContext& ctx, const db::DateTime& t)
{
    return frame::formatGymDate(ctx, t.toQDateTime());
}

}  // namespace

// Pairs a running freeze with its subscription. The first open freeze in list order wins. One
// whose subscription is missing from the list or cancelled is skipped, so with freezes A
// (resumed), B (open, cancelled subscription) and C (open, active subscription) the answer is C.
std::optional<OpenFreeze> openFreezeOf(const QList<db::SubscriptionRow>& subscriptions,
                                       const QList<db::SubscriptionFreezeRow>& freezes)
{
    for (const db::SubscriptionFreezeRow& f : freezes) {
        if (f.resumedAt) continue;
        for (const db::SubscriptionRow& s : subscriptions) {
            if (s.id == f.subscriptionId && s.status != db::SubscriptionStatus::cancelled) return OpenFreeze{s, f};
        }
    }
    return std::nullopt;
}

// Finds the first subscription, in list order, that is running at the given moment and not already
// frozen; none means there is nothing to freeze.
std::optional<db::SubscriptionRow> freezableSubscriptionOf(const QList<db::SubscriptionRow>& subscriptions,
                                                           const QList<db::SubscriptionFreezeRow>& freezes,
                                                           const db::DateTime& now)
{
    for (const db::SubscriptionRow& s : subscriptions) {
        if (s.status == db::SubscriptionStatus::cancelled || s.status == db::SubscriptionStatus::frozen) continue;
        // The freeze rows are checked as well as the status, so a row whose status does not say
        // frozen is still refused while a freeze on it is open.
        if (hasOpenFreezeOn(s.id, freezes)) continue;
        // The period includes its start and excludes its end: at exactly startsAt the subscription
        // can be frozen, at exactly endsAt it no longer can.
        if (now.isBefore(s.startsAt) || !now.isBefore(s.endsAt)) continue;
        return s;
    }
    return std::nullopt;
}

// Chooses the plural form by the number of days, puts the count in place of {n}, and converts
// digits last so that the inserted count is localized with the rest. A form without {n} simply
// stays as written.
QString resumedText(qint64 days, const frame::GymContext& ctx, bool english)
{
    // English supplies only the zero, one and other forms; Arabic adds two and few. The many form
    // is left unset in both.
    const frame::PluralForms forms{.zero = tx::resumedZero.pick(english),
                                   .one = tx::resumedOne.pick(english),
                                   .two = english ? std::nullopt : std::optional(tx::resumedTwo.pick(english)),
                                   .few = english ? std::nullopt : std::optional(tx::resumedFew.pick(english)),
                                   .many = std::nullopt,
                                   .other = tx::resumedOther.pick(english)};
    const QString language = english ? QStringLiteral("en") : QStringLiteral("ar");
    QString text = frame::selectPluralForm(days, language, forms);
    text.replace(QStringLiteral("{n}"), frame::formatPlainCount(days));
    return ctx.localizeDigits(text);
}

// An empty stored currency is treated like a missing one. A row with "USD" keeps it; a row without
// one takes the gym's currency, and "SYP" when that is empty too.
QString rowCurrency(const std::optional<QString>& own, const QString& gymCurrency)
{
    if (own && !own->isEmpty()) return *own;
    return gymCurrency.isEmpty() ? QStringLiteral("SYP") : gymCurrency;
}

QVariantMap MemberSubscriptionsView::toMap() const
{
    return {{"action", action},
            {"frozenSince", frozenSince},
            {"empty", empty},
            {"subscriptions", subscriptions},
            {"payments", payments}};
}

// Builds the whole section from its arguments alone, with no clock or session read inside, so the
// same input gives the same view. Rows keep the order of the detail's lists.
MemberSubscriptionsView memberSubscriptionsView(const members::MemberDetail& d, const subscriptions::PlansById& plans,
                                                bool owner, const frame::GymContext& ctx, const db::DateTime& now,
                                                const QString& gymCurrency, bool english)
{
    MemberSubscriptionsView v;
    const auto open = openFreezeOf(d.subscriptions, d.freezes);
    // An open freeze takes precedence over offering a new one. Its date is shown to everybody,
    // while the action stays empty for a user who is not the owner.
    if (open) {
        v.frozenSince = tx::frozenSincePrefix.pick(english) + gymDateOf(ctx, open->freeze.frozenAt);
        if (owner) v.action = QStringLiteral("resume");
    } else if (owner && freezableSubscriptionOf(d.subscriptions, d.freezes, now)) {
        v.action = QStringLiteral("freeze");
    }
    if (d.subscriptions.isEmpty()) v.empty = tx::noSubscriptionsYet.pick(english);
    for (const db::SubscriptionRow& s : d.subscriptions) {
        // The plan may be absent from the map, for instance while plans are still loading; the row
        // then shows a placeholder name instead of being dropped.
        const auto plan = plans.constFind(s.planId);
        const auto label = subscriptions::historyLabelOf(s, hasOpenFreezeOn(s.id, d.freezes), now);
        QString labelText = subscriptions::historyLabelText(label, !english);
        if (s.isCustomPrice) labelText += QStringLiteral(" · ") + tx::customPrice.pick(english);
        v.subscriptions.append(
            QVariantMap{{"id", s.id},
                        {"plan", plan != plans.constEnd() ? plan->name : tx::noPlanName.pick(english)},
                        {"period", tx::periodFrom.pick(english) + gymDateOf(ctx, s.startsAt)
                                       + tx::periodTo.pick(english) + gymDateOf(ctx, s.endsAt)},
                        {"amount", ctx.formatMoney(s.pricePaid, rowCurrency(s.currency, gymCurrency))},
                        {"label", labelText},
                        {"labelRole", historyLabelRole(label)},
                        {"editable", owner && s.status != db::SubscriptionStatus::cancelled}});
    }
    for (const db::PaymentRow& p : d.payments) {
        // The sign of the amount marks a reversal, and this is tested before the link to a
        // reversing payment. An amount of -500 is thus tagged "reversal", while a payment of 500
        // that has such a link is tagged "reversed".
        const bool reversal = p.amount < 0;
        v.payments.append(QVariantMap{{"id", p.id},
                                      {"amount", ctx.formatMoney(p.amount, rowCurrency(p.currency, gymCurrency))},
                                      {"when", ctx.formatDateTime(p.paidAt.toQDateTime())},
                                      {"reversal", reversal},
                                      {"trailing", reversal                ? QStringLiteral("reversal")
                                                   : p.reversedByPaymentId ? QStringLiteral("reversed")
                                                                           : QString()}});
    }
    return v;
}

// Opens the calendar on the value's day in gym time, with limits two calendar years either side of
// its year. A value in March 2025 gives 1 January 2023 to 1 January 2027. The year is taken after
// conversion, since near New Year it can differ from the UTC year.
membersviews::CalendarPickRequest editorPickRequest(const db::DateTime& value, const frame::GymContext& ctx)
{
    const QDateTime local = ctx.toGymTime(value.toQDateTime());
    const int year = local.date().year();
    return membersviews::pickCalendarDate(QDateTime(QDate(year - 2, 1, 1), QTime(0, 0)), local,
                                          QDateTime(QDate(year + 2, 1, 1), QTime(0, 0)));
}

// Moves a moment to another gym day but keeps its gym hour and minute; seconds are dropped. In a
// UTC+3 gym, 10 March 21:30:45 UTC is 11 March 00:30 locally, so picking 15 March gives 15 March
// 00:30 local, stored as 14 March 21:30 UTC. Combining the day with the UTC time instead would
// land on the wrong gym day.
db::DateTime withPickedDay(const db::DateTime& value, const QDate& day, const frame::GymContext& ctx)
{
    const QTime time = ctx.toGymTime(value.toQDateTime()).time();
    const QDateTime moved(day, QTime(time.hour(), time.minute()), ctx.location());
    return db::DateTime::fromQDateTime(moved.toUTC());
}

// ---- The editor sheet -----------------------------------------------------------------

SubscriptionEditor::SubscriptionEditor(QObject* parent) : QObject(parent) {}

// Loads a row into the sheet and starts a new opening. The increased number tells an edit still
// waiting on the earlier opening that the sheet is no longer its own.
void SubscriptionEditor::begin(const db::SubscriptionRow& row, QList<db::PlanRow> offered, frame::GymContext ctx,
                               bool english)
{
    ++opening_;
    open_ = true;
    english_ = english;
    ctx_ = std::move(ctx);
    offered_ = std::move(offered);
    start_ = row.startsAt;
    end_ = row.endsAt;
    planId_ = row.planId;
    error_.clear();
    // Without this reset, closing the new sheet unsaved could hand over the result of the previous
    // one.
    result_.reset();
    emit changed();
}

QString SubscriptionEditor::startText() const
{
    // There is no gym context until the first begin, so the text is empty before then.
    return ctx_ ? gymDateOf(*ctx_, start_) : QString();
}

QString SubscriptionEditor::endText() const
{
    return ctx_ ? gymDateOf(*ctx_, end_) : QString();
}

QVariantList SubscriptionEditor::plans() const
{
    QVariantList list;
    for (const db::PlanRow& p : offered_) {
        list.append(QVariantMap{{"id", p.id}, {"name", p.name}, {"audience", db::enumName(p.audience)}});
    }
    return list;
}

// Gives the position in the same order as plans(). It is -1 when the subscription's plan is not
// among those offered; planId_ still holds that plan, so saving without a choice keeps it.
int SubscriptionEditor::planIndex() const
{
    for (int i = 0; i < offered_.size(); ++i) {
        if (offered_.at(i).id == planId_) return i;
    }
    return -1;
}

QVariantMap SubscriptionEditor::texts() const
{
    const bool en = english_;
    return {{"title", tx::editSubscription.pick(en)},
            {"subtitle", tx::editorSubtitle.pick(en)},
            {"startDate", tx::startDate.pick(en)},
            {"endDate", tx::endDate.pick(en)},
            {"changeDate", tx::changeDate.pick(en)},
            {"plan", tx::plan.pick(en)},
            {"save", tx::save.pick(en)},
            {"back", tx::back.pick(en)}};
}

void SubscriptionEditor::choosePlan(qint64 planId)
{
    planId_ = planId;
    emit changed();
}

// Checks the dates, records the result and asks the sheet to close. The waiting edit does not
// continue here but when closed() reports that the sheet has gone.
void SubscriptionEditor::save()
{
    if (!open_) return;
    // Only an end strictly before the start is refused; equal moments pass. On refusal the sheet
    // stays open with the error and no close is requested.
    if (end_.isBefore(start_)) {
        error_ = tx::endBeforeStart.pick(english_);
        emit changed();
        return;
    }
    result_ = EditorResult{start_, end_, planId_};
    emit closeRequested();
}

void SubscriptionEditor::back()
{
    if (!open_) return;
    // An empty result is how the waiting edit recognises that nothing is to be written.
    result_.reset();
    emit closeRequested();
}

void SubscriptionEditor::openPicker(QObject* pickerModel, const QString& which)
{
    auto* model = qobject_cast<membersviews::CalendarPickerModel*>(pickerModel);
    if (!model || !ctx_) return;
    // Only "end" selects the end date; other values select the start, as in pick().
    model->open(editorPickRequest(which == QLatin1String("end") ? end_ : start_, *ctx_));
}

// Takes a day in ISO form, such as 2025-03-15. Text that does not parse leaves both dates and the
// error untouched.
void SubscriptionEditor::pick(const QString& which, const QString& isoDate)
{
    const QDate day = QDate::fromString(isoDate, Qt::ISODate);
    if (!open_ || !ctx_ || !day.isValid()) return;
    if (which == QLatin1String("end")) {
        end_ = withPickedDay(end_, day, *ctx_);
    } else {
        start_ = withPickedDay(start_, day, *ctx_);
    }
    // The old error may no longer apply to the new dates. They are not compared here; save() does
    // that again.
    error_.clear();
    emit changed();
}

// Reports the end of the current opening. The flag is cleared before the signal, so a repeated
// close emits nothing and a listener already sees the sheet as closed. The result is left in place
// for the waiting edit to read.
void SubscriptionEditor::closed()
{
    if (!open_) return;
    open_ = false;
    emit finished(opening_);
}

// ---- The section ------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> sharedPrompt(QString message, QString confirmLabel, QString title,
                                                 QString fieldLabel)
{
    return frame::Messenger::instance()->promptText(std::move(message), std::move(confirmLabel), std::move(title),
                                                    std::move(fieldLabel));
}

MemberSubscriptionsController::MemberSubscriptionsController(QObject* parent)
    : QObject(parent), editor_(new SubscriptionEditor(this))
{
}

void MemberSubscriptionsController::setApp(QObject* app)
{
    if (app_ == app) return;
    app_ = app;
    start();
}

void MemberSubscriptionsController::setMemberId(const QString& id)
{
    if (id_ == id) return;
    id_ = id;
    start();
}

// Called from both setters, so they may come in either order: the call that completes the pair
// does the work, and started_ keeps the connections and the loader from being set up twice.
void MemberSubscriptionsController::start()
{
    frame::ProviderContainer* c = frame::AppScope::containerFor(app_);
    if (!c || id_.isEmpty() || started_) return;
    started_ = true;
    const QString id = id_;
    SectionPorts p;
    // The ports capture the container, not the controller, and look the repository up on each
    // call. A write already under way therefore does not depend on this object.
    p.freeze = [c](QString subscriptionId, QString reason) {
        return c->read(subscriptions::subscriptionsRepositoryProvider)
            .repository()
            .freezeSubscription(std::move(subscriptionId), std::move(reason));
    };
    p.resume = [c](QString subscriptionId) {
        return c->read(subscriptions::subscriptionsRepositoryProvider)
            .repository()
            .resumeSubscription(std::move(subscriptionId));
    };
    p.update = [c](QString subscriptionId, db::DateTime end, std::optional<qint64> planId, db::DateTime startsAt) {
        return c->read(subscriptions::subscriptionsRepositoryProvider)
            .repository()
            .updateSubscription(std::move(subscriptionId), end, planId, startsAt);
    };
    // Plans that have not loaded yet give an empty list, so the editor can still open and change
    // dates.
    p.offeredPlans = [c]() -> QList<db::PlanRow> {
        const auto& plans = c->read(subscriptions::activeMembershipPlansProvider);
        return plans.hasValue() ? plans.value() : QList<db::PlanRow>{};
    };
    p.prompt = sharedPrompt;
    p.showMessage = [c](const QString& text) { c->read(frame::messengerKeyProvider).show(text); };
    ports_ = std::move(p);

    QPointer<MemberSubscriptionsController> self(this);
    const auto now = [c] { return db::DateTime::fromQDateTime(c->read(sync::serverClockProvider).now().toUTC()); };
    const auto owner = [c] { return c->read(subscriptions::paymentOptionsProvider).state().isOwner; };
    const auto currency = [c] { return members::deskCurrency(c->read(members::deskSessionProvider).state()); };
    const auto english = [c] { return c->read(frame::localeProvider).state() == QLatin1String("en"); };
    // Re-reads the surroundings without reloading the member. The clock is among its triggers
    // because labels and the freeze action depend on the current moment.
    const auto refresh = [this, c, now, owner, currency, english] {
        english_ = english();
        owner_ = owner();
        gymCurrency_ = currency();
        now_ = now();
        // The context is renewed only after show() has supplied one, so a locale or clock change
        // before the first load does not set it.
        if (ctx_) ctx_ = c->read(frame::gymContextProvider).value();
        emit changed();
    };
    for (frame::Notifier* n : std::initializer_list<frame::Notifier*>{
             &c->read(frame::localeProvider), &c->read(frame::gymContextProvider),
             &c->read(subscriptions::paymentOptionsProvider), &c->read(members::deskSessionProvider),
             &c->read(sync::serverClockProvider)}) {
        connect(n, &frame::Notifier::changed, this, refresh);
    }
    // Archived and inactive plans too: old subscriptions keep their plan's name.
    auto& plans = c->read(subscriptions::plansByIdProvider);
    connect(&plans, &frame::Notifier::changed, this, [this, &plans] {
        if (plans.hasValue()) showPlans(plans.value());
    });
    // A value that is already loaded will not announce itself through the connection above, so it
    // is taken directly.
    if (plans.hasValue()) plans_ = plans.value();
    // Read once so that the editor finds the offered plans loaded when it opens.
    c->read(subscriptions::activeMembershipPlansProvider);
    std::function<QCoro::Task<std::optional<members::MemberDetail>>()> loader = [c, id]() {
        return c->read(members::membersRepositoryProvider).repository().loadDetail(id);
    };
    // Loads the detail and repeats this when one of the listed tables changes, so a freeze,
    // resume, edit or payment appears without the action refreshing the view itself.
    members::reloadOnChange<std::optional<members::MemberDetail>>(
        c->read(frame::appDatabaseProvider),
        {QStringLiteral("members"), QStringLiteral("subscriptions"), QStringLiteral("subscription_freezes"),
         QStringLiteral("payments")},
        loader,
        [self, c, now, owner, currency, english](const std::optional<members::MemberDetail>& d) {
            // Language, owner flag, time and currency are read when the detail arrives, not when
            // loading began, so they match the moment of display.
            if (self) self->show(d, c->read(frame::gymContextProvider).value(), english(), owner(), now(), currency());
        },
        [self](std::exception_ptr) {
            // The page shows the failure; the section stays empty.
            if (self) {
                self->detail_.reset();
                emit self->changed();
            }
        },
        this);
}

// Replaces the detail and everything it is displayed with, then signals once, so listeners do not
// see a new member detail with an old context.
void MemberSubscriptionsController::show(std::optional<members::MemberDetail> detail, frame::GymContext ctx,
                                         bool english, bool owner, db::DateTime now, QString gymCurrency)
{
    detail_ = std::move(detail);
    ctx_ = std::move(ctx);
    english_ = english;
    owner_ = owner;
    now_ = now;
    gymCurrency_ = std::move(gymCurrency);
    emit changed();
}

void MemberSubscriptionsController::showPlans(subscriptions::PlansById plans)
{
    plans_ = std::move(plans);
    emit changed();
}

// Computed afresh on each call from the stored fields; changed is the cue to ask again. It is an
// empty map while there is nothing to show.
QVariantMap MemberSubscriptionsController::view() const
{
    if (!shown()) return {};
    return memberSubscriptionsView(*detail_, plans_, owner_, *ctx_, now_, gymCurrency_, english_).toMap();
}

QVariantMap MemberSubscriptionsController::texts() const
{
    const bool en = english_;
    return {{"subscriptions", tx::sectionSubscriptions.pick(en)},
            {"payments", tx::sectionPayments.pick(en)},
            {"freeze", tx::freezeAction.pick(en)},
            {"resume", tx::resumeAction.pick(en)},
            {"edit", tx::editSubscription.pick(en)},
            {"reversal", tx::reversal.pick(en)},
            {"reversed", tx::reversed.pick(en)}};
}

// Asks for a reason, freezes and reports the outcome. The row is taken by value because a reload
// can replace detail_ while the prompt is open, and the controller may be destroyed during either
// wait, hence the check of self after each.
QCoro::Task<void> MemberSubscriptionsController::confirmFreeze(db::SubscriptionRow subscription)
{
    if (!ports_.prompt || !ports_.freeze) co_return;
    QPointer<MemberSubscriptionsController> self(this);
    const bool en = english_;
    const std::optional<QString> reason =
        co_await ports_.prompt(tx::freezeMessage.pick(en), tx::freezeConfirm.pick(en), tx::freezeTitle.pick(en),
                               tx::freezeReasonLabel.pick(en));
    // No value means the prompt was dismissed. An empty reason is still a value and is passed on
    // to the repository.
    if (!self || !reason) co_return;
    // A local copy keeps the callable alive through the wait even if the controller and its ports
    // are gone.
    const auto freeze = ports_.freeze;
    std::exception_ptr error;
    try {
        co_await freeze(subscription.id, *reason);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self) co_return;
    self->message(error ? server::localWriteErrorMessage(self->language(), error) : tx::frozenDone.pick(en));
}

// Confirms with the date the freeze began, then reports how many days the resume added. The prompt
// serves here as a yes or no question: its text is ignored and only the presence of a value
// counts.
QCoro::Task<void> MemberSubscriptionsController::confirmResume(db::SubscriptionRow subscription,
                                                               db::SubscriptionFreezeRow freeze)
{
    if (!ports_.prompt || !ports_.resume || !ctx_) co_return;
    QPointer<MemberSubscriptionsController> self(this);
    const bool en = english_;
    // The context is copied because it formats the day count after the waits, when ctx_ may have
    // changed.
    const frame::GymContext ctx = *ctx_;
    const QString message =
        tx::frozenSincePrefix.pick(en) + gymDateOf(ctx, freeze.frozenAt) + tx::resumeMessageEnd.pick(en);
    const std::optional<QString> confirmed =
        co_await ports_.prompt(message, tx::resumeConfirm.pick(en), tx::resumeTitle.pick(en), QString());
    if (!self || !confirmed) co_return;
    const auto resume = ports_.resume;
    std::exception_ptr error;
    qint64 days = 0;
    try {
        days = co_await resume(subscription.id);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self) co_return;
    self->message(error ? server::localWriteErrorMessage(self->language(), error) : resumedText(days, ctx, en));
}

// Opens the shared editor for one subscription and waits until that opening ends. True means the
// update was written; a sheet closed without saving, one taken over by another edit and a failed
// write give false.
QCoro::Task<bool> MemberSubscriptionsController::showEditSubscription(db::SubscriptionRow subscription)
{
    if (!ctx_ || !ports_.update) co_return false;
    QPointer<MemberSubscriptionsController> self(this);
    QPointer<SubscriptionEditor> editor(editor_);
    editor_->begin(subscription, ports_.offeredPlans ? ports_.offeredPlans() : QList<db::PlanRow>{}, *ctx_, english_);
    const int opening = editor_->opening();
    emit editorOpenRequested();
    // There is one editor for all edits, so a wake-up may belong to another opening. If this edit
    // has number 3 and a second begins as 4, the signal for 4 wakes this one too; 4 does not
    // match, the loop ends because the editor has moved on, and the check below returns false.
    while (editor && editor->opening() == opening) {
        const int done = co_await qCoro(editor.data(), &SubscriptionEditor::finished);
        if (done == opening) break;
    }
    if (!self || !editor || editor->opening() != opening || !editor->result()) co_return false;
    // Copied before the wait, because a new opening during the update clears the editor's own
    // result.
    const EditorResult result = *editor->result();
    const auto update = ports_.update;
    std::exception_ptr error;
    try {
        co_await update(subscription.id, result.end, result.planId, result.start);
    } catch (...) {
        error = std::current_exception();
    }
    // With the controller gone there is nowhere to show a message, but the caller still learns
    // whether the write succeeded.
    if (!self) co_return !error;
    self->message(error ? server::localWriteErrorMessage(self->language(), error) : tx::updated.pick(self->english_));
    co_return !error;
}

// Decides between resume and freeze in the same order as the view, using the same stored moment,
// so the action matches the button shown. The coroutine is not awaited: it runs on by itself and
// reports through a message.
void MemberSubscriptionsController::runHeaderAction()
{
    if (!detail_ || !owner_) return;
    if (const auto open = openFreezeOf(detail_->subscriptions, detail_->freezes)) {
        confirmResume(open->subscription, open->freeze);
    } else if (const auto running = freezableSubscriptionOf(detail_->subscriptions, detail_->freezes, now_)) {
        confirmFreeze(*running);
    }
}

void MemberSubscriptionsController::editSubscription(const QString& subscriptionId)
{
    if (!detail_ || !owner_) return;
    // The id is looked up again in the current detail, so a row that has since vanished or been
    // cancelled opens nothing.
    for (const db::SubscriptionRow& s : detail_->subscriptions) {
        if (s.id == subscriptionId && s.status != db::SubscriptionStatus::cancelled) {
            showEditSubscription(s);
            return;
        }
    }
}

// Edits the subscription that the member's computed state points to, and does nothing when there
// is none.
void MemberSubscriptionsController::editStart()
{
    if (!detail_ || !owner_ || !detail_->state.subscription) return;
    showEditSubscription(*detail_->state.subscription);
}

}  // namespace korvane::subscriptionsviews
