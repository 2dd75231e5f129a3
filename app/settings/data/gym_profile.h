#pragma once
// The gym profile's rules: the body a save sends, the currency choices and the time-zone
// list with its search.
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace korvane::settings {

// The profile as typed and chosen; `country` reads the phone.
struct GymProfileFields {
    QString name, phone, city, timezone, currency, locale, country;
};

// The six keys, every time: the name trimmed; the phone in E.164 for the country, or
// null when empty; the city trimmed, or null when empty.
QJsonObject gymProfileBody(const GymProfileFields& f);

// The table's codes with the gym's own one when the table lacks it, without repeats,
// sorted by code.
QStringList gymCurrencyChoices(const QString& gymCurrency);
// "USD · $": the code, then the symbol of the app's language (a code outside the table
// shows itself).
QString gymCurrencyItemText(const QString& code, bool arabic);

// Every zone of the time-zone database whose name has a "/", in plain text order.
QStringList timeZoneNames();
// Zones whose lower-cased name holds the query trimmed, lower-cased, spaces made "_";
// an empty query keeps them all.
QStringList filterTimeZones(const QStringList& zones, const QString& query);

// A zone as the picker shows it: its name, its main place in Arabic and in English (the
// time-zone database's own city names, localised by ICU) and its offset from UTC now.
struct TimeZoneRow {
    QString zone, placeArabic, placeEnglish;
    int offsetSeconds = 0;
};
QList<TimeZoneRow> timeZoneRows(const QStringList& zones, const QDateTime& at);
// "UTC+03:00", "UTC-03:30", "UTC+00:00".
QString utcOffsetText(int offsetSeconds);
// The rows whose zone name matches as filterTimeZones matches, or whose place in either
// language holds the query (trimmed, lower-cased; Arabic spelling variants compare equal).
QList<TimeZoneRow> searchTimeZones(const QList<TimeZoneRow>& rows, const QString& query);

}  // namespace korvane::settings
