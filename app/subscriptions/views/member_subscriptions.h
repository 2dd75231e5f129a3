#pragma once
// The member's subscriptions and payments on the member page: which of freeze or resume
// the owner is offered, the rows, the freeze and resume prompts, and the subscription
// editor sheet. The QML lays out; the rules live here.
#include "app/frame/gym_context.h"
#include "app/members/data/members_repository.h"
#include "app/members/views/calendar_pick.h"
#include "app/subscriptions/data/plans_repository.h"

#include <QtQml/qqmlregistration.h>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantList>

#include <functional>
#include <optional>

namespace korvane::subscriptionsviews {

struct OpenFreeze {
    db::SubscriptionRow subscription;
    db::SubscriptionFreezeRow freeze;
};

// The first freeze (in the order given) still open on a listed subscription that is not
// cancelled.
std::optional<OpenFreeze> openFreezeOf(const QList<db::SubscriptionRow>& subscriptions,
                                       const QList<db::SubscriptionFreezeRow>& freezes);
// The first subscription (latest start first) that is running at `now`: neither
// cancelled nor frozen, no open freeze, started and not ended.
std::optional<db::SubscriptionRow> freezableSubscriptionOf(const QList<db::SubscriptionRow>& subscriptions,
                                                           const QList<db::SubscriptionFreezeRow>& freezes,
                                                           const db::DateTime& now);
// The snack after a resume that added `days`, its number in the gym's digits.
QString resumedText(qint64 days, const frame::GymContext& ctx, bool english);
// A row's own currency, else the gym's, else "SYP".
QString rowCurrency(const std::optional<QString>& own, const QString& gymCurrency);

struct MemberSubscriptionsView {
    QString action;       // "resume", "freeze" or "" (owner only)
    QString frozenSince;  // "" without an open freeze
    QString empty;        // "" when the member has subscriptions
    // {id, plan, period, amount, label, labelRole, editable}
    QVariantList subscriptions;
    // {id, amount, when, reversal, trailing}: trailing is "reversal", "reversed" or "".
    QVariantList payments;
    QVariantMap toMap() const;
};

MemberSubscriptionsView memberSubscriptionsView(const members::MemberDetail& d, const subscriptions::PlansById& plans,
                                                bool owner, const frame::GymContext& ctx, const db::DateTime& now,
                                                const QString& gymCurrency, bool english);

// The calendar the editor opens for one of its dates: that day in the gym's zone,
// between 1 January two years before and 1 January two years after.
membersviews::CalendarPickRequest editorPickRequest(const db::DateTime& value, const frame::GymContext& ctx);
// `value` moved to `day`, keeping its hour and minute in the gym's zone (seconds dropped).
db::DateTime withPickedDay(const db::DateTime& value, const QDate& day, const frame::GymContext& ctx);

struct EditorResult {
    db::DateTime start, end;
    qint64 planId = 0;
};

// The editor sheet's state while it is open: the two dates, the chosen plan, the error.
class SubscriptionEditor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The section makes its editor.")
    Q_PROPERTY(QString startText READ startText NOTIFY changed)
    Q_PROPERTY(QString endText READ endText NOTIFY changed)
    // {id, name, audience}; empty when no plan is offered (the drop-down is hidden).
    Q_PROPERTY(QVariantList plans READ plans NOTIFY changed)
    // The chosen plan's place in `plans`, -1 when it is not offered.
    Q_PROPERTY(int planIndex READ planIndex NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
public:
    explicit SubscriptionEditor(QObject* parent = nullptr);
    void begin(const db::SubscriptionRow& row, QList<db::PlanRow> offered, frame::GymContext ctx, bool english);
    int opening() const { return opening_; }
    const std::optional<EditorResult>& result() const { return result_; }
    db::DateTime start() const { return start_; }
    db::DateTime end() const { return end_; }
    qint64 planId() const { return planId_; }

    QString startText() const;
    QString endText() const;
    QVariantList plans() const;
    int planIndex() const;
    QString errorText() const { return error_; }
    QVariantMap texts() const;

    Q_INVOKABLE void choosePlan(qint64 planId);
    // Checks the dates; closes with the result when they hold, else shows the error.
    Q_INVOKABLE void save();
    Q_INVOKABLE void back();
    // Opens the date picker (a CalendarPickerModel) on "start" or "end".
    Q_INVOKABLE void openPicker(QObject* pickerModel, const QString& which);
    // The picker's day ("yyyy-MM-dd") for "start" or "end".
    Q_INVOKABLE void pick(const QString& which, const QString& isoDate);
    // The sheet has closed, however it closed; ends the opening.
    Q_INVOKABLE void closed();

signals:
    void changed();
    void closeRequested();
    void finished(int opening);

private:
    int opening_ = 0;
    bool open_ = false;
    bool english_ = false;
    std::optional<frame::GymContext> ctx_;
    QList<db::PlanRow> offered_;
    db::DateTime start_, end_;
    qint64 planId_ = 0;
    QString error_;
    std::optional<EditorResult> result_;
};

struct SectionPorts {
    std::function<QCoro::Task<QString>(QString, QString)> freeze;
    std::function<QCoro::Task<qint64>(QString)> resume;
    std::function<QCoro::Task<void>(QString, db::DateTime, std::optional<qint64>, db::DateTime)> update;
    // The membership plans on sale now; empty while they have not loaded.
    std::function<QList<db::PlanRow>()> offeredPlans;
    // message, confirm label, title, field label → the typed text, none when dismissed.
    std::function<QCoro::Task<std::optional<QString>>(QString, QString, QString, QString)> prompt;
    std::function<void(const QString&)> showMessage;
};

// The app's one prompt sheet (the messenger's), with an optional text field.
QCoro::Task<std::optional<QString>> sharedPrompt(QString message, QString confirmLabel, QString title,
                                                 QString fieldLabel);

class MemberSubscriptionsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* app READ app WRITE setApp NOTIFY changed)
    Q_PROPERTY(QString memberId READ memberId WRITE setMemberId NOTIFY changed)
    // False until the member has loaded (and when missing or failed): nothing is drawn.
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QVariantMap view READ view NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
    Q_PROPERTY(korvane::subscriptionsviews::SubscriptionEditor* editor READ editor CONSTANT)
