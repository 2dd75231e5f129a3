#pragma once
// One member's page: what it shows of the member's detail, and the owner's delete.
#include "app/frame/gym_context.h"
#include "app/frame/provider.h"
#include "app/members/data/members_repository.h"
#include "app/subscriptions/data/plans_repository.h"

#include <QtQml/qqmlregistration.h>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantList>

namespace korvane::membersviews {

struct MemberDetailView {
    QString name, number, phone, photoPath, joined;
    bool imported = false, dormant = false;
    QVariantMap chip;
    QVariantList hints;         // {key, text, route, role, icon}
    QStringList summaryLines;   // the subscription card
    QString subscriptionEmpty;  // "No subscription yet." when there is none
    QString renewLabel;         // "" when no renew button
    QString extendHint;         // "" when not shown
    bool editStart = false;     // the owner's "Edit start date"
    QVariantList visits;        // {id, when, result, resultRole, exception}
    QString noVisits;
    QVariantMap toMap() const;
};
using PlansById = subscriptions::PlansById;
MemberDetailView memberDetailView(const members::MemberDetail& d, const frame::GymContext& ctx, bool english,
                                  bool owner, const PlansById& plans = {});
// The line under "Extend": days left, then the end after one more period of the plan,
// counted from the last end among the member's live subscriptions. Empty when the
// member has no running subscription with days left or its plan is not stored here.
QString extendHintText(const members::MemberDetail& d, const PlansById& plans, const frame::GymContext& ctx,
                       bool english);

// The membership card row of the member page, a file of the card screens' module (built
// after this one); empty until the app binds it, and then the page shows no card row.
extern const frame::Provider<QUrl> memberCardTileProvider;

class MemberDetailController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* app READ app WRITE setApp NOTIFY changed)
    Q_PROPERTY(QString memberId READ memberId WRITE setMemberId NOTIFY changed)
    // "loading", "failure", "missing", "detail"
    Q_PROPERTY(QString body READ body NOTIFY changed)
    Q_PROPERTY(QVariantMap view READ view NOTIFY changed)
    Q_PROPERTY(bool owner READ owner NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
    Q_PROPERTY(QUrl cardTile READ cardTile NOTIFY changed)
public:
    explicit MemberDetailController(QObject* parent = nullptr);
    QObject* app() const { return app_; }
    void setApp(QObject* app);
    QString memberId() const { return id_; }
    void setMemberId(const QString& id);
    // Tests and renderings.
    void show(std::optional<members::MemberDetail> detail, frame::GymContext ctx, bool english, bool owner);
    void showPlans(PlansById plans);

    QString body() const;
    QVariantMap view() const;
    bool owner() const { return owner_; }
    QVariantMap texts() const;
    QUrl cardTile() const;

    // The delete sheet confirmed: the soft delete, then the page closes.
    Q_INVOKABLE void confirmDelete();
    std::function<QCoro::Task<void>(QString)> deleteMember;
    std::function<void(const QString&)> showMessage;

signals:
    void changed();
    void closeRequested();

private:
    void start();
    QObject* app_ = nullptr;
    QString id_;
    bool loaded_ = false, failed_ = false, english_ = false, owner_ = false, started_ = false;
    std::optional<members::MemberDetail> detail_;
    std::optional<frame::GymContext> ctx_;
    PlansById plans_;
};

}  // namespace korvane::membersviews
