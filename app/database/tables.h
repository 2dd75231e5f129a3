#pragma once
// Table objects: a table of the schema bound to one database, optionally under an alias.
#include "app/database/companions.h"

#include <QJsonArray>
#include <QStringList>

namespace korvane::db {

class TableObject {
public:
    TableObject(const void* database, TableId id, QString alias = {}) : db_(database), id_(id), alias_(std::move(alias))
    {
    }

    const TableDef& def() const { return tableDef(id_); }
    TableId id() const { return id_; }
    QString sqlName() const { return def().sqlName(); }
    // The alias when there is one, else the SQL name.
    QString effectiveName() const { return alias_.isEmpty() ? sqlName() : alias_; }
    const QList<ColumnDef>& columns() const { return def().columns; }
    // The column whose field name (lowerCamelCase) is given; nullptr when none.
    const ColumnDef* column(QStringView fieldName) const;
    QStringList primaryKey() const { return {QString::fromLatin1(def().primaryKey)}; }
    const void* database() const { return db_; }

    // Same table, same effective name, same database.
    friend bool operator==(const TableObject& a, const TableObject& b)
    {
        return a.id_ == b.id_ && a.effectiveName() == b.effectiveName() && a.db_ == b.db_;
    }
    friend size_t qHash(const TableObject& t, size_t seed = 0)
    {
        size_t h = hashCombine(seed, qHash(t.effectiveName()));
        h = hashCombine(h, qHash(t.sqlName()));
        return hashCombine(h, ::qHash(reinterpret_cast<quintptr>(t.db_)));
    }

protected:
    // Refuses a column map that lacks a required column (when inserting) or holds NULL for
    // a NOT NULL column; enum columns are left to the database's constraints.
    void checkColumns(const ColumnMap& map, bool isInserting, const QString& valueSetText) const;
    // The failure lines of checkColumns ("• field: text\n" each); empty when the map passes.
    QString integrityFailures(const ColumnMap& map, bool isInserting) const;
    [[noreturn]] static void refuse(const QString& valueSetText, const QString& failures);

    const void* db_;
    TableId id_;
    QString alias_;
};

template <typename R, typename C>
class Table : public TableObject {
public:
    using Row = R;
    using Companion = C;

    Table(const void* database, QString alias = {}) : TableObject(database, R::kTable, std::move(alias)) {}

    Table aliased(QString alias) const { return Table(db_, std::move(alias)); }

    R readRow(const ResultRow& data, const std::optional<QString>& tablePrefix = std::nullopt) const
    {
        return R::readRow(data, tablePrefix);
    }

    // Throws DbError (InvalidData) with the message naming the value set and every
    // offending field, before any SQL runs.
    void checkIntegrity(const C& values, bool isInserting) const
    {
        checkIntegrity(values, values.columnMap(), isInserting);
    }
    // The same, given the value set's column map. The value set's text is only made for
    // the message of a refusal: writes that pass never pay for it.
    void checkIntegrity(const C& values, const ColumnMap& map, bool isInserting) const
    {
        const QString failures = integrityFailures(map, isInserting);
        if (!failures.isEmpty()) {
            refuse(values.toString(), failures);
        }
    }
};

using GymsTable = Table<GymRow, GymsCompanion>;
using UsersTable = Table<UserRow, UsersCompanion>;
using PlansTable = Table<PlanRow, PlansCompanion>;
// plan_price_history is never written, so it has no value set.
struct NoValueSet {
    ColumnMap columnMap() const { return {}; }
    QString toString() const { return {}; }
};
using PlanPriceHistoryTable = Table<PlanPriceHistoryRow, NoValueSet>;
using MembersTable = Table<MemberRow, MembersCompanion>;
using SubscriptionsTable = Table<SubscriptionRow, SubscriptionsCompanion>;
using SubscriptionFreezesTable = Table<SubscriptionFreezeRow, SubscriptionFreezesCompanion>;
using PaymentsTable = Table<PaymentRow, PaymentsCompanion>;
using DailyEntriesTable = Table<DailyEntryRow, DailyEntriesCompanion>;
using CheckinsTable = Table<CheckinRow, CheckinsCompanion>;
using ExpensesTable = Table<ExpenseRow, ExpensesCompanion>;
using CardTemplatesTable = Table<CardTemplateRow, CardTemplatesCompanion>;
using PhotoUploadsTable = Table<PhotoUploadRow, PhotoUploadsCompanion>;
using UserNotificationsTable = Table<UserNotificationRow, UserNotificationsCompanion>;
using PendingOpsTable = Table<PendingOpRow, PendingOpsCompanion>;
using SyncStateTable = Table<SyncStateRow, SyncStateCompanion>;

}  // namespace korvane::db
