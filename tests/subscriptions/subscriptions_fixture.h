/*
 * Gives a test its own SQLite file and a repository on top of it, and lets the test steer both
 * through one shared settings object. The repository's callbacks and the database's device clock
 * read that object when they are called, so a value changed halfway through a test counts from the
 * next call on. Helpers seed rows straight into the tables, which queues no operation and counts
 * no poke, and read rows and pending operations back for comparison. The database opens before the
 * repository is built on it and closes after the repository is released.
 */
#pragma once
// A fresh local database with the subscriptions repository over it: the permissions,
// the device clock and the server clock are plain values the test sets; the sync pokes
// are counted.
#include "app/subscriptions/data/subscriptions_repository.h"
#include "app/sync/core/outbox.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimeZone>

#include <memory>
#include <ostream>

// Texts in failure messages as text, not as bytes.
#include "support/qstring_print.h"

namespace korvane::test {

// Time offsets are in microseconds. A day is 86,400,000,000 of them, too many for 32 bits, so the
// LL suffix keeps the products in 64 bits.
constexpr qint64 kSecond = 1'000'000LL;
constexpr qint64 kDay = 86'400 * kSecond;

inline db::DateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return db::DateTime::fromMsUtc(QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc()).toMSecsSinceEpoch());
}

// Every row the repository writes, to tell that a refused call wrote nothing.
struct Written {
    QList<db::SubscriptionRow> subscriptions;
    QList<db::SubscriptionFreezeRow> freezes;
    QList<db::PaymentRow> payments;
    QList<db::PendingOpRow> ops;
    bool operator==(const Written&) const = default;
};

class SubscriptionsFixture : public ::testing::Test {
protected:
    struct Settings {
        bool owner = true;
        bool customPrice = true;
        bool freeze = true;
        // The two clocks differ by an hour, so a stored time shows which of them it was taken
        // from.
        db::DateTime deviceNow = utc(2026, 3, 1, 9, 0);
        db::DateTime serverNow = utc(2026, 3, 1, 10, 0);
        int pokes = 0;
    };

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        database = db::AppDatabase::open(dir.filePath(QStringLiteral("plovest.sqlite")));
        // The lambdas share the settings object by pointer. Capturing the values instead would fix
        // the rights and clocks as they stood during SetUp.
        auto s = settings;
        database->setDeviceClock([s] { return s->deviceNow; });
        subscriptions::SubscriptionsRepository::Sources src;
        // The seeding helpers below write the same user id, 7.
        src.currentUserId = [] { return qint64(7); };
        src.isOwner = [s] { return s->owner; };
        src.canCustomPrice = [s] { return s->customPrice; };
        src.canFreeze = [s] { return s->freeze; };
        src.gymCurrency = [] { return QStringLiteral("SYP"); };
        src.serverNow = [s] { return s->serverNow; };
        // With the server at March 1, 10:00, an active subscription ending on March 2, 10:00 falls
        // inside this window and is stored as expiring.
        src.expiringWindowDays = [] { return 2; };
        src.deviceNow = [s] { return s->deviceNow; };
        src.afterWrite = [s] { ++s->pokes; };
        repo = std::make_shared<subscriptions::SubscriptionsRepository>(*database, std::move(src));
    }
    void TearDown() override
    {
        repo.reset();
        await(database->close());
    }

    // The status is stored as given, not worked out from the dates, so the caller has to pass one
    // that fits them.
    void addSubscription(const QString& id, const QString& memberId, const db::DateTime& start, const db::DateTime& end,
                         db::SubscriptionStatus status = db::SubscriptionStatus::active)
    {
        db::SubscriptionsCompanion row;
        row.id = id;
        row.memberId = memberId;
        row.planId = 1;
        row.pricePaid = 1000;
        row.listPrice = 1000;
        row.currency = std::optional<QString>(QStringLiteral("SYP"));
        row.startsAt = start;
        row.endsAt = end;
        row.status = status;
        row.performedBy = 7;
        await(database->insert(database->subscriptions(), row));
    }
    void addPayment(const QString& id, const QString& memberId, std::optional<QString> subscriptionId, qint64 amount)
    {
        db::PaymentsCompanion row = db::PaymentsCompanion::insert(id, amount, settings->deviceNow, 7);
        row.memberId = std::optional<QString>(memberId);
        row.subscriptionId = subscriptionId;
        row.currency = std::optional<QString>(QStringLiteral("SYP"));
        await(database->insert(database->payments(), row));
    }

    // Row appears only in the return type, so callers must name it. Ordering by rowid gives a
    // fixed order, which lets two snapshots be compared element by element.
    template <typename Row, typename Table>
    QList<Row> all(const Table& table, const QString& order = QStringLiteral("rowid"))
    {
        db::Query q;
        q.orderBy = order;
        return await(database->select(table, q));
    }
    Written written()
    {
        return {all<db::SubscriptionRow>(database->subscriptions()),
                all<db::SubscriptionFreezeRow>(database->subscriptionFreezes()),
                all<db::PaymentRow>(database->payments()), all<db::PendingOpRow>(database->pendingOps())};
    }
    db::SubscriptionRow subscription(const QString& id)
    {
        // A row with this id must exist, as the result is dereferenced at once.
        db::Query q;
        q.where = QStringLiteral("id = ?");
        q.args.append(db::SqlValue(id));
        return *await(database->selectSingle(database->subscriptions(), q));
    }
    db::PaymentRow payment(const QString& id)
    {
        db::Query q;
        q.where = QStringLiteral("id = ?");
        q.args.append(db::SqlValue(id));
        return *await(database->selectSingle(database->payments(), q));
    }
    // "type payload" of every pending operation, oldest first.
    QStringList opTexts()
    {
        QStringList out;
        for (const db::PendingOpRow& op : all<db::PendingOpRow>(database->pendingOps())) {
            // The payload stays raw text, so a comparison also pins the key order and the date
            // format.
            out << op.type + QLatin1Char(' ') + op.payload;
        }
        return out;
    }

    static db::PlanRow plan(qint64 id, qint64 price, qint64 days, std::optional<QString> currency = std::nullopt)
    {
        db::PlanRow p;
        p.id = id;
        p.name = QStringLiteral("Plan %1").arg(id);
        p.type = db::PlanType::membership;
        p.durationDays = days;
        p.price = price;
        p.currency = currency;
        return p;
    }

    // Members are destroyed in reverse order, so the directory outlives the database whose file it
    // holds.
    QTemporaryDir dir;
    std::unique_ptr<db::AppDatabase> database;
    std::shared_ptr<Settings> settings = std::make_shared<Settings>();
    std::shared_ptr<subscriptions::SubscriptionsRepository> repo;
};

}  // namespace korvane::test
