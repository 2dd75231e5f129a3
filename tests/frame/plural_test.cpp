// Every plural message in both languages over a fixed set of counts, written out by
// hand from the message forms and the plural selection rule.
#include "app/frame/app_localizations.h"

#include <gtest/gtest.h>

#include <QList>
#include <QPair>

#include <array>
#include <atomic>
#include <functional>
#include <thread>

namespace korvane::frame {
namespace {

// The counts sit at the edges of the Arabic categories: 0, 1 and 2 have one each, 3 and 10 bound
// few, 11 and 99 bound many, and 100 to 102 fall to other. 1500 brings in the compact form.
// Expected texts are matched to this list by position, so a new count needs a text at the same
// place in every row and a larger size in Expected.
constexpr std::array<qint64, 11> kCounts{0, 1, 2, 3, 10, 11, 99, 100, 101, 102, 1500};
using Expected = std::array<const char*, 11>;

// One message with its expected texts. The call is wrapped in a function because parameters differ
// between messages: daysLeftAfterExtending also takes the text of the end date.
struct GoldenRow {
    const char* message;
    std::function<QString(const AppLocalizations&, qint64)> call;
    // Too many texts fail to compile, but too few leave null pointers at the end without an error,
    // so a short row shows up only when the test runs.
    Expected ar;
    Expected en;
};

// The compact form of 1500: CLDR short, Western digits, a no-break space in Arabic.
#define AR_1500 "1.5\u00A0ألف"

// The rows differ in more than the noun, so one cannot be derived from another. minutesAgo has a
// special text at 0, while hoursAgo prints the 0. daysLeftAfterExtending and visitsCount write
// 1500 in full where the other rows use the compact form. In Arabic, daysLeftAfterExtending also
// keeps one noun form from 11 upwards, where daysLeft changes it at 100.
const std::vector<GoldenRow>& golden()
{
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid.
    static const std::vector<GoldenRow> rows{
        {"pendingOpsCount",
         [](const AppLocalizations& l, qint64 n) { return l.pendingOpsCount(n); },
         {"0 عملية معلّقة", "عملية معلّقة", "عمليتان معلّقتان", "3 عمليات معلّقة", "10 عمليات معلّقة", "11 عملية معلّقة",
          "99 عملية معلّقة", "100 عملية معلّقة", "101 عملية معلّقة", "102 عملية معلّقة", AR_1500 " عملية معلّقة"},
         {"0 pending", "1 pending", "2 pending", "3 pending", "10 pending", "11 pending", "99 pending", "100 pending",
          "101 pending", "102 pending", "1.5K pending"}},
        {"minutesAgo",
         [](const AppLocalizations& l, qint64 n) { return l.minutesAgo(n); },
         {"الآن", "منذ دقيقة", "منذ دقيقتين", "منذ 3 دقائق", "منذ 10 دقائق", "منذ 11 دقيقة", "منذ 99 دقيقة",
          "منذ 100 دقيقة", "منذ 101 دقيقة", "منذ 102 دقيقة", "منذ " AR_1500 " دقيقة"},
         {"just now", "1 minute ago", "2 minutes ago", "3 minutes ago", "10 minutes ago", "11 minutes ago",
          "99 minutes ago", "100 minutes ago", "101 minutes ago", "102 minutes ago", "1.5K minutes ago"}},
        {"hoursAgo",
         [](const AppLocalizations& l, qint64 n) { return l.hoursAgo(n); },
         {"منذ 0 ساعة", "منذ ساعة", "منذ ساعتين", "منذ 3 ساعات", "منذ 10 ساعات", "منذ 11 ساعة", "منذ 99 ساعة",
          "منذ 100 ساعة", "منذ 101 ساعة", "منذ 102 ساعة", "منذ " AR_1500 " ساعة"},
         {"0 hours ago", "1 hour ago", "2 hours ago", "3 hours ago", "10 hours ago", "11 hours ago", "99 hours ago",
          "100 hours ago", "101 hours ago", "102 hours ago", "1.5K hours ago"}},
        {"daysAgo",
         [](const AppLocalizations& l, qint64 n) { return l.daysAgo(n); },
         {"منذ 0 يوم", "منذ يوم", "منذ يومين", "منذ 3 أيام", "منذ 10 أيام", "منذ 11 يوماً", "منذ 99 يوماً", "منذ 100 يوم",
          "منذ 101 يوم", "منذ 102 يوم", "منذ " AR_1500 " يوم"},
         {"0 days ago", "1 day ago", "2 days ago", "3 days ago", "10 days ago", "11 days ago", "99 days ago",
          "100 days ago", "101 days ago", "102 days ago", "1.5K days ago"}},
        {"daysLeftAfterExtending",
         [](const AppLocalizations& l, qint64 n) { return l.daysLeftAfterExtending(n, "E"); },
         {"ينتهي اليوم · بعد التمديد ينتهي في E", "متبقٍ يوم واحد · بعد التمديد ينتهي في E",
          "متبقٍ يومان · بعد التمديد ينتهي في E", "متبقٍ 3 أيام · بعد التمديد ينتهي في E",
          "متبقٍ 10 أيام · بعد التمديد ينتهي في E", "متبقٍ 11 يوماً · بعد التمديد ينتهي في E",
          "متبقٍ 99 يوماً · بعد التمديد ينتهي في E", "متبقٍ 100 يوماً · بعد التمديد ينتهي في E",
          "متبقٍ 101 يوماً · بعد التمديد ينتهي في E", "متبقٍ 102 يوماً · بعد التمديد ينتهي في E",
          "متبقٍ 1500 يوماً · بعد التمديد ينتهي في E"},
         {"Ends today · after extending, ends on E", "1 day left · after extending, ends on E",
          "2 days left · after extending, ends on E", "3 days left · after extending, ends on E",
          "10 days left · after extending, ends on E", "11 days left · after extending, ends on E",
          "99 days left · after extending, ends on E", "100 days left · after extending, ends on E",
          "101 days left · after extending, ends on E", "102 days left · after extending, ends on E",
          "1500 days left · after extending, ends on E"}},
        {"unsentOpsWarning",
         [](const AppLocalizations& l, qint64 n) { return l.unsentOpsWarning(n); },
         {"توجد 0 عملية لم تُرفع إلى الخادم بعد وستُحذف من هذا الهاتف نهائياً.",
          "توجد عملية واحدة لم تُرفع إلى الخادم بعد وستُحذف من هذا الهاتف نهائياً.",
          "توجد عمليتان لم تُرفعا إلى الخادم بعد وستُحذفان من هذا الهاتف نهائياً.",
          "توجد 3 عمليات لم تُرفع إلى الخادم بعد وستُحذف من هذا الهاتف نهائياً.",
          "توجد 10 عمليات لم تُرفع إلى الخادم بعد وستُحذف من هذا الهاتف نهائياً.",
          "توجد 11 عملية لم تُرفع إلى الخادم بعد وستُحذف من هذا الهاتف نهائياً.",
          "توجد 99 عملية لم تُرفع إلى الخادم بعد وستُحذف من هذا الهاتف نهائياً.",
          "توجد 100 عملية لم تُرفع إلى الخادم بعد وستُحذف من هذا الهاتف نهائياً.",
          "توجد 101 عملية لم تُرفع إلى الخادم بعد وستُحذف من هذا الهاتف نهائياً.",
          "توجد 102 عملية لم تُرفع إلى الخادم بعد وستُحذف من هذا الهاتف نهائياً.",
          "توجد " AR_1500 " عملية لم تُرفع إلى الخادم بعد وستُحذف من هذا الهاتف نهائياً."},
         {"0 operations have not reached the server yet and will be deleted from this phone permanently.",
          "1 operation has not reached the server yet and will be deleted from this phone permanently.",
          "2 operations have not reached the server yet and will be deleted from this phone permanently.",
          "3 operations have not reached the server yet and will be deleted from this phone permanently.",
          "10 operations have not reached the server yet and will be deleted from this phone permanently.",
          "11 operations have not reached the server yet and will be deleted from this phone permanently.",
          "99 operations have not reached the server yet and will be deleted from this phone permanently.",
          "100 operations have not reached the server yet and will be deleted from this phone permanently.",
          "101 operations have not reached the server yet and will be deleted from this phone permanently.",
          "102 operations have not reached the server yet and will be deleted from this phone permanently.",
          "1.5K operations have not reached the server yet and will be deleted from this phone permanently."}},
        {"visitsCount",
         [](const AppLocalizations& l, qint64 n) { return l.visitsCount(n); },
         {"0 زيارة", "زيارة واحدة", "زيارتان", "3 زيارات", "10 زيارات", "11 زيارة", "99 زيارة", "100 زيارة",
          "101 زيارة", "102 زيارة", "1500 زيارة"},
         {"0 visits", "1 visit", "2 visits", "3 visits", "10 visits", "11 visits", "99 visits", "100 visits",
          "101 visits", "102 visits", "1500 visits"}},
        {"daysCount",
         [](const AppLocalizations& l, qint64 n) { return l.daysCount(n); },
         {"0 يوم", "يوم واحد", "يومان", "3 أيام", "10 أيام", "11 يوماً", "99 يوماً", "100 يوم", "101 يوم", "102 يوم",
          AR_1500 " يوم"},
         {"0 days", "1 day", "2 days", "3 days", "10 days", "11 days", "99 days", "100 days", "101 days", "102 days",
          "1.5K days"}},
        {"peopleToday",
         [](const AppLocalizations& l, qint64 n) { return l.peopleToday(n); },
         {"لا حضور اليوم", "حضر واحد اليوم", "حضر اثنان اليوم", "حضر 3 اليوم", "حضر 10 اليوم", "حضر 11 اليوم",
          "حضر 99 اليوم", "حضر 100 اليوم", "حضر 101 اليوم", "حضر 102 اليوم", "حضر " AR_1500 " اليوم"},
         {"No one came today", "1 person today", "2 people today", "3 people today", "10 people today",
          "11 people today", "99 people today", "100 people today", "101 people today", "102 people today",
          "1.5K people today"}},
        {"daysLeft",
         [](const AppLocalizations& l, qint64 n) { return l.daysLeft(n); },
         {"ينتهي اليوم", "يوم واحد متبقٍ", "يومان متبقيان", "3 أيام متبقية", "10 أيام متبقية", "11 يوماً متبقياً",
          "99 يوماً متبقياً", "100 يوم متبقٍ", "101 يوم متبقٍ", "102 يوم متبقٍ", AR_1500 " يوم متبقٍ"},
         {"Ends today", "1 day left", "2 days left", "3 days left", "10 days left", "11 days left", "99 days left",
          "100 days left", "101 days left", "102 days left", "1.5K days left"}},
        {"daysBefore",
         [](const AppLocalizations& l, qint64 n) { return l.daysBefore(n); },
         {"قبل 0 يوم", "قبل يوم", "قبل يومين", "قبل 3 أيام", "قبل 10 أيام", "قبل 11 يوماً", "قبل 99 يوماً", "قبل 100 يوم",
          "قبل 101 يوم", "قبل 102 يوم", "قبل " AR_1500 " يوم"},
         {"0 days before", "1 day before", "2 days before", "3 days before", "10 days before", "11 days before",
          "99 days before", "100 days before", "101 days before", "102 days before", "1.5K days before"}},
    };
    return rows;
}

TEST(FramePluralMessages, GoldenTableInBothLanguages)
{
    const AppLocalizationsAr ar;
    const AppLocalizationsEn en;
    for (const GoldenRow& row : golden()) {
        for (size_t i = 0; i < kCounts.size(); ++i) {
            // The message name and count are added because the two compared texts do not say which
            // row they came from. EXPECT_EQ does not stop the loop, so one run lists all
            // mismatches.
            EXPECT_EQ(row.call(ar, kCounts[i]), QString::fromUtf8(row.ar[i])) << row.message << " ar " << kCounts[i];
            EXPECT_EQ(row.call(en, kCounts[i]), QString::fromUtf8(row.en[i])) << row.message << " en " << kCounts[i];
        }
    }
}

TEST(FramePluralMessages, CountFormatsDifferBetweenMessages)
{
    const AppLocalizationsEn en;
    const AppLocalizationsAr ar;
    EXPECT_EQ(en.visitsCount(1234), "1234 visits");
    EXPECT_EQ(en.daysLeftAfterExtending(1234, "x"), "1234 days left · after extending, ends on x");
    EXPECT_EQ(en.daysCount(1234), "1.2K days");
    // Arabic goes by the last two digits: 103 leaves 3, which is few, so it takes the same noun
    // form as 3 and not that of 100 to 102.
    EXPECT_EQ(ar.daysLeft(103), QString::fromUtf8("103 أيام متبقية"));
}

TEST(FramePluralSelection, FallbacksWhenFormsAreMissing)
{
    // Only few and other: Arabic 2 has no two form, so few; 0 has no zero form, so other.
    const PluralForms fewOther{.few = "few", .other = "other"};
    EXPECT_EQ(selectPluralForm(2, "ar", fewOther), "few");
    EXPECT_EQ(selectPluralForm(0, "ar", fewOther), "other");
    EXPECT_EQ(selectPluralForm(11, "ar", fewOther), "other");  // many falls back to other
    // There is no singular form either, so 1 goes to other. The few form is no general fallback;
    // of the counts tried here, only 2 takes it.
    EXPECT_EQ(selectPluralForm(1, "ar", fewOther), "other");
    // Each form holds its own name, so the returned text shows which one was picked.
    const PluralForms all{.zero = "zero", .one = "one", .two = "two", .few = "few", .many = "many", .other = "other"};
    // Few and many depend on the remainder by 100: 103 leaves 3 and is few, 111 leaves 11 and is
    // many. Zero, one and two need the whole number to match, so 102 leaves 2 but is other, and
    // 1500 leaves 0 but is other as well.
    const QList<QPair<qint64, QString>> arabic{{0, "zero"},    {1, "one"},   {2, "two"},    {3, "few"},
                                               {10, "few"},    {11, "many"}, {99, "many"},  {100, "other"},
                                               {102, "other"}, {103, "few"}, {111, "many"}, {1500, "other"}};
    for (const auto& [n, form] : arabic) {
        EXPECT_EQ(selectPluralForm(n, "ar", all), form) << n;
    }
    // English has only one and other among CLDR categories; explicit 0 and 2 still win.
    EXPECT_EQ(selectPluralForm(0, "en", all), "zero");
    // The explicit form goes by the number itself, not its ending: 2 takes two, while 102 below
    // gives other.
    EXPECT_EQ(selectPluralForm(2, "en", all), "two");
    EXPECT_EQ(selectPluralForm(3, "en", all), "other");
    EXPECT_EQ(selectPluralForm(102, "en", all), "other");
}

TEST(FrameLocalizations, LookupByCanonicalLanguageCode)
{
    EXPECT_EQ(lookupAppLocalizations("ar")->localeName(), "ar");
    EXPECT_EQ(lookupAppLocalizations("en_US")->localeName(), "en");
    EXPECT_TRUE(lookupAppLocalizations("en-GB")->isEnglish());
    // iw and in are older codes for Hebrew and Indonesian. They are replaced by the current ones,
    // and a region after the code is dropped.
    EXPECT_EQ(canonicalLanguageCode("iw"), "he");
    EXPECT_EQ(canonicalLanguageCode("in_ID"), "id");
    // The check is case-sensitive: en is supported, but EN is not.
    EXPECT_FALSE(isSupportedLocale("EN"));
    // Caught by hand because the message is checked as well as the type. FAIL returns from the
    // test without throwing, so the handler below does not swallow it.
    try {
        lookupAppLocalizations("fr");
        FAIL() << "French is not supported";
    } catch (const std::invalid_argument& e) {
        // Only the start is compared, so the wording after the quoted locale may change freely.
        EXPECT_TRUE(
            QString(e.what()).startsWith("AppLocalizations.delegate failed to load unsupported locale \"fr\". "));
    }
}

TEST(FrameLocalizations, PlainTextsPickEnglishOnlyForTheEnglishTexts)
{
    // The Arabic text comes first and the English one second. Both are plain strings, so a swapped
    // pair would still compile.
    const AppText pair{"نعم", "Yes"};
    EXPECT_EQ(AppLocalizationsEn().text(pair), "Yes");
    EXPECT_EQ(AppLocalizationsAr().text(pair), QString::fromUtf8("نعم"));
}

}  // namespace
}  // namespace korvane::frame

