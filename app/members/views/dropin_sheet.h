#pragma once
// The drop-in sheet's form: guest gender, the plan offered for it, the amount, the
// optional name and phone, and "Done". The QML lays out; the rules live here.
#include "app/frame/gym_context.h"
#include "app/frame/provider.h"
#include "app/members/data/dropin_service.h"

#include <QtQml/qqmlregistration.h>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QVariantList>

namespace korvane::membersviews {

// The daily plans on sale as one shared watched query: a new result after every change
// of the plans table, a pull's included.
using DailyPlansState = frame::AsyncState<QList<db::PlanRow>>;

struct DropInPorts {
    QPointer<DailyPlansState> dailyPlans;
    std::function<QCoro::Task<QString>(qint64, std::optional<db::Gender>, QString, std::optional<QString>, db::PlanRow)>
        record;
    std::function<bool()> customPriceAllowed;
    std::function<bool()> isOwner;
    std::function<frame::GymContext()> gymContext;
    std::function<QString()> language;
    std::function<QString()> country;      // for the guest's phone
    std::function<QString()> gymCurrency;  // "" when unknown
    std::function<void(const QString&)> showMessage;
    std::function<void()> success;
};

// The plan's currency, else the gym's, else "SYP".
QString dropInCurrency(const db::PlanRow& plan, const QString& gymCurrency);
// name · Men/Women · price
QString dropInChipLabel(const db::PlanRow& plan, const frame::GymContext& ctx, bool english,
                        const QString& gymCurrency);

class DropInController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* app READ app WRITE setApp NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(bool hasPlans READ hasPlans NOTIFY changed)
    Q_PROPERTY(QString noPlansText READ noPlansText NOTIFY changed)
    Q_PROPERTY(int gender READ genderIndex NOTIFY changed)
    Q_PROPERTY(bool genderError READ genderError NOTIFY changed)
    Q_PROPERTY(QVariantList planChips READ planChips NOTIFY changed)
    Q_PROPERTY(bool noSuitablePlan READ noSuitablePlan NOTIFY changed)
    Q_PROPERTY(qint64 chosenPlanId READ chosenPlanId NOTIFY changed)
    Q_PROPERTY(bool planChosen READ planChosen NOTIFY changed)
    Q_PROPERTY(QString amountText READ amountText NOTIFY changed)
    Q_PROPERTY(QString guestName READ guestName NOTIFY changed)
    Q_PROPERTY(QString guestPhone READ guestPhone NOTIFY changed)
    Q_PROPERTY(bool amountEditable READ amountEditable NOTIFY changed)
    Q_PROPERTY(QString amountMoney READ amountMoney NOTIFY changed)
    Q_PROPERTY(QString country READ country NOTIFY changed)
    Q_PROPERTY(QString amountError READ amountError NOTIFY changed)
    Q_PROPERTY(QString phoneError READ phoneError NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
public:
    explicit DropInController(QObject* parent = nullptr);
    QObject* app() const { return app_; }
    void setApp(QObject* app);
    void setPorts(DropInPorts ports);

    bool loaded() const { return loaded_; }
    bool hasPlans() const { return !plans_.isEmpty(); }
    QString noPlansText() const;
    int genderIndex() const { return gender_ ? (*gender_ == db::Gender::m ? 0 : 1) : -1; }
    bool genderError() const { return genderError_; }
    QVariantList planChips() const;
    bool noSuitablePlan() const { return loaded_ && hasPlans() && eligible().isEmpty(); }
    qint64 chosenPlanId() const { return chosen_ ? chosen_->id : 0; }
    bool planChosen() const { return selectedPlan().has_value(); }
    QString amountText() const { return amountText_; }
    QString guestName() const { return name_; }
    QString guestPhone() const { return phone_; }
    bool amountEditable() const { return ports_.customPriceAllowed && ports_.customPriceAllowed(); }
    // The chosen plan's price as money, for the read-only amount; "" without a plan.
    QString amountMoney() const;
    QString country() const { return ports_.country ? ports_.country() : QStringLiteral("SY"); }
    QString amountError() const { return amountError_; }
    QString phoneError() const { return phoneError_; }
    QString errorText() const { return errorText_; }
    bool saving() const { return saving_; }
    QVariantMap texts() const;

    QList<db::PlanRow> eligible() const;
    std::optional<db::PlanRow> selectedPlan() const;

    // Runs the checks and records; true when the guest was recorded (the sheet closes).
    QCoro::Task<bool> save();
    // A new opening of the sheet: a new guest on the current plans; the busy button and
    // the failure text of an earlier opening do not carry over.
    Q_INVOKABLE void open();
    Q_INVOKABLE void chooseGender(int index);
    Q_INVOKABLE void selectPlan(qint64 planId);
    Q_INVOKABLE void setAmountText(const QString& text);
    Q_INVOKABLE void setGuestName(const QString& text) { name_ = text; }
    Q_INVOKABLE void setGuestPhone(const QString& text) { phone_ = text; }
    Q_INVOKABLE void saveNow();
    Q_INVOKABLE void closed() { open_ = false; }

signals:
    void changed();
    void closeRequested();

private:
    // Takes the latest daily plans while the sheet is open; the choice moves on when the
    // chosen plan is no longer offered.
    void followPlans();
    void choosePlanIfNeeded();
    void applyPlan(const db::PlanRow& plan);
    bool english() const;
    QString gymCurrency() const { return ports_.gymCurrency ? ports_.gymCurrency() : QString(); }

    QObject* app_ = nullptr;
    DropInPorts ports_;
    QMetaObject::Connection plansWatch_;
    bool loaded_ = false;
    bool open_ = true;
    // Counts the sheet's openings: a recording ends on the opening it started in, never on
    // a later one.
    int opening_ = 0;
    QList<db::PlanRow> plans_;
    std::optional<db::Gender> gender_;
    bool genderError_ = false;
    std::optional<db::PlanRow> chosen_;
    QString amountText_, name_, phone_;
    QString amountError_, phoneError_, errorText_;
    bool saving_ = false;
};

}  // namespace korvane::membersviews
