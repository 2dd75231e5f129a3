// Dial codes, the E.164 shapes and the comparison form of names.
#include "app/frame/name_rules.h"
#include "app/frame/phone_rules.h"

#include "frame_test_util.h"

#include <gtest/gtest.h>

namespace korvane::frame {
namespace {

using test::u;

TEST(FramePhoneRules, DialCodes)
{
    EXPECT_EQ(countryDialCode("SY"), "+963");
    EXPECT_EQ(countryDialCode("sy"), "+963");
    EXPECT_EQ(countryDialCode("Sy"), "+963");
    EXPECT_EQ(countryDialCode("JO"), "+962");
    // An unknown country gives no value rather than a default code, and so does an empty one.
    EXPECT_EQ(countryDialCode("QQ"), std::nullopt);
    EXPECT_EQ(countryDialCode(""), std::nullopt);
}

TEST(FramePhoneRules, ThePatterns)
{
    const auto& intl = internationalNumberPattern();
    EXPECT_TRUE(intl.match("+12345678").hasMatch());         // 8 digits
    EXPECT_TRUE(intl.match("+123456789012345").hasMatch());  // 15 digits
    // Eight digits, so the length is fine; only the leading zero makes it fail.
    EXPECT_FALSE(intl.match("+01234567").hasMatch());
    // Seven digits here and sixteen on the next line: one outside each end of the allowed 8 to 15.
    EXPECT_FALSE(intl.match("+1234567").hasMatch());
    EXPECT_FALSE(intl.match("+1234567890123456").hasMatch());
    // Twelve digits, an allowed length, but written in Arabic-Indic digits. The pattern takes
    // ASCII digits only, so such input must be converted before matching.
    EXPECT_FALSE(intl.match(u("+٩٦٣٩٤٤١٢٣٤٥٦")).hasMatch());
    const auto& national = nationalNumberPattern();
    // The national form has no plus sign and takes 7 to 14 digits; the two refusals below use 6
    // and 15.
    EXPECT_TRUE(national.match("1234567").hasMatch());
    EXPECT_TRUE(national.match("12345678901234").hasMatch());
    EXPECT_FALSE(national.match("123456").hasMatch());
    EXPECT_FALSE(national.match("123456789012345").hasMatch());
}

TEST(FrameNameRules, SpellingVariantsCompareEqual)
{
    // Each pair differs in what the comparison ignores: alef forms, final teh marbuta or alef
    // maksura, vowel marks, stretching, spacing, letter case or digit script.
    const QList<QPair<QString, QString>> same{
        {u("أحمد"), u("احمد")},   {u("إيمان"), u("ايمان")},  {u("آمنة"), u("امنه")},
        {u("ٱلعلي"), u("العلي")}, {u("فاطمة"), u("فاطمه")},  {u("مصطفى"), u("مصطفي")},
        {u("مُحَمَّد"), u("محمد")},   {u("محـــمد"), u("محمد")}, {u("  John   SMITH "), "john smith"},
        {u("علي ٣"), u("علي 3")},
    };
    for (const auto& [a, b] : same) {
        EXPECT_EQ(normalizeArabicText(a), normalizeArabicText(b)) << a.toStdString();
        // The direct comparison must agree with comparing the two normalized forms.
        EXPECT_TRUE(sameNormalizedText(a, b)) << a.toStdString();
    }
    EXPECT_EQ(normalizeArabicText(u("  John   SMITH ")), "john smith");
    EXPECT_EQ(normalizeArabicText(u("علي ٣")), u("علي 3"));
    // Waw and yeh with hamza stay as they are.
    EXPECT_NE(normalizeArabicText(u("مؤمن")), normalizeArabicText(u("مومن")));
    EXPECT_NE(normalizeArabicText(u("رئيس")), normalizeArabicText(u("رييس")));
    // Blank text equals nothing, not even other blank text, so two missing names never count as a
    // match.
    EXPECT_FALSE(sameNormalizedText("", ""));
    EXPECT_FALSE(sameNormalizedText("   ", " "));
}

}  // namespace
}  // namespace korvane::frame
