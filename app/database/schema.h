#pragma once
// The local schema, declared once: every table with its columns (name, SQL type,
// nullability, default, kind, the schema version that added it) and every index.
// The CREATE statements, the integrity check, the upgrade steps and the generic parts
// of rows and value sets are all derived from this description.
#include <QList>
#include <QString>
#include <QStringList>

namespace korvane::db {

enum class ColumnKind { Text, Integer, Boolean, DateTime, Json, Enum };

struct ColumnDef {
    const char* name;        // SQL name, snake_case
    const char* field;       // field name of rows and value sets, lowerCamelCase
    const char* sqlType;     // "TEXT" or "INTEGER"
    bool nullable;
    const char* defaultSql;  // the default literal as written into the DDL, or nullptr
    ColumnKind kind;
    int since = 1;           // schema version that added the column

    QString sqlName() const { return QString::fromLatin1(name); }
    QString fieldName() const { return QString::fromLatin1(field); }
    bool hasDefault() const { return defaultSql != nullptr; }
    // The definition inside CREATE TABLE: "name" TYPE NULL|NOT NULL [DEFAULT x] [CHECK (...)]
    QString definition() const;
    // The constraint text used by upgrade steps and snapshots ("NOT NULL DEFAULT 'app'").
    QString constraintText() const;
};

enum class TableId {
    gyms,
    users,
    plans,
    planPriceHistory,
    members,
    subscriptions,
    subscriptionFreezes,
    payments,
    dailyEntries,
    checkins,
    expenses,
    cardTemplates,
    photoUploads,
    userNotifications,
    pendingOps,
    syncState,
};

struct TableDef {
    TableId id;
    const char* name;
    QList<ColumnDef> columns;
    const char* primaryKey;
    int since = 1;
    QStringList names{};  // column SQL names, filled once by schemaTables()

    QString sqlName() const { return QString::fromLatin1(name); }
    int columnIndex(QStringView sqlName) const;
    const ColumnDef& primaryKeyColumn() const;
    // A single INTEGER primary key is SQLite's row id: inserts may leave it out.
    bool keyIsRowId() const;
    // NOT NULL, no default and not the row id.
    bool requiredOnInsert(const ColumnDef& c) const;
    // The statement of a newly created file.
    QString createStatement() const;
    // The statement an upgrade step uses, from the snapshot of `version`.
    QString snapshotCreateStatement(int version) const;
};

struct IndexDef {
    const char* name;
    const char* table;
    const char* columns;  // "state, created_at"
    int since = 1;

    QString createStatement() const;
};

constexpr int kSchemaVersion = 9;

// The sixteen tables in creation order (gyms first, sync_state last).
const QList<TableDef>& schemaTables();
// The fifteen indexes in creation order.
const QList<IndexDef>& schemaIndexes();
const TableDef& tableDef(TableId id);
// Every statement that creates a new file's schema, tables first, then indexes.
QStringList createSchemaStatements();
// The statements of the upgrade step that produces `toVersion` (2..9), in order.
QStringList upgradeStatements(int toVersion);

}  // namespace korvane::db