public:
    explicit MemberSubscriptionsController(QObject* parent = nullptr);
    QObject* app() const { return app_; }
    void setApp(QObject* app);
    QString memberId() const { return id_; }
    void setMemberId(const QString& id);
    void setPorts(SectionPorts ports) { ports_ = std::move(ports); }
    // Tests and renderings.
    void show(std::optional<members::MemberDetail> detail, frame::GymContext ctx, bool english, bool owner,
              db::DateTime now, QString gymCurrency = {});
    void showPlans(subscriptions::PlansById plans);

    bool shown() const { return detail_.has_value() && ctx_.has_value(); }
    QVariantMap view() const;
    QVariantMap texts() const;
    SubscriptionEditor* editor() const { return editor_; }

    QCoro::Task<void> confirmFreeze(db::SubscriptionRow subscription);
    QCoro::Task<void> confirmResume(db::SubscriptionRow subscription, db::SubscriptionFreezeRow freeze);
    // Opens the editor; true when the subscription was saved.
    QCoro::Task<bool> showEditSubscription(db::SubscriptionRow subscription);

    // The header's action: resume the open freeze, else freeze the running subscription.
    Q_INVOKABLE void runHeaderAction();
    Q_INVOKABLE void editSubscription(const QString& subscriptionId);
    // The member page's "Edit start date": the editor for the member's upcoming subscription.
    Q_INVOKABLE void editStart();

signals:
    void changed();
    // The QML opens the editor sheet.
    void editorOpenRequested();

private:
    void start();
    QString language() const { return english_ ? QStringLiteral("en") : QStringLiteral("ar"); }
    void message(const QString& text) const
    {
        if (ports_.showMessage) ports_.showMessage(text);
    }
    QObject* app_ = nullptr;
    QString id_;
    bool started_ = false, english_ = false, owner_ = false;
    std::optional<members::MemberDetail> detail_;
    std::optional<frame::GymContext> ctx_;
    subscriptions::PlansById plans_;
    db::DateTime now_;
    QString gymCurrency_;
    SectionPorts ports_;
    SubscriptionEditor* editor_;
};

}  // namespace korvane::subscriptionsviews
