/*
 * Runs the form that creates, changes or deletes one plan. Opening fills the fields from a stored
 * plan or from defaults, typed text is filtered as it arrives, and saving checks the fields before
 * it awaits a server call through the ports, which are set by setApp or handed in directly. Each
 * opening gets its own number, so a call that finishes after its form has closed or reopened
 * cannot touch the newer form. Server messages for single fields go back through the same
 * validation that produces the local ones, so both end up in one map of shown errors.
 */
#include "app/subscriptions/views/plan_editor.h"

#include "app/frame/frame_providers.h"
#include "app/frame/gym_context.h"
#include "app/frame/views/app_scope.h"
#include "app/server/api_error.h"
#include "app/subscriptions/data/subscriptions_providers.h"
#include "app/subscriptions/views/plans_screen.h"
#include "app/subscriptions/views/plans_texts.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <QPointer>

namespace korvane::subscriptionsviews {

namespace {

Q_LOGGING_CATEGORY(planEditorLog, "korvane.plans.editor")

bool planInputDigit(QChar c)
{
    // Accepts three digit sets: Western 0-9, Arabic-Indic (U+0660 to U+0669) and extended
    // Arabic-Indic (U+06F0 to U+06F9). QChar::isDigit would also let through digits of other
    // scripts.
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'\u0660' && u <= u'\u0669') || (u >= u'\u06F0' && u <= u'\u06F9');
}

// These keys serve two purposes: they index the local checks and the shown errors, and they are
// looked up in the server's error details. Their spelling must therefore match the server's field
// names.
const QString planNameKey = QStringLiteral("name");
const QString planDurationKey = QStringLiteral("duration_days");
const QString planPriceKey = QStringLiteral("price");
const QString planSortOrderKey = QStringLiteral("sort_order");

server::PlanAudience planServerAudience(db::PlanAudience a)
{
    // There is no default branch, so a compiler that warns about unhandled enumerators will point
    // here when an audience is added. A value outside the listed ones falls through to all.
    switch (a) {
    case db::PlanAudience::female:
        return server::PlanAudience::female;
    case db::PlanAudience::male:
        return server::PlanAudience::male;
    case db::PlanAudience::all:
        break;
    }
    return server::PlanAudience::all;
}

// The server's message for a field: the first of a non-empty list, or a text.
std::optional<QString> planFieldMessage(const server::ApiException& e, const QString& key)
{
    // A missing key gives an undefined value, which is neither array nor string, so the result is
    // none. An empty list also ends as none. For example, {"name": ["Taken", "Too long"]} yields
    // "Taken".
    const QJsonValue v = e.details().value(key);
    if (v.isArray() && !v.toArray().isEmpty()) {
        return v.toArray().first().toVariant().toString();
    }
    if (v.isString()) return v.toString();
    return std::nullopt;
}

}  // namespace

// An existing plan keeps its own currency even when the gym's differs, so its stored price is
// shown and parsed in the unit it was saved in. An empty currency on the plan counts as none.
QString planEditorCurrency(const std::optional<db::PlanRow>& plan, const QString& gymCurrency)
{
    if (plan && plan->currency && !plan->currency->isEmpty()) return *plan->currency;
    return gymCurrency.isEmpty() ? QStringLiteral("USD") : gymCurrency;
}

