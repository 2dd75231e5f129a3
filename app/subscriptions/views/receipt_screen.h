#pragma once
// One payment's receipt: the card it shows, sharing that card as a PNG, and the owner's
// reversal of the payment. The QML lays out; the rules live here.
#include "app/frame/gym_context.h"
#include "app/subscriptions/data/subscriptions_providers.h"

#include <QtQml/qqmlregistration.h>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariantList>

#include <functional>
#include <optional>

namespace korvane::subscriptionsviews {

// A label and its value; `key` names the row for tests and the screens tool.
struct ReceiptLine {
    QString key, label, value;
    bool operator==(const ReceiptLine&) const = default;
};

struct ReceiptNoteLine {
    QString key, text;
    bool danger = false;  // red; otherwise muted
    bool operator==(const ReceiptNoteLine&) const = default;
};

// What the receipt card shows, top to bottom.
struct ReceiptCardView {
    QString gymName;
    QString initial;  // the gym name's first user-perceived character
    QString title;
    QString amount;
    bool reversal = false;
    QString reversalLabel;  // "" unless a reversal
    QList<ReceiptLine> rows;
    QList<ReceiptNoteLine> notes;
    QVariantMap toMap() const;
};

ReceiptCardView receiptCardView(const subscriptions::ReceiptData& r, const frame::GymContext& ctx, bool english);

// The first grapheme cluster of the trimmed name; "" for a blank name.
QString receiptInitial(const QString& name);
// The first 8 characters of a payment id (the whole id when it is shorter).
QString shortPaymentId(const QString& id);
// The owner may reverse a payment that is not a reversal and not reversed yet.
bool canReversePayment(const db::PaymentRow& payment, bool owner);
// Where the receipt image of `paymentId` is written: "receipt-<id>.png" directly inside
// `folder`. Ids come from the server, so one that is not a plain id (letters, digits and
// "-", at most 64) or would name a file elsewhere gives none.
std::optional<QString> receiptImagePath(const QString& folder, const QString& paymentId);
// Encodes the image as PNG and writes it to `path`, replacing an earlier file, flushed to
// disk. False when anything fails.
bool writeReceiptImage(const QImage& image, const QString& path);

struct ReceiptPorts {
    std::function<bool()> isOwner;
    std::function<QString()> language;
    std::function<frame::GymContext()> gymContext;
    std::function<QString()> tempFolder;
    // The shared prompt: message, confirm label, title, field label, empty-field message.
    std::function<QCoro::Task<std::optional<QString>>(QString, QString, QString, QString, QString)> prompt;
    // Reverses the payment with the reason; the new payment's id.
    std::function<QCoro::Task<QString>(QString, QString)> reverse;
    std::function<void(const QString&)> showMessage;
};

class ReceiptController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* app READ app WRITE setApp NOTIFY changed)
    Q_PROPERTY(QString paymentId READ paymentId WRITE setPaymentId NOTIFY changed)
    // "loading", "missing", "receipt"
    Q_PROPERTY(QString body READ body NOTIFY changed)
    Q_PROPERTY(QVariantMap card READ card NOTIFY changed)
    Q_PROPERTY(bool unsynced READ unsynced NOTIFY changed)
    Q_PROPERTY(bool canReverse READ canReverse NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
public:
    explicit ReceiptController(QObject* parent = nullptr);
    QObject* app() const { return app_; }
    void setApp(QObject* app);
    QString paymentId() const { return id_; }
    void setPaymentId(const QString& id);
    // Tests replace single ports after the app has set them.
    ReceiptPorts& ports() { return ports_; }

    QString body() const;
    QVariantMap card() const;
    bool unsynced() const { return receipt_ && !receipt_->payment.syncedAt; }
    bool canReverse() const;
    bool busy() const { return busy_; }
    QVariantMap texts() const;

    // The card as it is on screen, at three times its size, handed to the share plug-in.
    // True when it was handed over.
    QCoro::Task<bool> shareReceiptImage(QPointer<QQuickItem> card);
    // The reason prompt, then the reversal; true when the payment was reversed.
    QCoro::Task<bool> confirmReversePayment();
    Q_INVOKABLE void share(QQuickItem* card);
    Q_INVOKABLE void reverse();

signals:
    void changed();

private:
    void start();
    void take();
    bool english() const;
    void say(const QString& text) const;

    QObject* app_ = nullptr;
    QString id_;
    bool started_ = false;
    bool loaded_ = false;
    bool reversing_ = false;
    bool busy_ = false;
    std::optional<subscriptions::ReceiptData> receipt_;
    QPointer<subscriptions::ReceiptQuery> query_;
    ReceiptPorts ports_;
};

}  // namespace korvane::subscriptionsviews
