#include "app/database/schema.h"

#include <stdexcept>

namespace korvane::db {
namespace {

using K = ColumnKind;

ColumnDef text(const char* n, const char* f, bool nullable = false, const char* def = nullptr, int since = 1)
{
    return {n, f, "TEXT", nullable, def, K::Text, since};
}
ColumnDef integer(const char* n, const char* f, bool nullable = false, const char* def = nullptr, int since = 1)
{
    return {n, f, "INTEGER", nullable, def, K::Integer, since};
}
ColumnDef boolean(const char* n, const char* f, const char* def)
{
    return {n, f, "INTEGER", false, def, K::Boolean, 1};
}
ColumnDef dateTime(const char* n, const char* f, bool nullable = false, int since = 1)
{
    return {n, f, "TEXT", nullable, nullptr, K::DateTime, since};
}
ColumnDef json(const char* n, const char* f, const char* def, int since = 1)
{
    return {n, f, "TEXT", false, def, K::Json, since};
}
ColumnDef enumeration(const char* n, const char* f, bool nullable = false, const char* def = nullptr, int since = 1)
{
    return {n, f, "TEXT", nullable, def, K::Enum, since};
}

QList<ColumnDef> withMeta(QList<ColumnDef> cols)
{
    QList<ColumnDef> all{dateTime("created_at", "createdAt", true), dateTime("updated_at", "updatedAt", true),
                         dateTime("synced_at", "syncedAt", true)};
    all.append(cols);
    return all;
}

constexpr bool N = true;  // nullable

QList<TableDef> buildTables()
{
    return {
        {TableId::gyms, "gyms",
         withMeta({integer("id", "id"), text("name", "name"), text("slug", "slug"), text("phone", "phone", N),
                   text("country", "country"), text("city", "city", N), text("timezone", "timezone"),
                   text("currency", "currency"), text("locale", "locale"), text("logo_url", "logoUrl", N),
                   json("settings", "settings", "'{}'"), json("whatsapp", "whatsapp", "'{}'", 4),
                   enumeration("status", "status")}),
         "id"},
        {TableId::users, "users",
         withMeta({integer("id", "id"), text("name", "name"), text("phone", "phone"), enumeration("role", "role"),
                   boolean("is_active", "isActive", "1"), dateTime("deleted_at", "deletedAt", N)}),
         "id"},
        {TableId::plans, "plans",
         withMeta({integer("id", "id"), text("name", "name"), enumeration("type", "type"),
                   integer("duration_days", "durationDays"), integer("price", "price"),
                   text("currency", "currency", N, nullptr, 2), boolean("is_active", "isActive", "1"),
                   integer("sort_order", "sortOrder", false, "0"),
                   enumeration("audience", "audience", false, "'all'", 6), dateTime("deleted_at", "deletedAt", N)}),
         "id"},
        {TableId::planPriceHistory, "plan_price_history",
         withMeta({integer("id", "id"), integer("plan_id", "planId"), integer("old_price", "oldPrice"),
                   integer("new_price", "newPrice"), integer("changed_by", "changedBy"),
                   dateTime("changed_at", "changedAt")}),
         "id"},
        {TableId::members, "members",
         withMeta({text("id", "id"), text("membership_number", "membershipNumber"),
                   boolean("is_provisional_number", "isProvisionalNumber", "0"), text("name", "name"),
                   text("phone", "phone", N), text("birth_date", "birthDate", N), enumeration("gender", "gender", N),
                   text("photo_url", "photoUrl", N), text("photo_local_path", "photoLocalPath", N),
                   text("notes", "notes", N), dateTime("joined_at", "joinedAt"),
                   enumeration("card_status", "cardStatus", false, "'none'"), dateTime("card_sent_at", "cardSentAt", N),
                   text("card_error", "cardError", N, nullptr, 5), text("source", "source", false, "'app'", 7),
                   dateTime("photo_updated_at", "photoUpdatedAt", N, 8),
                   text("photo_cached_path", "photoCachedPath", N, nullptr, 8),
                   text("activity", "activity", false, "'active'", 8), text("needs_fix", "needsFix", N, nullptr, 8),
                   text("duplicate_of_id", "duplicateOfId", N, nullptr, 8), dateTime("deleted_at", "deletedAt", N)}),
         "id"},
        {TableId::subscriptions, "subscriptions",
         withMeta({text("id", "id"), text("member_id", "memberId"), integer("plan_id", "planId"),
                   integer("price_paid", "pricePaid"), integer("list_price", "listPrice"),
                   boolean("is_custom_price", "isCustomPrice", "0"), text("currency", "currency", N, nullptr, 2),
                   dateTime("starts_at", "startsAt"), dateTime("ends_at", "endsAt"), enumeration("status", "status"),
                   integer("frozen_days_total", "frozenDaysTotal", false, "0"),
                   text("source", "source", false, "'app'", 7), integer("performed_by", "performedBy")}),
         "id"},
        {TableId::subscriptionFreezes, "subscription_freezes",
         withMeta({text("id", "id"), text("subscription_id", "subscriptionId"), dateTime("frozen_at", "frozenAt"),
                   dateTime("resumed_at", "resumedAt", N), integer("days", "days", N), text("reason", "reason", N),
                   integer("performed_by", "performedBy")}),
         "id"},
        {TableId::payments, "payments",
         withMeta({text("id", "id"), text("member_id", "memberId", N), text("subscription_id", "subscriptionId", N),
                   text("daily_entry_id", "dailyEntryId", N), integer("amount", "amount"),
                   enumeration("method", "method", false, "'cash'"), text("currency", "currency", N, nullptr, 2),
                   dateTime("paid_at", "paidAt"), integer("performed_by", "performedBy"),
                   text("reversed_by_payment_id", "reversedByPaymentId", N),
                   text("reverses_payment_id", "reversesPaymentId", N, nullptr, 3),
                   text("reversal_reason", "reversalReason", N), text("source", "source", false, "'app'", 7)}),
         "id"},
        {TableId::dailyEntries, "daily_entries",
         withMeta({text("id", "id"), integer("plan_id", "planId"), integer("amount", "amount"),
                   text("currency", "currency", N, nullptr, 2), dateTime("entered_at", "enteredAt"),
                   text("guest_name", "guestName", N), text("guest_phone", "guestPhone", N),
                   enumeration("guest_gender", "guestGender", N, nullptr, 6), integer("performed_by", "performedBy")}),
         "id"},
        {TableId::checkins, "checkins",
         withMeta({text("id", "id"), text("member_id", "memberId"), text("subscription_id", "subscriptionId", N),
                   dateTime("checked_in_at", "checkedInAt"), enumeration("method", "method"),
                   enumeration("result", "result"), text("override_reason", "overrideReason", N, nullptr, 9),
                   integer("performed_by", "performedBy")}),
         "id"},
        {TableId::expenses, "expenses",
         withMeta({text("id", "id"), integer("amount", "amount"), enumeration("category", "category"),
                   text("currency", "currency", N, nullptr, 2), text("note", "note", N),
                   dateTime("spent_at", "spentAt"), integer("performed_by", "performedBy")}),
         "id"},
        {TableId::cardTemplates, "card_templates",
         withMeta({text("id", "id"), text("name", "name"), json("definition", "definition", "'{}'"),
                   text("preview_url", "previewUrl", N), boolean("is_default", "isDefault", "0"),
                   text("scope", "scope", false, "'global'")}),
         "id"},
        {TableId::photoUploads, "photo_uploads",
         {text("member_id", "memberId"), text("local_path", "localPath", N),
          integer("attempts", "attempts", false, "0"), text("last_error", "lastError", N),
          dateTime("created_at", "createdAt")},
         "member_id", 8},
        {TableId::userNotifications, "user_notifications",
         {integer("id", "id"), text("type", "type"), text("title", "title"), text("body", "body"),
          json("data", "data", "'{}'"), dateTime("read_at", "readAt", N), dateTime("created_at", "createdAt")},
         "id", 8},
        {TableId::pendingOps, "pending_ops",
         {text("op_id", "opId"), text("type", "type"), json("payload", "payload", nullptr),
          dateTime("device_time", "deviceTime"), integer("performed_by", "performedBy"),
          dateTime("created_at", "createdAt"), integer("attempts", "attempts", false, "0"),
          text("last_error", "lastError", N), enumeration("state", "state", false, "'pending'")},
         "op_id"},
        {TableId::syncState, "sync_state", {text("key", "key"), text("value", "value")}, "key"},
    };
}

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

QString quotedLatin1(const char* name)
{
    return QLatin1Char('"') + QString::fromLatin1(name) + QLatin1Char('"');
}

}  // namespace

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

const ColumnDef& TableDef::primaryKeyColumn() const
{
    return columns[columnIndex(QString::fromLatin1(primaryKey))];
}

bool TableDef::keyIsRowId() const
{
    return QLatin1StringView(primaryKeyColumn().sqlType) == QLatin1StringView("INTEGER");
}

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
        if (c.since <= version) {
            defs << quotedLatin1(c.name) + QLatin1Char(' ') + QString::fromLatin1(c.sqlType) + QLatin1Char(' ')
                    + c.constraintText();
        }
    }
    return QStringLiteral("CREATE TABLE IF NOT EXISTS ") + quotedLatin1(name) + QStringLiteral(" (") + defs.join(u", ")
        + QStringLiteral(", PRIMARY KEY(") + QString::fromLatin1(primaryKey) + QStringLiteral("));");
}

