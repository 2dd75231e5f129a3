// The schema a new file receives, the upgrades of older files and the files that are
// refused, read back with plain sqlite3 calls.
#include "app/database/app_database.h"

#include "raw_sqlite.h"
#include "support/async_test.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

using namespace korvane::db;
using korvane::test::await;
using korvane::test::RawDb;
using korvane::test::readFixture;
using korvane::test::StatementLog;

namespace {

// Checks the schema on disk by opening files through AppDatabase and comparing the outcome with
// plain SQLite reads. A test plants a file with RawDb or lets the layer create one, then runs
// SELECT 1, which sets off the lazy opening together with any upgrade or refusal. StatementLog is
// shared by the process, so a test clears it just before the opening it wants to examine and
// filters what was logged. The expected upgrades are written out twice, as statements and as added
// columns, and a change of the schema has to reach both. Separate checks without a file compare
// the C++ row and value types with the table descriptions.
QString errorOf(AppDatabase& db, DbError::Kind* kind = nullptr)
{
    try {
        await(db.customSelect(QStringLiteral("SELECT 1")));
    } catch (const DbError& e) {
        if (kind) {
            *kind = e.kind();
        }
        return e.message();
    }
    return {};
}

void openOnce(const QString& path)
{
    auto db = AppDatabase::open(path);
    // Opening alone does nothing yet; this statement makes the layer create or upgrade the file.
    // Closing before the return leaves the file free for the raw connections that follow.
    await(db->customSelect(QStringLiteral("SELECT 1")));
    await(db->close());
}

// What the layer ran, without its transaction brackets, its reads and its connection's
// settings.
QStringList schemaStatements()
{
    QStringList out;
    for (const QString& s : StatementLog::instance().statements()) {
        if (s == u"BEGIN" || s == u"COMMIT" || s == u"PRAGMA user_version" || s == u"SELECT 1"
            || s.startsWith(u"PRAGMA synchronous")) {
            continue;
        }
        out << s;
    }
    return out;
}

QString addColumn(const char* table, const char* column, const char* constraint)
{
    // The text is compared character by character with the log. For plans, currency and NULL it
    // gives: ALTER TABLE "plans" ADD COLUMN "currency" TEXT NULL; SQLite accepts a NOT NULL column
    // here only with a default that is not NULL, which is why those constraints carry one.
    return QStringLiteral("ALTER TABLE \"%1\" ADD COLUMN \"%2\" TEXT %3;")
        .arg(QLatin1StringView(table), QLatin1StringView(column), QLatin1StringView(constraint));
}

// The statements of the step that produces `version`, in their order.
QStringList stepStatements(int version)
{
    switch (version) {
    case 2:
        return {addColumn("plans", "currency", "NULL"), addColumn("subscriptions", "currency", "NULL"),
                addColumn("payments", "currency", "NULL"), addColumn("daily_entries", "currency", "NULL"),
                addColumn("expenses", "currency", "NULL")};
    case 3:
        return {addColumn("payments", "reverses_payment_id", "NULL")};
    case 4:
        return {addColumn("gyms", "whatsapp", "NOT NULL DEFAULT '{}'")};
    case 5:
        return {addColumn("members", "card_error", "NULL")};
    case 6:
        return {addColumn("plans", "audience", "NOT NULL DEFAULT 'all'"),
                addColumn("daily_entries", "guest_gender", "NULL")};
    case 7:
        return {addColumn("members", "source", "NOT NULL DEFAULT 'app'"),
                addColumn("subscriptions", "source", "NOT NULL DEFAULT 'app'"),
                addColumn("payments", "source", "NOT NULL DEFAULT 'app'")};
    case 8:
        // The tables are created with IF NOT EXISTS but the index is not, so an index of that name
        // already in the file makes the step fail at its very last statement. The test of a failed
        // step depends on that order.
        return {
            addColumn("members", "photo_updated_at", "NULL"),
            addColumn("members", "photo_cached_path", "NULL"),
            addColumn("members", "activity", "NOT NULL DEFAULT 'active'"),
            addColumn("members", "needs_fix", "NULL"),
            addColumn("members", "duplicate_of_id", "NULL"),
            QStringLiteral("CREATE TABLE IF NOT EXISTS \"photo_uploads\" (\"member_id\" TEXT NOT NULL, \"local_path\" "
                           "TEXT NULL, \"attempts\" INTEGER NOT NULL DEFAULT 0, \"last_error\" TEXT NULL, "
                           "\"created_at\" TEXT NOT NULL, PRIMARY KEY(member_id));"),
            QStringLiteral("CREATE TABLE IF NOT EXISTS \"user_notifications\" (\"id\" INTEGER NOT NULL, \"type\" "
                           "TEXT NOT NULL, \"title\" TEXT NOT NULL, \"body\" TEXT NOT NULL, \"data\" TEXT NOT NULL "
                           "DEFAULT '{}', \"read_at\" TEXT NULL, \"created_at\" TEXT NOT NULL, PRIMARY KEY(id));"),
            QStringLiteral("CREATE INDEX idx_user_notifications_created ON user_notifications (created_at)")};
    case 9:
        return {addColumn("checkins", "override_reason", "NULL")};
    }
    // Version 1 is the oldest starting point, so no step produces it; numbers outside 2 to 9 give
    // an empty list.
    return {};
}

// Columns each step appends to an existing table, in step order.
QList<std::pair<int, QStringList>> addedColumns(const QString& table)
{
    // The same steps as in stepStatements, seen by table, and the two must be changed together.
    // Members, for example, gains one column in step 5, one in step 7 and five in step 8.
    const QHash<QString, QList<std::pair<int, QStringList>>> added{
        {QStringLiteral("gyms"), {{4, {QStringLiteral("whatsapp")}}}},
        {QStringLiteral("plans"), {{2, {QStringLiteral("currency")}}, {6, {QStringLiteral("audience")}}}},
        {QStringLiteral("members"),
         {{5, {QStringLiteral("card_error")}},
          {7, {QStringLiteral("source")}},
          {8,
           {QStringLiteral("photo_updated_at"), QStringLiteral("photo_cached_path"), QStringLiteral("activity"),
            QStringLiteral("needs_fix"), QStringLiteral("duplicate_of_id")}}}},
        {QStringLiteral("subscriptions"), {{2, {QStringLiteral("currency")}}, {7, {QStringLiteral("source")}}}},
        {QStringLiteral("payments"),
         {{2, {QStringLiteral("currency")}},
          {3, {QStringLiteral("reverses_payment_id")}},
          {7, {QStringLiteral("source")}}}},
        {QStringLiteral("daily_entries"), {{2, {QStringLiteral("currency")}}, {6, {QStringLiteral("guest_gender")}}}},
        {QStringLiteral("expenses"), {{2, {QStringLiteral("currency")}}}},
        {QStringLiteral("checkins"), {{9, {QStringLiteral("override_reason")}}}},
    };
    // A table that is not listed gives an empty list. That includes photo_uploads and
    // user_notifications, which step 8 creates whole.
    return added.value(table);
}

// The upgrade test walks this list to compare columns, so a table missing here would go
// uncompared. The order has no effect on the result.
const QStringList kTables{QStringLiteral("gyms"),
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
                          QStringLiteral("pending_ops"),
                          QStringLiteral("sync_state")};

// Both paths are derived from `dir`, which therefore has to be declared first. `newFile` is for a
// file that the layer creates itself, `file` for one that a test plants beforehand.
struct DbSchemaTest : ::testing::Test {
    QTemporaryDir dir;
    QString newFile = dir.filePath(QStringLiteral("new.sqlite"));
    QString file = dir.filePath(QStringLiteral("plovest.sqlite"));

