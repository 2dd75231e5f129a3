/*
 * Sets up the repository and the check-in and drop-in services over a new database for each test.
 * The services read time through a shared clock and report pokes to a shared counter, so a test
 * can change the time or count pokes without rebuilding them. The row writers insert straight into
 * the tables, bypassing the services, so they queue no operation and cause no poke.
 */
#pragma once
// A fresh local database in a temporary folder, a settable server clock and a counted
// sync poke, plus small writers of the rows the desk reads.
#include "app/members/data/checkin_service.h"
#include "app/members/data/dropin_service.h"
#include "app/members/data/members_repository.h"
#include "app/sync/core/outbox.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>

namespace korvane::test {

// Durations are in microseconds, the unit addMicros() takes. An hour already exceeds 32 bits.
constexpr qint64 kHour = 3'600'000'000LL;
constexpr qint64 kDay = 24 * kHour;

inline db::DateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    // Goes through milliseconds, so the result has no finer part; tests add that with addMicros().
    return db::DateTime::fromMsUtc(QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc()).toMSecsSinceEpoch());
}

class DeskFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        database = db::AppDatabase::open(dir.filePath(QStringLiteral("plovest.sqlite")));
        // The lambda captures a copy of the shared pointer instead of the fixture, so it shares
        // ownership of the clock and sees later changes.
        auto now = clockNow;
        database->setDeviceClock([now] { return *now; });
        makeServices(2, QStringLiteral("UTC"));
    }
    void TearDown() override
    {
        // The check-in service is built on the repository, so it goes first; the services go
        // before the database they use is closed.
        checkins.reset();
        dropIns.reset();
        members.reset();
        await(database->close());
    }

    void makeServices(int window, const QString& zone)
    {
        auto now = clockNow;
        auto pokes = pokeCount;
        Clock clock = [now] { return *now; };
        SyncPoke poke = [pokes] { ++*pokes; };
        UserIdSource user = [] { return qint64(7); };
        // Dropped before the repository it refers to is replaced. A test may call this again for
        // another zone: rows, clock and poke count carry over.
        checkins.reset();
        members = std::make_unique<members::MembersRepository>(*database, user, clock, window, poke);
        checkins = std::make_unique<members::CheckinService>(*database, *members, user, clock, poke, zone);
        dropIns = std::make_unique<members::DropInService>(*database, user, clock, QStringLiteral("SYP"), poke);
    }

    // Assigns the value behind the pointer. Replacing the pointer would leave the services on the
    // old clock.
    void setNow(const db::DateTime& t) { *clockNow = t; }
    void advance(qint64 micros) { *clockNow = clockNow->addMicros(micros); }
    db::DateTime now() const { return *clockNow; }

    QList<db::PendingOpRow> ops()
    {
        const QString where = QStringLiteral("1");
        db::Query q;
        // Operations queued at the same instant are put in order by rowid.
        q.orderBy = QStringLiteral("created_at, rowid");
        return await(database->select(database->pendingOps(), q));
    }
    QList<db::CheckinRow> checkinRows()
    {
        db::Query q;
        q.orderBy = QStringLiteral("checked_in_at");
        return await(database->select(database->checkins(), q));
    }
    db::MemberRow memberRow(const QString& id)
    {
        db::Query q;
        q.where = QStringLiteral("id = ?");
        q.args.append(db::SqlValue(id));
        // The id must exist, as the result is dereferenced without a check.
        return *await(database->selectSingle(database->members(), q));
    }

    // A member written straight into the table, as a pull would leave it.
    QString addMember(const QString& id, const QString& number, const QString& name,
                      std::optional<QString> phone = std::nullopt, std::optional<db::Gender> gender = std::nullopt)
    {
        db::MembersCompanion row = db::MembersCompanion::insert(id, number, name, now());
        row.phone = phone;
        row.gender = gender;
        await(database->insert(database->members(), row));
        return id;
    }
    void addSubscription(const QString& id, const QString& memberId, const db::DateTime& start, const db::DateTime& end,
                         db::SubscriptionStatus status = db::SubscriptionStatus::active)
    {
        db::SubscriptionsCompanion s;
        s.id = id;
        s.memberId = memberId;
        s.planId = 1;
        s.pricePaid = 1000;
        s.listPrice = 1000;
        s.startsAt = start;
        s.endsAt = end;
        // Stays active by default even if the end has passed, so tests can check that expiry is
        // worked out from the dates.
        s.status = status;
        s.performedBy = 7;
        await(database->insert(database->subscriptions(), s));
    }
    void addFreeze(const QString& id, const QString& subscriptionId,
                   std::optional<db::DateTime> resumedAt = std::nullopt)
    {
        db::SubscriptionFreezesCompanion f;
        f.id = id;
        f.subscriptionId = subscriptionId;
        f.frozenAt = now();
        // Left null, the freeze is still open.
        f.resumedAt = resumedAt;
        f.performedBy = 7;
        await(database->insert(database->subscriptionFreezes(), f));
    }
    void addPlan(qint64 id, const QString& name, db::PlanType type, qint64 price, std::optional<QString> currency,
                 db::PlanAudience audience = db::PlanAudience::all)
    {
        db::PlansCompanion p;
        p.id = id;
        p.name = name;
        p.type = type;
        p.durationDays = 1;
        p.price = price;
        p.currency = currency;
        p.audience = audience;
        await(database->insert(database->plans(), p));
    }

    // Members are destroyed in reverse order, so the folder is removed only after the database
    // object inside it is gone.
    QTemporaryDir dir;
    std::unique_ptr<db::AppDatabase> database;
    // The expected drop-in payloads contain this start time as text, so changing it breaks them.
    std::shared_ptr<db::DateTime> clockNow = std::make_shared<db::DateTime>(utc(2025, 3, 10, 9, 0, 0));
    std::shared_ptr<int> pokeCount = std::make_shared<int>(0);
    std::unique_ptr<members::MembersRepository> members;
    std::unique_ptr<members::CheckinService> checkins;
    std::unique_ptr<members::DropInService> dropIns;

    using Clock = members::Clock;
    using SyncPoke = members::SyncPoke;
    using UserIdSource = members::UserIdSource;
};

}  // namespace korvane::test
