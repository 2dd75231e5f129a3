#pragma once
// Plural selection shared by every text with a count, and the two count formats.
#include <QString>

#include <optional>

namespace korvane::frame {

enum class PluralCategory { zero, one, two, few, many, other };

// The forms one message has; absent forms fall back as the selection rule says.
struct PluralForms {
    std::optional<QString> zero{};
    std::optional<QString> one{};
    std::optional<QString> two{};
    std::optional<QString> few{};
    std::optional<QString> many{};
    QString other;
};

// The CLDR plural category of an integer for a language ("ar", "en", ...).
PluralCategory cldrPluralCategory(qint64 count, const QString& language);

// Picks the form: explicit 0 (when a zero form exists), 1, 2 (when a two form exists),
// otherwise the CLDR category with the fallbacks zero -> other, two -> few -> other,
// few -> other, many -> other.
const QString& selectPluralForm(qint64 count, const QString& language, const PluralForms& forms);

// CLDR short compact decimal of the language, always with Western digits
// (1500 -> "1.5K" in English).
QString formatCompactCount(qint64 count, const QString& language);
// The integer's decimal digits without grouping.
QString formatPlainCount(qint64 count);

}  // namespace korvane::frame
