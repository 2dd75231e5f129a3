#pragma once
// Dial codes and the two shapes of the E.164 rule; the rule itself is
// normalizePhoneE164 in app/members/core.
#include <QRegularExpression>
#include <QString>

#include <optional>

namespace i18n::phonenumbers {
class PhoneNumberUtil;
}

namespace korvane::frame {

// The phone-number library, with its own logging silenced.
i18n::phonenumbers::PhoneNumberUtil& phoneNumberUtil();

// "+" and 8 to 15 ASCII digits, the first not 0.
const QRegularExpression& internationalNumberPattern();
// 7 to 14 ASCII digits.
const QRegularExpression& nationalNumberPattern();

// The phone-number library's region for a country code (upper-cased); none when the
// library does not know it.
std::optional<QString> phoneRegionOf(const QString& countryCode);

// "+" and the country calling code ("+963" for "SY"); none for an unknown code.
std::optional<QString> countryDialCode(const QString& countryCode);

}  // namespace korvane::frame
