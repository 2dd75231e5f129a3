#pragma once
// The short form inside the check-in result that takes the phone number of a member who
// has none: saves it on the member (the phone is the only change), then hands over to
// the card step. The QML lays out; the rules live here.
#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <functional>
#include <optional>

#ifndef Q_MOC_RUN
#include "app/members/data/members_repository.h"
#endif
#include "app/frame/provider.h"

namespace korvane::membersviews {

// The card step after the number is saved. Its answer replaces the "send it from the
// member's page" message: none keeps that message (the send counted as unanswered),
// an empty text shows nothing. `stillShown` tells whether the form is still on screen.
using CardAfterPhoneSaved =
    std::function<QCoro::Task<std::optional<QString>>(QString memberId, std::function<bool()> stillShown)>;

// Sending cards and the share sheet are not part of this build: every send counts as
// unanswered, and nothing is shared.
QCoro::Task<std::optional<QString>> cardSendUnanswered(QString memberId, std::function<bool()> stillShown);

// The card step the app binds at start-up; unanswered until then.
extern const frame::Provider<CardAfterPhoneSaved> cardAfterPhoneSavedProvider;

struct AddPhonePorts {
    // The member's row as stored now (none when gone), read just before the save so that
    // a change pulled since the check-in is kept.
    std::function<QCoro::Task<std::optional<db::MemberRow>>(QString)> reload;
    std::function<QCoro::Task<void>(QString, members::MemberEditInput)> update;
    std::function<QString()> country;   // the gym's, "SY" without one
    std::function<QString()> language;  // "ar" or "en"
    std::function<void(const QString&)> showMessage;
    CardAfterPhoneSaved sendCard = cardSendUnanswered;
};

// The edit that changes only the phone: everything else as the check-in found it, and
// the current photo (local, else the downloaded copy) so that no photo change is queued.
members::MemberEditInput phoneOnlyEdit(const db::MemberRow& member, QString phoneE164);

// The form's ports in the app: the members repository, the desk's country and language,
// the window's snack bar queue and the bound card step.
AddPhonePorts addPhonePortsOf(frame::ProviderContainer& c);

class AddPhoneSheetState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The check-in controller whose shown result this form belongs to.
    Q_PROPERTY(QObject* checkin READ checkin WRITE setCheckin NOTIFY changed)
    Q_PROPERTY(QString phone READ phone NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool saved READ saved NOTIFY changed)
    Q_PROPERTY(QString country READ country NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
public:
    explicit AddPhoneSheetState(QObject* parent = nullptr);

    QObject* checkin() const { return checkin_; }
    void setCheckin(QObject* checkin);
    // Tests: the member, the callbacks and the ports directly.
    void setUp(db::MemberRow member, AddPhonePorts ports, std::function<void()> done, std::function<void()> later);

    QString phone() const { return phone_; }
    QString errorText() const { return errorText_; }
    bool busy() const { return busy_; }
    bool saved() const { return saved_; }
    QString country() const;
    QVariantMap texts() const;

    // "Save and send the card" and submitting the field.
    QCoro::Task<> sendCardAfterPhoneSaved();
    Q_INVOKABLE void saveNow();
    Q_INVOKABLE void setPhone(const QString& text);
    Q_INVOKABLE void later();

signals:
    void changed();
    void dropFocusRequested();

private:
    bool english() const;

    QPointer<QObject> checkin_;
    db::MemberRow member_;
    AddPhonePorts ports_;
    std::function<void()> done_, later_;
    QString phone_, errorText_;
    bool busy_ = false, saved_ = false;
};

}  // namespace korvane::membersviews
