#pragma once
// The local schema, declared once: every table with its columns (name, SQL type,
// nullability, default, kind, the schema version that added it) and every index.
// The CREATE statements, the integrity check, the upgrade steps and the generic parts
// of rows and value sets are all derived from this description.
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>

namespace korvane::db {

enum class ColumnKind { Text, Integer, Boolean, DateTime, Json, Enum };

struct ColumnDef {
    const char* name;     // SQL name, snake_case
    const char* field;    // field name of rows and value sets, lowerCamelCase
    const char* sqlType;  // "TEXT" or "INTEGER"
    bool nullable;
    const char* defaultSql;  // the default literal as written into the DDL, or nullptr
    ColumnKind kind;
    int since = 1;  // schema version that added the column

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

// Each table's columns in order, as constants: the schema below is built from them, and
// row types and value sets check their field counts against them when compiled.
namespace columns {

constexpr ColumnDef text(const char* n, const char* f, bool nullable = false, const char* def = nullptr, int since = 1)
{
    return {n, f, "TEXT", nullable, def, ColumnKind::Text, since};
}
constexpr ColumnDef integer(const char* n, const char* f, bool nullable = false, const char* def = nullptr,
                            int since = 1)
{
    return {n, f, "INTEGER", nullable, def, ColumnKind::Integer, since};
}
constexpr ColumnDef boolean(const char* n, const char* f, const char* def)
{
    return {n, f, "INTEGER", false, def, ColumnKind::Boolean, 1};
}
constexpr ColumnDef dateTime(const char* n, const char* f, bool nullable = false, int since = 1)
{
    return {n, f, "TEXT", nullable, nullptr, ColumnKind::DateTime, since};
}
constexpr ColumnDef json(const char* n, const char* f, const char* def, int since = 1)
{
    return {n, f, "TEXT", false, def, ColumnKind::Json, since};
}
constexpr ColumnDef enumeration(const char* n, const char* f, bool nullable = false, const char* def = nullptr,
                                int since = 1)
{
    return {n, f, "TEXT", nullable, def, ColumnKind::Enum, since};
}

// The three bookkeeping columns first, then the table's own.
template <std::size_t K>
constexpr std::array<ColumnDef, K + 3> withMeta(const std::array<ColumnDef, K>& cols)
{
    std::array<ColumnDef, K + 3> all{dateTime("created_at", "createdAt", true),
                                     dateTime("updated_at", "updatedAt", true),
                                     dateTime("synced_at", "syncedAt", true)};
    for (std::size_t i = 0; i < K; ++i) {
        all[i + 3] = cols[i];
    }
    return all;
}

constexpr bool N = true;  // nullable

inline constexpr auto gyms = withMeta(std::array{
    integer("id", "id"),
    text("name", "name"),
    text("slug", "slug"),
    text("phone", "phone", N),
    text("country", "country"),
    text("city", "city", N),
    text("timezone", "timezone"),
    text("currency", "currency"),
    text("locale", "locale"),
    text("logo_url", "logoUrl", N),
    json("settings", "settings", "'{}'"),
    json("whatsapp", "whatsapp", "'{}'", 4),
    enumeration("status", "status"),
});
inline constexpr auto users = withMeta(std::array{
    integer("id", "id"),
    text("name", "name"),
    text("phone", "phone"),
    enumeration("role", "role"),
    boolean("is_active", "isActive", "1"),
    dateTime("deleted_at", "deletedAt", N),
});
inline constexpr auto plans = withMeta(std::array{
    integer("id", "id"),
    text("name", "name"),
    enumeration("type", "type"),
    integer("duration_days", "durationDays"),
    integer("price", "price"),
    text("currency", "currency", N, nullptr, 2),
    boolean("is_active", "isActive", "1"),
    integer("sort_order", "sortOrder", false, "0"),
    enumeration("audience", "audience", false, "'all'", 6),
    dateTime("deleted_at", "deletedAt", N),
});
inline constexpr auto planPriceHistory = withMeta(std::array{
    integer("id", "id"),
    integer("plan_id", "planId"),
    integer("old_price", "oldPrice"),
    integer("new_price", "newPrice"),
    integer("changed_by", "changedBy"),
    dateTime("changed_at", "changedAt"),
});
inline constexpr auto members = withMeta(std::array{
    text("id", "id"),
    text("membership_number", "membershipNumber"),
    boolean("is_provisional_number", "isProvisionalNumber", "0"),
    text("name", "name"),
    text("phone", "phone", N),
    text("birth_date", "birthDate", N),
    enumeration("gender", "gender", N),
    text("photo_url", "photoUrl", N),
    text("photo_local_path", "photoLocalPath", N),
    text("notes", "notes", N),
    dateTime("joined_at", "joinedAt"),
    enumeration("card_status", "cardStatus", false, "'none'"),
    dateTime("card_sent_at", "cardSentAt", N),
    text("card_error", "cardError", N, nullptr, 5),
    text("source", "source", false, "'app'", 7),
    dateTime("photo_updated_at", "photoUpdatedAt", N, 8),
    text("photo_cached_path", "photoCachedPath", N, nullptr, 8),
    text("activity", "activity", false, "'active'", 8),
    text("needs_fix", "needsFix", N, nullptr, 8),
    text("duplicate_of_id", "duplicateOfId", N, nullptr, 8),
    dateTime("deleted_at", "deletedAt", N),
});
inline constexpr auto subscriptions = withMeta(std::array{
    text("id", "id"),
    text("member_id", "memberId"),
    integer("plan_id", "planId"),
    integer("price_paid", "pricePaid"),
    integer("list_price", "listPrice"),
    boolean("is_custom_price", "isCustomPrice", "0"),
    text("currency", "currency", N, nullptr, 2),
    dateTime("starts_at", "startsAt"),
    dateTime("ends_at", "endsAt"),
    enumeration("status", "status"),
    integer("frozen_days_total", "frozenDaysTotal", false, "0"),
    text("source", "source", false, "'app'", 7),
    integer("performed_by", "performedBy"),
});
inline constexpr auto subscriptionFreezes = withMeta(std::array{
    text("id", "id"),
    text("subscription_id", "subscriptionId"),
    dateTime("frozen_at", "frozenAt"),
    dateTime("resumed_at", "resumedAt", N),
    integer("days", "days", N),
    text("reason", "reason", N),
    integer("performed_by", "performedBy"),
});
inline constexpr auto payments = withMeta(std::array{
    text("id", "id"),
    text("member_id", "memberId", N),
    text("subscription_id", "subscriptionId", N),
    text("daily_entry_id", "dailyEntryId", N),
    integer("amount", "amount"),
    enumeration("method", "method", false, "'cash'"),
    text("currency", "currency", N, nullptr, 2),
    dateTime("paid_at", "paidAt"),
    integer("performed_by", "performedBy"),
    text("reversed_by_payment_id", "reversedByPaymentId", N),
    text("reverses_payment_id", "reversesPaymentId", N, nullptr, 3),
    text("reversal_reason", "reversalReason", N),
    text("source", "source", false, "'app'", 7),
});
inline constexpr auto dailyEntries = withMeta(std::array{
    text("id", "id"),
    integer("plan_id", "planId"),
    integer("amount", "amount"),
    text("currency", "currency", N, nullptr, 2),
    dateTime("entered_at", "enteredAt"),
    text("guest_name", "guestName", N),
    text("guest_phone", "guestPhone", N),
    enumeration("guest_gender", "guestGender", N, nullptr, 6),
    integer("performed_by", "performedBy"),
});
inline constexpr auto checkins = withMeta(std::array{
    text("id", "id"),
    text("member_id", "memberId"),
    text("subscription_id", "subscriptionId", N),
    dateTime("checked_in_at", "checkedInAt"),
    enumeration("method", "method"),
    enumeration("result", "result"),
    text("override_reason", "overrideReason", N, nullptr, 9),
    integer("performed_by", "performedBy"),
});
inline constexpr auto expenses = withMeta(std::array{
    text("id", "id"),
    integer("amount", "amount"),
    enumeration("category", "category"),
    text("currency", "currency", N, nullptr, 2),
    text("note", "note", N),
    dateTime("spent_at", "spentAt"),
    integer("performed_by", "performedBy"),
});
inline constexpr auto cardTemplates = withMeta(std::array{
    text("id", "id"),
    text("name", "name"),
    json("definition", "definition", "'{}'"),
    text("preview_url", "previewUrl", N),
    boolean("is_default", "isDefault", "0"),
    text("scope", "scope", false, "'global'"),
});
inline constexpr std::array photoUploads{
    text("member_id", "memberId"),
    text("local_path", "localPath", N),
    integer("attempts", "attempts", false, "0"),
    text("last_error", "lastError", N),
    dateTime("created_at", "createdAt"),
};
inline constexpr std::array userNotifications{
    integer("id", "id"),
    text("type", "type"),
    text("title", "title"),
    text("body", "body"),
    json("data", "data", "'{}'"),
    dateTime("read_at", "readAt", N),
    dateTime("created_at", "createdAt"),
};
inline constexpr std::array pendingOps{
    text("op_id", "opId"),
    text("type", "type"),
    json("payload", "payload", nullptr),
    dateTime("device_time", "deviceTime"),
    integer("performed_by", "performedBy"),
    dateTime("created_at", "createdAt"),
    integer("attempts", "attempts", false, "0"),
    text("last_error", "lastError", N),
    enumeration("state", "state", false, "'pending'"),
};
inline constexpr std::array syncState{
    text("key", "key"),
    text("value", "value"),
};

}  // namespace columns

// The number of columns of a table, known when compiling.
constexpr std::size_t columnCount(TableId id)
{
    switch (id) {
    case TableId::gyms:
        return columns::gyms.size();
    case TableId::users:
        return columns::users.size();
    case TableId::plans:
        return columns::plans.size();
    case TableId::planPriceHistory:
        return columns::planPriceHistory.size();
    case TableId::members:
        return columns::members.size();
    case TableId::subscriptions:
        return columns::subscriptions.size();
    case TableId::subscriptionFreezes:
        return columns::subscriptionFreezes.size();
    case TableId::payments:
        return columns::payments.size();
    case TableId::dailyEntries:
        return columns::dailyEntries.size();
    case TableId::checkins:
        return columns::checkins.size();
    case TableId::expenses:
        return columns::expenses.size();
    case TableId::cardTemplates:
        return columns::cardTemplates.size();
    case TableId::photoUploads:
        return columns::photoUploads.size();
    case TableId::userNotifications:
        return columns::userNotifications.size();
    case TableId::pendingOps:
        return columns::pendingOps.size();
    case TableId::syncState:
        return columns::syncState.size();
    }
    return 0;
}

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