std::optional<qint64> readPlanInteger(const QString& text)
{
    // Digits are converted to Western ones before parsing, so "٣٠" reads as 30. Empty text, stray
    // characters and values too large for 64 bits leave ok false and give none; a negative number
    // is still accepted here.
    bool ok = false;
    const qint64 value = frame::toWesternDigits(text.trimmed()).toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<qint64> readDurationDays(const QString& text)
{
    const std::optional<qint64> days = readPlanInteger(text);
    // Both ends are included: "1" and "3660" pass, while "0" and "3661" give none.
    if (!days || *days < 1 || *days > 3660) return std::nullopt;
    return days;
}

QString filterDigitsInput(const QString& text)
{
    QString kept;
    for (QChar c : text) {
        if (planInputDigit(c)) kept.append(c);
    }
    return kept;
}

QString filterPriceInput(const QString& text, const QString& currency)
{
    // A decimal point is kept only when the currency has decimals; grouping marks and spaces are
    // kept either way, since parsing happens later. With decimals, "1,250.5x" becomes "1,250.5".
    // U+066C and U+066B are the Arabic thousands and decimal separators.
    const bool decimals = frame::currencyDecimals(currency) > 0;
    QString kept;
    for (QChar c : text) {
        const bool separator = c == u',' || c == u'\u066C' || c.isSpace();
        const bool point = c == u'.' || c == u'\u066B';
        if (planInputDigit(c) || separator || (decimals && point)) kept.append(c);
    }
    return kept;
}

// Sets only the fields that differ from the stored plan. The price is compared as a parsed amount,
// not as text, so in a currency with two decimals "50" and "50.00" both match a stored 5000 and
// send nothing. A price or sort order that cannot be read also leaves its field unset. Type and
// duration are not compared, because they are fixed once the plan exists.
server::PlanChanges planChangesOf(const db::PlanRow& stored, const PlanEdits& edits, const QString& currency)
{
    server::PlanChanges changes;
    const QString name = edits.name.trimmed();
    if (name != stored.name) changes.name = name;
    const std::optional<qint64> price = frame::parseAmountText(edits.priceText, currency);
    if (price && *price != stored.price) changes.price = price;
    if (edits.active != stored.isActive) changes.isActive = edits.active;
    const std::optional<qint64> sortOrder = readPlanInteger(edits.sortOrderText);
    if (sortOrder && *sortOrder != stored.sortOrder) changes.sortOrder = sortOrder;
    if (edits.audience != stored.audience) changes.audience = planServerAudience(edits.audience);
    return changes;
}

PlanEditor::PlanEditor(QObject* parent) : QObject(parent) {}

void PlanEditor::setApp(QObject* app)
{
    if (app_ == app) return;
    app_ = app;
    // The ports below capture this container as a bare pointer, so it must outlive every call made
    // through them.
    frame::ProviderContainer* c = frame::AppScope::containerFor(app);
    if (!c) return;
    PlanEditorPorts p;
    // Each call takes the repository of the moment and keeps it for the call's length.
    p.create = [c](QString name, server::PlanType type, qint64 days, qint64 price, server::PlanAudience audience) {
        return c->read(subscriptions::plansRepositoryProvider)
            .repository()
            .createPlan(std::move(name), type, days, price, audience);
    };
    p.update = [c](qint64 id, server::PlanChanges changes) {
        return c->read(subscriptions::plansRepositoryProvider).repository().updatePlan(id, changes);
    };
    p.remove = [c](qint64 id) { return c->read(subscriptions::plansRepositoryProvider).repository().deletePlan(id); };
    p.findPlan = [c](qint64 id) -> std::optional<db::PlanRow> {
        auto& plans = c->read(subscriptions::plansProvider);
        if (!plans.hasValue()) return std::nullopt;
        for (const db::PlanRow& row : plans.value()) {
            if (row.id == id) return row;
        }
        return std::nullopt;
    };
    p.english = [c] { return c->read(frame::localeProvider).state() == QLatin1String("en"); };
    p.isOwner = [c] { return planSessionIsOwner(*c); };
    p.gymCurrency = [c] { return planSessionCurrency(*c); };
    p.gymContext = [c] { return c->read(frame::gymContextProvider).value(); };
    p.showMessage = [c](const QString& text) { c->read(frame::messengerKeyProvider).show(text); };
    setPorts(std::move(p));
}

void PlanEditor::setPorts(PlanEditorPorts ports)
{
    // Replacing the ports can change the language and therefore the titles, labels and option
    // texts, so bindings are told to read again.
    ports_ = std::move(ports);
    emit changed();
}

void PlanEditor::begin(std::optional<db::PlanRow> plan)
{
    // The new number makes any save or delete still awaiting from an earlier opening discard its
    // outcome. That is also why saving_ can be reset below even if such a call has not returned.
    ++opening_;
    open_ = true;
    plan_ = std::move(plan);
    // Must be settled before price_ is formatted, because the number of decimals depends on the
    // currency.
    currency_ = planEditorCurrency(plan_, ports_.gymCurrency ? ports_.gymCurrency() : QString());
    name_ = plan_ ? plan_->name : QString();
    duration_ = plan_ ? QString::number(plan_->durationDays) : QStringLiteral("30");
    price_ = plan_ ? frame::formatMinorUnits(plan_->price, currency_) : QString();
    sortOrder_ = plan_ ? QString::number(plan_->sortOrder) : QStringLiteral("0");
    type_ = plan_ ? plan_->type : db::PlanType::membership;
    audience_ = plan_ ? plan_->audience : db::PlanAudience::all;
    active_ = plan_ ? plan_->isActive : true;
    saving_ = false;
    errorText_.clear();
    fieldErrors_.clear();
    shown_.clear();
    emit changed();
}

void PlanEditor::open(qint64 planId)
{
    std::optional<db::PlanRow> plan;
    // An id of 0 skips the lookup and starts a blank form for a new plan.
    if (planId != 0 && ports_.findPlan) plan = ports_.findPlan(planId);
    begin(std::move(plan));
}

QString PlanEditor::title() const
{
    return (isNew() ? plantexts::addPlan : plantexts::editPlan).pick(english());
}

QString PlanEditor::audienceName() const
{
    return planAudienceWire(audience_);
}

bool PlanEditor::priceHasDecimals() const
{
    return frame::currencyDecimals(currency_) > 0;
}

QString PlanEditor::priceLabel() const
{
    // Only the closing bracket is added here, so the translated prefix has to supply the opening
    // one.
    return plantexts::pricePrefix.pick(english()) + currency_ + QLatin1Char(')');
}

QString PlanEditor::historyRoute() const
{
    return plan_ ? QStringLiteral("/settings/plans/%1/history").arg(plan_->id) : QString();
}

QVariantList PlanEditor::typeOptions() const
{
    const bool en = english();
    // The values are the arguments chooseDaily takes: true for a daily plan, false for a
    // membership.
    return {QVariantMap{{"value", false}, {"label", plantexts::planMembership.pick(en)}},
            QVariantMap{{"value", true}, {"label", plantexts::planDaily.pick(en)}}};
}

QVariantList PlanEditor::audienceOptions() const
{
    const bool en = english();
    return {QVariantMap{{"value", QStringLiteral("all")}, {"label", plantexts::audienceAll.pick(en)}},
            QVariantMap{{"value", QStringLiteral("female")}, {"label", plantexts::audienceWomen.pick(en)}},
            QVariantMap{{"value", QStringLiteral("male")}, {"label", plantexts::audienceMen.pick(en)}}};
}

QString PlanEditor::setDurationText(const QString& text)
{
    // The filtered text is stored and also returned, so the caller can put it back in the field;
    // "30 days" comes back as "30". No change signal is emitted, unlike in the choose methods.
    duration_ = filterDigitsInput(text);
    return duration_;
}

QString PlanEditor::setPriceText(const QString& text)
{
    price_ = filterPriceInput(text, currency_);
    return price_;
}

QString PlanEditor::setSortOrderText(const QString& text)
{
    sortOrder_ = filterDigitsInput(text);
    return sortOrder_;
}

void PlanEditor::chooseDaily(bool daily)
{
    // The type of an existing plan is fixed, so the request is ignored.
    if (!isNew()) return;
    type_ = daily ? db::PlanType::daily : db::PlanType::membership;
    emit changed();
}

void PlanEditor::chooseAudience(const QString& audience)
{
    if (audience == QLatin1String("female")) {
        audience_ = db::PlanAudience::female;
    } else if (audience == QLatin1String("male")) {
        audience_ = db::PlanAudience::male;
    } else {
        audience_ = db::PlanAudience::all;
    }
    emit changed();
}

void PlanEditor::setActive(bool active)
{
    active_ = active;
    emit changed();
}

// Returns the message for a field that fails its check, or none. The sort order has no check here,
// so a message for it can only come from the server.
std::optional<QString> PlanEditor::localCheck(const QString& key) const
{
    const bool en = english();
    if (key == planNameKey) {
        if (name_.trimmed().isEmpty()) return plantexts::fieldRequired.pick(en);
    } else if (key == planDurationKey) {
        if (!readDurationDays(duration_)) return plantexts::durationRange.pick(en);
    } else if (key == planPriceKey) {
        // Tested before the general parse so that an amount that is too large gets the message
        // naming the limit rather than the one for an invalid amount.
        if (frame::amountTextAboveLargest(price_, currency_)) {
            const frame::GymContext ctx =
                ports_.gymContext ? ports_.gymContext()
                                  : frame::GymContext(en ? QStringLiteral("en") : QStringLiteral("ar"),
                                                      frame::DigitSetting::western, QStringLiteral("UTC"));
            return frame::largestAmountMessage(ctx, currency_, en);
        }
        if (!frame::parseAmountText(price_, currency_)) return plantexts::validAmount.pick(en);
    }
    return std::nullopt;
}

bool PlanEditor::validate()
{
    shown_.clear();
    QStringList keys{planNameKey};
    // Duration is asked for only on a new membership, since a daily plan is always saved as 1 day
    // and an existing plan's duration is not sent. Sort order applies only to an existing plan.
    if (isNew() && !daily()) keys << planDurationKey;
    keys << planPriceKey;
    if (!isNew()) keys << planSortOrderKey;
    for (const QString& key : keys) {
        std::optional<QString> message;
        // A message from the server wins over the local check, which cannot know the server's
        // reasons.
        if (fieldErrors_.contains(key)) {
            message = fieldErrors_.value(key);
        } else {
            message = localCheck(key);
        }
        if (message) shown_.insert(key, *message);
    }
    emit changed();
    return shown_.isEmpty();
}

void PlanEditor::saveNow()
{
    // The lambda captures nothing and takes the editor as a parameter, because parameters are
    // copied into the coroutine's frame while captures would die with the temporary lambda at the
    // first suspension.
    [](PlanEditor* self) -> QCoro::Task<> { co_await self->save(); }(this);
}

QCoro::Task<bool> PlanEditor::save()
{
    // Refuses a second save while one is running, and a save whose port has not been set.
    if (saving_ || (!ports_.create && isNew()) || (!ports_.update && !isNew())) co_return false;
    errorText_.clear();
    // Old server messages must go before validating; otherwise validate() would keep returning
    // them and a corrected field could never be saved.
    fieldErrors_.clear();
    if (!validate()) co_return false;
    // Dereferencing is sound because validate() has just parsed the same text. The same holds for
    // the duration of a new membership below.
    const qint64 price = *frame::parseAmountText(price_, currency_);
    saving_ = true;
    emit changed();

    // The editor may be destroyed or reopened during the await, so a guarded pointer and the
    // opening number are kept in the coroutine's frame.
    QPointer<PlanEditor> self(this);
    const int opening = opening_;
    std::optional<server::ApiException> refused;
    std::exception_ptr failed;
    try {
        if (isNew()) {
            const qint64 days = daily() ? 1 : *readDurationDays(duration_);
            const auto type = daily() ? server::PlanType::daily : server::PlanType::membership;
            co_await ports_.create(name_.trimmed(), type, days, price, planServerAudience(audience_));
        } else {
            const PlanEdits edits{.name = name_,
                                  .priceText = price_,
                                  .sortOrderText = sortOrder_,
                                  .active = active_,
                                  .audience = audience_};
            co_await ports_.update(plan_->id, planChangesOf(*plan_, edits, currency_));
        }
    } catch (const server::ApiException& e) {
        refused = e;
    } catch (...) {
        failed = std::current_exception();
    }
    // A closed sheet, or a later opening of it, is another form: the outcome is dropped.
    if (!self || !open_ || opening_ != opening) co_return !refused && !failed;
    // Reached only when the form is still the one that started the save; a dropped outcome leaves
    // saving_ alone because it may belong to a later opening.
    saving_ = false;
    const bool en = english();
    if (refused) {
        const QString language = en ? QStringLiteral("en") : QStringLiteral("ar");
        if (refused->code() == server::ApiErrorCode::validationFailed && !refused->details().isEmpty()) {
            for (const QString& key : {planNameKey, planDurationKey, planPriceKey, planSortOrderKey}) {
                if (const auto message = planFieldMessage(*refused, key)) fieldErrors_.insert(key, *message);
            }
            // Details that name none of the four fields would otherwise leave the user without any
            // message, so the general text is shown instead.
            if (fieldErrors_.isEmpty()) errorText_ = server::errorMessageFor(*refused, language);
            // Rebuilds the shown errors so the server's messages appear beside their fields.
            validate();
        } else {
            errorText_ = server::errorMessageFor(*refused, language);
        }
        emit changed();
        co_return false;
    }
    if (failed) {
        // Not the server's refusal: the sheet keeps what was typed and says so plainly.
        try {
            std::rethrow_exception(failed);
        } catch (const std::exception& e) {
            qCWarning(planEditorLog) << "saving a plan failed:" << e.what();
        } catch (...) {
            qCWarning(planEditorLog) << "saving a plan failed";
        }
        errorText_ = plantexts::somethingWentWrong.pick(en);
        emit changed();
        co_return false;
    }
    emit changed();
    if (ports_.showMessage) ports_.showMessage(plantexts::saved.pick(en));
    emit closeRequested();
    co_return true;
}

void PlanEditor::askDelete()
{
    // Only asks for confirmation; the removal happens in answerDelete once the user has agreed.
    if (!canDelete() || saving_) return;
    emit deleteConfirmRequested();
}

void PlanEditor::answerDeleteNow(bool confirmed)
{
    [](PlanEditor* self, bool yes) -> QCoro::Task<> { co_await self->answerDelete(yes); }(this, confirmed);
}

QCoro::Task<bool> PlanEditor::answerDelete(bool confirmed)
{
    // The state is checked again because the form may have changed while the confirmation was
    // showing.
    if (!confirmed || !open_ || !plan_ || !ports_.remove) co_return false;
    QPointer<PlanEditor> self(this);
    const int opening = opening_;
    const bool en = english();
    std::exception_ptr failed;
    try {
        co_await ports_.remove(plan_->id);
    } catch (...) {
        failed = std::current_exception();
    }
    // self has to be tested first, since the other two conditions read members of an object that
    // may be gone. The caller still learns whether the removal succeeded.
    if (!self || !open_ || opening_ != opening) co_return !failed;
    if (failed) {
        errorText_ = server::localWriteErrorMessage(en ? QStringLiteral("en") : QStringLiteral("ar"), failed);
        emit changed();
        co_return false;
    }
    if (ports_.showMessage) ports_.showMessage(plantexts::planDeleted.pick(en));
    emit closeRequested();
    co_return true;
}

QVariantMap PlanEditor::texts() const
{
    const bool en = english();
    return {{"name", plantexts::planName.pick(en)},
            {"type", plantexts::planType.pick(en)},
            {"duration", plantexts::durationDays.pick(en)},
            {"planFor", plantexts::planFor.pick(en)},
            {"priceNote", plantexts::priceNote.pick(en)},
            {"active", plantexts::activePlan.pick(en)},
            {"activeNote", plantexts::activePlanNote.pick(en)},
            {"position", plantexts::positionInList.pick(en)},
            {"save", subscriptions::texts::save.pick(en)},
            {"history", plantexts::priceHistory.pick(en)},
            {"deletePlan", plantexts::deletePlan.pick(en)},
            {"deleteTitle", plantexts::deleteTitle.pick(en)},
            {"deleteBody", plantexts::deleteBody.pick(en)},
            {"cancel", plantexts::cancel.pick(en)},
            {"deleteConfirm", plantexts::deleteConfirm.pick(en)}};
}

}  // namespace korvane::subscriptionsviews
