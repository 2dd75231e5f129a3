// What the tables store: instants, enums and booleans in their stored texts, column
// defaults of inserts, constraints the integrity check leaves to the database, and the
// local-data wipe.
#include "app/database/app_database.h"
#include "app/database/sync_state.h"

#include "raw_sqlite.h"
#include "support/async_test.h"

#include <gtest/gtest.h>
#include <QDateTime>
#include <QTemporaryDir>

#include <functional>

using namespace korvane::db;
using korvane::test::await;
using korvane::test::RawDb;
using korvane::test::ScopedTimeZone;

namespace {

// Gives microseconds since the epoch for a UTC wall-clock time. The input goes no finer than
// milliseconds, so the result is a multiple of 1000; cases that need a finer part add it, as kBase
// + 250 does.
qint64 micros(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC).toMSecsSinceEpoch() * 1000;
}

// The instant most tests share, 1709622489010000 microseconds. Its 10 ms show whether a fraction
// keeps its leading zero, and its hour lets the offsets used below move the clock without changing
// the date.
const qint64 kBase = micros(2024, 3, 5, 7, 8, 9, 10);  // 2024-03-05T07:08:09.010Z

// googletest builds a new fixture for each test, so every test starts with its own directory and
// its own database file. The members depend on each other in order: path needs dir, db needs path,
// and destruction runs the other way, so db goes before the directory is removed.
struct DbStorageTest : ::testing::Test {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("plovest.sqlite"));
    std::unique_ptr<AppDatabase> db = AppDatabase::open(path);

    // Waits for the close to finish while dir still exists; the members are destroyed only after
    // TearDown returns.
    void TearDown() override { await(db->close()); }

    // Builds a member from the required values, with the second one derived from the id: "m" gives
    // "A-m", so two members of one test differ in it. Optional columns come in through c.
    MembersCompanion member(const QString& id, DateTime joinedAt, MembersCompanion c = {})
    {
        return MembersCompanion::insert(id, QStringLiteral("A-") + id, QStringLiteral("Sara"), joinedAt, std::move(c));
    }

    // Reads one value past the typed row mapping, so a test sees what the column really holds. The
    // id is bound to the single placeholder in sql, and only the first column of the first row
    // counts. A missing row gives a marker text instead of a failed access, so the comparison in
    // the test reports it.
    QString cell(const QString& sql, const QString& id)
    {
        QList<SqlValue> args;
        args << id;
        const auto rows = await(db->customSelect(sql, args));
        if (rows.isEmpty()) {
            return QStringLiteral("<no row>");
        }
        const SqlValue& v = rows.first().at(0);
        if (const auto* s = std::get_if<QString>(&v)) {
            return *s;
        }
        // Integers come back as decimal text, which lets callers compare every result as a string.
        if (const auto* n = std::get_if<qint64>(&v)) {
            return QString::number(*n);
        }
        // Whatever is neither text nor an integer ends here, not only NULL.
        return QStringLiteral("<null>");
    }

    // The table name is put into the statement as a quoted identifier because SQL cannot bind
    // identifiers as arguments. COUNT(*) yields one integer row even for an empty table, so
    // first() and std::get need no check.
    int count(const QString& table)
    {
        const auto rows = await(db->customSelect(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table)));
        return int(std::get<qint64>(rows.first().at(0)));
    }

    // Sends SQL that the typed companions could not express, such as malformed texts, out-of-range
    // booleans or triggers. The table it touches is named to customUpdate along with the
    // statement.
    void raw(const QString& sql, const QString& table)
    {
        QSet<QString> tables;
        tables.insert(table);
        await(db->customUpdate(sql, {}, tables));
    }
};

// Turns a thrown DbError into a value, so a test can check its kind, message and argument. If f
// succeeds, the result has the State kind; no test here expects that kind, so a write that wrongly
// succeeds fails the comparison. Exceptions of other types pass through.
DbError errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const DbError& e) {
        return e;
    }
    return DbError(DbError::Kind::State, QStringLiteral("no failure"));
}

}  // namespace

