/*
 * Prepares the data of the gym profile form: the JSON body of a save, the currency codes with
 * their labels, and the searchable time-zone list. For the zones, timeZoneNames gives the names,
 * timeZoneRows adds ICU's place names and the offset at one instant, and searchTimeZones filters
 * finished rows. Nothing is kept between calls, so a row's offset stays that of its instant until
 * the rows are built anew.
 */
#include "app/settings/data/gym_profile.h"

#include "app/frame/gym_context.h"
#include "app/frame/name_rules.h"
#include "app/members/core/phone_number.h"

#include <QTimeZone>

#include <unicode/locid.h>
#include <unicode/tznames.h>

#include <memory>

namespace korvane::settings {

QJsonObject gymProfileBody(const GymProfileFields& f)
{
    const QString phone = f.phone.trimmed();
    const QString city = f.city.trimmed();
    QJsonValue phoneValue = QJsonValue::Null;
    if (!phone.isEmpty()) {
        const std::optional<QString> e164 = members::normalizePhoneE164(phone, f.country);
        // The form refuses an unreadable number before it gets here.
        if (e164) phoneValue = *e164;
    }
    // Both branches of the city are wrapped as QJsonValue, since a conditional expression needs
    // one common type.
    return QJsonObject{{QStringLiteral("name"), f.name.trimmed()},
                       {QStringLiteral("phone"), phoneValue},
                       {QStringLiteral("city"), city.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(city)},
                       {QStringLiteral("timezone"), f.timezone},
                       {QStringLiteral("currency"), f.currency},
                       {QStringLiteral("locale"), f.locale}};
}

QStringList gymCurrencyChoices(const QString& gymCurrency)
{
    QStringList codes = frame::currencyTableCodes();
    // A gym whose currency is outside the table can still see and keep it. The sort comes
    // afterwards, so the added code lands in its place.
    if (!gymCurrency.isEmpty() && !codes.contains(gymCurrency)) codes << gymCurrency;
    codes.sort();
    return codes;
}

QString gymCurrencyItemText(const QString& code, bool arabic)
{
    const frame::CurrencyInfo info = frame::currencyInfoOf(code);
    return code + QStringLiteral(" · ") + (arabic ? info.symbolAr : info.symbolLatin);
}

QStringList timeZoneNames()
{
    QStringList names;
    for (const QByteArray& id : QTimeZone::availableTimeZoneIds()) {
        const QString name = QString::fromLatin1(id);
        // Names without a region, such as "UTC", are left out; "Europe/Paris" stays.
        if (name.contains(QLatin1Char('/'))) names << name;
    }
    names.sort(Qt::CaseSensitive);
    names.removeDuplicates();
    return names;
}

QStringList filterTimeZones(const QStringList& zones, const QString& query)
{
    QString q = query.trimmed().toLower();
    // Zone names use underscores, so "new york" becomes "new_york" and finds "America/New_York".
    // Trimming comes first, or outer spaces would turn into underscores too.
    q.replace(QLatin1Char(' '), QLatin1Char('_'));
    if (q.isEmpty()) return zones;
    QStringList kept;
    for (const QString& zone : zones) {
        if (zone.toLower().contains(q)) kept << zone;
    }
    return kept;
}

namespace {

// ICU and Qt both hold UTF-16, so the casts change no data and both lengths count code units. The
// QString copies the text, because the buffer of `place` ends with this function.
QString placeName(const icu::TimeZoneNames& names, const QString& zone)
{
    icu::UnicodeString place;
    names.getExemplarLocationName(icu::UnicodeString(reinterpret_cast<const UChar*>(zone.utf16()), int32_t(zone.size())),
                                  place);
    return QString(reinterpret_cast<const QChar*>(place.getBuffer()), place.length());
}

// Gives null when ICU reports a failure; timeZoneRows then leaves that language's place empty and
// still lists the zone.
std::unique_ptr<icu::TimeZoneNames> zoneNamesFor(const char* language)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::TimeZoneNames> names(icu::TimeZoneNames::createInstance(icu::Locale(language), status));
    return U_SUCCESS(status) ? std::move(names) : nullptr;
}

}  // namespace

QList<TimeZoneRow> timeZoneRows(const QStringList& zones, const QDateTime& at)
{
    // Made once for each language and used for the whole list, not made again for each zone.
    const auto arabic = zoneNamesFor("ar");
    const auto english = zoneNamesFor("en");
    QList<TimeZoneRow> rows;
    rows.reserve(zones.size());
    for (const QString& zone : zones) {
        TimeZoneRow r;
        r.zone = zone;
        if (arabic) r.placeArabic = placeName(*arabic, zone);
        if (english) r.placeEnglish = placeName(*english, zone);
        // The offset includes daylight saving at that instant: Europe/Paris gives 3600 in January
        // and 7200 in July.
        r.offsetSeconds = QTimeZone(zone.toLatin1()).offsetFromUtc(at);
        rows << r;
    }
    return rows;
}

QString utcOffsetText(int offsetSeconds)
{
    // The sign is written apart, so the division works on a positive number: -12600 gives 210
    // minutes, then "-", "03" and "30". Seconds beyond a whole minute are dropped.
    const int minutes = std::abs(offsetSeconds) / 60;
    return QStringLiteral("UTC%1%2:%3")
        .arg(offsetSeconds < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QList<TimeZoneRow> searchTimeZones(const QList<TimeZoneRow>& rows, const QString& query)
{
    const QString trimmed = query.trimmed().toLower();
    if (trimmed.isEmpty()) return rows;
    QString asName = trimmed;
    asName.replace(QLatin1Char(' '), QLatin1Char('_'));
    // Normalizing may leave nothing of a query. An empty text is contained in every string, so the
    // isEmpty test below keeps such a query from matching all rows.
    const QString asPlace = frame::normalizeArabicText(trimmed);
    QList<TimeZoneRow> kept;
    for (const TimeZoneRow& r : rows) {
        if (r.zone.toLower().contains(asName) || r.placeEnglish.toLower().contains(trimmed)
            || (!asPlace.isEmpty() && frame::normalizeArabicText(r.placeArabic).contains(asPlace))) {
            kept << r;
        }
    }
    return kept;
}

}  // namespace korvane::settings
