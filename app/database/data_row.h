#pragma once
// What every row type and every value set shares, derived from the fields they list
// in column order (KORVANE_FIELDS) and from the table description.
#include "app/database/column_value.h"
#include "app/database/field_traits.h"
#include "app/database/row_reader.h"
#include "app/database/schema.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <tuple>
#include <utility>

namespace korvane::db {

// The fields in column order; kFieldNames is the same list as written ("a, b, c").
#define KORVANE_FIELDS(...)                                  \
    static constexpr const char* kFieldNames = #__VA_ARGS__; \
    auto fields() const                                      \
    {                                                        \
        return std::tie(__VA_ARGS__);                        \
    }                                                        \
    auto fields()                                            \
    {                                                        \
        return std::tie(__VA_ARGS__);                        \
    }

// How many fields a row type or value set lists.
template <typename T>
constexpr std::size_t fieldCount = std::tuple_size_v<decltype(std::declval<const T&>().fields())>;

// The table of a row type (kTable) or of a value set (its RowType's).
template <typename T>
constexpr TableId tableOf()
{
    if constexpr (requires { T::kTable; }) {
        return T::kTable;
    } else {
        return T::RowType::kTable;
    }
}

// Fields pair with the schema's columns by position; rows.h and companions.h assert
// this for every type, so a field added on one side only stops the build.
template <typename T>
constexpr bool fieldsMatchColumns = fieldCount<T> == columnCount(tableOf<T>());

// A JSON object that keeps its keys in field order.
using OrderedJson = QList<std::pair<QString, QJsonValue>>;
// The same with each value already written as JSON text (nested ordered objects).
using OrderedJsonTexts = QList<std::pair<QString, QString>>;

// Compact JSON text of one value, as QJsonDocument writes it.
QString compactJsonText(const QJsonValue& value);
// Compact JSON text of an ordered object (QJsonObject would sort the keys).
QString orderedJsonText(const OrderedJson& object);
QString orderedJsonText(const OrderedJsonTexts& object);

template <typename F>
void forEachIndexed(auto&& tuple, F&& f)
{
    std::apply(
        [&](auto&... field) {
            int i = 0;
            ((f(i++, field)), ...);
        },
        tuple);
}

// Where each field's column sits in a statement's result (-1 where the statement has none).
using ColumnPositions = std::vector<int>;

// Reads one field from a statement's current row, as readField reads it from a cell.
template <typename T>
T readField(const RowReader& r, int at, const ColumnDef& c)
{
    if (at < 0) {
        return readField<T>(static_cast<const SqlValue*>(nullptr), c);
    }
    // Texts and instants, most of every row, decode straight from the stored text.
    using Plain = typename IsOptional<T>::value_type;
    if constexpr (std::is_same_v<Plain, QString> || std::is_same_v<Plain, DateTime>) {
        if (r.isText(at)) {
            if constexpr (std::is_same_v<Plain, QString>) {
                return r.text(at);
            } else {
                return r.instant(at);
            }
        }
    }
    const SqlValue v = r.value(at);
    return readField<T>(&v, c);
}

// The common base of the sixteen row types. `Derived` names its table (kTable), its
// type name (kTypeName) and its fields in column order.
template <typename Derived>
struct DataRow {
    static const TableDef& table() { return tableDef(Derived::kTable); }

    OrderedJson toJson() const
    {
        OrderedJson out;
        const auto& cols = table().columns;
        forEachIndexed(self().fields(), [&](int i, const auto& f) {
            using T = std::remove_cvref_t<decltype(f)>;
            out.append({cols[i].fieldName(), FieldTraits<T>::toJson(f)});
        });
        return out;
    }
    QJsonObject toJsonObject() const
    {
        QJsonObject o;
        for (const auto& [k, v] : toJson()) {
            o.insert(k, v);
        }
        return o;
    }

    QString toString() const
    {
        QStringList parts;
        const auto& cols = table().columns;
        forEachIndexed(self().fields(), [&](int i, const auto& f) {
            using T = std::remove_cvref_t<decltype(f)>;
            parts << cols[i].fieldName() + QStringLiteral(": ") + FieldTraits<T>::toText(f);
        });
        return QLatin1StringView(Derived::kTypeName) + QLatin1Char('(') + parts.join(u", ") + QLatin1Char(')');
    }

    // Builds a row from one result row; `prefix` selects the labels of one table of a join.
    static Derived readRow(const ResultRow& data, const std::optional<QString>& prefix = std::nullopt)
    {
        const TableDef& def = table();
        Derived row;
        const QString pre = prefix ? *prefix + QLatin1Char('.') : QString();
        forEachIndexed(row.fields(), [&](int i, auto& f) {
            using T = std::remove_cvref_t<decltype(f)>;
            const ColumnDef& c = def.columns[i];
            const SqlValue* cell = prefix ? data.find(pre + def.names[i]) : data.find(def.names[i]);
            f = readField<T>(cell, c);
        });
        return row;
    }