    // The log hooks into connections as they are opened and cannot see earlier ones, so it is set
    // up before the first test of the suite opens a database.
    static void SetUpTestSuite() { StatementLog::instance(); }

    // Returns void because the ASSERT macros require it. The raw connection closes at the end of
    // the method, before the layer opens the file.
    void loadFixture(int version)
    {
        RawDb raw(file);
        const QString err = raw.exec(readFixture(QStringLiteral("database/schema_v%1.sql").arg(version)));
        ASSERT_TRUE(err.isEmpty()) << err.toStdString();
        // The script has to set its own version; with a wrong one the upgrade would start from
        // another step than the test expects.
        ASSERT_EQ(raw.userVersion(), version);
    }

    QByteArray bytes(const QString& path)
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
};

}  // namespace

// Splits one comma-separated text and trims each part, so "id, name" gives "id" and "name". The
// order is kept, since the comparison depends on it.
QStringList namesIn(const char* list)
{
    QStringList out;
    for (const QString& name : QString::fromLatin1(list).split(u',')) {
        out << name.trimmed();
    }
    return out;
}

QStringList columnFields(TableId id)
{
    QStringList out;
    for (const ColumnDef& c : tableDef(id).columns) {
        out << c.fieldName();
    }
    return out;
}

// Unfolds to one check per type, run from left to right. Each check sits in a lambda of its own so
// that SCOPED_TRACE ends with it and a failure names just the type concerned.
template <typename... T>
void expectFieldsNameTheColumns()
{
    (
        [] {
            SCOPED_TRACE(T::kTypeName);
            // Whole lists are compared, so a missing, extra, renamed or swapped field fails.
            // tableOf finds the table for row types and value sets alike.
            EXPECT_EQ(namesIn(T::kFieldNames), columnFields(tableOf<T>()));
        }(),
        ...);
}