// Writes each instant under a given time zone, checks the raw text in the column, then reads the
// row back through the mapping. Both halves are needed: a matching error in writing and reading
// would cancel out in a round trip alone.
TEST_F(DbStorageTest, InstantsAreStoredAsTheirUtcOrLocalText)
{
    struct Case {
        const char* tz;
        bool local;
        qint64 micros;
        const char* stored;
    };
    // POSIX zone strings count hours west of UTC, so the signs look reversed: "AST-3" is +03:00
    // and turns 07:08 into 10:08, while "NST+4:30" is -04:30 and gives 02:38. The fraction has
    // three digits, even for zero milliseconds, and grows to six only when microseconds remain, as
    // with kBase + 250. Local texts have a space before the offset; UTC texts end in Z.
    const QList<Case> cases{
        {"AST-3", false, kBase, "2024-03-05T07:08:09.010Z"},
        {"AST-3", false, kBase + 250, "2024-03-05T07:08:09.010250Z"},
        {"AST-3", false, micros(2024, 3, 5, 7, 8, 9), "2024-03-05T07:08:09.000Z"},
        {"AST-3", true, kBase, "2024-03-05T10:08:09.010 +03:00"},
        {"NST+4:30", true, kBase, "2024-03-05T02:38:09.010 -04:30"},
        {"GMT0", true, kBase, "2024-03-05T07:08:09.010 +00:00"},
        {"AST-3", true, kBase + 250, "2024-03-05T10:08:09.010250 +03:00"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Set before the value is built and kept until the end of the pass, so the write and the
        // read happen in the same zone.
        ScopedTimeZone tz(c.tz);
        const DateTime value = c.local ? DateTime::fromMicrosLocal(c.micros) : DateTime::fromMicrosUtc(c.micros);
        // A new id per case, because the rows of earlier cases stay in the table; the reads below
        // select by id for the same reason.
        const QString id = QString::number(++n);
        await(db->insert(db->members(), member(id, value)));
        EXPECT_EQ(cell(QStringLiteral("SELECT joined_at FROM members WHERE id = ?"), id), QString::fromLatin1(c.stored))
            << c.tz << " " << c.stored;
        // Read back as the same instant, and as UTC or local as written.
        Query q;
        q.where = QStringLiteral("id = ?");
        q.args << id;
        const auto rows = await(db->select(db->members(), q));
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0].joinedAt.micros(), c.micros) << c.stored;
        // The GMT0 case matters here: its offset is zero, yet the value must come back as local,
        // so "+00:00" and "Z" may not be treated alike.
        EXPECT_EQ(rows[0].joinedAt.isUtc(), !c.local) << c.stored;
    }
}

TEST_F(DbStorageTest, AnOffsetWithSecondsIsRefusedBeforeAnythingIsWritten)
{
    // The offset is 10830 seconds, or 3 hours and 30 seconds. The stored form has room only for
    // hours and minutes, so writing it would lose the 30 seconds.
    const DateTime odd = DateTime::fromMicrosWithOffset(kBase, 3 * 3600 + 30);
    const DbError e = errorOf([&] { await(db->insert(db->members(), member(QStringLiteral("m"), odd))); });
    EXPECT_EQ(e.kind(), DbError::Kind::InvalidArgument);
    EXPECT_TRUE(e.message().startsWith(QStringLiteral("Cannot be mapped to SQL: Invalid UTC offset ")))
        << e.message().toStdString();
    // The error alone would not show that the insert stopped in time; the empty table does.
    EXPECT_EQ(count(QStringLiteral("members")), 0);
}