    // The positions of this table's columns in a statement's result, found by label once
    // per statement (a file upgraded in place may hold its columns in another order).
    static ColumnPositions positionsIn(const RowReader& r, const std::optional<QString>& prefix = std::nullopt)
    {
        const TableDef& def = table();
        const QString pre = prefix ? *prefix + QLatin1Char('.') : QString();
        ColumnPositions at(def.names.size(), -1);
        for (qsizetype i = 0; i < def.names.size(); ++i) {
            at[i] = r.columnIndex(prefix ? QString(pre + def.names[i]) : def.names[i]);
        }
        return at;
    }

    // Builds a row from a statement's current row; `at` comes from positionsIn.
    static Derived readRow(const RowReader& r, const ColumnPositions& at)
    {
        const TableDef& def = table();
        Derived row;
        forEachIndexed(row.fields(), [&](int i, auto& f) {
            using T = std::remove_cvref_t<decltype(f)>;
            f = readField<T>(r, at[i], def.columns[i]);
        });
        return row;
    }

    friend bool operator==(const Derived& a, const Derived& b) { return a.fields() == b.fields(); }

    friend size_t qHash(const Derived& r, size_t seed = 0)
    {
        size_t h = seed;
        forEachIndexed(r.fields(), [&](int, const auto& f) {
            using T = std::remove_cvref_t<decltype(f)>;
            h = hashCombine(h, FieldTraits<T>::hash(f, 0));
        });
        return h;
    }

private:
    const Derived& self() const { return static_cast<const Derived&>(*this); }
};

// An ordered map from SQL column name to bound value.
using ColumnMap = QList<std::pair<QString, SqlValue>>;

// The common base of the value sets. `Derived` names its row type (RowType), its type
// name, its members in column order (fields()) and, where the table has no integer key,
// a trailing `rowid` member that never enters the column map.
template <typename Derived>
struct ValueSet {
    static const TableDef& table() { return tableDef(Derived::RowType::kTable); }

    ColumnMap columnMap() const
    {
        ColumnMap out;
        const TableDef& def = table();
        out.reserve(def.columns.size());
        forEachIndexed(self().fields(), [&](int i, const auto& member) {
            using T = typename std::remove_cvref_t<decltype(member)>::Type;
            if (member.present()) {
                out.append({def.names[i], FieldTraits<T>::toSql(member.value())});
            }
        });
        return out;
    }

    QString toString() const
    {
        QStringList parts;
        const TableDef& def = table();
        auto text = [](const auto& member) -> QString {
            using T = typename std::remove_cvref_t<decltype(member)>::Type;
            return member.present()
                       ? QStringLiteral("Value(") + FieldTraits<T>::toText(member.value()) + QLatin1Char(')')
                       : QStringLiteral("Value.absent()");
        };
        forEachIndexed(self().fields(), [&](int i, const auto& member) {
            parts << def.columns[i].fieldName() + QStringLiteral(": ") + text(member);
        });
        if constexpr (requires(const Derived& d) { d.rowid; }) {
            parts << QStringLiteral("rowid: ") + text(self().rowid);
        }
        return QLatin1StringView(Derived::kTypeName) + QLatin1Char('(') + parts.join(u", ") + QLatin1Char(')');
    }

    // Only present members count; order aside.
    friend bool operator==(const Derived& a, const Derived& b)
    {
        const ColumnMap ma = a.columnMap();
        const ColumnMap mb = b.columnMap();
        if (ma.size() != mb.size()) {
            return false;
        }
        for (const auto& [k, v] : ma) {
            bool found = false;
            for (const auto& [k2, v2] : mb) {
                if (k == k2) {
                    found = v == v2;
                    break;
                }
            }
            if (!found) {
                return false;
            }
        }
        return true;
    }

    friend size_t qHash(const Derived& s, size_t seed = 0)
    {
        size_t h = 0;  // order-independent: sum of entry hashes
        for (const auto& [k, v] : s.columnMap()) {
            size_t e = qHash(k);
            std::visit(
                [&](const auto& x) {
                    using X = std::remove_cvref_t<decltype(x)>;
                    if constexpr (!std::is_same_v<X, std::monostate>) {
                        e = hashCombine(e, ::qHash(x));
                    }
                },
                v);
            h += e;
        }
        return hashCombine(seed, h);
    }

private:
    const Derived& self() const { return static_cast<const Derived&>(*this); }
};

}  // namespace korvane::db
