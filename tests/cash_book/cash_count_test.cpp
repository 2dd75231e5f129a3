// The cash book's rows and cash count as the screen shows them, with figures worked out
// by hand: the status line against the day's total, the received and expenses lines, the
// staff block, staff names and references.
#include "app/accounts/views/cash_book_views.h"

#include <gtest/gtest.h>

#include <limits>

#include <ostream>

#include "support/qstring_print.h"

namespace korvane::accounts {
namespace {

// Both contexts use western digits and the Damascus zone, and the expected strings below rest on
// that: a time of 09:05 UTC prints as 12:05, and an Arabic amount still comes out with the digits
// 0 to 9.
const frame::GymContext kEnglish(QStringLiteral("en"), frame::DigitSetting::western, QStringLiteral("Asia/Damascus"));
const frame::GymContext kArabic(QStringLiteral("ar"), frame::DigitSetting::western, QStringLiteral("Asia/Damascus"));

// Puts the id it receives into the name, so a label shows which id the view passed on: key "7"
// must come out as "u7", and a key that is no number as "u0".
CashBookUserName plainNames()
{
    return [](qint64 id) { return QStringLiteral("u%1").arg(id); };
}

// Income and expenses are optional because an absent figure and a figure of 0 are different inputs
// for the panel. The total isn't worked out from them, so a case that gives both has to pass
// figures that agree, such as 12000 - 4500 = 7500.
server::CashBook book(qint64 total, std::optional<qint64> income, std::optional<qint64> expenses,
                      QMap<QString, qint64> byUser = {})
{
    server::CashBook b;
    b.date = QStringLiteral("2026-03-14");
    b.total = total;
    b.income = income;
    b.expenses = expenses;
    b.byUser = std::move(byUser);
    return b;
}

// The status comes from counted minus total in the units the totals use: "12.40" in USD is 1240,
// and 1240 - 1250 = -10 gives "Short by $0.10". Below the total is danger, above it warning, equal
// success; text that gives no amount is muted.
TEST(CashCount, StatusComparesTheCountedAmountWithTheDayTotal)
{
    struct Case {
        const char* name;
        const char* typed;
        qint64 total;
        const char* currency;
        const char* icon;
        const char* color;
        // A QString, unlike the fields above, because some texts hold a long dash, which the
        // Latin-1 conversion used for icon and color can't carry.
        QString text;
    };
    // "abc" is paired with a total of 0, where reading it as 0 would show a match. Nineteen digits
    // still fit in a qint64 here and twenty don't, yet both must get the same limit message. In
    // the last case 999,999,999,999 minus a total 5 above the minimum is past the qint64 maximum,
    // so the neutral hint is expected instead of a figure.
    const Case cases[] = {
        {"equal", "150000", 150000, "SYP", "check-circle", "success", QStringLiteral("Matches — the box is right")},
        {"10 below", "149990", 150000, "SYP", "error-circle", "danger", QStringLiteral("Short by SYP 10")},
        {"10 above", "150010", 150000, "SYP", "error-circle", "warning", QStringLiteral("Over by SYP 10")},
        {"grouped", "150,000", 150000, "SYP", "check-circle", "success", QStringLiteral("Matches — the box is right")},
        {"arabic digits and separators", "١٥٠٬٠٠٠", 150000, "SYP", "check-circle", "success",
         QStringLiteral("Matches — the box is right")},
        {"cents short", "12.40", 1250, "USD", "error-circle", "danger", QStringLiteral("Short by $0.10")},
        {"a negative day, counted 0", "0", -2500, "SYP", "error-circle", "warning",
         QStringLiteral("Over by SYP 2,500")},
        {"nothing typed", "", 150000, "SYP", "info", "muted",
         QStringLiteral("Enter the counted amount to see the difference.")},
        {"spaces", "   ", 150000, "SYP", "info", "muted",
         QStringLiteral("Enter the counted amount to see the difference.")},
        {"letters", "abc", 0, "SYP", "info", "muted",
         QStringLiteral("Enter the counted amount to see the difference.")},
        {"too many decimals", "12.345", 1250, "USD", "info", "muted",
         QStringLiteral("Enter the counted amount to see the difference.")},
        // Past the largest amount: named, never compared (nineteen digits against a negative
        // total ran past 64 bits).
        {"nineteen digits", "1234567890123456789", -2500, "SYP", "error-circle", "danger",
         QStringLiteral("Enter an amount no larger than SYP 999,999,999,999.")},
        {"twenty digits", "12345678901234567890", 0, "SYP", "error-circle", "danger",
         QStringLiteral("Enter an amount no larger than SYP 999,999,999,999.")},
        {"the largest against a negative day", "999,999,999,999", -2500, "SYP", "error-circle", "warning",
         QStringLiteral("Over by SYP 1,000,000,002,499")},
        // A total near the most negative integer leaves no difference to show.
        {"a total no till holds", "999,999,999,999", std::numeric_limits<qint64>::min() + 5, "SYP", "info", "muted",
         QStringLiteral("Enter the counted amount to see the difference.")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The typed text goes through fromUtf8 because one case holds Arabic digits and
        // separators; Latin-1 decoding would split each into several wrong characters.
        const CashCountStatus s =
            cashCountStatus(QString::fromUtf8(k.typed), k.total, QString::fromLatin1(k.currency), kEnglish, true);
        EXPECT_EQ(s.icon, QString::fromLatin1(k.icon));
        EXPECT_EQ(s.color, QString::fromLatin1(k.color));
        EXPECT_EQ(s.text, k.text);
    }
    // 149990 - 150000 is -10, but the amount is expected without a sign, since the word before it
    // already says the box is short.
    const CashCountStatus arabic =
        cashCountStatus(QStringLiteral("149990"), 150000, QStringLiteral("SYP"), kArabic, false);
    // The equality below covers this prefix too; this check adds the whole text as UTF-8 to the
    // failure output.
    EXPECT_TRUE(arabic.text.startsWith(QStringLiteral("نقص "))) << arabic.text.toStdString();
    EXPECT_EQ(arabic.text, QStringLiteral("نقص ") + kArabic.formatMoney(10, QStringLiteral("SYP")));
}

// Received is the given income, or total plus expenses when income is absent: 7500 + 2500 =
// 10,000. Both lines need expenses other than 0, so an income of 7500 with expenses 0 shows
// neither. An income of 0 is a given figure and shows as "SYP 0".
TEST(CashCount, PanelLinesFollowTheDaysFigures)
{
    struct Case {
        const char* name;
        server::CashBook book;
        QStringList movementValues;  // Received, Expenses
        const char* totalColor;
        // Counts lines, not staff members: one member gives 0, because the block starts at two.
        int staffLines;
    };
    const Case cases[] = {
        {"expenses without income: received is total plus expenses",
         book(7500, std::nullopt, 2500),
         {QStringLiteral("SYP 10,000"), QStringLiteral("-SYP 2,500")},
         "",
         0},
        {"income given", book(7500, 12000, 4500), {QStringLiteral("SYP 12,000"), QStringLiteral("-SYP 4,500")}, "", 0},
        {"expenses 0: no lines", book(7500, 7500, 0), {}, "", 0},
        {"expenses absent: no lines", book(7500, std::nullopt, std::nullopt), {}, "", 0},
        {"a negative day", book(-2500, 0, 2500), {QStringLiteral("SYP 0"), QStringLiteral("-SYP 2,500")}, "danger", 0},
        {"one staff member: no block", book(7500, std::nullopt, std::nullopt, {{"1", 7500}}), {}, "", 0},
        {"two staff members", book(7500, std::nullopt, std::nullopt, {{"1", 5000}, {"2", 2500}}), {}, "", 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The empty fourth argument is the counted text. With nothing typed, each case must end in
        // the neutral "info" status checked last, whatever its total.
        const CashCountView v = cashCountView(k.book, QStringLiteral("SYP"), plainNames(), {}, kEnglish, true);
        QStringList values;
        for (const CashCountLine& l : v.movements) values << l.value;
        EXPECT_EQ(values, k.movementValues);
        // An empty list can't be indexed, so the labels are checked just for cases that have
        // lines. Received comes before Expenses, the order movementValues uses too.
        if (!v.movements.isEmpty()) {
            EXPECT_EQ(v.movements[0].label, QStringLiteral("Received"));
            EXPECT_EQ(v.movements[1].label, QStringLiteral("Expenses"));
            EXPECT_EQ(v.movements[1].color, QStringLiteral("danger"));
        }
        EXPECT_EQ(v.dayTotal.label, QStringLiteral("Day total"));
        EXPECT_EQ(v.dayTotal.value, kEnglish.formatMoney(k.book.total, QStringLiteral("SYP")));
        EXPECT_EQ(v.dayTotal.color, QString::fromLatin1(k.totalColor));
        EXPECT_EQ(v.expected.label, QStringLiteral("Expected in the box"));
        EXPECT_EQ(v.expected.value, v.dayTotal.value);
        EXPECT_EQ(v.staff.size(), k.staffLines);
        EXPECT_EQ(v.status.icon, QStringLiteral("info"));
    }
}

// Keys sort as text, so "12" comes before "7" and "x" is last. "x" is no number and reads as id 0,
// but its 1000 must stay visible, or the lines would no longer add up to the total: 2000 + 6000 +
// 1000 = 9000.
TEST(CashCount, StaffLinesNameEachKeyAndReadOddKeysAsZero)
{
    const server::CashBook b = book(9000, std::nullopt, std::nullopt, {{"7", 6000}, {"x", 1000}, {"12", 2000}});
    const CashCountView v = cashCountView(b, QStringLiteral("SYP"), plainNames(), {}, kEnglish, true);
    // ASSERT ends the test on a wrong count, before the indexes below can reach past the list.
    ASSERT_EQ(v.staff.size(), 3);
    // The map's order: by key text.
    EXPECT_EQ(v.staff[0].label, QStringLiteral("u12"));
    EXPECT_EQ(v.staff[0].value, QStringLiteral("SYP 2,000"));
    EXPECT_EQ(v.staff[1].label, QStringLiteral("u7"));
    EXPECT_EQ(v.staff[2].label, QStringLiteral("u0"));
    EXPECT_EQ(v.staff[2].value, QStringLiteral("SYP 1,000"));
}

TEST(CashCount, TheFieldSuffixIsTheSymbolOfTheLanguage)
{
    const server::CashBook b = book(100, std::nullopt, std::nullopt);
    EXPECT_EQ(cashCountView(b, QStringLiteral("USD"), plainNames(), {}, kEnglish, true).symbol, QStringLiteral("$"));
    // The Arabic symbol is taken from the currency table rather than written out, so the check
    // follows the table and pins which of its fields the view uses.
    const frame::CurrencyInfo syp = frame::currencyInfoOf(QStringLiteral("SYP"));
    EXPECT_EQ(cashCountView(b, QStringLiteral("SYP"), plainNames(), {}, kArabic, false).symbol, syp.symbolAr);
}

// A reference is cut to its first 8 characters: "abcdef0123456789" gives "abcdef01", while
// "12345678" and "short" stay whole. U+2066 and U+2069 isolate it as left-to-right text, so its
// characters keep their order inside an Arabic line. Without a reference the subtitle ends after
// the staff name.
TEST(CashBookRows, TypeTitleIconToneAndSubtitle)
{
    struct Case {
        server::CashBookType type;
        qint64 amount;
        std::optional<QString> ref;
        const char* icon;
        const char* title;
        bool negative;
        QString subtitle;
    };
    // 09:05 UTC is 12:05 in Damascus.
    const Case cases[] = {
        {server::CashBookType::subscription, 150000, QStringLiteral("abcdef0123456789"), "membership", "Subscription",
         false, QStringLiteral("12:05 · u3 · Ref \u2066abcdef01\u2069")},
        {server::CashBookType::dailyEntry, 5000, QStringLiteral("short"), "walk", "Daily entry", false,
         QStringLiteral("12:05 · u3 · Ref \u2066short\u2069")},
        {server::CashBookType::reversal, -150000, std::nullopt, "undo", "Reversal", true, QStringLiteral("12:05 · u3")},
        {server::CashBookType::expense, -2500, QStringLiteral("12345678"), "receipt", "Expense", true,
         QStringLiteral("12:05 · u3 · Ref \u206612345678\u2069")},
        {server::CashBookType::unknown, 100, std::nullopt, "payments", "Other", false, QStringLiteral("12:05 · u3")},
    };
    for (const Case& k : cases) {
        server::CashBookEntry e;
        // The Z makes the parsed time UTC; without it the text would be read as the PC's local
        // time and the expected 12:05 would depend on the machine.
        e.time = QDateTime::fromString(QStringLiteral("2026-03-14T09:05:00Z"), Qt::ISODate);
        e.type = k.type;
        e.amount = k.amount;
        e.performedBy = 3;
        e.ref = k.ref;
        const CashBookEntryView v = cashBookEntryView(e, QStringLiteral("SYP"), plainNames(), kEnglish, true);
        SCOPED_TRACE(k.title);
        EXPECT_EQ(v.icon, QString::fromLatin1(k.icon));
        EXPECT_EQ(v.title, QString::fromLatin1(k.title));
        EXPECT_EQ(v.negative, k.negative);
        EXPECT_EQ(v.subtitle, k.subtitle);
        EXPECT_EQ(v.amount, kEnglish.formatMoney(k.amount, QStringLiteral("SYP")));
    }
}

// The fallback covers two cases: an id missing from loaded lookups (12) and lookups that are null
// (4, although Lina has that id). The number in it follows the digit setting, so 12 becomes ١٢
// under eastern digits.
TEST(CashBookRows, StaffNamesFallBackToTheIdInTheGymsDigits)
{
    ReportLookups lookups;
    lookups.userNames.insert(4, QStringLiteral("Lina"));
    const frame::GymContext eastern(QStringLiteral("ar"), frame::DigitSetting::eastern, QStringLiteral("UTC"));
    EXPECT_EQ(cashBookUserName(4, &lookups, kEnglish, true), QStringLiteral("Lina"));
    EXPECT_EQ(cashBookUserName(12, &lookups, kEnglish, true), QStringLiteral("User 12"));
    EXPECT_EQ(cashBookUserName(4, nullptr, kEnglish, true), QStringLiteral("User 4")) << "lookups still loading";
    EXPECT_EQ(cashBookUserName(12, nullptr, eastern, false), QStringLiteral("مستخدم ١٢"));
}

// The range opens on 1 January of today's year minus 3, so 2026 gives 2023. 29 February 2024 has
// no counterpart in 2021; fixing the month and day avoids that date.
TEST(CashBookDays, PickerRangeRunsFromJanuaryThreeYearsBackToToday)
{
    const QDate today(2026, 3, 14);
    EXPECT_EQ(cashBookDayPick(today, QDate(2025, 7, 1)),
              (CashBookDayPick{.first = QDate(2023, 1, 1), .initial = QDate(2025, 7, 1), .last = today}));
    EXPECT_EQ(cashBookDayPick(QDate(2024, 2, 29), QDate(2024, 2, 29)).first, QDate(2021, 1, 1));
}

}  // namespace
}  // namespace korvane::accounts
