#pragma once
// The sale of a subscription: which plans the member is offered, where the new
// subscription starts, what it costs, and the confirm-then-write flow. The QML lays out.
#include "app/frame/app_localizations.h"
#include "app/frame/gym_context.h"
#include "app/members/data/members_repository.h"
#include "app/members/views/calendar_pick.h"
#include "app/subscriptions/data/subscriptions_repository.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QRegularExpression>
#include <QTimeZone>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace korvane::subscriptionsviews {

// A plan for all suits everyone; a plan for one gender suits that gender and a member
// whose gender is not recorded.
bool planSuits(const db::PlanRow& plan, const std::optional<db::Gender>& gender);
// The plans that suit the member, in the order given.
QList<db::PlanRow> offeredPlans(const QList<db::PlanRow>& plans, const std::optional<db::Gender>& gender);
// The tapped plan while it is offered; else the plan of the member's newest live
// subscription (subscriptions newest first); else the only offered plan; else none.
std::optional<db::PlanRow> defaultPlan(std::optional<qint64> selectedPlanId,
                                       const QList<db::SubscriptionRow>& subscriptions,
                                       const QList<db::PlanRow>& offered);
// "Extend" while a subscription runs, "Renew subscription" after a live one, else
// "New subscription" (also while loading).
frame::AppText saleTitle(const std::optional<members::MemberDetail>& detail);
// The plan's currency, else the gym's, else "SYP".
QString saleCurrency(const std::optional<db::PlanRow>& plan, const QString& gymCurrency);

struct SaleStart {
    db::DateTime chainEnd;
    db::DateTime start;
    std::optional<db::DateTime> end;  // none without a plan
    bool startsLater = false;         // automatic start after the running subscription
};
// The start the sale will get: the same rules the repository applies when it writes.
SaleStart saleStartOf(const QList<db::SubscriptionRow>& subscriptions, const std::optional<db::DateTime>& pickedStart,
                      const db::DateTime& now, const std::optional<db::PlanRow>& plan);
// The picker's range: 30 days back to a year ahead of today, opening on the start's day.
membersviews::CalendarPickRequest startDatePick(const db::DateTime& start, const db::DateTime& now,
                                                const QTimeZone& zone);
// A picked day as the picked start: midnight of that day in the gym's zone, or none
// (automatic again) when it is the day the chain of subscriptions ends.
std::optional<db::DateTime> pickedStartOf(const QDate& day, const db::DateTime& chainEnd, const QTimeZone& zone);
// A plan's length: "1 day", "30 days"; in Arabic by its plural forms.
QString planDaysText(qint64 days, bool english, const frame::GymContext& ctx);

struct SaleFormPorts {
    std::function<QCoro::Task<subscriptions::SubscriptionSaleResult>(QString, db::PlanRow, qint64,
                                                                     std::optional<db::DateTime>)>
        sell;
    std::function<db::DateTime()> now;  // the server-corrected clock
    std::function<frame::GymContext()> gymContext;
    std::function<QString()> language;
    std::function<QString()> gymCurrency;  // "SYP" without a session
    std::function<void(const QString&)> showMessage;
};

class SubscriptionFormController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* app READ app WRITE setApp NOTIFY changed)
    Q_PROPERTY(QString memberId READ memberId WRITE setMemberId NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    // "loading", "failure", "message", "form"
    Q_PROPERTY(QString body READ body NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QVariantMap view READ view NOTIFY changed)
    Q_PROPERTY(QString amountText READ amountText NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(QVariantMap confirmation READ confirmation NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
    // What the amount field lets through: digits of the three digit sets, the decimal
    // points, the group separators and the space.
    Q_PROPERTY(QRegularExpression amountCharacters READ amountCharacters CONSTANT)
public:
    explicit SubscriptionFormController(QObject* parent = nullptr);
    QObject* app() const { return app_; }
    void setApp(QObject* app);
    QString memberId() const { return memberId_; }
    void setMemberId(const QString& id);
    void setPorts(SaleFormPorts ports);

    // What the watched sources deliver (tests feed them directly).
    void showDetail(std::optional<members::MemberDetail> detail);
    void showDetailFailure();
    void showPlans(QList<db::PlanRow> plans);
    void showPlansFailure();
    void showOptions(subscriptions::PaymentOptions options);

    QString title() const;
    QString body() const;
    QString message() const;
    QVariantMap view() const;
    QString amountText() const { return amountText_; }
    bool saving() const { return saving_; }
    QVariantMap confirmation() const { return confirmation_; }
    QVariantMap texts() const;
    static QRegularExpression amountCharacters();

    QList<db::PlanRow> offered() const;
    std::optional<db::PlanRow> chosenPlan() const;
    QString currency() const;
    SaleStart start() const;
    // None without a plan or for an unreadable custom amount.
    std::optional<qint64> amount() const;
    bool customPriceOn() const { return customPrice_ && options_.canCustomPrice; }
    QString amountError() const { return amountError_; }
    std::optional<db::DateTime> pickedStart() const { return pickedStart_; }

    Q_INVOKABLE void selectPlan(qint64 planId);
    Q_INVOKABLE void setCustomPrice(bool on);
    Q_INVOKABLE void setAmountText(const QString& text);
    // Opens the app's date picker model on the current start.
    Q_INVOKABLE void openStartPicker(QObject* pickerModel) const;
    membersviews::CalendarPickRequest startPickRequest() const;
    // "yyyy-MM-dd" from the picker.
    Q_INVOKABLE void startPicked(const QString& isoDate);
    // "Continue": checks the amount, then asks for the cash (confirmRequested).
    Q_INVOKABLE void continueSale();
    // The confirmation sheet closed: true when the cash was received.
    Q_INVOKABLE void confirmAnswered(bool received);
    // The write itself, after the confirmation; true when the sale was recorded.
    QCoro::Task<bool> save();

signals:
    void changed();
    void confirmRequested();
    void receiptRequested(const QString& paymentId);

private:
    struct PendingSale {
        QString memberId;
        db::PlanRow plan;
        qint64 amount = 0;
        std::optional<db::DateTime> pickedStart;
    };

    void connectSources();
    bool english() const;
    db::DateTime now() const;
    frame::GymContext context() const;
    QString gymCurrency() const;
    QString gymDate(const db::DateTime& instant) const;

    QObject* app_ = nullptr;
    QString memberId_;
    bool started_ = false;
    SaleFormPorts ports_;
    bool detailLoaded_ = false, detailFailed_ = false;
    bool plansLoaded_ = false, plansFailed_ = false;
    std::optional<members::MemberDetail> detail_;
    QList<db::PlanRow> plans_;
    subscriptions::PaymentOptions options_;

    std::optional<qint64> selectedPlanId_;
    std::optional<db::DateTime> pickedStart_;
    bool customPrice_ = false;
    QString amountText_;
    QString amountError_;
    bool saving_ = false;
    QVariantMap confirmation_;
    std::optional<PendingSale> pending_;
};

}  // namespace korvane::subscriptionsviews
