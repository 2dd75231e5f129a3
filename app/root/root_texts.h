#pragma once
// Texts of the root view and the shell.
#include "app/frame/app_localizations.h"

namespace korvane::root::texts {

using frame::AppText;

inline constexpr AppText tabCheckin{"الحضور", "Check-in"};
inline constexpr AppText tabMembers{"الأعضاء", "Members"};
inline constexpr AppText tabAccounts{"الحسابات", "Accounts"};
inline constexpr AppText tabSettings{"الإعدادات", "Settings"};
inline constexpr AppText pressBackAgain{"اضغط رجوع مرة أخرى للخروج من التطبيق", "Press back again to exit the app"};
inline constexpr AppText comingSoon{"هذه الشاشة قيد الإنشاء", "This screen is being built"};
inline constexpr AppText pageNotFound{"الصفحة غير موجودة", "Page not found"};
inline constexpr AppText continueLabel{"متابعة", "Continue"};
inline constexpr AppText back{"رجوع", "Back"};

}  // namespace korvane::root::texts