namespace korvane::frame {
namespace {

// Texts are also made on the pool (report rows, card texts): the rules cache must hold up
// when several threads meet languages it has not seen yet at the same moment.
TEST(PluralRulesAcrossThreads, ManyThreadsMeetingNewLanguagesGetTheRightCategories)
{
    // All the threads add to this count, so it must be atomic. It is checked once, after they have
    // been joined.
    std::atomic<int> wrong{0};
    // Five bursts, each of languages the cache has not seen yet.
    for (int burst = 0; burst < 5; ++burst) {
        QStringList languages;
        for (const char* base : {"ar", "en", "fr", "de", "es", "it", "cy", "ga", "he", "lt"}) {
            // Ten languages with 60 regions each make 600 tags per burst. The region number
            // becomes two letters in base 26: 59 gives 59 / 26 = 2 and 59 % 26 = 7, so CH. The
            // next burst starts at 60, so no tag comes back. Two letters cover 26 * 26 = 676
            // regions, and the five bursts use 300; going past 676 would run beyond Z.
            for (int region = burst * 60; region < (burst + 1) * 60; ++region) {
                languages << QStringLiteral("%1_%2%3")
                                 .arg(QLatin1String(base))
                                 .arg(QChar(u'A' + region / 26))
                                 .arg(QChar(u'A' + region % 26));
            }
        }
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < 16; ++t) {
            // t is captured by value because the loop changes it while the threads run. The rest
            // is captured by reference and outlives the threads, which are joined within the
            // burst.
            threads.emplace_back([&, t] {
                // Threads created early wait here, so the first ones cannot work through the new
                // tags before the last ones exist.
                while (!go.load()) {
                    std::this_thread::yield();
                }
                // The first round meets the new tags and the next two repeat them, so first
                // lookups and repeated ones can overlap between threads of different speed.
                for (int round = 0; round < 3; ++round) {
                    for (int i = 0; i < languages.size(); ++i) {
                        // Each thread walks the whole list from its own start: thread 0 at index
                        // 0, thread 1 at 7, thread 15 at 105. The remainder wraps the index round,
                        // so nothing is skipped. The shift spreads the threads over different tags
                        // at the start while they still pass through those the others ask for.
                        const QString& language = languages.at((i + t * 7) % languages.size());
                        // Every language here says "one" for 1 and "other" for 100.
                        if (cldrPluralCategory(1, language) != PluralCategory::one
                            || cldrPluralCategory(100, language) != PluralCategory::other) {
                            ++wrong;
                        }
                    }
                }
            });
        }
        go = true;
        // The join must come before the burst ends: the threads refer to languages and go, which
        // are destroyed there, and destroying a std::thread that was not joined terminates the
        // program.
        for (std::thread& thread : threads) {
            thread.join();
        }
    }
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace korvane::frame
