/*
 * Turns the stored plans into the owner's list and keeps it current. Setting the app builds ports
 * that read the container at call time, then subscribes to the plans query, the currency notice,
 * the locale, the gym context and the session. The plans query drives a loading, failed or loaded
 * state; the texts and tiles are not cached but rebuilt at each read, so a bare change signal is
 * enough to redraw them. A refresh starts last and brings its result back through the watched
 * query, not through a return value. Some helpers here also serve the price history.
 */
#include "app/subscriptions/views/plans_screen.h"

#include "app/frame/app_localizations.h"
#include "app/frame/frame_providers.h"
#include "app/frame/views/app_scope.h"
#include "app/members/core/desk_session.h"
#include "app/subscriptions/data/subscriptions_providers.h"
#include "app/subscriptions/views/plans_texts.h"

#include <QLoggingCategory>
#include <QPointer>

namespace korvane::subscriptionsviews {

namespace {

Q_LOGGING_CATEGORY(plansScreenLog, "korvane.plans.screen")

}  // namespace

QString planAudienceWire(db::PlanAudience a)
{
    // No default branch, so a compiler can warn when an audience is added. The case for everyone
    // leaves the switch and shares the final return, which also catches a value outside the enum.
    switch (a) {
    case db::PlanAudience::female:
        return QStringLiteral("female");
    case db::PlanAudience::male:
        return QStringLiteral("male");
    case db::PlanAudience::all:
        break;
    }
    return QStringLiteral("all");
}

bool planSessionIsOwner(frame::ProviderContainer& c)
{
    const auto& s = c.read(members::deskSessionProvider).state();
    // Without a session the answer is false, so owner rights are denied until someone has signed
    // in.
    return s && s->role == QLatin1String("owner");
}

QString planSessionCurrency(frame::ProviderContainer& c)
{
    const auto& s = c.read(members::deskSessionProvider).state();
    return s ? s->currency : QString();
}

QVariantMap PlanTileView::toMap() const
{
    return {{"planId", planId}, {"name", name},         {"audience", audience}, {"subtitle", subtitle},
            {"price", price},   {"iconName", iconName}, {"inactive", inactive}};
}

PlanTileView planTileView(const db::PlanRow& plan, const frame::GymContext& ctx, bool english,
                          const QString& gymCurrency)
{
    PlanTileView v;
    v.planId = plan.id;
    v.name = plan.name;
    v.audience = planAudienceWire(plan.audience);
    v.inactive = !plan.isActive;
    // A daily plan's subtitle leaves its duration out. A membership of 30 days gets the membership
    // word, the dot and the localized count for 30, whose digits are then rewritten for the gym.
    if (plan.type == db::PlanType::daily) {
        v.iconName = QStringLiteral("calendar-day");
        v.subtitle = plantexts::planDaily.pick(english);
    } else {
        v.iconName = QStringLiteral("membership");
        const auto l10n = frame::lookupAppLocalizations(english ? QStringLiteral("en") : QStringLiteral("ar"));
        v.subtitle = plantexts::planMembership.pick(english) + QStringLiteral(" · ")
                     + ctx.localizeDigits(l10n->daysCount(plan.durationDays));
    }
    // A missing currency and an empty one count alike: a plan with "" in a gym using "USD" is
    // priced in USD. With neither set, the formatter receives an empty code.
    const QString currency = plan.currency && !plan.currency->isEmpty() ? *plan.currency : gymCurrency;
    v.price = ctx.formatMoney(plan.price, currency);
    return v;
}

QString currencyNoticeText(const QString& code, bool english)
{
    // The code is isolated because Latin letters inside an Arabic sentence could otherwise reorder
    // the text around them. For "USD" in English the parts join as "Currency changed to USD —
    // review your plan prices".
    return plantexts::currencyChangedPrefix.pick(english) + frame::bidiIsolate(code)
           + plantexts::currencyChangedSuffix.pick(english);
}

PlansScreenController::PlansScreenController(QObject* parent) : QObject(parent) {}

void PlansScreenController::setApp(QObject* app)
{
    if (app_ == app) return;
    app_ = app;
    frame::ProviderContainer* c = frame::AppScope::containerFor(app);
    // Without a container the ports stay empty, and their readers allow for that: texts fall back
    // to Arabic, tiles come out empty and a refresh does nothing.
    if (!c) return;
    // Each port asks the container when called instead of storing an answer, so a switch of
    // language or currency shows at the next read.
    PlansScreenPorts p;
    p.refresh = [c]() { return c->read(subscriptions::plansRepositoryProvider).repository().refresh(); };
    p.dismissNotice = [c]() { return c->read(subscriptions::plansCurrencyNoticeProvider).dismiss(); };
    p.gymContext = [c] { return c->read(frame::gymContextProvider).value(); };
    p.english = [c] { return c->read(frame::localeProvider).state() == QLatin1String("en"); };
    p.gymCurrency = [c] { return planSessionCurrency(*c); };
    setPorts(std::move(p));

    auto& plans = c->read(subscriptions::plansProvider);
    auto follow = [this, &plans] {
        // A value is tested before the error phase, so a query reporting both still shows its
        // list.
        if (plans.hasValue()) {
            setPlans(plans.value());
        } else if (plans.phase() == subscriptions::PlanListQuery::Phase::Error) {
            setFailed();
        } else {
            setLoading();
        }
    };
    connect(&plans, &frame::Notifier::changed, this, follow);
    // The connection reports only later changes, so the state already there has to be taken over
    // by hand. The notice below is handled the same way.
    follow();
    auto& notice = c->read(subscriptions::plansCurrencyNoticeProvider);
    connect(&notice, &frame::Notifier::changed, this, [this, &notice] { setNotice(notice.state()); });
    setNotice(notice.state());
    // These three hold nothing the controller copies. Their change only tells QML to read again
    // the texts, prices and digits derived from them.
    for (frame::Notifier* n :
         std::initializer_list<frame::Notifier*>{&c->read(frame::localeProvider), &c->read(frame::gymContextProvider),
                                                 &c->read(members::deskSessionProvider)}) {
        connect(n, &frame::Notifier::changed, this, &PlansScreenController::changed);
    }
    startRefresh();
}

void PlansScreenController::setPorts(PlansScreenPorts ports)
{
    ports_ = std::move(ports);
    emit changed();
}

void PlansScreenController::setLoading()
{
    state_ = State::loading;
    emit changed();
}

void PlansScreenController::setPlans(QList<db::PlanRow> plans)
{
    plans_ = std::move(plans);
    state_ = State::loaded;
    emit changed();
}

void PlansScreenController::setFailed()
{
    // The rows held so far stay in memory, but tiles come only from the loaded state, so they are
    // not shown beside the failure.
    state_ = State::failed;
    emit changed();
}

void PlansScreenController::setNotice(std::optional<QString> code)
{
    notice_ = std::move(code);
    emit changed();
}

void PlansScreenController::startRefresh()
{
    if (!ports_.refresh) return;
    // Not awaited: the list follows whatever the refresh writes, and a failed refresh
    // leaves it as it was without a word.
    [](std::function<QCoro::Task<void>()> refresh) -> QCoro::Task<> {
        // The callable arrives as a parameter because the coroutine frame keeps its own copy. A
        // capture would belong to the temporary lambda, which is gone once the coroutine first
        // suspends. Nothing here touches the controller, so the work can outlive it.
        try {
            co_await refresh();
        } catch (const std::exception& e) {
            qCWarning(plansScreenLog) << "refreshing the plans failed:" << e.what();
        } catch (...) {
            qCWarning(plansScreenLog) << "refreshing the plans failed";
        }
    }(ports_.refresh);
}

void PlansScreenController::dismissNotice()
{
    if (!ports_.dismissNotice) return;
    [](std::function<QCoro::Task<void>()> dismiss) -> QCoro::Task<> {
        try {
            // The await sits inside the try, so a failure during the dismissal ends in the log and
            // does not escape the coroutine.
            co_await dismiss();
        } catch (...) {
            qCWarning(plansScreenLog) << "closing the currency notice failed";
        }
    }(ports_.dismissNotice);
}

QString PlansScreenController::body() const
{
    switch (state_) {
    case State::loading:
        return QStringLiteral("loading");
    case State::failed:
        return QStringLiteral("failure");
    case State::loaded:
        break;
    }
    // Emptiness is judged only once loaded; before that an empty list means no answer yet, not a
    // gym without plans.
    return plans_.isEmpty() ? QStringLiteral("empty") : QStringLiteral("list");
}

QVariantList PlansScreenController::tiles(bool active) const
{
    QVariantList out;
    if (state_ != State::loaded || !ports_.gymContext) return out;
    // Context and currency are read once per build, so the rows of one section agree with each
    // other.
    const frame::GymContext ctx = ports_.gymContext();
    const QString currency = ports_.gymCurrency ? ports_.gymCurrency() : QString();
    for (const db::PlanRow& plan : plans_) {
        if (plan.isActive == active) out.append(planTileView(plan, ctx, english(), currency).toMap());
    }
    return out;
}

QString PlansScreenController::noticeText() const
{
    return notice_ ? currencyNoticeText(*notice_, english()) : QString();
}

QVariantMap PlansScreenController::texts() const
{
    const bool en = english();
    return {{"title", plantexts::plansTitle.pick(en)},       {"addPlan", plantexts::addPlan.pick(en)},
            {"empty", plantexts::noPlansYet.pick(en)},       {"failure", plantexts::somethingWentWrong.pick(en)},
            {"active", plantexts::activePlans.pick(en)},     {"inactive", plantexts::inactivePlans.pick(en)},
            {"closeNotice", plantexts::closeNotice.pick(en)}};
}

}  // namespace korvane::subscriptionsviews