QString IndexDef::createStatement() const
{
    return QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
        .arg(QString::fromLatin1(name), QString::fromLatin1(table), QString::fromLatin1(columns));
}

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
    if (toVersion < 2 || toVersion > kSchemaVersion) {
        throw std::out_of_range("no upgrade step produces that version");
    }
    QStringList out;
    // Added columns first (tables in schema order, columns in declaration order), then
    // the tables and indexes the version introduced.
    for (const TableDef& t : schemaTables()) {
        if (t.since >= toVersion) {
            continue;
        }
        for (const ColumnDef& c : t.columns) {
            if (c.since == toVersion) {
                out << QStringLiteral("ALTER TABLE ") + quotedLatin1(t.name) + QStringLiteral(" ADD COLUMN ") + quotedLatin1(c.name)
                        + QLatin1Char(' ') + QString::fromLatin1(c.sqlType) + QLatin1Char(' ') + c.constraintText()
                        + QLatin1Char(';');
            }
        }
    }
    for (const TableDef& t : schemaTables()) {
        if (t.since == toVersion) {
            out << t.snapshotCreateStatement(toVersion);
        }
    }
    for (const IndexDef& i : schemaIndexes()) {
        if (i.since == toVersion) {
            out << i.createStatement();
        }
    }
    return out;
}

}  // namespace korvane::db
