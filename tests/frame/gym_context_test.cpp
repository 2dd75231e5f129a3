// Digits, money, amount parsing, dates and relative times as the gym shows them.
#include "app/frame/gym_context.h"
#include "app/frame/app_localizations.h"

#include "frame_test_util.h"

#include <gtest/gtest.h>

#include <QList>

#include <limits>

namespace korvane::frame {
namespace {

// These marks are invisible, so they are built from their code points. Text between them is laid
// out left to right on its own, which keeps a sign on the right side of its digits inside Arabic
// text.
const QString LRI = QString(QChar(0x2066));
const QString PDI = QString(QChar(0x2069));

using test::u;

db::DateTime utcAt(const QDate& date, const QTime& time)
{
    return db::DateTime::fromQDateTime(QDateTime(date, time, Qt::UTC));
}

GymContext ctx(const char* locale, DigitSetting digits = DigitSetting::western, const char* zone = "UTC")
{
    return GymContext(locale, digits, QString::fromLatin1(zone));
}

TEST(FrameGymContext, DigitsAndNumberText)
{
    // Three digits from three sets: Arabic-Indic 3, ASCII 4 and Persian 5. The output must use a
    // single set, so the Eastern setting also turns the Persian 5 into its Arabic-Indic form.
    const QString mixed = u("٣4۵");
    EXPECT_EQ(ctx("ar").localizeDigits(mixed), "345");
    EXPECT_EQ(ctx("ar", DigitSetting::eastern).localizeDigits(mixed), u("٣٤٥"));
    // The digit setting decides here, not the language: an English context still gets Eastern
    // digits, and the comma and point become the Arabic marks with them.
    EXPECT_EQ(ctx("en", DigitSetting::eastern).localizeNumberText("1,234.5"), u("١٬٢٣٤٫٥"));
    EXPECT_EQ(ctx("en").localizeNumberText("1,234.5"), "1,234.5");
    EXPECT_EQ(toWesternDigits(u("٠١٢٣٤٥٦٧٨٩ ۰۱۲۳۴۵۶۷۸۹ x")), "0123456789 0123456789 x");
    EXPECT_EQ(bidiIsolate("+963"), LRI + "+963" + PDI);
    EXPECT_EQ(formatCount(ctx("en"), 1234567), "1,234,567");
    EXPECT_EQ(formatCount(ctx("ar", DigitSetting::eastern), 1234567), u("١٬٢٣٤٬٥٦٧"));
}

struct MoneyCase {
    const char* locale;
    DigitSetting digits;
    // Counted in the currency's smallest unit, so it means nothing without the code: 1999 is 19.99
    // in USD, while 150000 SYP has no fraction.
    qint64 minor;
    const char* code;
    QString expected;
};

TEST(FrameGymContext, FormatMoney)
{
    // The currency sets the number of decimals: 1234567 JOD has three and reads 1,234.567. In
    // English the minus sign goes before the symbol; in Arabic it stays with the digits inside the
    // isolate and the symbol follows. An unlisted code such as XYZ gets two decimals and stands as
    // its own symbol.
    const QList<MoneyCase> cases{
        {"en", DigitSetting::western, 150000, "SYP", "SYP 150,000"},
        {"en", DigitSetting::western, 1999, "USD", "$19.99"},
        {"en", DigitSetting::western, -2500, "USD", "-$25.00"},
        {"en", DigitSetting::western, 1234567, "JOD", "JOD 1,234.567"},
        {"en", DigitSetting::western, 0, "SYP", "SYP 0"},
        {"en", DigitSetting::western, 1, "USD", "$0.01"},
        {"en", DigitSetting::western, -1, "JOD", "-JOD 0.001"},
        {"en", DigitSetting::western, 1999, "usd", "$19.99"},
        {"en", DigitSetting::western, 100, "XYZ", "XYZ 1.00"},
        {"ar", DigitSetting::western, 150000, "SYP", LRI + "150,000" + PDI + u(" ل.س")},
        {"ar", DigitSetting::eastern, 150000, "SYP", LRI + u("١٥٠٬٠٠٠") + PDI + u(" ل.س")},
        {"ar", DigitSetting::western, -2500, "USD", LRI + "-25.00" + PDI + " $"},
        {"ar", DigitSetting::western, 1500, "KWD", LRI + "1.500" + PDI + u(" د.ك")},
        // The most negative amount has no positive twin in 64 bits.
        {"en", DigitSetting::western, std::numeric_limits<qint64>::min(), "USD", "-$92,233,720,368,547,758.08"},
        {"en", DigitSetting::western, std::numeric_limits<qint64>::max(), "SYP", "SYP 9,223,372,036,854,775,807"},
    };
    for (const MoneyCase& c : cases) {
        EXPECT_EQ(ctx(c.locale, c.digits).formatMoney(c.minor, c.code), c.expected)
            << c.locale << " " << c.minor << " " << c.code;
    }
}

TEST(FrameGymContext, CurrencyTable)
{
    // The fields are the number of decimals, the Arabic symbol and the English one. An unlisted
    // code such as abc is not an error: it is upper-cased and used for both symbols, with two
    // decimals.
    EXPECT_EQ(currencyInfoOf("syp"), (CurrencyInfo{0, u("ل.س"), "SYP"}));
    EXPECT_EQ(currencyInfoOf("TRY"), (CurrencyInfo{2, u("₺"), u("₺")}));
    EXPECT_EQ(currencyInfoOf("LYD"), (CurrencyInfo{3, u("د.ل"), "LYD"}));
    EXPECT_EQ(currencyInfoOf("abc"), (CurrencyInfo{2, "ABC", "ABC"}));
    EXPECT_EQ(currencySymbolFor(currencyInfoOf("AED"), "ar"), u("د.إ"));
    EXPECT_EQ(currencySymbolFor(currencyInfoOf("AED"), "en"), "AED");
}

TEST(FrameGymContext, FormatMinorUnits)
{
    // Plain number text without symbol or grouping. Small amounts are padded, so -5 in USD becomes
    // -0.05 and keeps its sign although the whole part is zero.
    const QList<std::tuple<qint64, const char*, QString>> cases{
        {5, "USD", "0.05"},           {-5, "USD", "-0.05"},
        {150000, "SYP", "150000"},    {-7, "SYP", "-7"},
        {1234567, "JOD", "1234.567"}, {std::numeric_limits<qint64>::min(), "SYP", "-9223372036854775808"},
    };
    for (const auto& [minor, code, expected] : cases) {
        EXPECT_EQ(formatMinorUnits(minor, code), expected) << minor << " " << code;
    }
}

TEST(FrameGymContext, ParseAmountText)
{
    // Results are in minor units: 1250.5 USD is padded to 1250.50 and gives 125050. Surplus
    // decimals are refused, not rounded. The USD row ending in .08 comes to 9223372036854775808
    // cents, one past the 64-bit maximum, so the limit applies to the scaled amount.
    const QList<std::tuple<QString, const char*, std::optional<qint64>>> cases{
        {u("١٬٢٥٠٫٥"), "USD", 125050},
        {"12.345", "USD", std::nullopt},
        {"", "SYP", std::nullopt},
        {"1.5", "SYP", std::nullopt},
        {"1 000", "SYP", 1000},
        {".5", "USD", 50},
        {"5.", "USD", std::nullopt},
        {"-5", "USD", std::nullopt},
        {" 1,000.25 ", "USD", 100025},
        {u("۱۲"), "SYP", 12},
        {"9223372036854775807", "SYP", std::numeric_limits<qint64>::max()},
        {"9223372036854775808", "SYP", std::nullopt},
        {"92233720368547758.08", "USD", std::nullopt},
        // Only ASCII digits count after the conversion: other scripts' digits are refused.
        {u("१२"), "SYP", std::nullopt},
        {u("１２"), "SYP", std::nullopt},
    };
    for (const auto& [text, code, expected] : cases) {
        EXPECT_EQ(parseAmountText(text, code), expected) << text.toStdString() << " " << code;
    }
}

TEST(FrameGymContext, ParseGroupedAmount)
{
    // A comma or point can be a grouping or a decimal mark here; the digits after it and the
    // currency decide. 1.000 is one thousand in SYP, which has no decimals, but is refused in USD.
    // 1234,56 in USD takes the comma as decimal. 1,234 in JOD is read as grouped although JOD has
    // three decimals, giving 1234 * 1000 = 1234000.
    const QList<std::tuple<QString, const char*, std::optional<qint64>>> cases{
        {"1.000", "SYP", 1000},
        {"1.000", "USD", std::nullopt},
        {"1234,56", "USD", 123456},
        {"1,234", "JOD", 1234000},
        {u("١٬٢٣٤"), "SYP", 1234},
        {"12,345,678", "SYP", 12345678},
        {"1.234,5", "SYP", std::nullopt},
        {"1,23", "SYP", std::nullopt},
        {"1 234", "SYP", 1234},
        {"1,234.5", "USD", 123450},
        {"", "USD", std::nullopt},
        {"12.3", "SYP", std::nullopt},
        {u("١٢٣٫٤٥"), "USD", 12345},
        {"99999999999999999999", "SYP", std::nullopt},
        {u("१,२३४"), "SYP", std::nullopt},
    };
    for (const auto& [text, code, expected] : cases) {
        EXPECT_EQ(parseGroupedAmount(text, code), expected) << text.toStdString() << " " << code;
    }
}

TEST(FrameGymContext, DateKeys)
{
    EXPECT_EQ(dateKey(QDate(2025, 3, 7)), "2025-03-07");
    EXPECT_EQ(dateKey(QDate(999, 1, 1)), "999-01-01");
    EXPECT_EQ(twoDigits(7), "07");
    // Two is a minimum width: a longer number is kept whole, not cut.
    EXPECT_EQ(twoDigits(123), "123");
}

TEST(FrameGymContext, DatesFollowTheGymZoneAndLanguage)
{
    // 22:30 UTC is already the next morning in Dubai (UTC+4).
    const QDateTime instant(QDate(2025, 3, 7), QTime(22, 30), Qt::UTC);
    const GymContext en = ctx("en", DigitSetting::western, "Asia/Dubai");
    EXPECT_EQ(en.toGymTime(instant).date(), QDate(2025, 3, 8));
    EXPECT_EQ(en.formatTime(instant), "02:30");
    EXPECT_EQ(en.formatShortDate(instant), "08/03/2025");
    EXPECT_EQ(formatGymDate(en, instant), "Mar 8, 2025");
    EXPECT_EQ(en.formatDateTime(instant), "Mar 8, 2025 02:30");
    EXPECT_EQ(en.formatMonthYear(2025, 3), "March 2025");
    // A bare calendar date has no instant to convert, so it stays on 7 March although this context
    // shows the instant above on the 8th.
    EXPECT_EQ(en.formatCalendarDate(QDate(2025, 3, 7)), "Mar 7, 2025");
    EXPECT_EQ(en.formatShortCalendarDate(QDate(2025, 3, 7)), "07/03/2025");

    const GymContext ar = ctx("ar", DigitSetting::eastern, "Asia/Dubai");
    EXPECT_EQ(formatGymDate(ar, instant), u("٨ مارس ٢٠٢٥"));
    EXPECT_EQ(ar.formatTime(instant), u("٠٢:٣٠"));
    EXPECT_EQ(ctx("ar").formatMonthYear(2025, 3), u("مارس 2025"));
}

TEST(FrameGymContext, UnknownZoneFormatsInUtc)
{
    // An unknown zone name does not make construction fail: the context falls back to UTC, so
    // 10:05 UTC is shown unchanged.
    const GymContext c = ctx("en", DigitSetting::western, "Mars/Olympus");
    EXPECT_EQ(c.location(), QTimeZone::utc());
    EXPECT_EQ(c.formatTime(QDateTime(QDate(2025, 3, 7), QTime(10, 5), Qt::UTC)), "10:05");
    EXPECT_EQ(timeZoneLocation(""), QTimeZone::utc());
    EXPECT_EQ(timeZoneLocation("../../../etc/localtime"), QTimeZone::utc());
    // A file path is not a zone name, even when it ends in one; only the bare identifier on the
    // next line is found.
    EXPECT_EQ(timeZoneLocation("/usr/share/zoneinfo/Asia/Dubai"), QTimeZone::utc());
    EXPECT_EQ(timeZoneLocation("Asia/Dubai").id(), QByteArray("Asia/Dubai"));
}

TEST(FrameGymContext, RelativeTime)
{
    const db::DateTime now = utcAt(QDate(2025, 3, 7), QTime(12, 0));
    const AppLocalizationsEn en;
    const AppLocalizationsAr ar;
    const GymContext western = ctx("en");
    const GymContext eastern = ctx("ar", DigitSetting::eastern);
    EXPECT_EQ(western.relativeTimeText(now.addSecs(-59), now, en), "Just now");
    // A time ten minutes ahead of now gives the same text as the present moment, not a negative
    // count.
    EXPECT_EQ(western.relativeTimeText(now.addSecs(600), now, en), "Just now");
    EXPECT_EQ(eastern.relativeTimeText(now.addSecs(-30), now, ar), u("الآن"));
    EXPECT_EQ(western.relativeTimeText(now.addSecs(-60), now, en), "1 minute ago");
    // Units are cut, not rounded: 90 minutes is 1 hour, and 47 hours is 1 day.
    EXPECT_EQ(western.relativeTimeText(now.addSecs(-90 * 60), now, en), "1 hour ago");
    EXPECT_EQ(western.relativeTimeText(now.addSecs(-47 * 3600), now, en), "1 day ago");
    EXPECT_EQ(western.relativeTimeText(now.addSecs(-12 * 86400), now, en), "12 days ago");
    EXPECT_EQ(eastern.relativeTimeText(now.addSecs(-5 * 60), now, ar), u("منذ ٥ دقائق"));
    EXPECT_EQ(eastern.relativeTimeText(now.addSecs(-3 * 3600), now, ar), u("منذ ٣ ساعات"));
}

TEST(FrameGymContext, RelativeTimeCountsWholeUnitsInMicroseconds)
{
    const db::DateTime now = utcAt(QDate(2025, 3, 7), QTime(12, 0));
    const AppLocalizationsEn en;
    const AppLocalizationsAr ar;
    const GymContext western = ctx("en");
    const GymContext eastern = ctx("ar", DigitSetting::eastern);
    constexpr qint64 kMinute = 60'000'000;
    constexpr qint64 kHour = 60 * kMinute;
    constexpr qint64 kDay = 24 * kHour;
    struct Case {
        qint64 ago;  // now minus then, in microseconds
        const char* en;
        const char* ar;
    };
    // Minute, hour and day are each tried exactly and one microsecond short. Dropping the fraction
    // of each time before subtracting would turn 11:00:00.000001 into 11:00:00 and give 1 hour
    // instead of 59 minutes.
    const Case cases[] = {
        {-1, "Just now", "الآن"},
        {0, "Just now", "الآن"},
        {kMinute - 1, "Just now", "الآن"},
        {kMinute, "1 minute ago", "منذ دقيقة"},
        // then 11:00:00.000001, now 12:00:00
        {kHour - 1, "59 minutes ago", "منذ ٥٩ دقيقة"},
        {kHour, "1 hour ago", "منذ ساعة"},
        {kDay - 1, "23 hours ago", "منذ ٢٣ ساعة"},
        {kDay, "1 day ago", "منذ يوم"},
        {2 * kDay - 1, "1 day ago", "منذ يوم"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ago);
        const db::DateTime then = now.addMicros(-c.ago);
        EXPECT_EQ(western.relativeTimeText(then, now, en), u(c.en));
        EXPECT_EQ(eastern.relativeTimeText(then, now, ar), u(c.ar));
    }
}

}  // namespace
}  // namespace korvane::frame
