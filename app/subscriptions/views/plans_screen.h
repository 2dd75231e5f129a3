#pragma once
// The owner's list of plans: active and inactive sections, each row's texts, the
// currency notice above them, and the refresh the screen starts when it opens.
#include "app/frame/gym_context.h"
#include "app/frame/provider.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QVariantList>

#include <functional>
#include <optional>

#ifndef Q_MOC_RUN
#include "app/database/rows.h"
#endif

namespace korvane::subscriptionsviews {

// What the plans screens need of the signed-in session.
bool planSessionIsOwner(frame::ProviderContainer& c);
QString planSessionCurrency(frame::ProviderContainer& c);  // "" without a session
// "all", "female" or "male".
QString planAudienceWire(db::PlanAudience audience);

struct PlanTileView {
    qint64 planId = 0;
    QString name, audience, subtitle, price, iconName;
    bool inactive = false;
    QVariantMap toMap() const;
};
// A row of the list; the price in the plan's currency, else the gym's, else none.
PlanTileView planTileView(const db::PlanRow& plan, const frame::GymContext& ctx, bool english,
                          const QString& gymCurrency);

// The notice's text for a pending currency code.
QString currencyNoticeText(const QString& code, bool english);

struct PlansScreenPorts {
    std::function<QCoro::Task<void>()> refresh;
    // The dismissal of the currency notice (state first, then the stored preference).
    std::function<QCoro::Task<void>()> dismissNotice;
    std::function<frame::GymContext()> gymContext;
    std::function<bool()> english;
    std::function<QString()> gymCurrency;
};

class PlansScreenController : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(PlansController)
    Q_PROPERTY(QObject* app READ app WRITE setApp NOTIFY changed)
    // "loading", "failure", "empty", "list"
    Q_PROPERTY(QString body READ body NOTIFY changed)
    Q_PROPERTY(QVariantList activePlans READ activePlans NOTIFY changed)
    Q_PROPERTY(QVariantList inactivePlans READ inactivePlans NOTIFY changed)
    Q_PROPERTY(QString noticeText READ noticeText NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
public:
    explicit PlansScreenController(QObject* parent = nullptr);
    QObject* app() const { return app_; }
    void setApp(QObject* app);
    void setPorts(PlansScreenPorts ports);
    // The list's state as the watched query gives it.
    void setLoading();
    void setPlans(QList<db::PlanRow> plans);
    void setFailed();
    void setNotice(std::optional<QString> code);
    // Starts the refresh and returns at once; nothing it throws reaches the caller.
    void startRefresh();

    QString body() const;
    QVariantList activePlans() const { return tiles(true); }
    QVariantList inactivePlans() const { return tiles(false); }
    QString noticeText() const;
    QVariantMap texts() const;

    Q_INVOKABLE void dismissNotice();

signals:
    void changed();

private:
    QVariantList tiles(bool active) const;
    bool english() const { return ports_.english && ports_.english(); }

    QObject* app_ = nullptr;
    PlansScreenPorts ports_;
    enum class State { loading, failed, loaded } state_ = State::loading;
    QList<db::PlanRow> plans_;
    std::optional<QString> notice_;
};

}  // namespace korvane::subscriptionsviews
