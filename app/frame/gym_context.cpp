/*
 * Turns stored values into the texts a gym's screens show, and typed amounts back into whole minor
 * units. Readers and formatters take a currency's decimal places from the same table, so they
 * agree on what a minor unit is. Reading normalises the digits, matches a pattern, pads the
 * fraction and converts; formatting works on an unsigned magnitude and adds the sign separately.
 * Instants are moved to the gym's zone before ICU lays out their fields, and the context's digit
 * setting is applied last.
 */
#include "app/frame/gym_context.h"

#include "app/frame/app_localizations.h"
#include "app/frame/texts.h"

#include <QHash>
#include <QRegularExpression>

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <memory>

namespace korvane::frame {

namespace {

// Decimal places, Arabic symbol, Latin symbol. The decimal places give stored amounts their
// meaning: 1500 minor units are 1500 with 0 places, 15.00 with 2 and 1.500 with 3, so changing an
// entry changes what existing amounts say.
const QHash<QString, CurrencyInfo>& currencyTable()
{
    static const QHash<QString, CurrencyInfo> table{
        {"SYP", {0, QString::fromUtf8("ل.س"), "SYP"}},
        {"IQD", {0, QString::fromUtf8("د.ع"), "IQD"}},
        {"LBP", {0, QString::fromUtf8("ل.ل"), "LBP"}},
        {"USD", {2, "$", "$"}},
        {"EUR", {2, QString::fromUtf8("€"), QString::fromUtf8("€")}},
        {"GBP", {2, QString::fromUtf8("£"), QString::fromUtf8("£")}},
        {"TRY", {2, QString::fromUtf8("₺"), QString::fromUtf8("₺")}},
        {"SAR", {2, QString::fromUtf8("ر.س"), "SAR"}},
        {"AED", {2, QString::fromUtf8("د.إ"), "AED"}},
        {"QAR", {2, QString::fromUtf8("ر.ق"), "QAR"}},
        {"EGP", {2, QString::fromUtf8("ج.م"), "EGP"}},
        {"JOD", {3, QString::fromUtf8("د.أ"), "JOD"}},
        {"KWD", {3, QString::fromUtf8("د.ك"), "KWD"}},
        {"BHD", {3, QString::fromUtf8("د.ب"), "BHD"}},
        {"OMR", {3, QString::fromUtf8("ر.ع"), "OMR"}},
        {"TND", {3, QString::fromUtf8("د.ت"), "TND"}},
        {"LYD", {3, QString::fromUtf8("د.ل"), "LYD"}},
    };
    return table;
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Digits of an unsigned value grouped by "," in threes (the "en" decimal pattern).
QString groupThousands(quint64 value)
{
    const QString digits = QString::number(value);
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A comma goes in where the digits still to come are a multiple of three: for 1234567 that
        // is before the "2" and the "5", giving "1,234,567". The test on i keeps 123 from becoming
        // ",123".
        if (i > 0 && (n - i) % 3 == 0) {
            out += QLatin1Char(',');
        }
        out += digits[i];
    }
    return out;
}

quint64 magnitude(qint64 v)
{
    // Two's complement: the most negative value has no positive twin in qint64.
    return v < 0 ? quint64(0) - quint64(v) : quint64(v);
}

// Fits quint64 up to d = 19; the currencies here use 0, 2 or 3.
quint64 powerOfTen(int d)
{
    quint64 p = 1;
    for (int i = 0; i < d; ++i) {
        p *= 10;
    }
    return p;
}

// Pads the fraction on the right and reads both parts as one integer: "12" and "5" with 2 decimals
// become "1250". A fraction longer than the decimals is not cut, so callers have to rule it out
// first. Digits beyond the range of qint64 make the conversion fail and give no value.
std::optional<qint64> readMinorUnits(const QString& whole, QString fraction, int decimals)
{
    while (fraction.size() < decimals) {
        fraction += QLatin1Char('0');
    }
    bool ok = false;
    const qint64 v = (whole + fraction).toLongLong(&ok, 10);
    if (!ok) {
        return std::nullopt;
    }
    return v;
}

// Zone-local fields formatted with an ICU pattern. The fields are handed to ICU as a
// UTC instant so that ICU's own zone data never shifts them.
QString formatFields(const QDate& date, const QTime& time, const QString& localeTag, const QString& pattern,
                     bool isSkeleton)
{
    // The keyword makes ICU write Latin digits whatever the locale prefers; the callers then apply
    // the gym's digit setting.
    const icu::Locale locale((localeTag + QStringLiteral("@numbers=latn")).toUtf8().constData());
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString icuPattern(reinterpret_cast<const char16_t*>(pattern.utf16()), int32_t(pattern.size()));
    // A skeleton such as "yMMMd" names just the wanted fields, and ICU picks their order and
    // separators for the locale. A plain pattern such as "dd/MM/yyyy" is used as written.
    if (isSkeleton) {
        std::unique_ptr<icu::DateTimePatternGenerator> gen(
            icu::DateTimePatternGenerator::createInstance(locale, status));
        if (U_FAILURE(status)) {
            return {};
        }
        icuPattern = gen->getBestPattern(icuPattern, status);
    }
    icu::SimpleDateFormat fmt(icuPattern, locale, status);
    // ICU calls do nothing once the status holds a failure, so this check also covers
    // getBestPattern() above. The caller then gets an empty text.
    if (U_FAILURE(status)) {
        return {};
    }
    // The formatter takes ownership of the zone, so it is not deleted here.
    fmt.adoptTimeZone(icu::TimeZone::createTimeZone("Etc/UTC"));
    const QDateTime asUtc(date, time, Qt::UTC);
    icu::UnicodeString out;
    fmt.format(UDate(asUtc.toMSecsSinceEpoch()), out);
    return QString(reinterpret_cast<const QChar*>(out.getBuffer()), out.length());
}

}  // namespace

// Case does not matter: "usd" finds "USD". An unknown code is no error; "xyz" gets 2 decimals and
// "XYZ" as its symbol in both languages.
CurrencyInfo currencyInfoOf(const QString& code)
{
    const QString upper = code.toUpper();
    const auto& table = currencyTable();
    if (auto it = table.find(upper); it != table.end()) {
        return *it;
    }
    return {2, upper, upper};
}

QStringList currencyTableCodes()
{
    // QHash gives its keys in no fixed order, so the sort is what makes the list stable.
    QStringList codes = currencyTable().keys();
    codes.sort();
    return codes;
}

int currencyDecimals(const QString& code)
{
    return currencyInfoOf(code).decimals;
}

QString currencySymbolFor(const CurrencyInfo& info, const QString& languageCode)
{
    // Expects a bare language code: "ar-SY" would get the Latin symbol, which is why formatMoney()
    // canonicalises the locale first.
    return languageCode == QLatin1String("ar") ? info.symbolAr : info.symbolLatin;
}

// Two Unicode blocks hold such digits, one starting at U+0660 and one at U+06F0; U+0665 and U+06F5
// both become "5". Other characters, separators included, stay as they are.
QString toWesternDigits(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u >= 0x0660 && u <= 0x0669) {
            c = QChar(char16_t(u'0' + (u - 0x0660)));
        } else if (u >= 0x06F0 && u <= 0x06F9) {
            c = QChar(char16_t(u'0' + (u - 0x06F0)));
        }
    }
    return out;
}

