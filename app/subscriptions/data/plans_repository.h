#pragma once
// The gym's plans: made and changed on the server first and stored from its answer,
// refreshed whole from the server, archived on the device with an outbox operation.
// Also the watched queries of plans that every reader shares, and the notice that
// asks the owner to review prices after the gym's currency changed.
#include "app/frame/provider.h"
#include "app/server/api_client.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#ifndef Q_MOC_RUN
#include "app/database/app_database.h"
#include "app/sync/core/outbox.h"
#endif

namespace korvane::frame {
class PreferencesStore;
}

namespace korvane::subscriptions {

// The payload of "plan.delete": the plan's id as a JSON integer.
sync::OutboxPayload planDeletePayload(qint64 planId);

// The local row of a server plan as an upsert writes it: no created_at, no deleted_at,
// so an existing row keeps both.
db::PlansCompanion planRowOf(const server::Plan& plan, const db::DateTime& syncedAt);

class PlansRepository : public std::enable_shared_from_this<PlansRepository> {
public:
    struct Sources {
        std::function<qint64()> currentUserId;
        std::function<db::DateTime()> serverNow;
        std::function<db::DateTime()> deviceNow;
        std::function<void()> afterWrite;
    };

    PlansRepository(db::AppDatabase& database, server::ApiClient& api, Sources sources);

    // Every plan of the gym, inactive ones included. Never fails: a refused or
    // unreadable answer leaves the table as it was and is logged.
    QCoro::Task<void> refresh();
    QCoro::Task<void> upsertServerPlan(server::Plan plan);
    // Both fail with the request's ApiException, and then nothing local changes.
    QCoro::Task<server::Plan> createPlan(QString name, server::PlanType type, qint64 durationDays, qint64 price,
                                         server::PlanAudience audience);
    QCoro::Task<server::Plan> updatePlan(qint64 planId, server::PlanChanges changes);
    // Archives the plan here; the server hears of it through the outbox.
    QCoro::Task<void> deletePlan(qint64 planId);
    QCoro::Task<QList<server::PriceHistory>> priceHistory(qint64 planId);
    // The gym's currency changed: every plan not deleted takes the new code. Local only.
    QCoro::Task<void> rewriteCurrency(QString code);

private:
    db::DateTime deviceNow() const
    {
        return (sources_.deviceNow ? sources_.deviceNow() : db::DateTime::nowUtc()).toUtc();
    }

    db::AppDatabase* db_;
    server::ApiClient* api_;
    Sources sources_;
};

// ---- Watched queries of plans -------------------------------------------------------

db::Watch<QList<db::PlanRow>> plansQuery(db::AppDatabase& database);
db::Watch<QList<db::PlanRow>> activeMembershipPlansQuery(db::AppDatabase& database);
db::Watch<QList<db::PlanRow>> dailyPlansQuery(db::AppDatabase& database);
using PlansById = QHash<qint64, db::PlanRow>;
db::Watch<PlansById> plansByIdQuery(db::AppDatabase& database);

// A watched query held once in the container: loading until its first result, then the
// latest result (or the failure of the latest run).
template <typename T>
class WatchedQuery : public frame::AsyncState<T> {
public:
    explicit WatchedQuery(const db::Watch<T>& watch)
    {
        watch.listen(
            this, [this](const T& value) { this->setData(value); },
            [this](const std::exception_ptr& error) { this->setError(error); });
    }
};

// ---- The currency notice --------------------------------------------------------------

inline const QString plansCurrencyNoticeKey = QStringLiteral("plans.currency_notice");

// The currency code of the pending notice, or none. Read from the preferences once; then
// the state leads and the store follows.
class PlansCurrencyNoticeNotifier : public frame::StateNotifier<std::optional<QString>> {
public:
    explicit PlansCurrencyNoticeNotifier(frame::PreferencesStore& prefs);
    // A second code replaces the first.
    QCoro::Task<void> show(QString code);
    QCoro::Task<void> dismiss();

private:
    frame::PreferencesStore* prefs_;
};

QCoro::Task<void> clearPlansCurrencyNotice(frame::PreferencesStore& prefs);

}  // namespace korvane::subscriptions
