/*
 * Holds the Arabic and English wording of the revenue chart, the Accounts screen and the report
 * pages as compile-time pairs, Arabic first and English second. Both halves are plain strings, so
 * a swapped pair still compiles and shows the wrong language. Some entries are whole sentences,
 * some are pieces that code joins to a value, and some carry {n} for a count. The spaces and
 * punctuation at the ends of the pieces are part of the wording, because they separate it from the
 * joined value. The chart's texts live in a namespace of their own, apart from the report texts.
 */
#pragma once
// Texts of the revenue chart, its table and the period picker; then of the report
// sections, the Accounts screen and the report pages.
#include "app/frame/app_localizations.h"

namespace korvane::accountsviews::texts {

using frame::AppText;

inline constexpr AppText revenueTitle{"الإيرادات والمصاريف", "Revenue and expenses"};
inline constexpr AppText showAsTable{"عرض كجدول", "Show as table"};
inline constexpr AppText showAsChart{"عرض كرسم", "Show as chart"};
// A full sentence that stands in place of the figures, so it ends with a full stop, unlike the
// short labels around it.
inline constexpr AppText noMoneyMoved{"لا حركة مالية في هذه الفترة.", "No money moved in this period."};
inline constexpr AppText seriesSubscriptions{"اشتراكات", "Subscriptions"};
inline constexpr AppText seriesDaily{"دخول يومي", "Daily entries"};
inline constexpr AppText seriesExpenses{"مصاريف", "Expenses"};
inline constexpr AppText columnPeriod{"الفترة", "Period"};
inline constexpr AppText columnNet{"الصافي", "Net"};
// Both languages quote the label of showAsTable word for word. When that label changes, change the
// quotation here too, or the description names a button that isn't on the screen.
inline constexpr AppText chartDescription{
    "رسم بياني بالأعمدة للإيرادات والمصاريف في كل فترة. اضغط «عرض كجدول» لقراءة الأرقام.",
    "Bar chart of revenue and expenses per period. Tap “Show as table” to read the numbers."};
// The selection line: period, then the three amounts after these pieces.
inline constexpr AppText selectionSubscriptions{": اشتراكات ", ": subscriptions "};
// The spaces and the middle dot belong to the piece, so the line can be built by plain joining.
// For a period "May" and amounts 500, 80 and 120 the English line reads "May: subscriptions 500 ·
// daily 80 · expenses 120".
inline constexpr AppText selectionDaily{" · دخول يومي ", " · daily "};
inline constexpr AppText selectionExpenses{" · مصاريف ", " · expenses "};
// Compact amounts on the axis and over the tallest bar.
inline constexpr AppText thousandSuffix{" ألف", "K"};
// The Arabic suffix is a word and brings its own leading space, while the English letter sits
// directly against the figure: 3 becomes "3 مليون" or "3M". Code that joins them must not add a
// space itself.
inline constexpr AppText millionSuffix{" مليون", "M"};

// The period chips and the range picker.
inline constexpr AppText periodToday{"اليوم", "Today"};
inline constexpr AppText periodMonth{"هذا الشهر", "This month"};
inline constexpr AppText periodYear{"هذه السنة", "This year"};
inline constexpr AppText periodCustom{"مخصص", "Custom"};
inline constexpr AppText pickRange{"اختر الفترة", "Pick a range"};

}  // namespace korvane::accountsviews::texts