// Wraps the text in a left-to-right isolate, so that a sign and separators keep their places
// inside Arabic text.
QString bidiIsolate(const QString& text)
{
    return QChar(0x2066) + text + QChar(0x2069);
}

// Here the isolate takes its direction from the first strongly directional character, which suits
// names in either script.
QString nameIsolate(const QString& text)
{
    return QChar(0x2068) + text + QChar(0x2069);
}

QString formatMinorUnits(qint64 minorUnits, const QString& currencyCode)
{
    const int d = currencyDecimals(currencyCode);
    const QString sign = minorUnits < 0 ? QStringLiteral("-") : QString();
    QString digits = QString::number(magnitude(minorUnits));
    if (d == 0) {
        return sign + digits;
    }
    // Pads to one digit more than the decimals so that a whole part remains: 5 with 3 decimals
    // becomes "0005" and then "0.005".
    while (digits.size() < d + 1) {
        digits.prepend(QLatin1Char('0'));
    }
    return sign + digits.left(digits.size() - d) + QLatin1Char('.') + digits.right(d);
}

// The patterns spell digits as [0-9]: only ASCII digits count, after the conversion
// of Arabic-Indic digits; white space is removed beforehand with the Unicode notion.
namespace {

// The whole and fraction digits of an amount as parseAmountText reads it; none when
// the text does not have that shape.
std::optional<std::pair<QString, QString>> amountTextDigits(const QString& text, int d)
{
    // The whole part may be missing, so ".5" reads as 0.5, but a point needs digits after it, so
    // "5." is refused. There is no place for a sign.
    static const QRegularExpression shape(QStringLiteral("^([0-9]*)(?:\\.([0-9]+))?$"));
    QString s = toWesternDigits(text.trimmed());
    s.replace(QChar(0x066B), QLatin1Char('.'));
    QString kept;
    for (QChar c : s) {
        // Commas are dropped wherever they stand, so "1,5" reads as 15 here, while
        // groupedAmountDigits() reads it as 1.5 for a currency with decimals.
        if (c == QLatin1Char(',') || c == QChar(0x066C) || c.isSpace()) {
            continue;
        }
        kept += c;
    }
    if (kept.isEmpty()) {
        return std::nullopt;
    }
    const auto m = shape.match(kept);
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    const QString whole = m.captured(1).isEmpty() ? QStringLiteral("0") : m.captured(1);
    const QString fraction = m.captured(2);
    // Too many decimals are refused, not rounded: "1.234" fails with 2 places, and "5.0" fails
    // with none.
    if (fraction.size() > d) {
        return std::nullopt;
    }
    return std::pair{whole, fraction};
}

// The same for parseGroupedAmount, group separators removed.
std::optional<std::pair<QString, QString>> groupedAmountDigits(const QString& text, int d)
{
    QString s = toWesternDigits(text.trimmed());
    s.replace(QChar(0x066C), QLatin1Char(','));
    s.replace(QChar(0x066B), QLatin1Char('.'));
    QString t;
    for (QChar c : s) {
        if (!c.isSpace()) {
            t += c;
        }
    }
    if (t.isEmpty()) {
        return std::nullopt;
    }
    // Without decimals a point can only group, so "1.500" is 1500. With decimals the grouped form
    // is tried first: "1,500" is 1500 even with 3 places, while "1,50" does not fit a group of
    // three and reads as 1.50. The pattern depends on d, so it is built per call.
    const QRegularExpression shape(
        d == 0 ? QStringLiteral("^([0-9]{1,3}(?:[,.][0-9]{3})+|[0-9]+)$")
               : QStringLiteral("^([0-9]{1,3}(?:,[0-9]{3})+|[0-9]+)(?:[.,]([0-9]{1,%1}))?$").arg(d));
    const auto m = shape.match(t);
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    QString whole = m.captured(1);
    whole.remove(QLatin1Char(','));
    whole.remove(QLatin1Char('.'));
    return std::pair{whole, d == 0 ? QString() : m.captured(2)};
}

// Above the largest amount, also when the digits run past 64 bits.
bool aboveLargest(const std::optional<std::pair<QString, QString>>& digits, int d)
{
    // Unreadable text answers false, so false does not mean that the amount is valid.
    if (!digits) {
        return false;
    }
    QString all = digits->first + digits->second.leftJustified(d, QLatin1Char('0'));
    // Leading zeros would spoil the comparison of lengths below; "007" has to count as one digit.
    // Without them the longer text is the larger number, and texts of equal length compare like
    // their values.
    while (all.size() > 1 && all.startsWith(QLatin1Char('0'))) {
        all.remove(0, 1);
    }
    const QString largest = QString::number(kLargestAmount);
    return all.size() > largest.size() || (all.size() == largest.size() && all > largest);
}

}  // namespace

