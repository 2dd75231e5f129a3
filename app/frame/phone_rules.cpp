/*
 * Checks country codes against the regions the phone-number library supports and turns them into
 * dial codes. The library object and the two number patterns are built on first use and shared by
 * later callers. A dial code lookup goes through the region check first, so an unsupported code
 * ends as none.
 */
#include "app/frame/phone_rules.h"

#include <phonenumbers/logger.h>
#include <phonenumbers/phonenumberutil.h>

#include <set>
#include <string>

namespace korvane::frame {

using i18n::phonenumbers::PhoneNumberUtil;

PhoneNumberUtil& phoneNumberUtil()
{
    // The initializer runs once even with concurrent first calls, so the logger is replaced before
    // the reference is handed out.
    static PhoneNumberUtil* util = [] {
        PhoneNumberUtil* u = PhoneNumberUtil::GetInstance();
        // The library logs parse failures to stdout by default; we report our own.
        u->SetLogger(new i18n::phonenumbers::NullLogger());
        return u;
    }();
    return *util;
}

const QRegularExpression& internationalNumberPattern()
{
    static const QRegularExpression re(QStringLiteral("^\\+[1-9][0-9]{7,14}$"));
    return re;
}

const QRegularExpression& nationalNumberPattern()
{
    static const QRegularExpression re(QStringLiteral("^[0-9]{7,14}$"));
    return re;
}

std::optional<QString> phoneRegionOf(const QString& countryCode)
{
    const QString upper = countryCode.toUpper();
    if (upper.isEmpty()) {
        return std::nullopt;
    }
    std::set<std::string> regions;
    phoneNumberUtil().GetSupportedRegions(&regions);
    if (!regions.contains(upper.toStdString())) {
        return std::nullopt;
    }
    return upper;
}

std::optional<QString> countryDialCode(const QString& countryCode)
{
    const auto region = phoneRegionOf(countryCode);
    if (!region) {
        return std::nullopt;
    }
    const int code = phoneNumberUtil().GetCountryCodeForRegion(region->toStdString());
    // The library answers 0 for a region without a calling code.
    if (code <= 0) {
        return std::nullopt;
    }
    return QStringLiteral("+") + QString::number(code);
}

}  // namespace korvane::frame
