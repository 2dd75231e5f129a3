/*
 * Turns model values into readable text and into hash values, through two overload sets that
 * mirror each other: show for text and one for hashes. Each set recurses, so an optional, list or
 * map hands its contents back to the overload for the element type. Form gathers the text of one
 * model field by field, while combine chains the hashes of a model's fields. Both sets treat a
 * date as an instant, so the time zone it is stored in affects neither text nor hash.
 */
#pragma once
// Text forms and hashes shared by the server models: "Name(field: value, ...)",
// absent values as null, enumerations as Enum.value, nested models by their own form.
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>
#include <type_traits>

namespace korvane::server::text {

template <typename T, typename = void>
struct HasToString : std::false_type {
};
template <typename T>
struct HasToString<T, std::void_t<decltype(std::declval<const T&>().toString())>> : std::true_type {
};

inline QString show(const QString& v)
{
    return v;
}
// Needed because a character pointer would otherwise convert to bool and print as "true".
inline QString show(const char* v)
{
    return QString::fromUtf8(v);
}
inline QString show(bool v)
{
    return v ? QStringLiteral("true") : QStringLiteral("false");
}
inline QString show(qint64 v)
{
    return QString::number(v);
}
// Without this overload an int would be ambiguous between bool and qint64.
inline QString show(int v)
{
    return QString::number(v);
}
inline QString show(const QDateTime& v)
{
    return v.toUTC().toString(Qt::ISODateWithMs);
}
inline QString show(const QJsonObject& v)
{
    return QString::fromUtf8(QJsonDocument(v).toJson(QJsonDocument::Compact));
}
inline QString show(const QJsonArray& v)
{
    return QString::fromUtf8(QJsonDocument(v).toJson(QJsonDocument::Compact));
}

// QDateTime has a toString() as well, but its plain overload above wins over this template.
template <typename T>
std::enable_if_t<HasToString<T>::value, QString> show(const T& v)
{
    return v.toString();
}

template <typename T>
QString show(const std::optional<T>& v)
{
    return v ? show(*v) : QStringLiteral("null");
}

template <typename T>
QString show(const QList<T>& v)
{
    QStringList parts;
    for (const auto& e : v) parts << show(e);
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// QMap iterates in key order, so b=2 inserted before a=1 still prints {a: 1, b: 2}.
template <typename T>
QString show(const QMap<QString, T>& v)
{
    QStringList parts;
    for (auto it = v.cbegin(); it != v.cend(); ++it) parts << it.key() + QStringLiteral(": ") + show(it.value());
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

class Form {
public:
    explicit Form(const char* model) : m_model(QString::fromLatin1(model)) {}
    template <typename T>
    Form& f(const char* field, const T& value)
    {
        m_parts << QString::fromLatin1(field) + QStringLiteral(": ") + show(value);
        return *this;
    }
    // A field whose value must never reach a log (tokens, passwords).
    Form& redacted(const char* field)
    {
        m_parts << QString::fromLatin1(field) + QStringLiteral(": <redacted>");
        return *this;
    }
    QString str() const { return m_model + QLatin1Char('(') + m_parts.join(QStringLiteral(", ")) + QLatin1Char(')'); }

private:
    QString m_model;
    QStringList m_parts;
};

}  // namespace korvane::server::text

namespace korvane::server::hashing {

template <typename T>
size_t one(const T& v, size_t seed)
{
    if constexpr (std::is_enum_v<T>) {
        return ::qHash(static_cast<std::underlying_type_t<T>>(v), seed);
    } else {
        using ::qHash;
        // The using line brings in the overloads for built-in types; a model's own qHash is found
        // through its namespace.
        return qHash(v, seed);
    }
}
inline size_t one(const QDateTime& v, size_t seed)
{
    return ::qHash(v.toMSecsSinceEpoch(), seed);
}
// The altered seed keeps a present 0 from hashing the same way as an absent value.
template <typename T>
size_t one(const std::optional<T>& v, size_t seed)
{
    return v ? one(*v, seed ^ 0x9e3779b9u) : ::qHash(0, seed);
}
template <typename T>
size_t one(const QList<T>& v, size_t seed)
{
    size_t h = ::qHash(static_cast<qint64>(v.size()), seed);
    for (const auto& e : v) h = one(e, h * 31u + 7u);
    return h;
}
template <typename T>
size_t one(const QMap<QString, T>& v, size_t seed)
{
    size_t h = ::qHash(static_cast<qint64>(v.size()), seed);
    for (auto it = v.cbegin(); it != v.cend(); ++it) h = one(it.value(), ::qHash(it.key(), h * 31u + 3u));
    return h;
}

// Combines the model's type tag and its fields in declaration order.
template <typename... Ts>
size_t combine(const char* model, const Ts&... fields)
{
    // The fold runs left to right and each hash seeds the next, so swapping two arguments changes
    // the result.
    size_t h = ::qHash(QLatin1String(model), 0);
    ((h = one(fields, h * 31u + 1u)), ...);
    return h;
}

}  // namespace korvane::server::hashing