// Rows and value sets meet the schema only by position: each must list the columns of
// its table by the same names in the same order, and each column's field name must be
// its SQL name in lowerCamelCase.
TEST(DbSchemaDescriptions, RowsAndValueSetsListTheColumnsOfTheirTableInOrder)
{
    expectFieldsNameTheColumns<GymRow, UserRow, PlanRow, PlanPriceHistoryRow, MemberRow, SubscriptionRow,
                               SubscriptionFreezeRow, PaymentRow, DailyEntryRow, CheckinRow, ExpenseRow,
                               CardTemplateRow, PhotoUploadRow, UserNotificationRow, PendingOpRow, SyncStateRow>();
    // There are 15 value sets for 16 row types, as plan_price_history is listed only as a row. The
    // lists are kept by hand: a new type is checked once it is named here.
    expectFieldsNameTheColumns<GymsCompanion, UsersCompanion, PlansCompanion, MembersCompanion, SubscriptionsCompanion,
                               SubscriptionFreezesCompanion, PaymentsCompanion, DailyEntriesCompanion,
                               CheckinsCompanion, ExpensesCompanion, CardTemplatesCompanion, PhotoUploadsCompanion,
                               UserNotificationsCompanion, PendingOpsCompanion, SyncStateCompanion>();
    for (const TableDef& t : schemaTables()) {
        for (const ColumnDef& c : t.columns) {
            QString camel;
            bool upper = false;
            for (QChar ch : c.sqlName()) {
                // The underscore is dropped and raises the letter after it: reverses_payment_id
                // becomes reversesPaymentId. Without the reset after each letter, the rest of the
                // name would turn upper-case too.
                if (ch == u'_') {
                    upper = true;
                    continue;
                }
                camel += upper ? ch.toUpper() : ch;
                upper = false;
            }
            EXPECT_EQ(c.fieldName(), camel) << t.name;
        }
    }
}

