#pragma once
// A plan's price changes as the server lists them, with the name of whoever made each
// change from the local staff list. Asked of the server every time; never stored.
#include "app/frame/gym_context.h"
#include "app/server/models.h"
#include "app/subscriptions/data/subscriptions_providers.h"

#include <QtQml/qqmlregistration.h>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVariantList>

#include <functional>
#include <utility>

namespace korvane::subscriptionsviews {

using PriceChanges = QList<server::PriceHistory>;

// The server's answer for one plan: loads when first read and again after `invalidate`.
class PriceHistoryState : public frame::AsyncState<PriceChanges> {
public:
    using Loader = std::function<QCoro::Task<PriceChanges>()>;
    explicit PriceHistoryState(Loader load);
    void invalidate();
    // True only for the first screen that watches this state.
    bool firstWatch() { return !std::exchange(watched_, true); }

private:
    Loader load_;
    bool watched_ = false;
};

using StaffNames = QHash<qint64, QString>;
using StaffNamesQuery = subscriptions::WatchedQuery<StaffNames>;

extern const frame::ProviderFamily<PriceHistoryState, qint64> priceHistoryProvider;
// Every local user's name by id; follows every change of the users table.
extern const frame::Provider<StaffNamesQuery> staffNamesProvider;

struct PriceChangeRow {
    QString oldPrice, newPrice, subtitle;
    QVariantMap toMap() const;
};
// One row: both prices in `currency`; when and by whom, the user's id (in the gym's
// digits) when the staff list does not know them.
PriceChangeRow priceChangeRow(const server::PriceHistory& change, const frame::GymContext& ctx, const QString& currency,
                              const StaffNames& names, bool english);

class PriceHistoryController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* app READ app WRITE setApp NOTIFY changed)
    Q_PROPERTY(int planId READ planIdInt WRITE setPlanIdInt NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    // "loading", "failure", "empty", "list"
    Q_PROPERTY(QString body READ body NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QString failureText READ failureText NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
public:
    explicit PriceHistoryController(QObject* parent = nullptr);
    QObject* app() const { return app_; }
    void setApp(QObject* app);
    qint64 planId() const { return planId_; }
    void setPlanId(qint64 id);
    int planIdInt() const { return int(planId_); }
    void setPlanIdInt(int id) { setPlanId(id); }

    QString title() const;
    QString body() const;
    QVariantList rows() const;
    QString failureText() const;
    QVariantMap texts() const;

    // "Try again": asks the server again.
    Q_INVOKABLE void retry();

signals:
    void changed();

private:
    void attach();
    bool english() const;
    std::optional<db::PlanRow> plan() const;
    QString currency() const;

    QObject* app_ = nullptr;
    frame::ProviderContainer* c_ = nullptr;
    qint64 planId_ = -1;
    QPointer<PriceHistoryState> history_;
    QPointer<StaffNamesQuery> staff_;
    QPointer<subscriptions::PlanListQuery> plans_;
    QList<QMetaObject::Connection> watching_;
};

}  // namespace korvane::subscriptionsviews
