#include "app/members/views/dropin_sheet.h"

#include "app/frame/app_localizations.h"
#include "app/frame/frame_providers.h"
#include "app/frame/views/app_scope.h"
#include "app/members/core/desk_session.h"
#include "app/members/core/phone_number.h"
#include "app/members/data/members_providers.h"
#include "app/members/views/checkin_rules.h"
#include "app/members/views/members_texts.h"
#include "app/server/api_error.h"
#include "app/server/session/session_controller.h"
#include "app/subscriptions/data/subscriptions_providers.h"

#include <QPointer>

namespace korvane::membersviews {

namespace {
using frame::AppText;
constexpr const AppText& title = texts::dropIn;
constexpr AppText noPlansOwner{"لا توجد خطة دخول يومي بعد. أضفها من الإعدادات ← الخطط.",
                               "No drop-in plan yet. Add one in Settings → Plans."};
constexpr AppText noPlansStaff{"لا توجد خطة دخول يومي بعد. اطلب من مالك النادي إضافتها.",
                               "No drop-in plan yet. Ask the gym owner to add one."};
constexpr AppText guest{"الزائر", "Guest"};
constexpr AppText man{"رجل", "Man"};
constexpr AppText woman{"امرأة", "Woman"};
constexpr AppText chooseGuestGender{"اختر: رجل أو امرأة", "Choose: man or woman"};
constexpr AppText noSuitable{"لا توجد خطة دخول يومي مناسبة.", "No daily plan suits this guest."};
constexpr AppText planLabel{"الخطة", "Plan"};
constexpr AppText amountLabel{"المبلغ", "Amount"};
constexpr AppText amountFixed{"السعر حسب الخطة", "Price set by the plan"};
constexpr AppText amountInvalid{"اكتب مبلغاً صحيحاً.", "Enter a valid amount."};
constexpr AppText nameLabel{"اسم الزائر (اختياري)", "Guest name (optional)"};
constexpr AppText guestPhoneLabel{"هاتف الزائر (اختياري)", "Guest phone (optional)"};
constexpr AppText done{"تم", "Done"};
constexpr AppText recorded{"سُجّل دخول يومي: ", "Drop-in recorded: "};
}  // namespace

QString dropInCurrency(const db::PlanRow& plan, const QString& gymCurrency)
{
    if (plan.currency && !plan.currency->isEmpty()) return *plan.currency;
    return gymCurrency.isEmpty() ? QStringLiteral("SYP") : gymCurrency;
}

QString dropInChipLabel(const db::PlanRow& plan, const frame::GymContext& ctx, bool english, const QString& gymCurrency)
{
    QStringList parts{plan.name};
    if (plan.audience == db::PlanAudience::male) parts << texts::men.pick(english);
    if (plan.audience == db::PlanAudience::female) parts << texts::women.pick(english);
    parts << ctx.formatMoney(plan.price, dropInCurrency(plan, gymCurrency));
    return parts.join(QStringLiteral(" · "));
}

DropInController::DropInController(QObject* parent) : QObject(parent) {}

void DropInController::setApp(QObject* app)
{
    if (app_ == app) return;
    app_ = app;
    frame::ProviderContainer* c = frame::AppScope::containerFor(app);
    if (!c) return;
    DropInPorts p;
    // Every reader shares the one watched query, so the sheet sees what a pull wrote at once.
    p.dailyPlans = &c->read(subscriptions::dailyPlansProvider);
    p.record = [c](qint64 amount, std::optional<db::Gender> g, QString name, std::optional<QString> phone,
                   db::PlanRow plan) {
        return c->read(members::dropInServiceProvider)
            .service()
            .record(amount, g, std::move(name), std::move(phone), std::move(plan));
    };
    auto role = [c]() -> std::optional<server::UserRole> {
        auto* controller = dynamic_cast<session::SessionController*>(&c->read(frame::sessionProvider));
        if (!controller || !controller->session()) return std::nullopt;
        return controller->session()->user.role;
    };
    p.isOwner = [role] { return role() == server::UserRole::owner; };
    p.customPriceAllowed = [c, role] {
        const auto r = role();
        if (!r) return false;
        if (*r == server::UserRole::owner) return true;
        auto* controller = dynamic_cast<session::SessionController*>(&c->read(frame::sessionProvider));
        return controller->session()->gym.settings.staffCanOverridePrice;
    };
    p.gymContext = [c] { return c->read(frame::gymContextProvider).value(); };
    p.language = [c] { return c->read(frame::localeProvider).state(); };
    p.country = [c] { return members::deskCountry(c->read(members::deskSessionProvider).state()); };
    p.gymCurrency = [c] {
        const auto& s = c->read(members::deskSessionProvider).state();
        return s ? s->currency : QString();
    };
    p.showMessage = [c](const QString& text) { c->read(frame::messengerKeyProvider).show(text); };
    p.success = successFeedback;
    setPorts(std::move(p));
}

void DropInController::setPorts(DropInPorts ports)
{
    disconnect(plansWatch_);
    ports_ = std::move(ports);
    if (ports_.dailyPlans) {
        plansWatch_ = connect(ports_.dailyPlans, &frame::Notifier::changed, this, [this] {
            followPlans();
            emit changed();
        });
    }
    followPlans();
    emit changed();
}

void DropInController::followPlans()
{
    // A closed sheet keeps what it showed; the next opening reads the plans again.
    if (!open_ || !ports_.dailyPlans) return;
    const DailyPlansState& state = *ports_.dailyPlans;
    if (state.isLoading() && !state.hasValue()) return;
    // A failed read offers no plan rather than stale ones.
    plans_ = state.hasValue() ? state.value() : QList<db::PlanRow>{};
    loaded_ = true;
    choosePlanIfNeeded();
}

bool DropInController::english() const
{
    return ports_.language && ports_.language() == QLatin1String("en");
}

QString DropInController::noPlansText() const
{
    return (ports_.isOwner && ports_.isOwner() ? noPlansOwner : noPlansStaff).pick(english());
}

QList<db::PlanRow> DropInController::eligible() const
{
    return members::eligibleDropInPlans(plans_, gender_);
}

std::optional<db::PlanRow> DropInController::selectedPlan() const
{
    if (!chosen_) return std::nullopt;
    for (const auto& p : eligible()) {
        if (p.id == chosen_->id) return p;
    }
    return std::nullopt;
}

QVariantList DropInController::planChips() const
{
    const auto offered = eligible();
    QVariantList out;
    if (offered.size() < 2 || !ports_.gymContext) return out;
    const frame::GymContext ctx = ports_.gymContext();
    for (const auto& p : offered) {
        out.append(QVariantMap{{"value", p.id}, {"label", dropInChipLabel(p, ctx, english(), gymCurrency())}});
    }
    return out;
}

void DropInController::open()
{
    ++opening_;
    open_ = true;
    saving_ = false;
    // Every opening is a new guest: nothing typed or chosen for the last one stays.
    gender_.reset();
    genderError_ = false;
    chosen_.reset();
    amountText_.clear();
    name_.clear();
    phone_.clear();
    amountError_.clear();
    phoneError_.clear();
    errorText_.clear();
    followPlans();
    emit changed();
}

void DropInController::choosePlanIfNeeded()
{
    const auto offered = eligible();
    if (!selectedPlan() && !offered.isEmpty()) applyPlan(offered.first());
}

void DropInController::applyPlan(const db::PlanRow& plan)
{
    chosen_ = plan;
    amountText_ = frame::formatMinorUnits(plan.price, dropInCurrency(plan, gymCurrency()));
    amountError_.clear();
}

void DropInController::chooseGender(int index)
{
    if (index != 0 && index != 1) return;
    gender_ = index == 0 ? db::Gender::m : db::Gender::f;
    genderError_ = false;
    choosePlanIfNeeded();
    emit changed();
}

void DropInController::selectPlan(qint64 planId)
{
    for (const auto& p : eligible()) {
        if (p.id == planId) {
            applyPlan(p);
            emit changed();
            return;
        }
    }
}

QString DropInController::amountMoney() const
{
    const std::optional<db::PlanRow> plan = selectedPlan();
    if (!plan || !ports_.gymContext) return {};
    return ports_.gymContext().formatMoney(plan->price, dropInCurrency(*plan, gymCurrency()));
}

void DropInController::setAmountText(const QString& text)
{
    amountText_ = text;
}

void DropInController::saveNow()
{
    [](DropInController* self) -> QCoro::Task<> { co_await self->save(); }(this);
}

QCoro::Task<bool> DropInController::save()
{
    const std::optional<db::PlanRow> plan = selectedPlan();
    if (!plan || saving_ || !ports_.record) co_return false;
    const bool en = english();
    const QString currency = dropInCurrency(*plan, gymCurrency());
    // Field checks first, each under its field.
    std::optional<qint64> typed;
    amountError_.clear();
    if (amountEditable()) {
        typed = frame::parseAmountText(amountText_, currency);
        if (frame::amountTextAboveLargest(amountText_, currency)) {
            const frame::GymContext ctx = ports_.gymContext
                                              ? ports_.gymContext()
                                              : frame::GymContext(en ? QStringLiteral("en") : QStringLiteral("ar"),
                                                                  frame::DigitSetting::western, QStringLiteral("UTC"));
            amountError_ = frame::largestAmountMessage(ctx, currency, en);
        } else if (!typed || *typed < 0) {
            amountError_ = amountInvalid.pick(en);
        }
    }
    phoneError_.clear();
    std::optional<QString> phone;
    if (!phone_.trimmed().isEmpty()) {
        phone = members::normalizePhoneE164(phone_, ports_.country ? ports_.country() : QStringLiteral("SY"));
        if (!phone) {
            phoneError_ = texts::phoneInvalid.pick(en) + frame::bidiIsolate(frame::texts::phoneSample.pick(true))
                          + QStringLiteral(".");
        }
    }
    if (!gender_) {
        genderError_ = true;
        emit changed();
        co_return false;
    }
    if (!amountError_.isEmpty() || !phoneError_.isEmpty()) {
        emit changed();
        co_return false;
    }
    saving_ = true;
    errorText_.clear();
    emit changed();
    const qint64 amount = amountEditable() ? *typed : plan->price;
    QPointer<DropInController> self(this);
    const int opening = opening_;
    std::exception_ptr error;
    try {
        co_await ports_.record(amount, gender_, name_, phone, *plan);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self) co_return false;
    // A later opening of the sheet is another form: this recording leaves it alone.
    const bool sameOpening = opening_ == opening;
    if (error) {
        if (sameOpening) {
            // The sheet keeps its input so the desk can try again.
            saving_ = false;
            errorText_ = server::localWriteErrorMessage(en ? QStringLiteral("en") : QStringLiteral("ar"), error);
            emit changed();
        }
        co_return false;
    }
    if (ports_.success) ports_.success();
    if (!open_ || !sameOpening) co_return true;
    emit closeRequested();
    if (ports_.showMessage && ports_.gymContext) {
        ports_.showMessage(recorded.pick(en) + ports_.gymContext().formatMoney(amount, currency));
    }
    co_return true;
}

QVariantMap DropInController::texts() const
{
    const bool en = english();
    return {{"title", title.pick(en)},
            {"guest", guest.pick(en)},
            {"man", man.pick(en)},
            {"woman", woman.pick(en)},
            {"chooseGender", chooseGuestGender.pick(en)},
            {"noSuitable", noSuitable.pick(en)},
            {"plan", planLabel.pick(en)},
            {"amount", amountLabel.pick(en)},
            {"amountFixed", amountFixed.pick(en)},
            {"name", nameLabel.pick(en)},
            {"phone", guestPhoneLabel.pick(en)},
            {"done", done.pick(en)}};
}

}  // namespace korvane::membersviews