namespace korvane::accounts::texts {

using frame::AppText;

// A report's states.
inline constexpr AppText loadFailedTitle{"تعذّر تحميل التقرير", "Couldn't load the report"};
inline constexpr AppText tryAgain{"إعادة المحاولة", "Try again"};
inline constexpr AppText ownerOnly{"هذا التقرير لمالك النادي فقط.", "This report is for the gym owner only."};
// Unlike somethingWrong, this names the cause, having neither a connection nor a saved copy, and
// the gesture that helps, so it only fits a screen that can be pulled to refresh.
inline constexpr AppText offlineNoCopy{
    "لا يوجد اتصال ولا نسخة محفوظة من هذا التقرير. اتصل بالإنترنت ثم اسحب للتحديث.",
    "You're offline and there's no saved copy of this report. Connect to the internet, then pull to refresh."};
inline constexpr AppText somethingWrong{
    "حدث خطأ غير متوقع. حاول مرة أخرى، وإن تكرّر تواصل مع الدعم.",
    "Something went wrong. Please try again, and contact support if it keeps happening."};
// Ends in a space because the time of the update follows it directly. The offline variant below is
// a complete replacement for this prefix, not an addition to it.
inline constexpr AppText updatedPrefix{"آخر تحديث ", "Updated "};
inline constexpr AppText offlinePrefix{"غير متصل — آخر تحديث ", "Offline — last updated "};

// The Accounts screen.
inline constexpr AppText accountsTitle{"الحسابات", "Accounts"};
inline constexpr AppText currency{"العملة", "Currency"};
// Names the Check-in screen in running text, so a new name for that screen has to be carried over
// here in both languages.
inline constexpr AppText nothingRecorded{
    "لا بيانات في هذه الفترة بعد. سجّل اشتراكاً أو دخولاً يومياً من شاشة الحضور.",
    "Nothing recorded in this period yet. Record a subscription or a daily entry from the Check-in screen."};
// Explains why no chart is drawn for a single day: the revenue is asked for only when the period
// is longer than that.
inline constexpr AppText chartForLongerPeriods{"الرسم البياني يظهر لفترة الشهر أو السنة أو فترة مخصصة.",
                                               "The chart is shown for the month, the year or a custom range."};
inline constexpr AppText details{"التفاصيل", "Details"};
// Loss and profit have a caption each, so the wording itself can tell the direction of the net
// figure.
inline constexpr AppText netLoss{"صافي الخسارة", "Net loss"};
inline constexpr AppText netProfit{"صافي الربح", "Net profit"};
inline constexpr AppText subscriptionRevenue{"إيراد الاشتراكات", "Subscription revenue"};
inline constexpr AppText dailyEntryRevenue{"إيراد الدخول اليومي", "Daily-entry revenue"};
// The Arabic says only "total" and the English "total revenue", so the Arabic reader needs the
// revenue rows next to it to know what is summed.
inline constexpr AppText totalRevenue{"الإجمالي", "Total revenue"};
inline constexpr AppText expenses{"المصاريف", "Expenses"};
inline constexpr AppText activeMembers{"الأعضاء النشطون", "Active members"};
inline constexpr AppText newMembers{"الأعضاء الجدد", "New members"};
inline constexpr AppText checkins{"الحضور", "Check-ins"};
inline constexpr AppText dailyEntries{"الدخولات اليومية", "Daily entries"};

// The gender and audience card.
inline constexpr AppText womenMen{"نساء / رجال", "Women / Men"};
// Same English as activeMembers but a different Arabic wording, so the two constants can't be
// merged without changing the Arabic screen. The same holds for genderNew below and newMembers.
inline constexpr AppText genderActive{"أعضاء فعّالون", "Active members"};
inline constexpr AppText genderNew{"أعضاء جدد", "New members"};
// The reverse case of the pair above: the Arabic equals that of checkins and only the English
// differs.
inline constexpr AppText attendance{"الحضور", "Attendance"};
inline constexpr AppText women{"نساء", "Women"};
inline constexpr AppText men{"رجال", "Men"};
// A third label beside women and men, for a count whose gender isn't recorded.
inline constexpr AppText notSet{"غير محدد", "Not set"};
inline constexpr AppText revenueByPlan{"الإيراد حسب الخطة", "Revenue by plan"};
inline constexpr AppText womensPlans{"خطط النساء", "Women's plans"};
inline constexpr AppText mensPlans{"خطط الرجال", "Men's plans"};
inline constexpr AppText everyonePlans{"خطط للجميع", "Plans for everyone"};

// The detail links.
inline constexpr AppText expiringSoon{"الاشتراكات المنتهية قريباً", "Expiring soon"};
inline constexpr AppText inactiveMembers{"المنقطعون", "Inactive members"};
inline constexpr AppText frequentGuests{"الزوار اليوميون المتكررون", "Frequent daily guests"};
inline constexpr AppText customPrices{"الأسعار المخصصة", "Custom prices"};
inline constexpr AppText cashBook{"دفتر الصندوق", "Cash book"};

// Member follow-up pages. The windows are plural messages of their day count ({n}).
inline constexpr AppText withinDaysOne{"خلال يوم", "within 1 day"};
// Arabic has a dual, so the word itself says "two" and holds no {n}, while the English half still
// needs the number filled in. Replacing {n} must therefore cope with a text that lacks it. For 2
// the results are "خلال يومين" and "within 2 days".
inline constexpr AppText withinDaysTwo{"خلال يومين", "within {n} days"};
// Arabic changes the noun with the number: 3 to 10 take this plural.
inline constexpr AppText withinDaysFew{"خلال {n} أيام", "within {n} days"};
// From 11 to 99 the counted noun is singular with the accusative ending, as in "خلال 14 يوماً".
inline constexpr AppText withinDaysMany{"خلال {n} يوماً", "within {n} days"};
// Round hundreds such as 100 take the bare singular. The English halves of the last four forms are
// identical, since English only separates one from the rest.
inline constexpr AppText withinDaysOther{"خلال {n} يوم", "within {n} days"};
// The same five forms as the windows above, with the same rule for {n}: absent from both halves
// for one, and from the Arabic half alone for two.
inline constexpr AppText noCheckinOne{"بلا حضور منذ يوم", "no check-in for 1 day"};
inline constexpr AppText noCheckinTwo{"بلا حضور منذ يومين", "no check-in for {n} days"};
inline constexpr AppText noCheckinFew{"بلا حضور منذ {n} أيام", "no check-in for {n} days"};
inline constexpr AppText noCheckinMany{"بلا حضور منذ {n} يوماً", "no check-in for {n} days"};
inline constexpr AppText noCheckinOther{"بلا حضور منذ {n} يوم", "no check-in for {n} days"};
inline constexpr AppText reachOut{"تواصل معه قبل أن ينسى النادي.", "Reach out before they forget the gym."};
// Speaks of the coming days without a count, so the sentence stays true for whichever window is
// chosen.
inline constexpr AppText expiringEmptyTitle{"لا اشتراكات تنتهي خلال الأيام القادمة.",
                                            "No subscriptions end in the coming days."};
inline constexpr AppText expiringEmptyBody{
    "يظهر هنا كل عضو يقترب انتهاء اشتراكه لتذكيره بالتجديد.",
    "Members whose subscription is about to end show up here so you can remind them to renew."};
inline constexpr AppText inactiveEmptyTitle{"كل أصحاب الاشتراكات السارية حضروا مؤخراً.",
                                            "Everyone with a running subscription has checked in recently."};
// The two weeks are written out in words in both languages. There is no {n} to fill, so the
// sentence doesn't follow a change of the day count.
inline constexpr AppText inactiveEmptyBody{
    "يظهر هنا من له اشتراك ساري ولم يحضر منذ أسبوعين، لتتواصل معه.",
    "Members with a running subscription and no check-in for two weeks show up here so you can reach out."};
// A prefix that the member number follows, hence the trailing space; endsPrefix below is built the
// same way for a date.
inline constexpr AppText memberNumberPrefix{"رقم ", "No. "};
inline constexpr AppText endsPrefix{"ينتهي ", "Ends "};

// Frequent guests.
inline constexpr AppText previousMonth{"الشهر السابق", "Previous month"};
inline constexpr AppText nextMonth{"الشهر التالي", "Next month"};
inline constexpr AppText visitsOne{"زيارة فأكثر في الشهر", "1 or more visits a month"};
inline constexpr AppText visitsTwo{"زيارتان فأكثر في الشهر", "{n} or more visits a month"};
// Visits need no separate form for 11 to 99: the Arabic noun "زيارة" is spelled alike there and
// after round hundreds, so the next entry serves both, whereas the days above need two spellings.
inline constexpr AppText visitsFew{"{n} زيارات فأكثر في الشهر", "{n} or more visits a month"};
inline constexpr AppText visitsOther{"{n} زيارة فأكثر في الشهر", "{n} or more visits a month"};
inline constexpr AppText unnamedGuest{"زائر بلا اسم", "Unnamed guest"};
inline constexpr AppText paidPrefix{"دفع ", "Paid "};
inline constexpr AppText offerMembership{"اعرض عليه اشتراكاً", "Offer them a membership"};
inline constexpr AppText guestsEmptyTitle{"لا زوار متكررون في هذا الشهر.", "No frequent guests this month."};
// States the matching rule in words: visits count as one guest's when they share a phone number,
// which is also why a frequent guest can be without a name.
inline constexpr AppText guestsEmptyBody{
    "من يدخل عدة مرات بنفس رقم الهاتف يظهر هنا لتعرض عليه اشتراكاً.",
    "Guests who come several times with the same phone number show up here so you can offer them a membership."};

// Custom prices.
inline constexpr AppText unknownMember{"عضو غير معروف", "Unknown member"};
inline constexpr AppText planPrefix{"خطة ", "Plan "};
inline constexpr AppText userPrefix{"مستخدم ", "User "};
inline constexpr AppText listPricePrefix{"سعر الخطة ", "List price "};
// English has the same word in paidPrefix, but the Arabic here is passive, "was paid", since it
// speaks of a price and not of the guest who paid.
inline constexpr AppText paidPricePrefix{"دُفع ", "Paid "};
inline constexpr AppText byPrefix{"بواسطة ", "By "};
// Covers sales both above and below the plan's price, so it must not be reworded to speak of
// discounts.
inline constexpr AppText customEmptyTitle{"لم يُبع اشتراك بسعر مختلف عن سعر الخطة في هذه الفترة.",
                                          "No subscription was sold at a price other than the plan's in this period."};
inline constexpr AppText customEmptyBody{
    "كل اشتراك يُباع بسعر غير سعر الخطة يظهر هنا مع اسم من سجّله.",
    "Every subscription sold at a non-list price shows up here with who recorded it."};

}  // namespace korvane::accounts::texts
