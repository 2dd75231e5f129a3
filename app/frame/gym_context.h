#pragma once
// Digits, counts, money and dates as the gym shows them.
#include "app/database/date_time.h"
#include "app/frame/device_settings.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <optional>

namespace korvane::frame {

class AppLocalizations;

struct CurrencyInfo {
    int decimals = 2;
    QString symbolAr;
    QString symbolLatin;

    bool operator==(const CurrencyInfo&) const = default;
};

// The table entry of the upper-cased code; 2 decimals and the code as both symbols
// for a code outside the table.
CurrencyInfo currencyInfoOf(const QString& code);
// The codes of the currency table, sorted.
QStringList currencyTableCodes();
int currencyDecimals(const QString& code);
QString currencySymbolFor(const CurrencyInfo& info, const QString& languageCode);

// Arabic-Indic and Extended Arabic-Indic digits become 0-9; nothing else changes.
QString toWesternDigits(const QString& text);
// U+2066 + text + U+2069: keeps a left-to-right run whole inside Arabic text.
QString bidiIsolate(const QString& text);
// U+2068 + text + U+2069: a name of either script that leads or sits in a sentence of the
// other keeps its own direction and leaves the sentence's alone.
QString nameIsolate(const QString& text);

// Plain text for fields and stored texts: no grouping, no symbol, Western digits.
QString formatMinorUnits(qint64 minorUnits, const QString& currencyCode);
// Amount fields: no grouping by ".", no sign; none for anything unreadable.
std::optional<qint64> parseAmountText(const QString& text, const QString& currencyCode);
// Amounts that may carry thousands separators.
std::optional<qint64> parseGroupedAmount(const QString& text, const QString& currencyCode);

// The largest amount every money field takes, in minor units: twelve digits, more than a
// desk types for one sale, expense or day's cash, and far inside what SQLite's integers
// and the server's JSON numbers (exact up to 2^53) hold, also summed over years.
inline constexpr qint64 kLargestAmount = 999'999'999'999;
// A text of the shape the parser above reads whose value is above kLargestAmount (also
// one past 64 bits, which the parser reads as none).
bool amountTextAboveLargest(const QString& text, const QString& currencyCode);
bool groupedAmountAboveLargest(const QString& text, const QString& currencyCode);
class GymContext;
// "Enter an amount no larger than " + the largest amount as money in the currency + ".".
QString largestAmountMessage(const GymContext& ctx, const QString& currencyCode, bool english);

QString twoDigits(int n);
// "YYYY-MM-DD" with the year unpadded.
QString dateKey(const QDate& date);

// The zone of a tz database name; UTC for "UTC", an empty name or an unknown one.
QTimeZone timeZoneLocation(const QString& name);

class GymContext {
public:
    GymContext(QString locale, DigitSetting digits, QTimeZone location);
    GymContext(QString locale, DigitSetting digits, const QString& zoneName)
        : GymContext(std::move(locale), digits, timeZoneLocation(zoneName))
    {
    }

    const QString& locale() const { return locale_; }
    DigitSetting digits() const { return digits_; }
    const QTimeZone& location() const { return location_; }
    QString localeTag() const { return locale_; }

    QString localizeDigits(const QString& text) const;
    QString localizeNumberText(const QString& text) const;
    QString formatMoney(qint64 minorUnits, const QString& currencyCode) const;

    QDateTime toGymTime(const QDateTime& instant) const;
    QString formatTime(const QDateTime& instant) const;        // "Hm"
    QString formatDateTime(const QDateTime& instant) const;    // yMMMd + " " + Hm
    QString formatShortDate(const QDateTime& instant) const;   // dd/MM/yyyy in the gym zone
    QString formatCalendarDate(const QDate& date) const;       // yMMMd, no zone shift
    QString formatShortCalendarDate(const QDate& date) const;  // dd/MM/yyyy, no zone shift
    QString formatMonthYear(int year, int month) const;        // yMMMM
    // Whole minutes, hours or days from `then` to `now`, counted in microseconds.
    QString relativeTimeText(const db::DateTime& then, const db::DateTime& now, const AppLocalizations& texts) const;

    bool operator==(const GymContext& o) const
    {
        return locale_ == o.locale_ && digits_ == o.digits_ && location_ == o.location_;
    }

private:
    QString locale_;
    DigitSetting digits_;
    QTimeZone location_;
};

QString formatGymDate(const GymContext& ctx, const QDateTime& instant);
// Grouped by "," in threes, then the gym's number style.
QString formatCount(const GymContext& ctx, qint64 count);

}  // namespace korvane::frame
