/*
 * Drives the form that sells a subscription to a member: it works out which plans suit, which one
 * is preselected, when the subscription starts and what it costs. The free functions hold those
 * rules and keep no state; the controller feeds them the member detail, plans and options it
 * follows, and recomputes the results whenever a getter is called. A sale passes from
 * continueSale, which freezes it in pending_, through confirmAnswered to save, which hands it to
 * the sell port. Every state change is announced through the one changed signal.
 */
#include "app/subscriptions/views/subscription_form.h"

#include "app/frame/frame_providers.h"
#include "app/frame/views/app_scope.h"
#include "app/members/core/desk_session.h"
#include "app/members/data/members_providers.h"
#include "app/members/views/checkin_rules.h"
#include "app/server/api_error.h"
#include "app/subscriptions/data/subscriptions_providers.h"
#include "app/subscriptions/views/sale_texts.h"
#include "app/sync/core/sync_providers.h"

#include <QPointer>

namespace korvane::subscriptionsviews {

namespace saleTx = subscriptions::saletexts;
namespace payTx = subscriptions::texts;
using members::MembershipStatus;

// A member whose gender is not recorded suits every audience, so plans are not hidden for missing
// data; the view reports the gap through genderMissing instead.
bool planSuits(const db::PlanRow& plan, const std::optional<db::Gender>& gender)
{
    switch (plan.audience) {
    case db::PlanAudience::all:
        return true;
    case db::PlanAudience::female:
        return !gender || *gender == db::Gender::f;
    case db::PlanAudience::male:
        return !gender || *gender == db::Gender::m;
    }
    return false;
}

QList<db::PlanRow> offeredPlans(const QList<db::PlanRow>& plans, const std::optional<db::Gender>& gender)
{
    QList<db::PlanRow> out;
    for (const db::PlanRow& p : plans) {
        if (planSuits(p, gender)) out.append(p);
    }
    return out;
}

// Tries three sources in turn: the plan picked by hand, the plan of the first subscription that is
// not cancelled, and a lone offered plan. The first two count just when the plan is among those
// offered, so a pick that is no longer offered falls through to the next rule.
std::optional<db::PlanRow> defaultPlan(std::optional<qint64> selectedPlanId,
                                       const QList<db::SubscriptionRow>& subscriptions,
                                       const QList<db::PlanRow>& offered)
{
    const auto find = [&offered](qint64 id) -> std::optional<db::PlanRow> {
        for (const db::PlanRow& p : offered) {
            if (p.id == id) return p;
        }
        return std::nullopt;
    };
    if (selectedPlanId) {
        if (auto p = find(*selectedPlanId)) return p;
    }
    for (const db::SubscriptionRow& s : subscriptions) {
        if (s.status == db::SubscriptionStatus::cancelled) continue;
        if (auto p = find(s.planId)) return p;
        // The search ends at the first subscription that is not cancelled, even when its plan is
        // not offered. With a cancelled A, then B not offered, then C offered, C is not chosen and
        // the lone-plan rule decides.
        break;
    }
    if (offered.size() == 1) return offered.first();
    return std::nullopt;
}

// An active or expiring membership is extended. Otherwise one subscription that is not cancelled
// is enough to call the sale a renewal; a member who has none, or whose detail is absent, gets the
// title for a new subscription.
frame::AppText saleTitle(const std::optional<members::MemberDetail>& detail)
{
    if (!detail) return saleTx::newSubscription;
    const MembershipStatus s = detail->state.status;
    if (s == MembershipStatus::active || s == MembershipStatus::expiring) return saleTx::extend;
    for (const db::SubscriptionRow& sub : detail->subscriptions) {
        if (sub.status != db::SubscriptionStatus::cancelled) return saleTx::renew;
    }
    return saleTx::newSubscription;
}

// The plan's own currency wins, then the gym's, then a fixed default, so the result is not empty
// and can be used for parsing and formatting.
QString saleCurrency(const std::optional<db::PlanRow>& plan, const QString& gymCurrency)
{
    if (plan && plan->currency && !plan->currency->isEmpty()) return *plan->currency;
    return gymCurrency.isEmpty() ? QStringLiteral("SYP") : gymCurrency;
}

// Works out the dates of the sale. Without a picked start the sale begins at the chain end; a
// picked one passes through renewalStartFrom in the same way, so read the start from the result
// and not from the picked value. The end stays unset until a plan is known, and is the start plus
// the plan's days at a fixed length per day.
SaleStart saleStartOf(const QList<db::SubscriptionRow>& subscriptions, const std::optional<db::DateTime>& pickedStart,
                      const db::DateTime& now, const std::optional<db::PlanRow>& plan)
{
    SaleStart s;
    s.chainEnd = subscriptions::renewalChainEnd(subscriptions, now);
    s.start = subscriptions::renewalStartFrom(subscriptions, pickedStart.value_or(s.chainEnd));
    if (plan) s.end = s.start.addMicros(plan->durationDays * subscriptions::kMicrosPerDay);
    // The margin of a minute keeps a start that is practically now from being announced as later:
    // 30 seconds ahead gives false, ten days ahead gives true.
    s.startsLater = !pickedStart && now.addSecs(60).isBefore(s.start);
    return s;
}

namespace {
// The calendar day depends on the zone: 22:30 UTC is already 01:30 on the next day in a zone three
// hours ahead.
QDate saleDayInZone(const db::DateTime& instant, const QTimeZone& zone)
{
    return instant.toQDateTime().toTimeZone(zone).date();
}
}  // namespace

// The bounds are 30 days before and 365 days after today, with today taken in the gym's zone and
// not the device's. Days are passed as midnight in that same zone, so they do not shift when read
// back.
membersviews::CalendarPickRequest startDatePick(const db::DateTime& start, const db::DateTime& now,
                                                const QTimeZone& zone)
{
    const QDate today = saleDayInZone(now, zone);
    const auto at = [&zone](const QDate& d) { return QDateTime(d, QTime(0, 0), zone); };
    membersviews::CalendarPickRequest r =
        membersviews::pickCalendarDate(at(today.addDays(-30)), at(saleDayInZone(start, zone)), at(today.addDays(365)));
    r.today = today;
    return r;
}

// Picking the day on which the chain ends counts as no pick, so the sale keeps the exact instant
// of the chain end instead of moving to midnight. Another day becomes its midnight in the gym's
// zone, and an invalid date gives none.
std::optional<db::DateTime> pickedStartOf(const QDate& day, const db::DateTime& chainEnd, const QTimeZone& zone)
{
    if (!day.isValid() || day == saleDayInZone(chainEnd, zone)) return std::nullopt;
    return db::DateTime::fromMsUtc(QDateTime(day, QTime(0, 0), zone).toMSecsSinceEpoch());
}

// In Arabic 1 and 2 have their own words, and the rest go by the last two digits: 7 and 103 take
// the form for few, while 30, 102 and 0 take the form for many. English separates just 1 from the
// rest. Digits are localized last, over the finished text.
QString planDaysText(qint64 days, bool english, const frame::GymContext& ctx)
{
    const QString n = QString::number(days);
    QString text;
    if (english) {
        text = days == 1 ? saleTx::oneDay.pick(true) : n + saleTx::manyDaysSuffix.pick(true);
    } else if (days == 1) {
        text = saleTx::oneDay.pick(false);
    } else if (days == 2) {
        text = saleTx::twoDays.pick(false);
    } else if (const qint64 rest = days % 100; rest >= 3 && rest <= 10) {
        text = n + saleTx::fewDaysSuffix.pick(false);
    } else {
        text = n + saleTx::manyDaysSuffix.pick(false);
    }
    return ctx.localizeDigits(text);
}

// ---- The controller ---------------------------------------------------------------------

SubscriptionFormController::SubscriptionFormController(QObject* parent) : QObject(parent) {}

void SubscriptionFormController::setApp(QObject* app)
{
    if (app_ == app) return;
    app_ = app;
    connectSources();
}

void SubscriptionFormController::setMemberId(const QString& id)
{
    if (memberId_ == id) return;
    memberId_ = id;
    connectSources();
}

// Replaces the whole set of ports and has the getters read again, since nearly everything shown is
// computed through them.
void SubscriptionFormController::setPorts(SaleFormPorts ports)
{
    ports_ = std::move(ports);
    emit changed();
}

// Runs its body once, when both the app and the member id are known, whichever setter came second.
// It fills the ports, then subscribes to the settings, the payment options, the plans and the
// member detail.
void SubscriptionFormController::connectSources()
{
    frame::ProviderContainer* c = frame::AppScope::containerFor(app_);
    if (!c || memberId_.isEmpty() || started_) return;
    started_ = true;
    SaleFormPorts p;
    p.sell = [c](QString memberId, db::PlanRow plan, qint64 amount, std::optional<db::DateTime> startsAt) {
        return c->read(subscriptions::subscriptionsRepositoryProvider)
            .repository()
            .createSubscription(std::move(memberId), std::move(plan), amount, startsAt);
    };
    p.now = members::serverClockOf(c->read(sync::serverClockProvider));
    p.gymContext = [c] { return c->read(frame::gymContextProvider).value(); };
    p.language = [c] { return c->read(frame::localeProvider).state(); };
    p.gymCurrency = [c] { return members::deskCurrency(c->read(members::deskSessionProvider).state()); };
    p.showMessage = [c](const QString& text) { c->read(frame::messengerKeyProvider).show(text); };
    // Ports go in before the sources are read, because the show functions below emit changed and
    // the getters then need a language, a clock and a currency.
    setPorts(std::move(p));

    // Texts, dates and money follow the language, the gym and the clock at once.
    for (frame::Notifier* n : std::initializer_list<frame::Notifier*>{
             &c->read(frame::localeProvider), &c->read(frame::gymContextProvider),
             &c->read(members::deskSessionProvider), &c->read(sync::serverClockProvider)}) {
        connect(n, &frame::Notifier::changed, this, &SubscriptionFormController::changed);
    }
    auto& options = c->read(subscriptions::paymentOptionsProvider);
    showOptions(options.state());
    // The reference names the provider's own object, not a local, so the lambda works after this
    // function returns for as long as the container keeps that provider.
    connect(&options, &frame::Notifier::changed, this, [this, &options] { showOptions(options.state()); });

    auto& plans = c->read(subscriptions::activeMembershipPlansProvider);
    // A loading phase matches neither branch, so plans already shown stay in place during a
    // refresh.
    const auto followPlans = [this, &plans] {
        if (plans.phase() == subscriptions::PlanListQuery::Phase::Data) {
            showPlans(plans.value());
        } else if (plans.phase() == subscriptions::PlanListQuery::Phase::Error) {
            showPlansFailure();
        }
    };
    // Called once by hand because the plans may have arrived earlier, and the signal reports just
    // later changes.
    followPlans();
    connect(&plans, &frame::Notifier::changed, this, followPlans);

    // The loader owns copies of the id and the container pointer, because it can run after this
    // function has returned.
    const QString id = memberId_;
    std::function<QCoro::Task<std::optional<members::MemberDetail>>()> loader = [c, id]() {
        return c->read(members::membersRepositoryProvider).repository().loadDetail(id);
    };
    // A load can finish after the form has closed, so both callbacks test this pointer before
    // using the controller.
    QPointer<SubscriptionFormController> self(this);
    members::reloadOnChange<std::optional<members::MemberDetail>>(
        c->read(frame::appDatabaseProvider),
        {QStringLiteral("members"), QStringLiteral("subscriptions"), QStringLiteral("subscription_freezes"),
         QStringLiteral("payments"), QStringLiteral("checkins")},
        loader,
        [self](const std::optional<members::MemberDetail>& d) {
            if (self) self->showDetail(d);
        },
        [self](std::exception_ptr) {
            if (self) self->showDetailFailure();
        },
        this);
}

// An empty detail still counts as loaded: it means the member was not found, and body() tells that
// apart from a load in progress.
void SubscriptionFormController::showDetail(std::optional<members::MemberDetail> detail)
{
    detail_ = std::move(detail);
    detailLoaded_ = true;
    detailFailed_ = false;
    emit changed();
}

// The loaded flag and the earlier detail are left alone, so a failed reload does not take a
// working form away.
void SubscriptionFormController::showDetailFailure()
{
    detailFailed_ = true;
    emit changed();
}

void SubscriptionFormController::showPlans(QList<db::PlanRow> plans)
{
    plans_ = std::move(plans);
    plansLoaded_ = true;
    plansFailed_ = false;
    emit changed();
}

// As with the member detail, plans that were loaded before remain usable after a failure.
void SubscriptionFormController::showPlansFailure()
{
    plansFailed_ = true;
    emit changed();
}

void SubscriptionFormController::showOptions(subscriptions::PaymentOptions options)
{
    options_ = options;
    emit changed();
}

bool SubscriptionFormController::english() const
{
    return ports_.language && ports_.language() == QLatin1String("en");
}

// Falls back to the device clock until the ports supply the server's.
db::DateTime SubscriptionFormController::now() const
{
    return ports_.now ? ports_.now() : db::DateTime::nowUtc();
}

frame::GymContext SubscriptionFormController::context() const
{
    if (ports_.gymContext) return ports_.gymContext();
    return frame::GymContext(english() ? QStringLiteral("en") : QStringLiteral("ar"), frame::DigitSetting::western,
                             QStringLiteral("UTC"));
}

QString SubscriptionFormController::gymCurrency() const
{
    const QString c = ports_.gymCurrency ? ports_.gymCurrency() : QString();
    return c.isEmpty() ? QStringLiteral("SYP") : c;
}

QString SubscriptionFormController::gymDate(const db::DateTime& instant) const
{
    return frame::formatGymDate(context(), instant.toQDateTime());
}

QString SubscriptionFormController::title() const
{
    return saleTitle(detail_).pick(english());
}

// The order of the checks matters. Loaded data is tested before the failure flags, so a failed
// reload keeps the form on screen, and a missing member is reported without waiting for the plans.
QString SubscriptionFormController::body() const
{
    if (detailLoaded_ && !detail_) return QStringLiteral("message");
    if (detailLoaded_ && plansLoaded_) return offered().isEmpty() ? QStringLiteral("message") : QStringLiteral("form");
    if (detailFailed_ || plansFailed_) return QStringLiteral("failure");
    return QStringLiteral("loading");
}

// Walks through the same conditions as body() in the same order. The two must be changed together,
// or a message page could appear with no text.
QString SubscriptionFormController::message() const
{
    const bool en = english();
    if (detailLoaded_ && !detail_) return saleTx::memberMissing.pick(en);
    if (detailLoaded_ && plansLoaded_) {
        if (plans_.isEmpty()) return saleTx::noPlans.pick(en);
        if (offered().isEmpty()) return saleTx::noSuitablePlan.pick(en);
        return {};
    }
    if (detailFailed_ || plansFailed_) return saleTx::loadFailed.pick(en);
    return {};
}

QList<db::PlanRow> SubscriptionFormController::offered() const
{
    if (!detail_) return {};
    return offeredPlans(plans_, detail_->member.gender);
}

// Computed on each call, not stored, so a change of plans or of the member's gender is taken into
// account at once. selectedPlanId_ keeps the pick itself.
std::optional<db::PlanRow> SubscriptionFormController::chosenPlan() const
{
    if (!detail_) return std::nullopt;
    return defaultPlan(selectedPlanId_, detail_->subscriptions, offered());
}

QString SubscriptionFormController::currency() const
{
    return saleCurrency(chosenPlan(), gymCurrency());
}

SaleStart SubscriptionFormController::start() const
{
    return saleStartOf(detail_ ? detail_->subscriptions : QList<db::SubscriptionRow>{}, pickedStart_, now(),
                       chosenPlan());
}

// In minor units of the sale currency. None means there is no plan yet or the typed text cannot be
// read as an amount, and continueSale stops on both.
std::optional<qint64> SubscriptionFormController::amount() const
{
    const std::optional<db::PlanRow> plan = chosenPlan();
    if (!plan) return std::nullopt;
    if (!customPriceOn()) return plan->price;
    return frame::parseAmountText(amountText_, saleCurrency(plan, gymCurrency()));
}

// Gives QML one consistent snapshot of the form. It is empty until a member detail is present;
// body() shows another page in that case.
QVariantMap SubscriptionFormController::view() const
{
    if (!detail_) return {};
    const bool en = english();
    const frame::GymContext ctx = context();
    const db::MemberRow& m = detail_->member;
    QVariantMap v;
    v.insert("name", m.name);
    QString line = frame::bidiIsolate(QStringLiteral("#") + ctx.localizeDigits(m.membershipNumber));
    if (const auto& sub = detail_->state.subscription) {
        line += QStringLiteral(" · ") + payTx::endsOnPrefix.pick(en) + gymDate(sub->endsAt);
    }
    v.insert("numberLine", line);
    v.insert("chip", membersviews::statusChipView(detail_->state, ctx, en).toMap());
    v.insert("genderMissing", !m.gender.has_value());
    v.insert("editRoute", QStringLiteral("/members/") + m.id + QStringLiteral("/edit"));

    const std::optional<db::PlanRow> chosen = chosenPlan();
    QVariantList tiles;
    // A tile's price is formatted in that plan's own currency, which can differ from the currency
    // of the chosen plan used further down.
    for (const db::PlanRow& p : offered()) {
        QString audience = QStringLiteral("all");
        if (p.audience == db::PlanAudience::female) audience = QStringLiteral("female");
        if (p.audience == db::PlanAudience::male) audience = QStringLiteral("male");
        tiles.append(QVariantMap{{"id", p.id},
                                 {"name", p.name},
                                 {"audience", audience},
                                 {"days", planDaysText(p.durationDays, en, ctx)},
                                 {"price", ctx.formatMoney(p.price, saleCurrency(p, gymCurrency()))},
                                 {"chosen", chosen && chosen->id == p.id}});
    }
    v.insert("plans", tiles);
    v.insert("planChosen", chosen.has_value());

    const SaleStart s = start();
    v.insert("startTitle", gymDate(s.start));
    v.insert("startsLater", s.startsLater ? saleTx::startsWhenCurrentEnds.pick(en) : QString());
    v.insert("endsText", s.end ? payTx::endsOnPrefix.pick(en) + gymDate(*s.end) : QString());

    const QString cur = currency();
    const bool custom = customPriceOn();
    // Left empty while a custom price is on, as the typed amount then takes its place.
    v.insert("priceText", chosen && !custom ? ctx.formatMoney(chosen->price, cur) : QString());
    v.insert("customAllowed", chosen.has_value() && options_.canCustomPrice);
    v.insert("customPrice", custom);
    v.insert("currency", cur);
    v.insert("amountError", amountError_);
    const std::optional<qint64> a = amount();
    // Goes by the amount and not by the switch: a custom price equal to the plan's price shows no
    // note.
    v.insert("customNote", chosen && a && *a != chosen->price);
    return v;
}

QVariantMap SubscriptionFormController::texts() const
{
    const bool en = english();
    return {{"plan", payTx::plan.pick(en)},
            {"startDate", payTx::startDate.pick(en)},
            {"changeDate", payTx::changeDate.pick(en)},
            {"amount", payTx::amount.pick(en)},
            {"customPrice", payTx::customPrice.pick(en)},
            {"customNote", saleTx::customPriceNote.pick(en)},
            {"genderNotice", saleTx::genderNotice.pick(en)},
            {"addGender", saleTx::addGender.pick(en)},
            {"continue", saleTx::continueLabel.pick(en)},
            {"confirmTitle", saleTx::confirmTitle.pick(en)},
            {"member", payTx::member.pick(en)},
            {"period", payTx::period.pick(en)},
            {"received", saleTx::received.pick(en)},
            {"back", saleTx::back.pick(en)}};
}

// Admits Western, Arabic-Indic and Persian digits, the Latin and Arabic separators, and spaces. It
// limits characters and not their arrangement, so "1,,2" passes here and is left to the parser; an
// empty field is admitted too.
QRegularExpression SubscriptionFormController::amountCharacters()
{
    return QRegularExpression(QStringLiteral("[0-9\\x{0660}-\\x{0669}\\x{06F0}-\\x{06F9}.,\\x{066B}\\x{066C} ]*"));
}

// An id that is not among the offered plans is ignored. With a custom price on, the typed amount
// is replaced by the new plan's price, so an amount meant for one plan is not carried over to
// another.
void SubscriptionFormController::selectPlan(qint64 planId)
{
    for (const db::PlanRow& p : offered()) {
        if (p.id != planId) continue;
        selectedPlanId_ = planId;
        if (customPrice_) amountText_ = frame::formatMinorUnits(p.price, saleCurrency(p, gymCurrency()));
        emit changed();
        return;
    }
}

// Switching on fills the field with the chosen plan's price as a starting point. An old error is
// cleared either way, because it belonged to an earlier input.
void SubscriptionFormController::setCustomPrice(bool on)
{
    customPrice_ = on;
    amountError_.clear();
    if (on) {
        if (const auto plan = chosenPlan()) amountText_ = frame::formatMinorUnits(plan->price, currency());
    }
    emit changed();
}

void SubscriptionFormController::setAmountText(const QString& text)
{
    amountText_ = text;
    amountError_.clear();
    emit changed();
}

membersviews::CalendarPickRequest SubscriptionFormController::startPickRequest() const
{
    return startDatePick(start().start, now(), context().location());
}

void SubscriptionFormController::openStartPicker(QObject* pickerModel) const
{
    if (auto* model = qobject_cast<membersviews::CalendarPickerModel*>(pickerModel)) model->open(startPickRequest());
}

// Text that is not an ISO date changes nothing. Picking the day of the chain end clears an earlier
// pick, because pickedStartOf then gives none.
void SubscriptionFormController::startPicked(const QString& isoDate)
{
    const QDate day = QDate::fromString(isoDate, Qt::ISODate);
    if (!day.isValid()) return;
    pickedStart_ = pickedStartOf(day, start().chainEnd, context().location());
    emit changed();
}

// Checks the amount, freezes the sale and asks for confirmation; nothing is written here. It does
// nothing without a plan and a member, or while a sale is being saved.
void SubscriptionFormController::continueSale()
{
    const std::optional<db::PlanRow> plan = chosenPlan();
    if (!plan || saving_ || !detail_) return;
    const bool en = english();
    // Tested before parsing, so that an excessive amount gets a message with the limit and not the
    // general one about an invalid amount.
    if (customPriceOn() && frame::amountTextAboveLargest(amountText_, currency())) {
        amountError_ = frame::largestAmountMessage(context(), currency(), en);
        emit changed();
        return;
    }
    const std::optional<qint64> a = amount();
    if (!a) {
        amountError_ = saleTx::invalidAmount.pick(en);
        emit changed();
        return;
    }
    const SaleStart s = start();
    const frame::GymContext ctx = context();
    const QString money = ctx.formatMoney(*a, currency());
    const bool custom = *a != plan->price;
    // What the desk confirms is what save() sells, even if the form changes while the dialog is
    // open. The start is stored as picked, so an unpicked one is passed to the sell port as none
    // and not as the date shown.
    pending_ = PendingSale{detail_->member.id, *plan, *a, pickedStart_};
    // The end date can be read directly because start() uses the same chosen plan, which was found
    // above, and fills in the end whenever there is a plan.
    confirmation_ = {
        {"member", detail_->member.name},
        {"plan", plan->name},
        {"period", payTx::periodFrom.pick(en) + gymDate(s.start) + payTx::periodTo.pick(en) + gymDate(*s.end)},
        {"amount", custom ? money + QStringLiteral(" · ") + payTx::customPrice.pick(en) : money},
        {"custom", custom},
        {"cashNotice", saleTx::collectPrefix.pick(en) + money + saleTx::collectSuffix.pick(en)}};
    // Sent before confirmRequested so that the dialog opens on the new texts.
    emit changed();
    emit confirmRequested();
}

// Refusing drops the frozen sale, so a late second answer finds nothing to save.
void SubscriptionFormController::confirmAnswered(bool received)
{
    if (!pending_) return;
    if (!received) {
        pending_.reset();
        return;
    }
    // The controller is passed as a parameter because the coroutine frame keeps parameters, while
    // a capture would end with the temporary lambda.
    [](SubscriptionFormController* self) -> QCoro::Task<> { co_await self->save(); }(this);
}

QCoro::Task<bool> SubscriptionFormController::save()
{
    if (!pending_ || saving_ || !ports_.sell) co_return false;
    // The sale is copied and pending_ cleared before the first wait, so a repeated answer cannot
    // sell it twice.
    const PendingSale sale = *pending_;
    pending_.reset();
    saving_ = true;
    emit changed();
    // Copied first: the call in progress keeps its own ports, and the snack bar is due
    // even when the screen has gone meanwhile.
    const auto sell = ports_.sell;
    const auto showMessage = ports_.showMessage;
    const QString language = english() ? QStringLiteral("en") : QStringLiteral("ar");
    QPointer<SubscriptionFormController> self(this);
    std::exception_ptr error;
    subscriptions::SubscriptionSaleResult result;
    try {
        result = co_await sell(sale.memberId, sale.plan, sale.amount, sale.pickedStart);
    } catch (...) {
        // The exception is kept and dealt with after the block, where one branch serves both the
        // message and the reset of the form.
        error = std::current_exception();
    }
    if (error) {
        if (showMessage) showMessage(server::localWriteErrorMessage(language, error));
        if (self) {
            // The form keeps everything typed so the desk can try again.
            self->saving_ = false;
            emit self->changed();
        }
        co_return false;
    }
    // saving_ stays set after a success, so this form accepts no further sale while the receipt
    // opens.
    if (self) emit self->receiptRequested(result.paymentId);
    co_return true;
}

}  // namespace korvane::subscriptionsviews