// Keeps one member row and overwrites its text with each form in turn, reading it through the
// typed select after every change.
TEST_F(DbStorageTest, StoredInstantTextsAreReadInEveryForm)
{
    // Fixes the zone for the bare date: midnight of March 5 at +03:00 is 21:00 UTC on March 4. The
    // other texts must give the same instant whatever the zone is.
    ScopedTimeZone tz("AST-3");
    struct Case {
        const char* stored;
        qint64 micros;
        bool utc;
    };
    // A time without an offset counts as UTC, not local. A numeric offset is accepted with or
    // without a colon and a leading space, and marks the value as local even when it differs from
    // the current zone: 02:38:09.010 at -04:30 is 07:08:09.010 UTC, which is kBase.
    const QList<Case> cases{
        {"2024-03-05T07:08:09", micros(2024, 3, 5, 7, 8, 9), true},
        {"2024-03-05T07:08:09.010250Z", kBase + 250, true},
        {"2024-03-05T10:08:09 +0300", micros(2024, 3, 5, 7, 8, 9), false},
        {"2024-03-05T10:08:09+03:00", micros(2024, 3, 5, 7, 8, 9), false},
        {"2024-03-05T02:38:09.010 -04:30", kBase, false},
        // A bare date ends in a sign and two digits: local midnight.
        {"2024-03-05", micros(2024, 3, 4, 21, 0, 0), false},
    };
    await(db->insert(db->members(), member(QStringLiteral("m"), DateTime::fromMicrosUtc(0))));
    for (const Case& c : cases) {
        // No WHERE is needed, as the table holds just this one row.
        raw(QStringLiteral("UPDATE members SET joined_at = '%1'").arg(QLatin1StringView(c.stored)),
            QStringLiteral("members"));
        const auto rows = await(db->select(db->members()));
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0].joinedAt.micros(), c.micros) << c.stored;
        EXPECT_EQ(rows[0].joinedAt.isUtc(), c.utc) << c.stored;
    }
    raw(QStringLiteral("UPDATE members SET joined_at = 'soon'"), QStringLiteral("members"));
    // The failure comes from reading the row: the column accepts the text 'soon' without
    // complaint.
    EXPECT_EQ(errorOf([&] { await(db->select(db->members())); }).kind(), DbError::Kind::Format);
}

TEST_F(DbStorageTest, EnumsAreStoredAndReadByExactName)
{
    // The method is left out, so the "cash" checked next comes from the column default. The 3 is
    // the performing user's id, and no such user exists in this test; the insert must succeed even
    // so.
    await(db->insert(db->payments(),
                     PaymentsCompanion::insert(QStringLiteral("p"), 100, DateTime::fromMicrosUtc(kBase), 3)));
    EXPECT_EQ(cell(QStringLiteral("SELECT method FROM payments WHERE id = ?"), QStringLiteral("p")),
              QStringLiteral("cash"));
    // One unknown name, one that differs only in case and one with a leading space: reading must
    // neither fold case nor trim. The error carries the rejected text as its argument. The last
    // bad text stays in the table, so a typed read of payments after this loop would throw.
    for (const char* stored : {"card", "Cash", " cash"}) {
        raw(QStringLiteral("UPDATE payments SET method = '%1'").arg(QLatin1StringView(stored)),
            QStringLiteral("payments"));
        const DbError e = errorOf([&] { await(db->select(db->payments())); });
        EXPECT_EQ(e.kind(), DbError::Kind::InvalidArgument) << stored;
        EXPECT_EQ(e.message(), QStringLiteral("No enum value with that name")) << stored;
        EXPECT_EQ(e.argument(), QLatin1StringView(stored)) << stored;
    }

    await(db->insert(db->members(), member(QStringLiteral("a"), DateTime::fromMicrosUtc(kBase),
                                           MembersCompanion{.isProvisionalNumber = true, .gender = Gender::m})));
    await(db->insert(db->members(), member(QStringLiteral("b"), DateTime::fromMicrosUtc(kBase),
                                           MembersCompanion{.isProvisionalNumber = false, .gender = std::nullopt})));
    // typeof shows that a boolean is stored as an integer and not as text. The coalesce is needed
    // because joining NULL with || makes the whole result NULL, and cell would then return its
    // marker instead of "integer:0:NULL".
    const QString stored = QStringLiteral(
        "SELECT typeof(is_provisional_number) || ':' || is_provisional_number || ':' || "
        "coalesce(gender, 'NULL') FROM members WHERE id = ?");
    EXPECT_EQ(cell(stored, QStringLiteral("a")), QStringLiteral("integer:1:m"));
    EXPECT_EQ(cell(stored, QStringLiteral("b")), QStringLiteral("integer:0:NULL"));
    // The CHECK of a boolean column refuses other numbers.
    EXPECT_EQ(errorOf([&] {
                  raw(QStringLiteral("UPDATE members SET is_provisional_number = 2"), QStringLiteral("members"));
              }).kind(),
              DbError::Kind::Sqlite);
}

