#pragma once
// One member's card on screen, for the card page and the card row of the member page:
// the card as it is stored now, its status line, what may be done with it, and the
// page's send and share.
#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <optional>

#include "app/frame/provider.h"

#ifndef Q_MOC_RUN
#include "app/cards/data/member_card.h"
#include "app/server/models.h"
#endif

namespace korvane::cards {

class MemberCardState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* app READ app WRITE setApp NOTIFY changed)
    Q_PROPERTY(QString memberId READ memberId WRITE setMemberId NOTIFY changed)
    // "loading", "failure", "missing" or "card".
    Q_PROPERTY(QString body READ body NOTIFY changed)
    // A CardFace with the gym logo and the template's images once loaded.
    Q_PROPERTY(QVariant face READ face NOTIFY changed)
    Q_PROPERTY(bool formatChoice READ formatChoice NOTIFY changed)
    // The format shown: the chosen one when the template has it, else "story".
    Q_PROPERTY(QString format READ format NOTIFY changed)
    Q_PROPERTY(QString cardLabel READ cardLabel NOTIFY changed)
    Q_PROPERTY(QString memberName READ memberName NOTIFY changed)
    Q_PROPERTY(QString numberText READ numberText NOTIFY changed)
    // {icon, text, role}: role is "muted", "warning", "success" or "error".
    Q_PROPERTY(QVariantMap status READ status NOTIFY changed)
    Q_PROPERTY(bool whatsAppSettings READ whatsAppSettings NOTIFY changed)
    Q_PROPERTY(bool hasPhone READ hasPhone NOTIFY changed)
    Q_PROPERTY(QString failedHint READ failedHint NOTIFY changed)
    Q_PROPERTY(bool sending READ sending NOTIFY changed)
    Q_PROPERTY(bool sharing READ sharing NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
public:
    explicit MemberCardState(QObject* parent = nullptr);

    QObject* app() const { return app_; }
    void setApp(QObject* app);
    QString memberId() const { return memberId_; }
    void setMemberId(const QString& id);
    // Tests: the container directly.
    void setContainer(frame::ProviderContainer& c);

    QString body() const;
    QVariant face() const;
    bool formatChoice() const;
    QString format() const;
    QString cardLabel() const;
    QString memberName() const;
    QString numberText() const;
    QVariantMap status() const;
    bool whatsAppSettings() const;
    bool hasPhone() const;
    QString failedHint() const;
    bool sending() const { return sending_; }
    bool sharing() const { return sharing_; }
    QVariantMap texts() const;

    Q_INVOKABLE void setFormat(const QString& format);
    Q_INVOKABLE void sendOnWhatsApp();
    Q_INVOKABLE void shareCard(bool imageOnly);

    QCoro::Task<> send();
    QCoro::Task<> shareNow(bool imageOnly);

signals:
    void changed();

private:
    void start();
    bool english() const;
    const MemberCardData* card() const;

    QObject* app_ = nullptr;
    frame::ProviderContainer* c_ = nullptr;
    QString memberId_;
    bool started_ = false;
    CardFormat chosen_ = CardFormat::story;
    bool sending_ = false, sharing_ = false;
};

// The side of the QR code on the sheet for the space it has.
double memberCardQrSide(double width, double height);

}  // namespace korvane::cards