TEST_F(DbSchemaTest, NewFileHoldsExactlyTheSchemaAtVersion9)
{
    // The log still holds what earlier tests ran in this process.
    StatementLog::instance().clear();
    openOnce(newFile);
    const QStringList ran = schemaStatements();
    ASSERT_FALSE(ran.isEmpty());
    // The version comes last, so a file carries the number 9 only after the statements that build
    // the schema have run.
    EXPECT_EQ(ran.last(), QStringLiteral("PRAGMA user_version = 9;"));
    EXPECT_EQ(ran.size(), 16 + 15 + 1);

    RawDb raw(newFile);
    EXPECT_EQ(raw.userVersion(), 9);
    // The rowid follows the order of creation in a new file, so the comparison fixes the order of
    // the entries as well as their SQL text.
    const QStringList master =
        raw.rows(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY rowid"));
    const QStringList golden = readFixture(QStringLiteral("database/new_file_master.txt")).trimmed().split(u'\n');
    // The loop indexes both lists by the same position, so differing lengths must stop the test
    // here.
    ASSERT_EQ(master.size(), golden.size());
    for (qsizetype i = 0; i < golden.size(); ++i) {
        EXPECT_EQ(master[i], golden[i]) << "entry " << i;
    }
}

TEST_F(DbSchemaTest, AFileAtVersion9IsOpenedWithoutSchemaStatements)
{
    openOnce(newFile);
    // Cleared after the first opening, which created the schema; what follows in the log comes
    // from the second one.
    StatementLog::instance().clear();
    openOnce(newFile);
    EXPECT_EQ(schemaStatements(), QStringList());
    // The unfiltered log shows the order on a current file: the connection's setting, the version
    // read, then the caller's statement, with no transaction opened for the schema.
    EXPECT_EQ(StatementLog::instance().statements(),
              (QStringList{QStringLiteral("PRAGMA synchronous = EXTRA"), QStringLiteral("PRAGMA user_version"),
                           QStringLiteral("SELECT 1")}));
}

// The parameter is the version of the fixture file that the upgrade starts from.
class DbUpgradeTest : public DbSchemaTest, public ::testing::WithParamInterface<int> {};

TEST_P(DbUpgradeTest, OldFileUpgradesStepByStepAndKeepsItsRows)
{
    const int from = GetParam();
    loadFixture(from);
    QHash<QString, QStringList> before;
    {
        RawDb raw(file);
        for (const QString& t : kTables) {
            // A table that the old version does not have yet yields an empty list here, which
            // later marks it as created by a step.
            before.insert(t, raw.columns(t));
        }
    }
    // Made before the log is cleared, so that its statements do not mix with those of the upgrade.
    openOnce(newFile);

    StatementLog::instance().clear();
    auto db = AppDatabase::open(file);
    await(db->customSelect(QStringLiteral("SELECT 1")));

    // Each step, then the version it produced; finally the version of the set-up.
    QStringList expected;
    for (int v = from + 1; v <= 9; ++v) {
        // From version 7 this gives the statements of step 8, its version, those of step 9 and its
        // version. The set-up's own statement, in capitals and with a semicolon, then follows once
        // at the end.
        expected << stepStatements(v) << QStringLiteral("pragma user_version = %1").arg(v);
    }
    expected << QStringLiteral("PRAGMA user_version = 9;");
    EXPECT_EQ(schemaStatements(), expected);

    {
        RawDb raw(file);
        RawDb fresh(newFile);
        EXPECT_EQ(raw.userVersion(), 9);
        for (const QString& t : kTables) {
            // Added columns stand at the end, in the order of the steps.
            QStringList want = before.value(t);
            if (want.isEmpty()) {
                want = fresh.columns(t);  // created by an upgrade step: its declared order
            }
            // Columns that the old file already had are in `want` from the start, so only later
            // steps add to it. From version 5, members gains source and then the five columns of
            // step 8, but not card_error again.
            for (const auto& [version, cols] : addedColumns(t)) {
                if (version > from) {
                    want << cols;
                }
            }
            EXPECT_EQ(raw.columns(t), want) << t.toStdString();
            // By name, every column is declared as in a new file.
            const QString info = QStringLiteral(
                "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info('%1') ORDER BY name");
            // Sorting by name leaves out the position, which may differ: an upgrade appends its
            // columns, while a new file has them where the table declares them.
            EXPECT_EQ(raw.rows(info.arg(t)), fresh.rows(info.arg(t))) << t.toStdString();
        }
        const QString indexes = QStringLiteral(
            "SELECT name, tbl_name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name");
        // The condition on sql leaves out the indexes that SQLite makes by itself for keys, which
        // have no SQL text.
        EXPECT_EQ(raw.rows(indexes), fresh.rows(indexes));
    }

    // The rows are kept; added columns hold their defaults, or NULL.
    const auto gyms = await(db->select(db->gyms()));
    ASSERT_EQ(gyms.size(), 1);
    EXPECT_EQ(gyms[0].name, QStringLiteral("Iron Gym"));
    EXPECT_EQ(gyms[0].settings, QStringLiteral("{\"digits\":\"eastern\"}"));
    // The pattern for the checks of added columns: a fixture whose version has the column holds a
    // value unlike the default, and it must survive. From version 3 the result is "{}", from
    // version 4 the linked status.
    EXPECT_EQ(gyms[0].whatsapp, from >= 4 ? QStringLiteral("{\"status\":\"linked\"}") : QStringLiteral("{}"));
    EXPECT_EQ(gyms[0].updatedAt,
              DateTime::fromMsUtc(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC).toMSecsSinceEpoch()));

    const auto plans = await(db->select(db->plans()));
    ASSERT_EQ(plans.size(), 1);
    EXPECT_EQ(plans[0].price, 150000);
    EXPECT_EQ(plans[0].sortOrder, 2);
    // This column was added without a default, so rows of a version 1 file read as nullopt rather
    // than as some assumed currency.
    EXPECT_EQ(plans[0].currency, from >= 2 ? std::optional(QStringLiteral("USD")) : std::nullopt);
    EXPECT_EQ(plans[0].audience, from >= 6 ? PlanAudience::female : PlanAudience::all);

    const auto members = await(db->select(db->members()));
    ASSERT_EQ(members.size(), 1);
    const MemberRow& m = members[0];
    EXPECT_EQ(m.id, QStringLiteral("m-1"));
    EXPECT_EQ(m.name, QStringLiteral("Sara"));
    EXPECT_TRUE(m.isProvisionalNumber);
    EXPECT_EQ(m.gender, Gender::f);
    EXPECT_EQ(m.cardStatus, CardStatus::sent);
    EXPECT_EQ(m.birthDate, QStringLiteral("1990-04-01"));
    EXPECT_EQ(m.cardError, from >= 5 ? std::optional(QStringLiteral("bounced")) : std::nullopt);
    // The default "app" goes to rows that were there before step 7, whereas a fixture from version
    // 7 on brings its own "import".
    EXPECT_EQ(m.source, from >= 7 ? QStringLiteral("import") : QStringLiteral("app"));
    EXPECT_EQ(m.activity, from >= 8 ? QStringLiteral("dormant") : QStringLiteral("active"));
    EXPECT_EQ(m.photoCachedPath, from >= 8 ? std::optional(QStringLiteral("/tmp/p.jpg")) : std::nullopt);
    EXPECT_EQ(m.needsFix, from >= 8 ? std::optional(QStringLiteral("phone")) : std::nullopt);
    EXPECT_EQ(m.duplicateOfId, from >= 8 ? std::optional(QStringLiteral("m-0")) : std::nullopt);
    EXPECT_EQ(m.photoUpdatedAt.has_value(), from >= 8);

    const auto subs = await(db->select(db->subscriptions()));
    ASSERT_EQ(subs.size(), 1);
    EXPECT_EQ(subs[0].pricePaid, 140000);
    EXPECT_TRUE(subs[0].isCustomPrice);
    EXPECT_EQ(subs[0].currency, from >= 2 ? std::optional(QStringLiteral("USD")) : std::nullopt);
    EXPECT_EQ(subs[0].source, from >= 7 ? QStringLiteral("import") : QStringLiteral("app"));

    const auto payments = await(db->select(db->payments()));
    ASSERT_EQ(payments.size(), 1);
    EXPECT_EQ(payments[0].amount, 140000);
    EXPECT_EQ(payments[0].reversesPaymentId, from >= 3 ? std::optional(QStringLiteral("p-0")) : std::nullopt);
    EXPECT_EQ(payments[0].source, from >= 7 ? QStringLiteral("import") : QStringLiteral("app"));

    const auto entries = await(db->select(db->dailyEntries()));
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].guestName, QStringLiteral("Guest"));
    EXPECT_EQ(entries[0].guestGender, from >= 6 ? std::optional(Gender::m) : std::nullopt);

    const auto checkins = await(db->select(db->checkins()));
    ASSERT_EQ(checkins.size(), 1);
    EXPECT_EQ(checkins[0].result, CheckinResult::allowed);
    // Needs no condition on the version: the column arrives in step 9 and the oldest and newest
    // starting files, 1 and 8, both come before it.
    EXPECT_EQ(checkins[0].overrideReason, std::nullopt);

    const auto expenses = await(db->select(db->expenses()));
    ASSERT_EQ(expenses.size(), 1);
    EXPECT_EQ(expenses[0].note, QStringLiteral("January"));
    EXPECT_EQ(expenses[0].currency, from >= 2 ? std::optional(QStringLiteral("USD")) : std::nullopt);

    EXPECT_EQ(await(db->select(db->users())).size(), 1);
    EXPECT_EQ(await(db->select(db->planPriceHistory())).size(), 1);
    EXPECT_EQ(await(db->select(db->subscriptionFreezes())).size(), 1);
    EXPECT_EQ(await(db->select(db->cardTemplates())).size(), 1);
    EXPECT_EQ(await(db->select(db->pendingOps())).first().state, PendingOpState::rejected);
    EXPECT_EQ(await(db->select(db->syncState())).size(), 2);
    // Step 8 creates this table and the next one empty, so a row can be there only if the fixture
    // already had the table.
    EXPECT_EQ(await(db->select(db->photoUploads())).size(), from >= 8 ? 1 : 0);
    EXPECT_EQ(await(db->select(db->userNotifications())).size(), from >= 8 ? 1 : 0);
    await(db->close());
}