// Fills the tables first, leaving out the optional columns, and then reads each one back to
// compare the values the database supplied.
TEST_F(DbStorageTest, InsertsTakeTheColumnDefaults)
{
    const DateTime t = DateTime::fromMicrosUtc(kBase);
    await(
        db->insert(db->gyms(), GymsCompanion::insert(QStringLiteral("Iron"), QStringLiteral("iron"),
                                                     QStringLiteral("SY"), QStringLiteral("Asia/Damascus"),
                                                     QStringLiteral("SYP"), QStringLiteral("ar"), GymStatus::active)));
    // An id given by the caller must be kept and returned by insert, where the first gym left the
    // choice to the database.
    const qint64 given = await(
        db->insert(db->gyms(), GymsCompanion::insert(QStringLiteral("Other"), QStringLiteral("o"), QStringLiteral("SY"),
                                                     QStringLiteral("UTC"), QStringLiteral("SYP"), QStringLiteral("ar"),
                                                     GymStatus::suspended, GymsCompanion{.id = 42})));
    EXPECT_EQ(given, 42);
    await(
        db->insert(db->users(), UsersCompanion::insert(QStringLiteral("Ali"), QStringLiteral(""), UserRole::checkin)));
    // The id 11 is the plan that the daily entry below refers to.
    await(db->insert(db->plans(), PlansCompanion{.id = 11,
                                                 .name = QStringLiteral("Monthly"),
                                                 .type = PlanType::membership,
                                                 .durationDays = 30,
                                                 .price = 1250}));
    await(db->insert(db->members(), member(QStringLiteral("m"), t)));
    // A negative amount must be accepted as it is.
    await(db->insert(db->payments(), PaymentsCompanion::insert(QStringLiteral("p"), -1250, t, 3)));
    await(db->insert(db->dailyEntries(), DailyEntriesCompanion::insert(QStringLiteral("d"), 11, 500, t, 3)));
    await(
        db->insert(db->cardTemplates(), CardTemplatesCompanion{.id = QStringLiteral("t"), .name = QStringLiteral("")}));
    await(db->insert(db->pendingOps(), PendingOpsCompanion::insert(QStringLiteral("o"), QStringLiteral("member.create"),
                                                                   QStringLiteral("{}"), t, 3, t)));
    // The returned id is kept because the database chooses it; the read at the end looks for the
    // same row under it.
    const qint64 pushed = await(db->insert(
        db->userNotifications(),
        UserNotificationsCompanion::insert(QStringLiteral("info"), QStringLiteral("T"), QStringLiteral("B"), t)));
    // A caller may also choose a negative id. This one is kBase in milliseconds with the sign
    // turned, and it sorts before the id the database assigned.
    await(db->insert(db->userNotifications(), UserNotificationsCompanion::insert(
                                                  QStringLiteral("unknown"), QStringLiteral("T"), QStringLiteral("B"),
                                                  t, UserNotificationsCompanion{.id = -1709622489010})));

    // The order is asked for explicitly, so index 0 is the gym with id 1 and index 1 the one with
    // id 42.
    const auto gyms = await(db->select(db->gyms(), Query{.orderBy = QStringLiteral("id")}));
    ASSERT_EQ(gyms.size(), 2);
    EXPECT_EQ(gyms[0].id, 1);
    EXPECT_EQ(gyms[0].settings, QStringLiteral("{}"));
    EXPECT_EQ(gyms[0].whatsapp, QStringLiteral("{}"));
    EXPECT_EQ(gyms[0].phone, std::nullopt);
    EXPECT_EQ(gyms[0].city, std::nullopt);
    EXPECT_EQ(gyms[0].logoUrl, std::nullopt);
    EXPECT_EQ(gyms[0].createdAt, std::nullopt);
    EXPECT_EQ(gyms[1].status, GymStatus::suspended);

    // value(0) returns a default-constructed row if the list is empty, so an empty result shows up
    // as failed checks and not as an access out of range. The lists read by index, gyms and notes,
    // have their size asserted first.
    const auto user = await(db->select(db->users())).value(0);
    EXPECT_TRUE(user.isActive);
    EXPECT_EQ(user.phone, QString());

    const auto plan = await(db->select(db->plans())).value(0);
    EXPECT_TRUE(plan.isActive);
    EXPECT_EQ(plan.sortOrder, 0);
    // The default is stored as text, so this also checks that the schema's default is a valid name
    // of the enum.
    EXPECT_EQ(plan.audience, PlanAudience::all);
    EXPECT_EQ(plan.currency, std::nullopt);

    const auto m = await(db->select(db->members())).value(0);
    EXPECT_FALSE(m.isProvisionalNumber);
    EXPECT_EQ(m.cardStatus, CardStatus::none);
    EXPECT_EQ(m.source, QStringLiteral("app"));
    EXPECT_EQ(m.activity, QStringLiteral("active"));
    EXPECT_EQ(m.gender, std::nullopt);
    EXPECT_EQ(m.phone, std::nullopt);
    EXPECT_EQ(m.deletedAt, std::nullopt);

    const auto p = await(db->select(db->payments())).value(0);
    EXPECT_EQ(p.method, PaymentMethod::cash);
    EXPECT_EQ(p.source, QStringLiteral("app"));
    EXPECT_EQ(p.memberId, std::nullopt);
    EXPECT_EQ(p.subscriptionId, std::nullopt);
    EXPECT_EQ(p.dailyEntryId, std::nullopt);

    const auto d = await(db->select(db->dailyEntries())).value(0);
    EXPECT_EQ(d.guestName, std::nullopt);
    EXPECT_EQ(d.guestGender, std::nullopt);

    const auto card = await(db->select(db->cardTemplates())).value(0);
    EXPECT_EQ(card.definition, QStringLiteral("{}"));
    EXPECT_FALSE(card.isDefault);
    EXPECT_EQ(card.scope, QStringLiteral("global"));

    const auto op = await(db->select(db->pendingOps())).value(0);
    EXPECT_EQ(op.attempts, 0);
    EXPECT_EQ(op.lastError, std::nullopt);
    EXPECT_EQ(op.state, PendingOpState::pending);

    const auto notes = await(db->select(db->userNotifications(), Query{.orderBy = QStringLiteral("id")}));
    // Sorted by id, the negative one comes first although it was inserted last.
    ASSERT_EQ(notes.size(), 2);
    EXPECT_EQ(notes[0].id, -1709622489010);
    EXPECT_EQ(notes[1].id, pushed);
    EXPECT_EQ(notes[1].data, QStringLiteral("{}"));
    EXPECT_EQ(notes[1].readAt, std::nullopt);
}

