#pragma once
// Read, write and read again: a value that reads writes a form that reads back to the same
// value and the same form.
#include "fuzz/targets/fuzz_support.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <concepts>
#include <functional>
#include <optional>

namespace korvane::fuzz {

inline QString jsonText(const QJsonObject& o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// The written form of `first` reads back equal; `read` is the reader of the written form.
template <typename T>
void writesBack(const char* name, const T& first, const std::function<T(const QJsonObject&)>& read)
{
    const QJsonObject written = first.toJson();
    std::optional<T> second;
    if (!readsOrFormatError(name, [&] { second.emplace(read(written)); })) {
        broken(QStringLiteral("%1: its written form does not read: %2").arg(QLatin1String(name), jsonText(written)));
    }
    if constexpr (std::equality_comparable<T>) {
        require(first == *second,
                QStringLiteral("%1: read back differs: %2").arg(QLatin1String(name), jsonText(written)));
    }
    const QJsonObject again = second->toJson();
    require(again == written, QStringLiteral("%1: written twice differs: %2 then %3")
                                  .arg(QLatin1String(name), jsonText(written), jsonText(again)));
}

// T::fromJson over `object`, then its written form back through T::fromJson.
template <typename T>
void roundTrip(const char* name, const QJsonObject& object)
{
    std::optional<T> first;
    if (!readsOrFormatError(name, [&] { first.emplace(T::fromJson(object)); })) return;
    writesBack<T>(name, *first, [](const QJsonObject& o) { return T::fromJson(o); });
}

}  // namespace korvane::fuzz
