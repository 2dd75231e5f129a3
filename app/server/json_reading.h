#pragma once
// Strict readers for server JSON: a required key must be present with its JSON
// type, a default applies only to an absent or null key, numbers keep their
// integer part. Failures raise FormatError, never ApiException.
#include "app/database/date_time.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace korvane::server {

class FormatError : public std::runtime_error {
public:
    explicit FormatError(const QString& what) : std::runtime_error(what.toStdString()) {}
};

namespace json {

inline bool absent(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isUndefined() || v.isNull();
}

[[noreturn]] inline void fail(const char* key, const char* expected)
{
    throw FormatError(QStringLiteral("\"%1\": expected %2").arg(QLatin1String(key), QLatin1String(expected)));
}

// The integer part of a JSON number; nothing when it is not finite or lies outside the
// signed 64-bit range, where the cast would be undefined. Callers treat nothing as a
// value of the wrong type.
inline std::optional<qint64> integerPart(double d)
{
    if (!std::isfinite(d)) return std::nullopt;
    const double whole = std::trunc(d);
    // -2^63 is exact as a double; 2^63 is the first value past the range.
    if (whole < -9223372036854775808.0 || whole >= 9223372036854775808.0) return std::nullopt;
    return static_cast<qint64>(whole);
}

inline std::optional<qint64> integerPart(const QJsonValue& v)
{
    return v.isDouble() ? integerPart(v.toDouble()) : std::nullopt;
}

inline qint64 toInteger(const QJsonValue& v, const char* key)
{
    if (!v.isDouble()) fail(key, "a number");
    const std::optional<qint64> n = integerPart(v.toDouble());
    if (!n) fail(key, "a number within range");
    return *n;
}

inline qint64 reqInt(const QJsonObject& o, const char* key)
{
    if (absent(o, key)) fail(key, "a number");
    return toInteger(o.value(QLatin1String(key)), key);
}

inline std::optional<qint64> optInt(const QJsonObject& o, const char* key)
{
    if (absent(o, key)) return std::nullopt;
    return toInteger(o.value(QLatin1String(key)), key);
}

inline qint64 intOr(const QJsonObject& o, const char* key, qint64 def)
{
    return optInt(o, key).value_or(def);
}

inline QString reqString(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString()) fail(key, "a text");
    return v.toString();
}

inline std::optional<QString> optString(const QJsonObject& o, const char* key)
{
    if (absent(o, key)) return std::nullopt;
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString()) fail(key, "a text");
    return v.toString();
}

inline QString stringOr(const QJsonObject& o, const char* key, const QString& def)
{
    return optString(o, key).value_or(def);
}

inline bool boolOr(const QJsonObject& o, const char* key, bool def)
{
    if (absent(o, key)) return def;
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isBool()) fail(key, "a flag");
    return v.toBool();
}

// An ISO-8601 text as a UTC instant; none when it does not parse or when its offset carries
// it out of the years 1 to 9999, which have no written form to store or send back. A
// QDateTime holds milliseconds: finer digits are cut, never rounded into the next second.
inline std::optional<QDateTime> utcInstant(const QString& text)
{
    const std::optional<db::DateTime> at = db::DateTime::fromIsoText(text);
    if (!at) return std::nullopt;
    const QDateTime utc = at->toQDateTime();
    if (!utc.isValid()) return std::nullopt;
    const int year = utc.date().year();
    if (year < 1 || year > 9999) return std::nullopt;
    return utc;
}

inline QDateTime parseInstant(const QString& text, const char* key)
{
    std::optional<QDateTime> dt = utcInstant(text);
    if (!dt) fail(key, "an ISO-8601 time within the years 1 to 9999");
    return *dt;
}

inline QDateTime reqInstant(const QJsonObject& o, const char* key)
{
    return parseInstant(reqString(o, key), key);
}

inline std::optional<QDateTime> optInstant(const QJsonObject& o, const char* key)
{
    const auto s = optString(o, key);
    if (!s) return std::nullopt;
    return parseInstant(*s, key);
}

inline QJsonObject reqObject(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isObject()) fail(key, "an object");
    return v.toObject();
}

inline std::optional<QJsonObject> optObject(const QJsonObject& o, const char* key)
{
    if (absent(o, key)) return std::nullopt;
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isObject()) fail(key, "an object");
    return v.toObject();
}

inline std::optional<QJsonArray> optArray(const QJsonObject& o, const char* key)
{
    if (absent(o, key)) return std::nullopt;
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isArray()) fail(key, "a list");
    return v.toArray();
}

inline QJsonArray reqArray(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isArray()) fail(key, "a list");
    return v.toArray();
}

// Writers: absent values become JSON null, instants ISO-8601 text in UTC.
inline QString instantText(const QDateTime& dt)
{
    return dt.toUTC().toString(Qt::ISODateWithMs);
}

inline QJsonValue orNull(const std::optional<QString>& v)
{
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

inline QJsonValue orNull(const std::optional<QDateTime>& v)
{
    return v ? QJsonValue(instantText(*v)) : QJsonValue(QJsonValue::Null);
}

inline QJsonValue orNull(const std::optional<qint64>& v)
{
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

inline QJsonValue orNull(const std::optional<QJsonObject>& v)
{
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

}  // namespace json
}  // namespace korvane::server