// Each case is a write that must fail, paired with the kind of error expected and the table that
// must stay empty. Every case uses a table of its own, so a count of 0 cannot be disturbed by the
// cases before it.
TEST_F(DbStorageTest, WritesTheCheckLeavesToTheDatabaseFailWithNothingWritten)
{
    const DateTime t = DateTime::fromMicrosUtc(kBase);
    struct Case {
        const char* what;
        // Held as a function so that the write starts inside errorOf and its exception is caught
        // there.
        std::function<void()> write;
        DbError::Kind kind;
        const char* table;
    };
    const QList<Case> cases{
        {"subscription without status",
         [&] {
             await(db->insert(db->subscriptions(), SubscriptionsCompanion{.id = QStringLiteral("s"),
                                                                          .memberId = QStringLiteral("m"),
                                                                          .planId = 1,
                                                                          .pricePaid = 1,
                                                                          .listPrice = 1,
                                                                          .startsAt = t,
                                                                          .endsAt = t,
                                                                          .performedBy = 3}));
         },
         DbError::Kind::Sqlite, "subscriptions"},
        {"plan without type",
         [&] {
             await(db->insert(db->plans(), PlansCompanion{.name = QStringLiteral("P"), .durationDays = 1, .price = 1}));
         },
         DbError::Kind::Sqlite, "plans"},
        {"expense without category",
         [&] {
             await(
                 db->insert(db->expenses(),
                            ExpensesCompanion{.id = QStringLiteral("e"), .amount = 1, .spentAt = t, .performedBy = 3}));
         },
         DbError::Kind::Sqlite, "expenses"},
        {"user without phone",
         [&] {
             // The one case with a different kind: a missing phone must be reported as
             // InvalidData, while the missing status, type and category above come back as errors
             // of SQLite.
             await(db->insert(db->users(), UsersCompanion{.name = QStringLiteral("Ali"), .role = UserRole::staff}));
         },
         DbError::Kind::InvalidData, "users"},
        {"a second check-in with the same id, in one batch",
         [&] {
             // The first insert is valid by itself and only the second collides on the id. The
             // count of 0 afterwards therefore shows that the batch undid the first one too.
             const auto c = CheckinsCompanion::insert(QStringLiteral("c"), QStringLiteral("m"), t, CheckinMethod::qr,
                                                      CheckinResult::allowed, 3);
             std::function<void(Batch&)> build = [&](Batch& b) {
                 b.insert(db->checkins(), c);
                 b.insert(db->checkins(), c);
             };
             await(db->batch(build));
         },
         DbError::Kind::Sqlite, "checkins"},
    };
    for (const Case& c : cases) {
        const DbError e = errorOf(c.write);
        EXPECT_EQ(e.kind(), c.kind) << c.what << ": " << e.message().toStdString();
        EXPECT_EQ(count(QString::fromLatin1(c.table)), 0) << c.what;
    }
    // Same rule as for the members' boolean, here on an insert: is_default takes 0 or 1, and 2
    // must be refused.
    EXPECT_EQ(errorOf([&] {
                  raw(QStringLiteral("INSERT INTO card_templates (id, name, is_default) VALUES ('t', 'T', 2)"),
                      QStringLiteral("card_templates"));
              }).kind(),
              DbError::Kind::Sqlite);
}

