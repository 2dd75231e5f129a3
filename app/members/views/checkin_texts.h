#pragma once
// Texts of the check-in screen and its result panel, Arabic/English side by side.
#include "app/members/views/members_texts.h"

namespace korvane::membersviews::texts {
using frame::AppText;

// Status chip (the other states are in members_texts.h).
inline constexpr AppText chipNone{"بلا اشتراك", "No subscription"};

// Result panel.
inline constexpr AppText verdictAllowed{"الدخول مسموح", "Welcome — entry allowed"};
inline constexpr AppText verdictExpired{"انتهى الاشتراك", "Subscription expired"};
inline constexpr AppText verdictFrozen{"الاشتراك مجمّد", "Subscription frozen"};
inline constexpr AppText verdictUnknown{"لم يُعثر على هذا العضو", "Member not found"};
inline constexpr AppText verdictUpcomingPrefix{"لم يبدأ الاشتراك بعد — يبدأ في ",
                                               "Subscription not started yet — starts "};
inline constexpr AppText unknownHint{"تأكد من الرقم، أو ابحث عنه في قائمة الأعضاء.",
                                     "Check the number, or search the members list."};
inline constexpr AppText alreadyCheckedIn{"سُجّل حضوره اليوم، لم يُحسب مرة ثانية.",
                                          "Already checked in today — not counted twice."};
inline constexpr AppText renewNow{"تجديد الآن", "Renew now"};
inline constexpr AppText allowException{"السماح بالدخول استثناءً", "Allow entry as an exception"};
inline constexpr AppText memberPage{"صفحة العضو", "Member page"};
using frame::texts::next;
inline constexpr AppText resultUnknown{"غير معروف", "Unknown"};

// Check-in screen.
inline constexpr AppText modeQr{"QR", "QR"};
inline constexpr AppText modeNumber{"الرقم", "Number"};
inline constexpr AppText modeName{"الاسم", "Name"};
inline constexpr AppText readerModeLabel{"وضع القارئ", "Reader mode"};
inline constexpr AppText readerReady{"جاهز — امسح بطاقة العضو بالقارئ",
                                     "Ready — scan the member's card with the reader"};
inline constexpr AppText readerHelp{"قارئ باركود USB أو بلوتوث. لا حاجة للمس الشاشة.",
                                    "USB or Bluetooth barcode reader. No need to touch the screen."};
inline constexpr AppText cameraUnavailable{
    "المسح بالكاميرا غير متاح على هذا الحاسوب — استخدم قارئ الباركود أو البحث.",
    "Camera scanning isn't available on this computer — use the barcode reader or search."};
inline constexpr AppText numberHint{"اكتب رقم العضوية", "Type the membership number"};
inline constexpr AppText checkInButton{"تسجيل", "Check in"};
inline constexpr AppText numberHelp{"اكتب رقم العضوية المطبوع على البطاقة.",
                                    "Type the membership number printed on the card."};
inline constexpr AppText nameHint{"اسم العضو أو رقم هاتفه", "Member's name or phone"};
inline constexpr AppText nameEmpty{
    "نسي العضو بطاقته ورقمه؟ ابحث باسمه ثم اضغط عليه لتسجيل زيارته.",
    "Member forgot their card and number? Search by name, then tap them to record the visit."};
inline constexpr AppText noMatchPrefix{"لا عضو يطابق «", "No member matches “"};
inline constexpr AppText noMatchSuffix{"»", "”"};
inline constexpr AppText recordVisit{"تسجيل الزيارة", "Record visit"};
inline constexpr const AppText& settings = frame::texts::tabSettings;
inline constexpr const AppText& checkinTitle = frame::texts::tabCheckin;

}  // namespace korvane::membersviews::texts
