/*
 * Turns the constant column arrays into table and index descriptions and writes the SQL from them.
 * A new file gets its schema from createSchemaStatements; an older one is brought forward by
 * upgradeStatements, one version per call, so the steps have to be run in rising order. Both draw
 * on the same two lists, which are built on first use and then shared. The since numbers decide
 * which step brings in a column, table or index.
 */
#include "app/database/schema.h"

#include <stdexcept>

namespace korvane::db {
namespace {

template <std::size_t K>
QList<ColumnDef> listOf(const std::array<ColumnDef, K>& cols)
{
    return QList<ColumnDef>(cols.begin(), cols.end());
}

// The order must be that of TableId, because tableDef uses the enum value as a position: members
// has the value 4 and stands fifth. A trailing 8 is the version that brought in the table; without
// one it is 1.
QList<TableDef> buildTables()
{
    return {
        {TableId::gyms, "gyms", listOf(columns::gyms), "id"},
        {TableId::users, "users", listOf(columns::users), "id"},
        {TableId::plans, "plans", listOf(columns::plans), "id"},
        {TableId::planPriceHistory, "plan_price_history", listOf(columns::planPriceHistory), "id"},
        {TableId::members, "members", listOf(columns::members), "id"},
        {TableId::subscriptions, "subscriptions", listOf(columns::subscriptions), "id"},
        {TableId::subscriptionFreezes, "subscription_freezes", listOf(columns::subscriptionFreezes), "id"},
        {TableId::payments, "payments", listOf(columns::payments), "id"},
        {TableId::dailyEntries, "daily_entries", listOf(columns::dailyEntries), "id"},
        {TableId::checkins, "checkins", listOf(columns::checkins), "id"},
        {TableId::expenses, "expenses", listOf(columns::expenses), "id"},
        {TableId::cardTemplates, "card_templates", listOf(columns::cardTemplates), "id"},
        {TableId::photoUploads, "photo_uploads", listOf(columns::photoUploads), "member_id", 8},
        {TableId::userNotifications, "user_notifications", listOf(columns::userNotifications), "id", 8},
        {TableId::pendingOps, "pending_ops", listOf(columns::pendingOps), "op_id"},
        {TableId::syncState, "sync_state", listOf(columns::syncState), "key"},
    };
}

// In an index over two columns the order counts: "member_id, ends_at" serves a search for one
// member sorted by end, but not a search by end alone.
QList<IndexDef> buildIndexes()
{
    return {
        {"idx_members_number", "members", "membership_number"},
        {"idx_members_phone", "members", "phone"},
        {"idx_members_name", "members", "name"},
        {"idx_subscriptions_member_ends", "subscriptions", "member_id, ends_at"},
        {"idx_subscriptions_status_ends", "subscriptions", "status, ends_at"},
        {"idx_freezes_subscription", "subscription_freezes", "subscription_id"},
        {"idx_payments_paid_at", "payments", "paid_at"},
        {"idx_payments_member", "payments", "member_id"},
        {"idx_daily_entries_entered_at", "daily_entries", "entered_at"},
        {"idx_daily_entries_guest_phone", "daily_entries", "guest_phone, entered_at"},
        {"idx_checkins_checked_in_at", "checkins", "checked_in_at"},
        {"idx_checkins_member", "checkins", "member_id, checked_in_at"},
        {"idx_expenses_spent_at", "expenses", "spent_at"},
        {"idx_user_notifications_created", "user_notifications", "created_at", 8},
        {"idx_pending_ops_order", "pending_ops", "state, created_at"},
    };
}

// The quotes let an SQL keyword such as key serve as a column name.
QString quotedLatin1(const char* name)
{
    return QLatin1Char('"') + QString::fromLatin1(name) + QLatin1Char('"');
}

}  // namespace

// For is_active this gives "is_active" INTEGER NOT NULL DEFAULT 1 CHECK ("is_active" IN (0, 1)).
// SQLite has no boolean type, so the CHECK is what keeps other numbers out.
QString ColumnDef::definition() const
{
    QString s = quotedLatin1(name) + QLatin1Char(' ') + QString::fromLatin1(sqlType)
                + (nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL"));
    if (defaultSql) {
        s += QStringLiteral(" DEFAULT ") + QString::fromLatin1(defaultSql);
    }
    if (kind == ColumnKind::Boolean) {
        s += QStringLiteral(" CHECK (") + quotedLatin1(name) + QStringLiteral(" IN (0, 1))");
    }
    return s;
}

// Leaves out the name and type, which the callers put in front, and does not quote the name inside
// the CHECK. SQLite keeps a table's SQL as written, so this text and that of definition differ
// there for the same boolean column.
QString ColumnDef::constraintText() const
{
    QString s = nullable ? QStringLiteral("NULL") : QStringLiteral("NOT NULL");
    if (defaultSql) {
        s += QStringLiteral(" DEFAULT ") + QString::fromLatin1(defaultSql);
    }
    if (kind == ColumnKind::Boolean) {
        s += QStringLiteral(" CHECK (") + QString::fromLatin1(name) + QStringLiteral(" IN (0, 1))");
    }
    return s;
}

int TableDef::columnIndex(QStringView sqlName) const
{
    for (int i = 0; i < columns.size(); ++i) {
        if (QLatin1StringView(columns[i].name) == sqlName) {
            return i;
        }
    }
    return -1;
}

// The index is used unchecked, so primaryKey has to name one of the table's columns. The reference
// points into this TableDef and lives no longer than it.
const ColumnDef& TableDef::primaryKeyColumn() const
{
    return columns[columnIndex(QString::fromLatin1(primaryKey))];
}

// SQLite makes a key the row id only when its type is exactly INTEGER: true for gyms, false for
// members with their TEXT id.
bool TableDef::keyIsRowId() const
{
    return QLatin1StringView(primaryKeyColumn().sqlType) == QLatin1StringView("INTEGER");
}

// For members, name and id are required but source is not, as it has a default. For gyms, id is
// not required, since SQLite assigns it.
bool TableDef::requiredOnInsert(const ColumnDef& c) const
{
    if (c.nullable || c.hasDefault()) {
        return false;
    }
    return !(keyIsRowId() && QLatin1StringView(c.name) == QLatin1StringView(primaryKey));
}

QString TableDef::createStatement() const
{
    QStringList defs;
    for (const ColumnDef& c : columns) {
        defs << c.definition();
    }
    return QStringLiteral("CREATE TABLE IF NOT EXISTS ") + quotedLatin1(name) + QStringLiteral(" (") + defs.join(u", ")
           + QStringLiteral(", PRIMARY KEY (") + quotedLatin1(primaryKey) + QStringLiteral("));");
}

QString TableDef::snapshotCreateStatement(int version) const
{
    QStringList defs;
    for (const ColumnDef& c : columns) {
        // A later column must stay out, because the step for its own version adds it and would
        // fail on a name already present.
        if (c.since <= version) {
            defs << quotedLatin1(c.name) + QLatin1Char(' ') + QString::fromLatin1(c.sqlType) + QLatin1Char(' ')
                        + c.constraintText();
        }
    }
    return QStringLiteral("CREATE TABLE IF NOT EXISTS ") + quotedLatin1(name) + QStringLiteral(" (") + defs.join(u", ")
           + QStringLiteral(", PRIMARY KEY(") + QString::fromLatin1(primaryKey) + QStringLiteral("));");
}

// There is no IF NOT EXISTS, so running the statement twice on one file fails. The column list
// goes in as written, commas included.
QString IndexDef::createStatement() const
{
    return QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
        .arg(QString::fromLatin1(name), QString::fromLatin1(table), QString::fromLatin1(columns));
}

// C++ runs the initializer of a static local once, even with several threads, so the references
// handed out stay valid while the program runs. The names are converted here so that users of the
// list need not do it for each statement.
const QList<TableDef>& schemaTables()
{
    static const QList<TableDef> tables = [] {
        QList<TableDef> t = buildTables();
        for (TableDef& d : t) {
            for (const ColumnDef& c : d.columns) {
                d.names << c.sqlName();
            }
        }
        return t;
    }();
    return tables;
}

const QList<IndexDef>& schemaIndexes()
{
    static const QList<IndexDef> indexes = buildIndexes();
    return indexes;
}

const TableDef& tableDef(TableId id)
{
    return schemaTables()[static_cast<int>(id)];
}

QStringList createSchemaStatements()
{
    QStringList out;
    for (const TableDef& t : schemaTables()) {
        out << t.createStatement();
    }
    for (const IndexDef& i : schemaIndexes()) {
        out << i.createStatement();
    }
    return out;
}

QStringList upgradeStatements(int toVersion)
{
    // Version 1 is the starting point and has no step that leads to it.
    if (toVersion < 2 || toVersion > kSchemaVersion) {
        throw std::out_of_range("no upgrade step produces that version");
    }
    QStringList out;
    // Added columns first (tables in schema order, columns in declaration order), then
    // the tables and indexes the version introduced.
    for (const TableDef& t : schemaTables()) {
        // A table new in this version gets its columns from its CREATE below, and a later table
        // does not exist yet. With toVersion 8, photo_uploads is passed over here.
        if (t.since >= toVersion) {
            continue;
        }
        for (const ColumnDef& c : t.columns) {
            // SQLite adds a NOT NULL column only with a non-NULL default, so such a column needs
            // one in the schema. It also puts the column last: in an upgraded file override_reason
            // follows performed_by, in a new one it comes before, so reading by position is not
            // reliable across files.
            if (c.since == toVersion) {
                out << QStringLiteral("ALTER TABLE ") + quotedLatin1(t.name) + QStringLiteral(" ADD COLUMN ")
                           + quotedLatin1(c.name) + QLatin1Char(' ') + QString::fromLatin1(c.sqlType) + QLatin1Char(' ')
                           + c.constraintText() + QLatin1Char(';');
            }
        }
    }
    for (const TableDef& t : schemaTables()) {
        if (t.since == toVersion) {
            out << t.snapshotCreateStatement(toVersion);
        }
    }
    // Indexes come last because their table may be new in this step. Version 8 gives five added
    // member columns, two tables and then one index; version 9 gives a single ALTER TABLE.
    for (const IndexDef& i : schemaIndexes()) {
        if (i.since == toVersion) {
            out << i.createStatement();
        }
    }
    return out;
}

}  // namespace korvane::db
