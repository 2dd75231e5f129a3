#include "app/settings/data/gym_profile.h"

#include "app/frame/gym_context.h"
#include "app/members/core/phone_number.h"

#include <QTimeZone>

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
        if (name.contains(QLatin1Char('/'))) names << name;
    }
    names.sort(Qt::CaseSensitive);
    names.removeDuplicates();
    return names;
}

QStringList filterTimeZones(const QStringList& zones, const QString& query)
{
    QString q = query.trimmed().toLower();
    q.replace(QLatin1Char(' '), QLatin1Char('_'));
    if (q.isEmpty()) return zones;
    QStringList kept;
    for (const QString& zone : zones) {
        if (zone.toLower().contains(q)) kept << zone;
    }
    return kept;
}

}  // namespace korvane::settings