// The end of Range is not included, so the files run from version 1 to 8. It has to rise with the
// schema version for the newest upgrade to be covered.
INSTANTIATE_TEST_SUITE_P(DbFromEveryVersion, DbUpgradeTest, ::testing::Range(1, 9));

TEST_F(DbSchemaTest, ANewerFileIsRefusedAndLeftAsItWas)
{
    {
        RawDb raw(file);
        ASSERT_EQ(raw.exec(QStringLiteral("CREATE TABLE later (x TEXT); INSERT INTO later VALUES ('kept'); "
                                          "PRAGMA user_version = 10;")),
                  QString());
    }
    // Read after the raw connection has closed and before the layer opens the file, so any byte
    // that the refusal changed would show.
    const QByteArray original = bytes(file);
    StatementLog::instance().clear();
    auto db = AppDatabase::open(file);
    DbError::Kind kind{};
    const QString message = errorOf(*db, &kind);
    EXPECT_EQ(kind, DbError::Kind::State);
    EXPECT_TRUE(message.contains(QStringLiteral("downgrade from version 10 to version 9"))) << message.toStdString();
    await(db->close());
    // The refusal must come before any schema statement; the version read and the connection's
    // setting are filtered out of this list.
    EXPECT_EQ(schemaStatements(), QStringList());
    EXPECT_EQ(bytes(file), original);
    RawDb raw(file);
    EXPECT_EQ(raw.userVersion(), 10);
}

