/*
 * Shows one plan's price changes by joining three sources: the server's history for that plan,
 * local staff names and the watched plans list. The controller needs both an app and a plan id, in
 * either order, and attaches once it has them. Attaching replaces its subscriptions, and a change
 * in any source makes QML read the rows, title and texts again. The history state is shared per
 * plan id through the provider, so asking again updates whoever watches it.
 */
#include "app/subscriptions/views/price_history.h"

#include "app/frame/frame_providers.h"
#include "app/frame/views/app_scope.h"
#include "app/members/core/desk_session.h"
#include "app/server/api_error.h"
#include "app/subscriptions/views/plans_screen.h"
#include "app/subscriptions/views/plans_texts.h"

namespace korvane::subscriptionsviews {

namespace {

// A free coroutine so that the container pointer and the id are parameters kept in its frame; the
// loader lambda that calls it only passes them on.
QCoro::Task<PriceChanges> askPriceHistory(frame::ProviderContainer* c, qint64 planId)
{
    co_return co_await c->read(subscriptions::plansRepositoryProvider).repository().priceHistory(planId);
}

}  // namespace

PriceHistoryState::PriceHistoryState(Loader load) : load_(std::move(load))
{
    // Loading begins on construction, so the first reader finds a request already started and need
    // not ask for one.
    invalidate();
}

void PriceHistoryState::invalidate()
{
    // Calls the loader anew each time, since a task stands for one request and cannot be run
    // again.
    run(load_());
}

// Keyed by plan id, so each plan has its own state and one plan's answer never appears under
// another.
const frame::ProviderFamily<PriceHistoryState, qint64> priceHistoryProvider{
    QStringLiteral("priceHistoryProvider"), [](frame::ProviderContainer& c, const qint64& planId) {
        frame::ProviderContainer* container = &c;
        return std::make_unique<PriceHistoryState>([container, planId] { return askPriceHistory(container, planId); });
    }};

const frame::Provider<StaffNamesQuery> staffNamesProvider{
    QStringLiteral("staffNamesProvider"), [](frame::ProviderContainer& c) {
        db::AppDatabase& database = c.read(frame::appDatabaseProvider);
        return std::make_unique<StaffNamesQuery>(
            database.watchRows(database.users()).map<StaffNames>([](const QList<db::UserRow>& users) {
                // A new map is built from the full user list at every change, so renamed and
                // removed users need no separate handling.
                StaffNames names;
                for (const db::UserRow& u : users) names.insert(u.id, u.name);
                return names;
            }));
    }};

QVariantMap PriceChangeRow::toMap() const
{
    return {{"oldPrice", oldPrice}, {"newPrice", newPrice}, {"subtitle", subtitle}};
}

PriceChangeRow priceChangeRow(const server::PriceHistory& change, const frame::GymContext& ctx, const QString& currency,
                              const StaffNames& names, bool english)
{
    PriceChangeRow row;
    row.oldPrice = ctx.formatMoney(change.oldPrice, currency);
    row.newPrice = ctx.formatMoney(change.newPrice, currency);
    // Looks for the entry itself rather than a default value, which keeps a known user with an
    // empty name apart from an unknown id. If 12 is not in the map, the subtitle ends in "by" and
    // 12 in the gym's digits.
    const auto name = names.constFind(change.changedBy);
    const QString who =
        name != names.constEnd() ? *name : frame::bidiIsolate(frame::formatCount(ctx, change.changedBy));
    row.subtitle =
        ctx.formatDateTime(change.changedAt) + QStringLiteral(" · ") + plantexts::changedByPrefix.pick(english) + who;
    return row;
}

PriceHistoryController::PriceHistoryController(QObject* parent) : QObject(parent) {}

void PriceHistoryController::setApp(QObject* app)
{
    if (app_ == app) return;
    app_ = app;
    c_ = frame::AppScope::containerFor(app);
    attach();
}

void PriceHistoryController::setPlanId(qint64 id)
{
    if (planId_ == id) return;
    planId_ = id;
    attach();
}

void PriceHistoryController::attach()
{
    // The old connections go first; otherwise a switch from plan 3 to plan 5 would leave plan 3's
    // history still triggering redraws, and shared sources would signal twice.
    for (const auto& connection : watching_) disconnect(connection);
    watching_.clear();
    // The id starts at -1, meaning not set yet. Whichever of app and id arrives first stops here,
    // and the second completes the setup.
    if (!c_ || planId_ < 0) {
        emit changed();
        return;
    }
    // Reading may create the state, whose constructor already loads. The first-watch test below
    // therefore skips a second request, and it must run first because it also marks the state as
    // watched. A request still running is joined, not repeated.
    history_ = &c_->read(priceHistoryProvider, planId_);
    // The answer is never kept from one opening to the next: a later screen that finds
    // it finished asks the server again.
    if (!history_->firstWatch() && !history_->isLoading()) history_->invalidate();
    staff_ = &c_->read(staffNamesProvider);
    plans_ = &c_->read(subscriptions::plansProvider);
    for (frame::Notifier* n : std::initializer_list<frame::Notifier*>{
             history_.data(), staff_.data(), plans_.data(), &c_->read(frame::gymContextProvider),
             &c_->read(frame::localeProvider), &c_->read(members::deskSessionProvider)}) {
        watching_ << connect(n, &frame::Notifier::changed, this, &PriceHistoryController::changed);
    }
    emit changed();
}

bool PriceHistoryController::english() const
{
    return c_ && c_->read(frame::localeProvider).state() == QLatin1String("en");
}

std::optional<db::PlanRow> PriceHistoryController::plan() const
{
    // Before the plans have loaded, or when the id is not among them, the title goes without a
    // name and the prices use the gym's currency.
    if (!plans_ || !plans_->hasValue()) return std::nullopt;
    for (const db::PlanRow& row : plans_->value()) {
        if (row.id == planId_) return row;
    }
    return std::nullopt;
}

QString PriceHistoryController::currency() const
{
    const std::optional<db::PlanRow> p = plan();
    if (p && p->currency && !p->currency->isEmpty()) return *p->currency;
    return c_ ? planSessionCurrency(*c_) : QString();
}

QString PriceHistoryController::title() const
{
    const QString base = plantexts::priceHistory.pick(english());
    const std::optional<db::PlanRow> p = plan();
    return p ? base + QStringLiteral(" · ") + p->name : base;
}

QString PriceHistoryController::body() const
{
    // Loading is tested before the error, so a retry shows as loading while it runs. The value is
    // read only after both are ruled out.
    if (!history_ || history_->isLoading()) return QStringLiteral("loading");
    if (history_->phase() == PriceHistoryState::Phase::Error) return QStringLiteral("failure");
    return history_->value().isEmpty() ? QStringLiteral("empty") : QStringLiteral("list");
}

QVariantList PriceHistoryController::rows() const
{
    QVariantList out;
    // Passing this check also proves that the history exists and holds a value, which the loop
    // below relies on.
    if (body() != QLatin1String("list") || !c_) return out;
    const frame::GymContext ctx = c_->read(frame::gymContextProvider).value();
    // Rows do not wait for the staff list: until it loads they show ids, and its change signal
    // then brings the names.
    const StaffNames names = staff_ && staff_->hasValue() ? staff_->value() : StaffNames{};
    const QString code = currency();
    for (const server::PriceHistory& change : history_->value()) {
        out.append(priceChangeRow(change, ctx, code, names, english()).toMap());
    }
    return out;
}

QString PriceHistoryController::failureText() const
{
    // The phase is checked first because rethrowing an empty exception pointer is undefined
    // behaviour.
    if (!history_ || history_->phase() != PriceHistoryState::Phase::Error) return {};
    const bool en = english();
    try {
        // The stored exception has to be thrown again to recover its type: a server error gets its
        // own message, anything else the general one.
        std::rethrow_exception(history_->error());
    } catch (const server::ApiException& e) {
        return server::errorMessageFor(e, en ? QStringLiteral("en") : QStringLiteral("ar"));
    } catch (...) {
        return plantexts::somethingWentWrong.pick(en);
    }
}

QVariantMap PriceHistoryController::texts() const
{
    const bool en = english();
    return {{"unchanged", plantexts::priceUnchanged.pick(en)}, {"tryAgain", plantexts::tryAgain.pick(en)}};
}

void PriceHistoryController::retry()
{
    if (history_) history_->invalidate();
}

}  // namespace korvane::subscriptionsviews