TEST_F(DbStorageTest, UpdatesAndUpsertsWriteOnlyThePresentMembers)
{
    const DateTime t = DateTime::fromMicrosUtc(kBase);
    await(db->insert(db->members(), member(QStringLiteral("m"), t, MembersCompanion{.phone = QStringLiteral("+1")})));
    QList<SqlValue> id;
    id << QStringLiteral("m");
    // The result is the number of rows changed. Name and phone are absent from the companion, so
    // they must keep their values while notes and deletedAt are set.
    EXPECT_EQ(await(db->update(db->members(), MembersCompanion{.notes = QStringLiteral("n"), .deletedAt = t},
                               QStringLiteral("id = ?"), id)),
              1);
    const auto m = await(db->select(db->members())).value(0);
    EXPECT_EQ(m.name, QStringLiteral("Sara"));
    EXPECT_EQ(m.phone, QStringLiteral("+1"));
    EXPECT_EQ(m.notes, QStringLiteral("n"));
    EXPECT_EQ(m.deletedAt, t);
    // An empty text is a text, not NULL, also when it is the statement's only value.
    await(db->update(db->members(), MembersCompanion{.notes = QString()}, QStringLiteral("id = ?"), id));
    // A NULL in notes would make the joined text NULL and cell would return "<null>"; "text:"
    // proves an empty string was stored, although it was passed as a default-constructed QString.
    EXPECT_EQ(
        cell(QStringLiteral("SELECT typeof(notes) || ':' || notes FROM members WHERE id = ?"), QStringLiteral("m")),
        QStringLiteral("text:"));

    // A second queued photo change of the same member replaces the first.
    await(db->insertOrUpdate(
        db->photoUploads(), PhotoUploadsCompanion::insert(
                                QStringLiteral("m"), t, PhotoUploadsCompanion{.localPath = QStringLiteral("/a.jpg")})));
    // The path is given as an explicit nullopt, which must overwrite "/a.jpg" with NULL. The
    // creation time moves on by one second, so the check below can tell the second change from the
    // first.
    await(db->insertOrUpdate(db->photoUploads(),
                             PhotoUploadsCompanion::insert(QStringLiteral("m"), t.addSecs(1),
                                                           PhotoUploadsCompanion{.localPath = std::nullopt})));
    const auto uploads = await(db->select(db->photoUploads()));
    // One row, not two: both writes name member "m", and the second must land on the existing row.
    ASSERT_EQ(uploads.size(), 1);
    EXPECT_EQ(uploads[0].localPath, std::nullopt);
    EXPECT_EQ(uploads[0].createdAt, t.addSecs(1));
}

