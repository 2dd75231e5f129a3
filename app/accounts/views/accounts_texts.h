#pragma once
// Texts of the revenue chart, its table and the period picker.
#include "app/frame/app_localizations.h"

namespace korvane::accountsviews::texts {

using frame::AppText;

inline constexpr AppText revenueTitle{"الإيرادات والمصاريف", "Revenue and expenses"};
inline constexpr AppText showAsTable{"عرض كجدول", "Show as table"};
inline constexpr AppText showAsChart{"عرض كرسم", "Show as chart"};
inline constexpr AppText noMoneyMoved{"لا حركة مالية في هذه الفترة.", "No money moved in this period."};
inline constexpr AppText seriesSubscriptions{"اشتراكات", "Subscriptions"};
inline constexpr AppText seriesDaily{"دخول يومي", "Daily entries"};
inline constexpr AppText seriesExpenses{"مصاريف", "Expenses"};
inline constexpr AppText columnPeriod{"الفترة", "Period"};
inline constexpr AppText columnNet{"الصافي", "Net"};
inline constexpr AppText chartDescription{
    "رسم بياني بالأعمدة للإيرادات والمصاريف في كل فترة. اضغط «عرض كجدول» لقراءة الأرقام.",
    "Bar chart of revenue and expenses per period. Tap “Show as table” to read the numbers."};
// The selection line: period, then the three amounts after these pieces.
inline constexpr AppText selectionSubscriptions{": اشتراكات ", ": subscriptions "};
inline constexpr AppText selectionDaily{" · دخول يومي ", " · daily "};
inline constexpr AppText selectionExpenses{" · مصاريف ", " · expenses "};
// Compact amounts on the axis and over the tallest bar.
inline constexpr AppText thousandSuffix{" ألف", "K"};
inline constexpr AppText millionSuffix{" مليون", "M"};

// The period chips and the range picker.
inline constexpr AppText periodToday{"اليوم", "Today"};
inline constexpr AppText periodMonth{"هذا الشهر", "This month"};
inline constexpr AppText periodYear{"هذه السنة", "This year"};
inline constexpr AppText periodCustom{"مخصص", "Custom"};
inline constexpr AppText pickRange{"اختر الفترة", "Pick a range"};

}  // namespace korvane::accountsviews::texts