// The result is in minor units: "12.5" in USD gives 1250. No value can mean a wrong shape or
// digits past 64 bits, and amountTextAboveLargest() tells the two apart. The limit kLargestAmount
// is not applied here.
std::optional<qint64> parseAmountText(const QString& text, const QString& currencyCode)
{
    const int d = currencyDecimals(currencyCode);
    const auto digits = amountTextDigits(text, d);
    if (!digits) {
        return std::nullopt;
    }
    return readMinorUnits(digits->first, digits->second, d);
}

std::optional<qint64> parseGroupedAmount(const QString& text, const QString& currencyCode)
{
    const int d = currencyDecimals(currencyCode);
    const auto digits = groupedAmountDigits(text, d);
    if (!digits) {
        return std::nullopt;
    }
    return readMinorUnits(digits->first, digits->second, d);
}

bool amountTextAboveLargest(const QString& text, const QString& currencyCode)
{
    const int d = currencyDecimals(currencyCode);
    return aboveLargest(amountTextDigits(text, d), d);
}

bool groupedAmountAboveLargest(const QString& text, const QString& currencyCode)
{
    const int d = currencyDecimals(currencyCode);
    return aboveLargest(groupedAmountDigits(text, d), d);
}

QString largestAmountMessage(const GymContext& ctx, const QString& currencyCode, bool english)
{
    // The limit counts minor units, so the amount shown depends on the currency's decimal places.
    return texts::largestAmountPrefix.pick(english) + ctx.formatMoney(kLargestAmount, currencyCode)
           + texts::largestAmountSuffix.pick(english);
}

