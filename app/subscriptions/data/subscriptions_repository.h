#pragma once
// The one writer of subscriptions, freezes and subscription payments on the device.
// Every write is one transaction with its outbox operation, followed by the sync poke;
// a refusal (NotAllowed, InvalidState) is decided before anything is written.
#include "app/frame/provider.h"
#include "app/server/api_error.h"
#include "app/subscriptions/core/membership_state.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#ifndef Q_MOC_RUN
#include "app/database/app_database.h"
#include "app/sync/core/outbox.h"
#endif

namespace korvane::subscriptions {

using server::InvalidState;
using server::NotAllowed;

// Operation types written here.
namespace op {
inline const QString subscriptionCreate = QStringLiteral("subscription.create");
inline const QString subscriptionUpdate = QStringLiteral("subscription.update");
inline const QString subscriptionFreeze = QStringLiteral("subscription.freeze");
inline const QString subscriptionResume = QStringLiteral("subscription.resume");
inline const QString paymentReverse = QStringLiteral("payment.reverse");
inline const QString planDelete = QStringLiteral("plan.delete");
}  // namespace op

// What the signed-in user may do with subscriptions and payments.
struct PaymentOptions {
    bool isOwner = false;
    bool canCustomPrice = false;
    bool canFreeze = false;

    // `staffCanOverridePrice` is the gym's setting; without a session everything is false.
    static PaymentOptions of(bool signedIn, bool owner, bool staffCanOverridePrice);
    bool operator==(const PaymentOptions&) const = default;
};

// One payment with what its receipt shows, all read from the local database.
struct ReceiptData {
    db::PaymentRow payment;
    QString gymName;   // "" without a stored gym
    QString currency;  // the payment's, else the stored gym's, else the signed-in gym's, else "SYP"
    std::optional<db::MemberRow> member;
    std::optional<db::SubscriptionRow> subscription;
    // The subscription's plan, else the drop-in entry's.
    std::optional<db::PlanRow> plan;
    std::optional<db::DailyEntryRow> dailyEntry;
    std::optional<QString> recorderName;
    // The payment this one reverses, when it is stored here.
    std::optional<db::PaymentRow> reversesPayment;

    bool isReversal() const { return payment.amount < 0; }
    bool operator==(const ReceiptData&) const = default;
};

// The tables a receipt is read from: a write to any of them may change it.
inline const QSet<QString> receiptTables = {QStringLiteral("payments"),      QStringLiteral("subscriptions"),
                                            QStringLiteral("members"),       QStringLiteral("plans"),
                                            QStringLiteral("daily_entries"), QStringLiteral("users"),
                                            QStringLiteral("gyms")};

struct SubscriptionSaleResult {
    QString paymentId;
    bool operator==(const SubscriptionSaleResult&) const = default;
};

// The payloads, keys in the order the server reads them.
sync::OutboxPayload subscriptionCreatePayload(const QString& id, const QString& memberId, qint64 planId,
                                              qint64 pricePaid, const QString& currency, const db::DateTime& startsAt,
                                              const QString& paymentId, const db::DateTime& paidAt);
sync::OutboxPayload subscriptionFreezePayload(const QString& freezeId, const QString& subscriptionId,
                                              const db::DateTime& frozenAt, const std::optional<QString>& reason);
sync::OutboxPayload subscriptionResumePayload(const QString& subscriptionId, const db::DateTime& resumedAt);
sync::OutboxPayload paymentReversePayload(const QString& reversalId, const QString& paymentId, const QString& reason);

// Days a freeze adds: every started day of 24 hours counts whole; none for no time.
qint64 frozenDaysBetween(const db::DateTime& frozenAt, const db::DateTime& resumedAt);

class SubscriptionsRepository : public std::enable_shared_from_this<SubscriptionsRepository> {
public:
    // Read at the moment of each call, so the repository never holds a stale session,
    // clock or permission.
    struct Sources {
        std::function<qint64()> currentUserId;
        std::function<bool()> isOwner;
        std::function<bool()> canCustomPrice;
        std::function<bool()> canFreeze;
        std::function<QString()> gymCurrency;
        std::function<db::DateTime()> serverNow;
        std::function<int()> expiringWindowDays;
        std::function<db::DateTime()> deviceNow;
        std::function<void()> afterWrite;
    };

    SubscriptionsRepository(db::AppDatabase& database, Sources sources);

    db::AppDatabase& database() const { return *db_; }

    QCoro::Task<SubscriptionSaleResult> createSubscription(QString memberId, db::PlanRow plan, qint64 price,
                                                           std::optional<db::DateTime> startsAt);
    QCoro::Task<void> updateSubscription(QString subscriptionId, db::DateTime endsAt, std::optional<qint64> planId,
                                         db::DateTime startsAt);
    // The new freeze's id.
    QCoro::Task<QString> freezeSubscription(QString subscriptionId, QString reason);
    // The number of days added.
    QCoro::Task<qint64> resumeSubscription(QString subscriptionId);
    // The reversal payment's id.
    QCoro::Task<QString> reversePayment(QString paymentId, QString reason);
    // Every subscription of the member, cancelled ones included, in no particular order.
    QCoro::Task<QList<db::SubscriptionRow>> memberSubscriptions(QString memberId);
    // None when the payment is not stored on this device.
    QCoro::Task<std::optional<ReceiptData>> loadReceipt(QString paymentId);

private:
    qint64 user() const { return sources_.currentUserId ? sources_.currentUserId() : 0; }
    bool allowed(const std::function<bool()>& check) const { return check && check(); }
    db::DateTime serverNow() const { return sources_.serverNow ? sources_.serverNow() : db::DateTime::nowUtc(); }
    db::DateTime deviceNow() const
    {
        return (sources_.deviceNow ? sources_.deviceNow() : db::DateTime::nowUtc()).toUtc();
    }
    int window() const { return sources_.expiringWindowDays ? sources_.expiringWindowDays() : 2; }
    void afterWrite() const
    {
        db::faultPoint(db::FaultPoint::writeBeforeSyncPoke);
        if (sources_.afterWrite) {
            sources_.afterWrite();
        }
    }

    db::AppDatabase* db_;
    Sources sources_;
};

}  // namespace korvane::subscriptions