// Fills every table, makes a wipe fail in the middle, and then lets one succeed. The first part
// shows that the wipe is all or nothing, the second that only the device id survives it.
TEST_F(DbStorageTest, WipeEmptiesEveryTableButTheDeviceIdOrNothingAtAll)
{
    // The first statement sent through db, awaited before a second connection opens the same file,
    // since the inserts below need the tables to be there.
    await(db->customSelect(QStringLiteral("SELECT 1")));
    {
        // Inside this block the name hides the fixture's raw method. The block ends before db
        // writes again, so the second connection does not outlive its inserts.
        RawDb raw(path);
        // One row per table, with rows that others refer to inserted first. Texts such as 'a' are
        // no valid instants, which does no harm because these rows are only counted and never read
        // through the typed select. An empty result from exec means success.
        ASSERT_EQ(
            raw.exec(QStringLiteral(
                "INSERT INTO gyms (id, name, slug, country, timezone, currency, locale, status) "
                "  VALUES (1, 'G', 'g', 'SY', 'UTC', 'SYP', 'ar', 'active');"
                "INSERT INTO users (id, name, phone, role) VALUES (3, 'U', '', 'owner');"
                "INSERT INTO plans (id, name, type, duration_days, price) VALUES (1, 'P', 'daily', 1, 1);"
                "INSERT INTO plan_price_history (id, plan_id, old_price, new_price, changed_by, changed_at) "
                "  VALUES (1, 1, 1, 2, 3, '2024-01-01T00:00:00.000Z');"
                "INSERT INTO members (id, membership_number, name, joined_at) VALUES ('m', '1', 'M', '2024-01-01');"
                "INSERT INTO subscriptions (id, member_id, plan_id, price_paid, list_price, starts_at, ends_at, "
                "  status, performed_by) VALUES ('s', 'm', 1, 1, 1, 'a', 'b', 'active', 3);"
                "INSERT INTO subscription_freezes (id, subscription_id, frozen_at, performed_by) "
                "  VALUES ('f', 's', 'a', 3);"
                "INSERT INTO payments (id, amount, paid_at, performed_by) VALUES ('p', 1, 'a', 3);"
                "INSERT INTO daily_entries (id, plan_id, amount, entered_at, performed_by) VALUES ('d', 1, 1, 'a', 3);"
                "INSERT INTO checkins (id, member_id, checked_in_at, method, result, performed_by) "
                "  VALUES ('c', 'm', 'a', 'qr', 'allowed', 3);"
                "INSERT INTO expenses (id, amount, category, spent_at, performed_by) VALUES ('e', 1, 'rent', 'a', 3);"
                "INSERT INTO card_templates (id, name) VALUES ('t', 'T');"
                "INSERT INTO photo_uploads (member_id, created_at) VALUES ('m', 'a');"
                "INSERT INTO user_notifications (id, type, title, body, created_at) VALUES (1, 'x', 'T', 'B', 'a');"
                "INSERT INTO pending_ops (op_id, type, payload, device_time, performed_by, created_at) "
                "  VALUES ('o', 'member.create', '{}', 'a', 3, 'a');")),
            QString());
    }
    // Two keys with different fates: device_id must outlive the wipe and pull_cursor must not.
    await(writeSyncStateValue(*db, QStringLiteral("device_id"), QStringLiteral("dev-1")));
    await(writeSyncStateValue(*db, QStringLiteral("pull_cursor"), QStringLiteral("42")));
    // sync_state is left out because it is not emptied completely; its rows are checked
    // separately.
    const QStringList tables{QStringLiteral("gyms"),
                             QStringLiteral("users"),
                             QStringLiteral("plans"),
                             QStringLiteral("plan_price_history"),
                             QStringLiteral("members"),
                             QStringLiteral("subscriptions"),
                             QStringLiteral("subscription_freezes"),
                             QStringLiteral("payments"),
                             QStringLiteral("daily_entries"),
                             QStringLiteral("checkins"),
                             QStringLiteral("expenses"),
                             QStringLiteral("card_templates"),
                             QStringLiteral("photo_uploads"),
                             QStringLiteral("user_notifications"),
                             QStringLiteral("pending_ops")};
    for (const QString& table : tables) {
        // Without a row in each table beforehand, the zero counts after the wipe would prove
        // nothing.
        ASSERT_EQ(count(table), 1) << table.toStdString();
    }

    // A delete that fails half-way through leaves everything in place.
    raw(QStringLiteral("CREATE TRIGGER keep_expenses BEFORE DELETE ON expenses BEGIN SELECT RAISE(ABORT, 'kept'); END"),
        QStringLiteral("expenses"));
    EXPECT_EQ(errorOf([&] { await(wipeLocalData(*db)); }).kind(), DbError::Kind::Sqlite);
    for (const QString& table : tables) {
        // A table emptied before the delete from expenses failed must have its row back, whatever
        // order the wipe follows.
        EXPECT_EQ(count(table), 1) << table.toStdString();
    }
    // Neither key may be gone, pull_cursor included.
    EXPECT_EQ(count(QStringLiteral("sync_state")), 2);

    // The trigger has to go first, or the next wipe would fail in the same way.
    raw(QStringLiteral("DROP TRIGGER keep_expenses"), QStringLiteral("expenses"));
    await(wipeLocalData(*db));
    for (const QString& table : tables) {
        EXPECT_EQ(count(table), 0) << table.toStdString();
    }
    const auto state = await(db->select(db->syncState()));
    ASSERT_EQ(state.size(), 1);
    // The surviving row must also keep its value, so the wipe may not clear it and write a new id.
    EXPECT_EQ(state[0].key, QStringLiteral("device_id"));
    EXPECT_EQ(state[0].value, QStringLiteral("dev-1"));
}
