#pragma once
// Plain texts of the frame, each an Arabic/English pair in one place. Later subsystems
// keep theirs the same way beside their own code:
//     inline constexpr AppText retry{"إعادة المحاولة", "Retry"};
//     label.setText(l10n.text(texts::retry));
#include "app/frame/app_localizations.h"

namespace korvane::frame::texts {

inline constexpr AppText appTitle{"korvane", "korvane"};
inline constexpr AppText justNow{"الآن", "Just now"};
// Follows the days left of an extended subscription, before its new end date.
inline constexpr AppText endsAfterExtendingPrefix{" · بعد التمديد ينتهي في ", " · after extending, ends on "};

// Tabs of the shell.
inline constexpr AppText tabCheckin{"الحضور", "Check-in"};
inline constexpr AppText tabMembers{"الأعضاء", "Members"};
inline constexpr AppText tabAccounts{"الحسابات", "Accounts"};
inline constexpr AppText tabSettings{"الإعدادات", "Settings"};
inline constexpr AppText pressBackAgainToExit{"اضغط رجوع مرة أخرى للخروج من التطبيق",
                                              "Press back again to exit the app"};

// Phone fields; the sample number follows the hints, isolated.
inline constexpr AppText phoneSample{"0944 123 456", "0944 123 456"};
inline constexpr AppText phoneNumberLabel{"رقم الهاتف", "Phone number"};
inline constexpr AppText gymPhoneLabel{"هاتف النادي", "Gym phone"};
inline constexpr AppText gymWhatsAppNumberLabel{"رقم واتساب النادي", "Gym WhatsApp number"};
inline constexpr AppText phoneHintPrefix{"مثال: ", "e.g. "};
inline constexpr AppText whatsAppPhoneHintPrefix{"رقم مخصص للنادي، مثل ", "A number just for the gym, like "};
inline constexpr AppText memberPhoneSupporting{"اختياري — يلزم لإرسال البطاقة على واتساب.",
                                               "Optional — needed to send the card on WhatsApp."};
inline constexpr AppText signInPhoneInvalidPrefix{
    "رقم الهاتف غير صحيح. اكتبه كما هو على الهاتف، مثل ",
    "That phone number isn't valid. Type it as it appears on the phone, like "};

// Every money field: an amount above the largest one, followed by it.
inline constexpr AppText largestAmountPrefix{"اكتب مبلغاً لا يزيد على ", "Enter an amount no larger than "};
inline constexpr AppText largestAmountSuffix{".", "."};

// Plan audience chip.
inline constexpr AppText audienceMale{"رجال", "Men"};
inline constexpr AppText audienceFemale{"نساء", "Women"};
inline constexpr AppText audienceAll{"الجميع", "Everyone"};

// Forms and sheets.
inline constexpr AppText checkHighlightedFields{"تحقق من الحقول المعلَّمة", "Check the highlighted fields"};
inline constexpr AppText back{"رجوع", "Back"};
inline constexpr AppText cancel{"إلغاء", "Cancel"};
inline constexpr AppText next{"التالي", "Next"};

// The date pickers.
inline constexpr AppText ok{"موافق", "OK"};
inline constexpr AppText previousMonth{"الشهر السابق", "Previous month"};
inline constexpr AppText nextMonth{"الشهر التالي", "Next month"};

// Password fields and the session.
inline constexpr AppText showPassword{"إظهار كلمة المرور", "Show password"};
inline constexpr AppText hidePassword{"إخفاء كلمة المرور", "Hide password"};
inline constexpr AppText signOut{"تسجيل الخروج", "Sign out"};

}  // namespace korvane::frame::texts
