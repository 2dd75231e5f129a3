#pragma once
// The gym's WhatsApp page and its settings row: the number form, the link with its QR
// code polled every 3 s until the server reports another state, the status card, the
// receipt switch, and the row's subtitle with its relink warning.
#include "app/frame/gym_context.h"
#include "app/frame/provider.h"
#include "app/frame/timers.h"

#include <QtQml/qqmlregistration.h>
#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QQuickPaintedItem>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

#ifndef Q_MOC_RUN
#include "app/server/models.h"
#endif

namespace korvane::settingsviews {

inline const QString whatsAppLocation = QStringLiteral("/settings/whatsapp");
inline constexpr int kWhatsAppPollMs = 3000;

// What the status card shows for the link the session holds.
struct WhatsAppStatusCard {
    // "connected": the linked rows; "panel": the QR panel; "line": a status line with an
    // optional action.
    QString kind{};
    QString icon{};
    QString text{};
    QString tone{};  // success, warning, error, muted
    QString numberLine{};
    QString sinceLine{};
    QString sentLine{};
    QString action{};  // "unlink", "link" or empty
    QString actionLabel{};
    QString actionIcon{};
    bool actionFilled = false;
    bool actionEnabled = false;
    QString hint{};

    QVariantMap toMap() const;
};
WhatsAppStatusCard whatsAppStatusCard(const server::GymWhatsApp& w, bool holdsPendingLink, const frame::GymContext& ctx,
                                      bool english);

// The settings row.
struct WhatsAppTileView {
    QString subtitle{};
    bool needsRelink = false;
    QString warningLabel{};
};
WhatsAppTileView whatsAppTileView(const std::optional<server::Gym>& gym, const frame::GymContext& ctx, bool english);

// The QR image of a link, null when its text does not decode to a picture.
QImage qrImageOf(const QString& qrDataUrl);

class WhatsAppSettingsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* app READ app WRITE setApp NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
    Q_PROPERTY(QString country READ country NOTIFY changed)
    Q_PROPERTY(QString numberText READ numberText WRITE setNumberText NOTIFY changed)
    Q_PROPERTY(QString numberError READ numberError NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool preparing READ preparing NOTIFY changed)
    Q_PROPERTY(bool showSaveButton READ showSaveButton NOTIFY changed)
    Q_PROPERTY(QVariantMap card READ card NOTIFY changed)
    Q_PROPERTY(QString qr READ qr NOTIFY changed)
    Q_PROPERTY(QString pairingLine READ pairingLine NOTIFY changed)
    Q_PROPERTY(bool renewed READ renewed NOTIFY changed)
    Q_PROPERTY(bool receiptValue READ receiptValue NOTIFY changed)
    Q_PROPERTY(bool receiptEnabled READ receiptEnabled NOTIFY changed)
public:
    explicit WhatsAppSettingsController(QObject* parent = nullptr);
    ~WhatsAppSettingsController() override;

    QObject* app() const { return app_; }
    void setApp(QObject* app);
    void setContainer(frame::ProviderContainer* c);

    QVariantMap texts() const;
    QString country() const;
    QString numberText() const { return numberText_; }
    void setNumberText(const QString& text);
    QString numberError() const { return numberError_; }
    bool busy() const { return busy_; }
    bool preparing() const { return preparing_; }
    bool showSaveButton() const;
    QVariantMap card() const;
    QString qr() const;
    QString pairingLine() const;
    bool renewed() const { return renewed_; }
    bool receiptValue() const;
    bool receiptEnabled() const { return !pendingReceipt_.has_value(); }
    bool polling() const { return pollTimer_ != nullptr; }
    const std::optional<server::WhatsAppLink>& pendingLink() const { return pendingLink_; }

    // The page was shown: the stored number into the field, then the server's state.
    Q_INVOKABLE void open();
    Q_INVOKABLE void saveNumber() { saveNumberTask(); }
    Q_INVOKABLE void startLink() { startLinkTask(false); }
    Q_INVOKABLE void unlink() { unlinkTask(); }
    Q_INVOKABLE void setReceiptAutoSend(bool on) { setReceiptAutoSendTask(on); }

    QCoro::Task<> openTask();
    QCoro::Task<> saveNumberTask();
    QCoro::Task<> startLinkTask(bool renew);
    QCoro::Task<> pollTick();
    QCoro::Task<> refreshStatus();
    QCoro::Task<> unlinkTask();
    QCoro::Task<> setReceiptAutoSendTask(bool on);

    // The device clock (tests put it on their own time).
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTimeUtc(); };
    // The feedback pulse when a link completes; a PC has no haptics, so it only logs.
    std::function<void()> pulse;
    // Asks before unlinking; the app's prompt sheet unless set.
    std::function<QCoro::Task<bool>()> confirmUnlink;

signals:
    void changed();

private:
    bool english() const;
    frame::GymContext context() const;
    void showMessage(const QString& text);
    void showFailure(const char* what, const std::exception& e);
    void stopLinking();

    QObject* app_ = nullptr;
    frame::ProviderContainer* c_ = nullptr;
    QString numberText_;
    QString numberError_;
    bool busy_ = false;
    bool preparing_ = false;
    bool renewed_ = false;
    bool pollInFlight_ = false;
    std::optional<bool> pendingReceipt_;
    std::optional<server::WhatsAppLink> pendingLink_;
    std::unique_ptr<frame::TimerHandle> pollTimer_;
};

// The settings row of the gym section.
class WhatsAppTileController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* app READ app WRITE setApp NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(bool needsRelink READ needsRelink NOTIFY changed)
    Q_PROPERTY(QString warningLabel READ warningLabel NOTIFY changed)
    Q_PROPERTY(QString location READ location CONSTANT)
public:
    explicit WhatsAppTileController(QObject* parent = nullptr);
    QObject* app() const { return app_; }
    void setApp(QObject* app);
    void setContainer(frame::ProviderContainer* c);

    QString title() const;
    QString subtitle() const { return view().subtitle; }
    bool needsRelink() const { return view().needsRelink; }
    QString warningLabel() const { return view().warningLabel; }
    QString location() const { return whatsAppLocation; }

signals:
    void changed();

private:
    WhatsAppTileView view() const;
    bool english() const;
    QObject* app_ = nullptr;
    frame::ProviderContainer* c_ = nullptr;
};

// The white square of the QR panel: the decoded image, or nothing.
class QrSquare : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(bool hasImage READ hasImage NOTIFY sourceChanged)
public:
    explicit QrSquare(QQuickItem* parent = nullptr);
    QString source() const { return source_; }
    void setSource(const QString& source);
    bool hasImage() const { return !image_.isNull(); }
    void paint(QPainter* painter) override;

signals:
    void sourceChanged();

private:
    QString source_;
    QImage image_;
};

}  // namespace korvane::settingsviews