QString twoDigits(int n)
{
    QString s = QString::number(n);
    while (s.size() < 2) {
        s.prepend(QLatin1Char('0'));
    }
    return s;
}

// Gives keys such as "2024-03-07". The year is not padded, so sorting the texts sorts the dates
// among four-digit years.
QString dateKey(const QDate& date)
{
    return QString::number(date.year()) + QLatin1Char('-') + twoDigits(date.month()) + QLatin1Char('-')
           + twoDigits(date.day());
}

QTimeZone timeZoneLocation(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String("UTC")) {
        return QTimeZone::utc();
    }
    // The name comes from the server and the zone backend reads a file by it: only
    // names shaped like tz database names ("Area/Place") are looked up.
    static const QRegularExpression tzName(QStringLiteral("^[A-Za-z0-9_+-]+(/[A-Za-z0-9_+-]+)*$"));
    if (!tzName.match(name).hasMatch()) {
        return QTimeZone::utc();
    }
    QTimeZone zone(name.toUtf8());
    // A name can have the right shape and still be unknown to the zone data; it ends in UTC as
    // well.
    if (!zone.isValid()) {
        return QTimeZone::utc();
    }
    return zone;
}

GymContext::GymContext(QString locale, DigitSetting digits, QTimeZone location)
    : locale_(std::move(locale)), digits_(digits), location_(std::move(location))
{
}

QString GymContext::localizeDigits(const QString& text) const
{
    // Western digits first, so that text mixing several kinds of digits comes out uniform under
    // either setting.
    QString out = toWesternDigits(text);
    if (digits_ == DigitSetting::western) {
        return out;
    }
    for (QChar& c : out) {
        if (isAsciiDigit(c)) {
            c = QChar(char16_t(0x0660 + (c.unicode() - u'0')));
        }
    }
    return out;
}

// For number text only, as each comma and point is turned into the Arabic group or decimal
// separator; in a sentence that would change the punctuation.
QString GymContext::localizeNumberText(const QString& text) const
{
    if (digits_ == DigitSetting::western) {
        return text;
    }
    QString out = text;
    out.replace(QLatin1Char(','), QChar(0x066C));
    out.replace(QLatin1Char('.'), QChar(0x066B));
    return localizeDigits(out);
}

