/*
 * Turns typed phone text into an E.164 number, and a stored number back into text for editing.
 * Normalising reduces the text to digits and plus signs, repairs common ways of writing the
 * prefix, and then lets the phone-number library judge the result. What the library parses but
 * does not count as valid gets a second chance against two patterns.
 */
#include "app/members/core/phone_number.h"

#include "app/frame/gym_context.h"
#include "app/frame/phone_rules.h"

#include <phonenumbers/phonenumber.pb.h>
#include <phonenumbers/phonenumberutil.h>

#include <string>

namespace korvane::members {

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

std::optional<QString> isoCodeOf(const QString& countryCode)
{
    return frame::phoneRegionOf(countryCode);
}

std::optional<QString> normalizePhoneE164(const QString& text, const QString& countryCode)
{
    // Keep only ASCII digits and "+", after Arabic-Indic digits became Western.
    QString s;
    for (QChar c : frame::toWesternDigits(text)) {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+')) {
            s += c;
        }
    }
    if (s.isEmpty()) {
        return std::nullopt;
    }
    if (s.startsWith(QLatin1String("00"))) {
        s = QLatin1Char('+') + s.mid(2);
    }
    if (const auto dial = frame::countryDialCode(countryCode)) {
        const QString code = dial->mid(1);
        // With the dial code +963, "963944123456" gets its plus sign; a text under 11 characters
        // may be a national number that happens to begin with those digits.
        if (!s.startsWith(QLatin1Char('+')) && s.startsWith(code) && s.size() >= 11) {
            s.prepend(QLatin1Char('+'));
        }
        // Runs after the plus was added, so "+9630944123456" and the same text without the plus
        // both lose the zero after the code.
        if (s.startsWith(QLatin1Char('+') + code + QLatin1Char('0'))) {
            s.remove(1 + code.size(), 1);
        }
    }

    PhoneNumberUtil* util = &frame::phoneNumberUtil();
    // "ZZ" is the library's unknown region; with it, a number needs its leading "+" to be parsed.
    const std::string region = isoCodeOf(countryCode).value_or(QStringLiteral("ZZ")).toStdString();
    PhoneNumber number;
    if (util->Parse(s.toStdString(), region, &number) != PhoneNumberUtil::NO_PARSING_ERROR) {
        return std::nullopt;
    }
    if (util->IsValidNumber(number)) {
        std::string e164;
        util->Format(number, PhoneNumberUtil::E164, &e164);
        return QString::fromStdString(e164);
    }

    std::string nsn;
    util->GetNationalSignificantNumber(number, &nsn);
    QString national = QString::fromStdString(nsn);
    if (!s.startsWith(QLatin1Char('+')) && national.startsWith(QLatin1Char('0'))) {
        national.remove(0, 1);
    }
    const QString candidate = QLatin1Char('+') + QString::number(number.country_code()) + national;
    // The national part and the whole number must both fit, or the text is refused.
    if (frame::nationalNumberPattern().match(national).hasMatch()
        && frame::internationalNumberPattern().match(candidate).hasMatch()) {
        return candidate;
    }
    return std::nullopt;
}

QString phoneForInput(const std::optional<QString>& phone, const QString& countryCode)
{
    if (!phone || phone->isEmpty()) {
        return {};
    }
    if (const auto dial = frame::countryDialCode(countryCode); dial && phone->startsWith(*dial)) {
        return phone->mid(dial->size());
    }
    return *phone;
}

}  // namespace korvane::members
