/*
 * Keeps the local plans table in step with the server and supplies the queries that screens watch.
 * New and changed plans go to the server first, and its answer is stored through
 * upsertServerPlan(); refresh() stores the whole list in one batch, and both paths build their
 * rows with planRowOf(). Archiving runs the other way: deletePlan() changes the row and queues an
 * outbox operation in one transaction, and calls afterWrite only after the commit. The currency
 * notice lives both in notifier state and in the preferences.
 */
#include "app/subscriptions/data/plans_repository.h"

#include "app/frame/preferences_store.h"
#include "app/subscriptions/data/subscriptions_repository.h"

#include <QLoggingCategory>

namespace korvane::subscriptions {

Q_LOGGING_CATEGORY(lcPlans, "korvane.subscriptions.plans")

using db::DateTime;
using db::SqlValue;

sync::OutboxPayload planDeletePayload(qint64 planId)
{
    sync::OutboxPayload p;
    p.add(QStringLiteral("id"), planId);
    return p;
}

db::PlansCompanion planRowOf(const server::Plan& plan, const DateTime& syncedAt)
{
    db::PlansCompanion row;
    row.id = plan.id;
    row.name = plan.name;
    // Both enums cross over by their wire text, so a type or audience the server can name must
    // also be one that db::parseEnum knows.
    row.type = db::parseEnum<db::PlanType>(server::wireText(plan.type));
    row.durationDays = plan.durationDays;
    row.price = plan.price;
    row.currency = plan.currency;
    row.isActive = plan.isActive;
    row.sortOrder = plan.sortOrder;
    row.audience = db::parseEnum<db::PlanAudience>(server::wireText(plan.audience));
    row.updatedAt = plan.updatedAt ? std::optional<DateTime>(DateTime::fromQDateTime(*plan.updatedAt).toUtc())
                                   : std::optional<DateTime>();
    row.syncedAt = std::optional<DateTime>(syncedAt);
    return row;
}

PlansRepository::PlansRepository(db::AppDatabase& database, server::ApiClient& api, Sources sources)
    : db_(&database), api_(&api), sources_(std::move(sources))
{
}

QCoro::Task<void> PlansRepository::refresh()
{
    // Taken before the first co_await, because db_ and api_ are used again after a suspension,
    // when the holder may already have let go of the repository.
    const auto keep = frame::keepAlive(this);
    // Runs in the background whenever the plans screen opens: nothing may escape it.
    QList<server::Plan> plans;
    // Read once, so all rows of one refresh carry the same synced_at.
    const DateTime now = deviceNow();
    // The list is captured by reference: it is empty here and is filled by listPlans() before the
    // batch runs this.
    std::function<void(db::Batch&)> fill = [&plans, &now, this](db::Batch& b) {
        for (const server::Plan& p : plans) {
            b.insertOrUpdate(db_->plans(), planRowOf(p, now));
        }
    };
    try {
        plans = co_await api_->listPlans();
        // Only upserts, so a plan missing from the answer keeps its row. A failed request throws
        // before this line and leaves the table untouched.
        co_await db_->batch(fill);
    } catch (const server::ApiException&) {
        // Offline or refused: the stored copy stays usable.
    } catch (const std::exception& e) {
        qCWarning(lcPlans) << "plans refresh failed:" << e.what();
    } catch (...) {
        qCWarning(lcPlans) << "plans refresh failed";
    }
}

// The plan is taken by value: the coroutine frame owns it, whatever the caller does while the
// write is suspended.
QCoro::Task<void> PlansRepository::upsertServerPlan(server::Plan plan)
{
    const auto keep = frame::keepAlive(this);
    const db::PlansCompanion row = planRowOf(plan, deviceNow());
    co_await db_->insertOrUpdate(db_->plans(), row);
}

QCoro::Task<server::Plan> PlansRepository::createPlan(QString name, server::PlanType type, qint64 durationDays,
                                                      qint64 price, server::PlanAudience audience)
{
    const auto keep = frame::keepAlive(this);
    const server::Plan plan = co_await api_->createPlan(name, type, durationDays, price, audience);
    co_await upsertServerPlan(plan);
    co_return plan;
}

QCoro::Task<server::Plan> PlansRepository::updatePlan(qint64 planId, server::PlanChanges changes)
{
    const auto keep = frame::keepAlive(this);
    const server::Plan plan = co_await api_->updatePlan(planId, changes);
    co_await upsertServerPlan(plan);
    co_return plan;
}

QCoro::Task<void> PlansRepository::deletePlan(qint64 planId)
{
    const auto keep = frame::keepAlive(this);
    // The archive time comes from the server-corrected clock, unlike the synced_at stamps, which
    // use the device clock.
    const DateTime archivedAt = (sources_.serverNow ? sources_.serverNow() : DateTime::nowUtc()).toUtc();
    const qint64 user = sources_.currentUserId ? sources_.currentUserId() : 0;
    // updated_at stays: it is the server's stamp of the plan.
    db::PlansCompanion row;
    // Two marks: is_active takes the plan off sale, and deleted_at hides it from the lists.
    // Upserts never write deleted_at, so a later refresh cannot bring the plan back into them.
    row.isActive = false;
    row.deletedAt = std::optional<DateTime>(archivedAt);
    // An assigned empty optional clears the column, while a field left unset is not written: the
    // row counts as unsynced until a server copy is stored again.
    row.syncedAt = std::optional<DateTime>();
    const sync::OutboxPayload payload = planDeletePayload(planId);
    auto body = [&](db::DbExecutor& tx) -> QCoro::Task<void> {
        const QString where = QStringLiteral("id = ?");
        QList<SqlValue> idArg;
        idArg.append(SqlValue(planId));
        co_await tx.update(tx.database().plans(), row, where, idArg);
        // In the same transaction as the row, so a plan is never archived here without the
        // operation that tells the server, nor the reverse.
        co_await sync::appendOutboxOp(tx, payload, user, op::planDelete);
    };
    co_await db_->transaction(body);
    db::faultPoint(db::FaultPoint::writeBeforeSyncPoke);
    // Reached only after the commit, so a sync started by it can find the queued operation; a
    // failed transaction throws past it.
    if (sources_.afterWrite) {
        sources_.afterWrite();
    }
}

QCoro::Task<QList<server::PriceHistory>> PlansRepository::priceHistory(qint64 planId)
{
    const auto keep = frame::keepAlive(this);
    co_return co_await api_->planPriceHistory(planId);
}

QCoro::Task<void> PlansRepository::rewriteCurrency(QString code)
{
    const auto keep = frame::keepAlive(this);
    // Leaves updated_at and synced_at alone and queues nothing. Archived plans keep the currency
    // they were sold in.
    const QString sql = QStringLiteral("UPDATE plans SET currency = ? WHERE deleted_at IS NULL");
    QList<SqlValue> args;
    args.append(SqlValue(code));
    QSet<QString> tables;
    tables.insert(QStringLiteral("plans"));
    co_await db_->customUpdate(sql, args, tables);
}

// ---- Watched queries ---------------------------------------------------------------------

db::Watch<QList<db::PlanRow>> plansQuery(db::AppDatabase& database)
{
    db::Query q;
    q.where = QStringLiteral("deleted_at IS NULL");
    // The id breaks ties, so plans with equal sort_order keep a steady order between runs.
    q.orderBy = QStringLiteral("is_active DESC, sort_order ASC, id ASC");
    return database.watchRows(database.plans(), q);
}

db::Watch<QList<db::PlanRow>> activeMembershipPlansQuery(db::AppDatabase& database)
{
    db::Query q;
    q.where = QStringLiteral("type = 'membership' AND is_active = 1 AND deleted_at IS NULL");
    q.orderBy = QStringLiteral("sort_order ASC, id ASC");
    return database.watchRows(database.plans(), q);
}

db::Watch<QList<db::PlanRow>> dailyPlansQuery(db::AppDatabase& database)
{
    db::Query q;
    q.where = QStringLiteral("type = 'daily' AND is_active = 1 AND deleted_at IS NULL");
    q.orderBy = QStringLiteral("sort_order ASC, id ASC");
    return database.watchRows(database.plans(), q);
}

db::Watch<PlansById> plansByIdQuery(db::AppDatabase& database)
{
    // Archived and inactive plans too: old subscriptions still name them.
    const db::Query all;
    std::function<PlansById(const QList<db::PlanRow>&)> byId = [](const QList<db::PlanRow>& rows) {
        PlansById map;
        map.reserve(rows.size());
        for (const db::PlanRow& p : rows) {
            map.insert(p.id, p);
        }
        return map;
    };
    return database.watchRows(database.plans(), all).map(byId);
}

// ---- The currency notice ------------------------------------------------------------------

PlansCurrencyNoticeNotifier::PlansCurrencyNoticeNotifier(frame::PreferencesStore& prefs)
    : StateNotifier(prefs.getString(plansCurrencyNoticeKey)), prefs_(&prefs)
{
}

QCoro::Task<void> PlansCurrencyNoticeNotifier::show(QString code)
{
    // State first, so the notice appears without waiting for the disk.
    setState(code);
    try {
        co_await prefs_->setString(plansCurrencyNoticeKey, code);
    } catch (const frame::PreferencesError& e) {
        // The notice shows either way; it only may not survive a restart.
        qCWarning(lcPlans) << "currency notice not stored:" << e.what();
    }
}

QCoro::Task<void> PlansCurrencyNoticeNotifier::dismiss()
{
    setState(std::nullopt);
    co_await clearPlansCurrencyNotice(*prefs_);
}

// Removes only the stored key; a living notifier keeps its state, which is why dismiss() resets
// that itself. After a failed removal the next notifier reads the old code again.
QCoro::Task<void> clearPlansCurrencyNotice(frame::PreferencesStore& prefs)
{
    try {
        co_await prefs.remove(plansCurrencyNoticeKey);
    } catch (const frame::PreferencesError& e) {
        qCWarning(lcPlans) << "currency notice not cleared:" << e.what();
    }
}

}  // namespace korvane::subscriptions
