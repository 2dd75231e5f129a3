/*
 * Maps C++ field types to database cells, JSON values, display text and hashes through
 * specialisations of FieldTraits. A column is read through readField, which settles NULL first and
 * then hands the cell to the type's own read. The optional specialisation wraps that of its inner
 * type, and most non-integer reads go through cellText, so they accept whatever cell type the
 * database returned.
 */
#pragma once
// How each kind of field converts to and from cells, JSON and the text forms.
#include "app/database/date_time.h"
#include "app/database/db_error.h"
#include "app/database/enums.h"
#include "app/database/schema.h"
#include "app/database/sql_value.h"

#include <QHash>
#include <QJsonValue>
#include <optional>
#include <type_traits>

namespace korvane::db {

template <typename T>
struct FieldTraits;

namespace detail {
// The column's name is given both in the message and as the error's argument.
[[noreturn]] inline void throwNull(const ColumnDef& c)
{
    throw DbError(DbError::Kind::NullValue, QStringLiteral("Null value in the NOT NULL column %1").arg(c.sqlName()),
                  c.sqlName());
}

// Gives any cell as text; a NULL matches no branch and comes out as an empty string, so callers
// that must tell the two apart have to test for NULL first.
inline QString cellText(const SqlValue& v)
{
    if (const auto* s = std::get_if<QString>(&v)) {
        return *s;
    }
    if (const auto* i = std::get_if<qint64>(&v)) {
        return QString::number(*i);
    }
    if (const auto* d = std::get_if<double>(&v)) {
        // 17 significant digits are enough to read the same double back, at the price of texts
        // such as 0.10000000000000001 for 0.1.
        return QString::number(*d, 'g', 17);
    }
    if (const auto* b = std::get_if<QByteArray>(&v)) {
        return QString::fromUtf8(*b);
    }
    return {};
}
}  // namespace detail

template <>
struct FieldTraits<QString> {
    static QString read(const SqlValue& v, const ColumnDef&) { return detail::cellText(v); }
    static SqlValue toSql(const QString& v) { return v; }
    static QJsonValue toJson(const QString& v) { return v; }
    static QString toText(const QString& v) { return v; }
    static size_t hash(const QString& v, size_t seed) { return ::qHash(v, seed); }
};

template <>
struct FieldTraits<qint64> {
    static qint64 read(const SqlValue& v, const ColumnDef& c)
    {
        if (const auto* i = std::get_if<qint64>(&v)) {
            return *i;
        }
        if (const auto* d = std::get_if<double>(&v)) {
            // Drops the fraction towards zero: 2.9 gives 2 and -2.9 gives -2.
            return static_cast<qint64>(*d);
        }
        bool ok = false;
        // A text cell must be a whole number: "42" gives 42, while "2.5" or an empty text fails as
        // a Format error.
        const qint64 n = detail::cellText(v).toLongLong(&ok);
        if (!ok) {
            throw DbError(DbError::Kind::Format, QStringLiteral("Not an integer in column %1").arg(c.sqlName()),
                          detail::cellText(v));
        }
        return n;
    }
    static SqlValue toSql(qint64 v) { return v; }
    static QJsonValue toJson(qint64 v) { return QJsonValue(v); }
    static QString toText(qint64 v) { return QString::number(v); }
    static size_t hash(qint64 v, size_t seed) { return ::qHash(v, seed); }
};

template <>
struct FieldTraits<bool> {
    // Only 0 reads as false.
    static bool read(const SqlValue& v, const ColumnDef& c) { return FieldTraits<qint64>::read(v, c) != 0; }
    static SqlValue toSql(bool v) { return qint64(v ? 1 : 0); }
    static QJsonValue toJson(bool v) { return v; }
    static QString toText(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
    static size_t hash(bool v, size_t seed) { return ::qHash(v, seed); }
};

template <>
struct FieldTraits<DateTime> {
    static DateTime read(const SqlValue& v, const ColumnDef&) { return DateTime::fromSqlText(detail::cellText(v)); }
    static SqlValue toSql(const DateTime& v) { return v.toSqlText(); }
    // JSON carries whole milliseconds, while the column text above keeps the microseconds.
    static QJsonValue toJson(const DateTime& v) { return QJsonValue(v.toMsSinceEpoch()); }
    static QString toText(const DateTime& v) { return v.toDisplayText(); }
    static size_t hash(const DateTime& v, size_t seed) { return ::qHash(v, seed); }
};

// Columns and JSON get the bare value name, the text form also the type name. The hash uses the
// value's number, so it changes when enumerators are reordered.
template <StoredEnum E>
struct FieldTraits<E> {
    static E read(const SqlValue& v, const ColumnDef&) { return parseEnum<E>(detail::cellText(v)); }
    static SqlValue toSql(E v) { return enumName(v); }
    static QJsonValue toJson(E v) { return enumName(v); }
    static QString toText(E v) { return enumText(v); }
    static size_t hash(E v, size_t seed) { return ::qHash(static_cast<int>(v), seed); }
};

template <typename T>
struct FieldTraits<std::optional<T>> {
    static std::optional<T> read(const SqlValue& v, const ColumnDef& c)
    {
        // Tested before the inner read, which would turn a NULL text into an empty string and fail
        // on a NULL number.
        if (isNull(v)) {
            return std::nullopt;
        }
        return FieldTraits<T>::read(v, c);
    }
    static SqlValue toSql(const std::optional<T>& v) { return v ? FieldTraits<T>::toSql(*v) : SqlValue{}; }
    static QJsonValue toJson(const std::optional<T>& v) { return v ? FieldTraits<T>::toJson(*v) : QJsonValue(); }
    static QString toText(const std::optional<T>& v) { return v ? FieldTraits<T>::toText(*v) : QStringLiteral("null"); }
    // An empty optional passes the seed through unchanged.
    static size_t hash(const std::optional<T>& v, size_t seed) { return v ? FieldTraits<T>::hash(*v, seed) : seed; }
};

template <typename T>
struct IsOptional : std::false_type {
    using value_type = T;
};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {
    using value_type = T;
};

// Reads one column of a result row; a missing label counts as NULL.
template <typename T>
T readField(const SqlValue* cell, const ColumnDef& c)
{
    static const SqlValue null;
    const SqlValue& v = cell ? *cell : null;
    // Needed because not every read rejects NULL itself: the QString one would return an empty
    // text. For optional fields the check is compiled out and NULL becomes nullopt.
    if constexpr (!IsOptional<T>::value) {
        if (isNull(v)) {
            detail::throwNull(c);
        }
    }
    return FieldTraits<T>::read(v, c);
}

// Mixes one more hash into a running seed. The result depends on the order, so equal objects must
// combine their fields in the same sequence.
inline size_t hashCombine(size_t seed, size_t h)
{
    return seed ^ (h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

}  // namespace korvane::db