TEST_F(DbSchemaTest, AVersionBelowOneIsAnUnknownMigration)
{
    {
        RawDb raw(file);
        // The version field is signed, so -1 can be stored. Zero would not do here, since SQLite
        // reports 0 for a file whose version was never set.
        ASSERT_EQ(raw.exec(QStringLiteral("CREATE TABLE t (x TEXT); PRAGMA user_version = -1;")), QString());
    }
    const QByteArray original = bytes(file);
    auto db = AppDatabase::open(file);
    DbError::Kind kind{};
    EXPECT_EQ(errorOf(*db, &kind), QStringLiteral("Unknown migration from -1"));
    // A different kind from the refusal of a newer file, which is State, so callers can tell the
    // two apart without reading the message.
    EXPECT_EQ(kind, DbError::Kind::InvalidArgument);
    await(db->close());
    EXPECT_EQ(bytes(file), original);
}

TEST_F(DbSchemaTest, AFailedStepLeavesNothingBehindAndRunsAgainOnceMended)
{
    loadFixture(7);
    QStringList membersAt7;
    {
        RawDb raw(file);
        // The step's last statement will meet an index of that name already there.
        ASSERT_EQ(raw.exec(QStringLiteral("CREATE INDEX idx_user_notifications_created ON members (name)")), QString());
        // Taken before the failing upgrade, as the measure for the rollback: step 8 adds five
        // columns to members before it reaches the index.
        membersAt7 = raw.columns(QStringLiteral("members"));
    }
    {
        // The block ends the life of this database object before the raw connection looks at the
        // file.
        auto db = AppDatabase::open(file);
        DbError::Kind kind{};
        const QString message = errorOf(*db, &kind);
        EXPECT_EQ(kind, DbError::Kind::Sqlite);
        EXPECT_TRUE(message.contains(QStringLiteral("idx_user_notifications_created"))) << message.toStdString();
        await(db->close());
    }
    {
        RawDb raw(file);
        // The columns and both tables were created before the failing statement, so the old
        // version, the old columns and a count of 0 together show that the step was undone as a
        // whole.
        EXPECT_EQ(raw.userVersion(), 7);
        EXPECT_EQ(raw.columns(QStringLiteral("members")), membersAt7);
        EXPECT_EQ(raw.single(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name IN ('photo_uploads', "
                                            "'user_notifications')")),
                  QStringLiteral("0"));
        // Takes away the obstacle, so that the next opening can run step 8 from its beginning and
        // then step 9.
        ASSERT_EQ(raw.exec(QStringLiteral("DROP INDEX idx_user_notifications_created")), QString());
    }
    auto db = AppDatabase::open(file);
    await(db->customSelect(QStringLiteral("SELECT 1")));
    const auto members = await(db->select(db->members()));
    ASSERT_EQ(members.size(), 1);
    EXPECT_EQ(members[0].activity, QStringLiteral("active"));
    // This value came with the version 7 fixture, while the activity above is the default that
    // step 8 gave to the existing row.
    EXPECT_EQ(members[0].source, QStringLiteral("import"));
    await(db->close());
    RawDb raw(file);
    EXPECT_EQ(raw.userVersion(), 9);
    // The name alone would not be enough, because the obstructing index on members had the same
    // one; its table shows that this is the index made by the step.
    EXPECT_EQ(
        raw.single(QStringLiteral("SELECT tbl_name FROM sqlite_master WHERE name = 'idx_user_notifications_created'")),
        QStringLiteral("user_notifications"));
}
