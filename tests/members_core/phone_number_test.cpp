// The one phone rule, on the worked examples of a Syrian mobile number.
#include "app/members/core/phone_number.h"

#include <gtest/gtest.h>

#include <QList>

namespace korvane::members {
namespace {

QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The hint's number 0944 123 456 as E.164.
const QString E = "+963944123456";

TEST(MembersCorePhoneRule, SyrianNumbersInEveryTypedForm)
{
    const QList<QString> typed{
        "0944 123 456",    "944123456",      "00963944123456",    "963944123456",    "+963 0944 123 456",
        u("٠٩٤٤ ١٢٣ ٤٥٦"), u("٩٤٤١٢٣٤٥٦"),   u("٠٠٩٦٣٩٤٤١٢٣٤٥٦"), u("٩٦٣٩٤٤١٢٣٤٥٦"), u("+٩٦٣ ٠٩٤٤ ١٢٣ ٤٥٦"),
        u("۰۹۴۴۱۲۳۴۵۶"),   "(0944) 123-456",
    };
    for (const QString& t : typed) {
        EXPECT_EQ(normalizePhoneE164(t, "SY"), E) << t.toStdString();
        EXPECT_EQ(normalizePhoneE164(t, "sy"), E) << t.toStdString();
    }
}

TEST(MembersCorePhoneRule, AnotherCountrysNumberKeepsItsOwnCountry)
{
    EXPECT_EQ(normalizePhoneE164("+1 (650) 253-0000", "SY"), "+16502530000");
    EXPECT_EQ(normalizePhoneE164("001 650 253 0000", "SY"), "+16502530000");
}

TEST(MembersCorePhoneRule, RefusedTexts)
{
    const QList<QString> refused{"", "abc", "-", "   ", "+", "+999 1234567", "+963 123456", u("१२३४५६७८९")};
    for (const QString& t : refused) {
        EXPECT_EQ(normalizePhoneE164(t, "SY"), std::nullopt) << t.toStdString();
    }
}

TEST(MembersCorePhoneRule, NumbersOutsideTheMetadataFallBackToTheShapes)
{
    // Seven national digits after the dial code: the shapes accept it whatever the
    // metadata says.
    EXPECT_EQ(normalizePhoneE164("+963 1234567", "SY"), "+9631234567");
    // Six are too few.
    EXPECT_EQ(normalizePhoneE164("+963 123456", "SY"), std::nullopt);
}

TEST(MembersCorePhoneRule, PhoneForInputRoundTrips)
{
    EXPECT_EQ(phoneForInput(E, "SY"), "944123456");
    EXPECT_EQ(normalizePhoneE164(phoneForInput(E, "SY"), "SY"), E);
    EXPECT_EQ(phoneForInput(QString("+16502530000"), "SY"), "+16502530000");
    EXPECT_EQ(phoneForInput(std::nullopt, "SY"), "");
    EXPECT_EQ(phoneForInput(QString(""), "SY"), "");
    EXPECT_EQ(isoCodeOf("sy"), "SY");
    EXPECT_EQ(isoCodeOf("XX"), std::nullopt);
}

}  // namespace
}  // namespace korvane::members
