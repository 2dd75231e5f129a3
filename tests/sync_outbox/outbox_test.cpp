/*
 * Checks how a local change is queued for sending: a payload is built up as JSON text and appended
 * as a pending_ops row. The append runs on the executor of a transaction the caller has opened, so
 * the change and its queued op are kept or dropped together. Each test works on a database file of
 * its own and reads the queue back through ops().
 */
#include "app/sync/core/outbox.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimeZone>
#include <QUuid>

using namespace korvane;
using korvane::test::await;

namespace {

class Outbox : public ::testing::Test {
protected:
    void SetUp() override { database = db::AppDatabase::open(dir.filePath(QStringLiteral("plovest.sqlite"))); }
    void TearDown() override { await(database->close()); }
    QList<db::PendingOpRow> ops() { return await(database->select(database->pendingOps())); }

    // Destroyed after database, as members go in reverse order, so the folder is still there when
    // the database object goes.
    QTemporaryDir dir;
    std::unique_ptr<db::AppDatabase> database;
};

TEST_F(Outbox, PayloadKeepsKeyOrderAndNestedObjects)
{
    sync::OutboxPayload payment;
    payment.add(QStringLiteral("id"), QStringLiteral("p1")).add(QStringLiteral("amount"), 500);
    sync::OutboxPayload p;
    // The keys are added out of alphabetical order on purpose: the text must keep the order of the
    // calls, where a QJsonObject would sort them. An absent text is written as null and its key is
    // not left out.
    p.add(QStringLiteral("z"), 1)
        .addNull(QStringLiteral("a"))
        .addText(QStringLiteral("m"), std::nullopt)
        .addText(QStringLiteral("q"), QStringLiteral("say \"hi\" / مرحبا"))
        .add(QStringLiteral("b"), true)
        .addObject(QStringLiteral("payment"), payment);
    EXPECT_EQ(p.toJsonText(),
              QStringLiteral(
                  R"({"z":1,"a":null,"m":null,"q":"say \"hi\" / مرحبا","b":true,"payment":{"id":"p1","amount":500}})"));
    EXPECT_EQ(sync::OutboxPayload().toJsonText(), QStringLiteral("{}"));
}

TEST_F(Outbox, AppendWritesOnePendingRowStampedInUtc)
{
    // Recorded at 10:15 on a device three hours ahead of UTC: sent as 07:15 "Z".
    const db::DateTime local = db::DateTime::fromMicrosWithOffset(
        QDateTime(QDate(2025, 3, 10), QTime(7, 15), QTimeZone::utc()).toMSecsSinceEpoch() * 1000 + 250, 3 * 3600);
    // With a fixed clock the stamp can be compared exactly. The extra 250 microseconds must
    // survive as .000250, which a stamp cut to milliseconds would lose.
    database->setDeviceClock([local] { return local; });
    sync::OutboxPayload payload;
    payload.add(QStringLiteral("id"), QStringLiteral("m1"));
    const QString opId = await(database->transaction([&](db::DbExecutor& tx) -> QCoro::Task<QString> {
        // A local of the coroutine, so it stays alive while the append is awaited.
        const QString type = QStringLiteral("member.delete");
        co_return co_await sync::appendOutboxOp(tx, payload, 42, type);
    }));

    const QList<db::PendingOpRow> rows = ops();
    ASSERT_EQ(rows.size(), 1);
    const db::PendingOpRow& r = rows[0];
    // The id handed to the caller is the one stored in the row, so it can be used to find the op
    // later.
    EXPECT_EQ(r.opId, opId);
    EXPECT_EQ(QUuid::fromString(opId).version(), QUuid::Random);
    EXPECT_EQ(r.type, QStringLiteral("member.delete"));
    EXPECT_EQ(r.payload, QStringLiteral(R"({"id":"m1"})"));
    EXPECT_EQ(r.performedBy, 42);
    EXPECT_TRUE(r.deviceTime.isUtc());
    EXPECT_EQ(r.deviceTime.toSqlText(), QStringLiteral("2025-03-10T07:15:00.000250Z"));
    // Both columns come from one instant, and both are in UTC although the clock runs at +3 hours.
    EXPECT_EQ(r.createdAt, r.deviceTime);
    EXPECT_EQ(r.attempts, 0);
    EXPECT_EQ(r.lastError, std::nullopt);
    EXPECT_EQ(r.state, db::PendingOpState::pending);
    EXPECT_EQ(sync::instantText(local), QStringLiteral("2025-03-10T07:15:00.000250Z"));
}

TEST_F(Outbox, AFailedAppendTakesTheChangeWithIt)
{
    // The trigger makes SQLite refuse every insert into pending_ops, so the append fails after the
    // member row has been written.
    const QString trigger = QStringLiteral(
        "CREATE TRIGGER refuse_ops BEFORE INSERT ON pending_ops BEGIN SELECT RAISE(ABORT, 'refused'); END");
    await(database->customUpdate(trigger, {}, {}));
    sync::OutboxPayload payload;
    payload.add(QStringLiteral("id"), QStringLiteral("m1"));
    EXPECT_ANY_THROW(await(database->transaction([&](db::DbExecutor& tx) -> QCoro::Task<void> {
        const db::MembersCompanion row = db::MembersCompanion::insert(QStringLiteral("m1"), QStringLiteral("1"),
                                                                      QStringLiteral("Sara"), db::DateTime::nowUtc());
        // This insert succeeds inside the transaction; only a rollback can remove it again, which
        // is what the empty members table proves.
        co_await tx.insert(tx.database().members(), row);
        const QString type = QStringLiteral("member.create");
        co_await sync::appendOutboxOp(tx, payload, 1, type);
    })));
    EXPECT_TRUE(await(database->select(database->members())).isEmpty());
    EXPECT_TRUE(ops().isEmpty());
}

}  // namespace