QString GymContext::formatMoney(qint64 minorUnits, const QString& currencyCode) const
{
    const CurrencyInfo info = currencyInfoOf(currencyCode);
    const quint64 unit = powerOfTen(info.decimals);
    const bool negative = minorUnits < 0;
    const quint64 a = magnitude(minorUnits);
    QString number = groupThousands(a / unit);
    if (info.decimals > 0) {
        // The remainder loses its leading zeros: 1205 minor units of USD leave 5, which has to
        // become "05" to give 12.05.
        QString fraction = QString::number(a % unit);
        while (fraction.size() < info.decimals) {
            fraction.prepend(QLatin1Char('0'));
        }
        number += QLatin1Char('.') + fraction;
    }
    number = localizeNumberText(number);
    const QString sign = negative ? QStringLiteral("-") : QString();
    const QString language = canonicalLanguageCode(locale_);
    const QString symbol = currencySymbolFor(info, language);
    // In Arabic the sign sits inside the isolate with the number, and the symbol follows.
    // Otherwise sign and symbol lead, with a space after symbols of two or more characters:
    // "-$12.50", but "-SYP 1,500".
    if (language == QLatin1String("ar")) {
        return bidiIsolate(sign + number) + QLatin1Char(' ') + symbol;
    }
    return sign + symbol + (symbol.size() >= 2 ? QStringLiteral(" ") : QString()) + number;
}

QDateTime GymContext::toGymTime(const QDateTime& instant) const
{
    return instant.toTimeZone(location_);
}

QString GymContext::formatTime(const QDateTime& instant) const
{
    const QDateTime local = toGymTime(instant);
    return localizeDigits(formatFields(local.date(), local.time(), localeTag(), QStringLiteral("Hm"), true));
}

QString GymContext::formatDateTime(const QDateTime& instant) const
{
    return formatGymDate(*this, instant) + QLatin1Char(' ') + formatTime(instant);
}

QString GymContext::formatShortDate(const QDateTime& instant) const
{
    const QDateTime local = toGymTime(instant);
    return localizeDigits(formatFields(local.date(), local.time(), localeTag(), QStringLiteral("dd/MM/yyyy"), false));
}

// A calendar date belongs to no zone, so it is not passed through toGymTime(), which could move it
// to another day. Midnight only fills the time field.
QString GymContext::formatCalendarDate(const QDate& date) const
{
    return localizeDigits(formatFields(date, QTime(0, 0), localeTag(), QStringLiteral("yMMMd"), true));
}

QString GymContext::formatShortCalendarDate(const QDate& date) const
{
    return localizeDigits(formatFields(date, QTime(0, 0), localeTag(), QStringLiteral("dd/MM/yyyy"), false));
}

QString GymContext::formatMonthYear(int year, int month) const
{
    return localizeDigits(formatFields(QDate(year, month, 1), QTime(0, 0), localeTag(), QStringLiteral("yMMMM"), true));
}

QString GymContext::relativeTimeText(const db::DateTime& then, const db::DateTime& now,
                                     const AppLocalizations& l10n) const
{
    const qint64 diffUs = now.micros() - then.micros();
    QString text;
    // Whole-number division drops the remainder, so 59 seconds are still "just now", 90 minutes
    // are 1 hour and 47 hours are 1 day. A moment in the future gives zero or less and also reads
    // as "just now".
    if (diffUs / 60'000'000 <= 0) {
        text = l10n.text(texts::justNow);
    } else if (diffUs / 3'600'000'000LL <= 0) {
        text = l10n.minutesAgo(diffUs / 60'000'000);
    } else if (diffUs / 86'400'000'000LL <= 0) {
        text = l10n.hoursAgo(diffUs / 3'600'000'000LL);
    } else {
        text = l10n.daysAgo(diffUs / 86'400'000'000LL);
    }
    return localizeDigits(text);
}

QString formatGymDate(const GymContext& ctx, const QDateTime& instant)
{
    const QDateTime local = ctx.toGymTime(instant);
    return ctx.localizeDigits(formatFields(local.date(), local.time(), ctx.localeTag(), QStringLiteral("yMMMd"), true));
}

QString formatCount(const GymContext& ctx, qint64 count)
{
    // The grouping takes an unsigned value, so the sign is put in front separately: -1234567
    // becomes "-1,234,567" before the digits are localised.
    const QString text = (count < 0 ? QStringLiteral("-") : QString()) + groupThousands(magnitude(count));
    return ctx.localizeNumberText(text);
}

}  // namespace korvane::frame
