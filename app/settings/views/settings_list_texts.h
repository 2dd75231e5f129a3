/*
 * Holds the settings wording as compile-time constants, each pairing Arabic with English so that a
 * page can pick one by the current language. The code here only stores text: choosing a plural
 * form and replacing {n} is left to whoever shows it. Several sentences also state limits or
 * promises, such as the number of reminder days or the absence of amounts in notifications, and
 * these must change together with the behaviour they describe.
 */
#pragma once
// Texts of the settings list, the device preferences and the gym settings pages
// (notification categories, reminders, digits, price override).
#include "app/frame/app_localizations.h"

namespace korvane::settings::texts {

using frame::AppText;

// Arabic comes first, English second. Both are plain strings, so the compiler accepts a swapped
// pair and the wrong language would show. Short names like title and save rely on the texts
// namespace to stay apart from others.
inline constexpr AppText title{"الإعدادات", "Settings"};

// Section titles.
inline constexpr AppText sectionGym{"النادي", "Gym"};
inline constexpr AppText sectionAccount{"الحساب", "Account"};
inline constexpr AppText sectionAppearance{"المظهر واللغة", "Appearance & language"};
inline constexpr AppText sectionCheckin{"الحضور", "Check-in"};
inline constexpr AppText sectionHelp{"المساعدة", "Help"};
inline constexpr AppText sectionAbout{"عن التطبيق", "About"};

// Rows that open a page.
inline constexpr AppText gymDetails{"بيانات النادي", "Gym details"};
inline constexpr AppText plans{"الخطط", "Plans"};
inline constexpr AppText staff{"الموظفون", "Staff"};
inline constexpr AppText reminders{"التذكيرات", "Reminders"};
inline constexpr AppText membershipCards{"بطاقات العضوية", "Membership cards"};
inline constexpr AppText notifications{"الإشعارات", "Notifications"};
inline constexpr AppText changePassword{"تغيير كلمة المرور", "Change password"};
inline constexpr AppText deleteAccount{"حذف حسابي وبياناتي", "Delete my account and data"};
inline constexpr AppText userGuide{"دليل الاستخدام", "User guide"};
inline constexpr AppText faq{"الأسئلة الشائعة", "FAQ"};
inline constexpr AppText contactUs{"تواصل معنا", "Contact us"};
// The app name is spelled in Arabic letters here, while permissionHint keeps it in Latin letters;
// a rename has to cover both spellings.
inline constexpr AppText aboutApp{"عن كورفان", "About korvane"};
inline constexpr AppText whatsNew{"ما الجديد", "What's new"};
inline constexpr AppText privacyPolicy{"سياسة الخصوصية", "Privacy policy"};
inline constexpr AppText termsOfUse{"شروط الاستخدام", "Terms of use"};
inline constexpr AppText licences{"التراخيص مفتوحة المصدر", "Open-source licences"};
// The plain rows that stand until their own tiles arrive.
inline constexpr AppText exportAllData{"تصدير كل البيانات (Excel)", "Export all data (Excel)"};
// Promises that the exported file can be imported again unchanged, so a new export layout must
// still be readable by the import, or both wordings need changing.
inline constexpr AppText exportAllDataSubtitle{
    "ملف واحد بكل الأعضاء والاشتراكات والدفعات، يُعاد استيراده كما هو",
    "One file with every member, subscription and payment, ready to re-import"};
inline constexpr AppText gymWhatsApp{"واتساب النادي", "Gym WhatsApp"};

inline constexpr AppText signOut{"تسجيل الخروج", "Sign out"};
// Tells the user that signing out loses nothing because the data is on the server; keep it in step
// with what sign-out does to local data.
inline constexpr AppText signOutNote{"بيانات النادي محفوظة على الخادم، وستعود عند تسجيل الدخول مرة أخرى.",
                                     "Your gym data is saved on the server and comes back when you sign in again."};

// The header card's role labels.
inline constexpr AppText roleOwner{"مالك النادي", "Owner"};
inline constexpr AppText roleStaff{"موظف", "Staff"};
inline constexpr AppText roleCheckin{"حضور فقط", "Check-in only"};

// Theme and language.
inline constexpr AppText appearance{"المظهر", "Appearance"};
inline constexpr AppText themeDark{"داكن", "Dark"};
inline constexpr AppText themeLight{"فاتح", "Light"};
inline constexpr AppText themeSystem{"حسب النظام", "System"};
inline constexpr AppText language{"اللغة", "Language"};

// The check-in sound.
inline constexpr AppText expiredSound{"صوت تنبيه الاشتراك المنتهي", "Expired-subscription alert sound"};
// Lists the refusals that sound the tone: expired, frozen and unknown member. A further reason
// would have to be added in both languages.
inline constexpr AppText expiredSoundSubtitle{
    "نغمة قصيرة عند رفض الدخول (اشتراك منتهٍ أو مجمّد أو عضو غير معروف)، على هذا الجهاز فقط.",
    "A short tone when entry is refused (expired or frozen subscription, unknown member), on this device only."};

// The unread count under "Notifications", by plural form; {n} is the count.
inline constexpr AppText unreadOne{"إشعار واحد غير مقروء", "1 unread notification"};
// Arabic has a dual form that already means two, so its text carries no {n}; replacing the
// placeholder changes only the English, giving "2 unread notifications".
inline constexpr AppText unreadTwo{"إشعاران غير مقروءان", "{n} unread notifications"};
// Arabic counts from 3 to 10 take the plural noun, so 3 uses this form.
inline constexpr AppText unreadFew{"{n} إشعارات غير مقروءة", "{n} unread notifications"};
// From 11 to 99 the Arabic noun returns to the singular with a different ending, so 11 belongs
// here and not in unreadFew.
inline constexpr AppText unreadMany{"{n} إشعاراً غير مقروء", "{n} unread notifications"};

// A reminder day count, by plural form; {n} is the count.
inline constexpr AppText dayOne{"قبل يوم", "1 day before"};
// Again a dual without a number in Arabic, while English needs {n} to give "2 days before".
inline constexpr AppText dayTwo{"قبل يومين", "{n} days before"};
inline constexpr AppText dayFew{"قبل {n} أيام", "{n} days before"};
// For 11 to 99, so 15 days uses this form while 5 days uses dayFew. The English is the same in
// both, which hides a wrong choice until the page is seen in Arabic.
inline constexpr AppText dayMany{"قبل {n} يوماً", "{n} days before"};
// For counts such as 100, where the Arabic noun takes neither the plural nor the ending used in
// dayMany.
inline constexpr AppText dayOther{"قبل {n} يوم", "{n} days before"};
inline constexpr AppText noReminders{"بلا تذكيرات — اختر يوماً واحداً على الأقل.",
                                     "No reminders — pick at least one day."};

// The reminders page.
inline constexpr AppText remindersIntro{"يُرسل النادي تذكيراً للعضو قبل انتهاء اشتراكه بهذه الأيام:",
                                        "Members get a reminder this many days before their subscription ends:"};
// The upper limit is typed into both languages and, with the minimum of one in noReminders, tells
// the user to choose 1 to 5 days. Changing the limit means editing this text too.
inline constexpr AppText remindersHint{"اختر حتى 5 أيام.", "Choose up to 5 days."};
inline constexpr AppText save{"حفظ", "Save"};
inline constexpr AppText saved{"تم الحفظ", "Saved"};

// Digits and price override.
inline constexpr AppText digits{"الأرقام", "Digits"};
// Explains that the digit style belongs to the gym and not to the device, unlike the alert sound,
// which is described as local to this device.
inline constexpr AppText digitsOwnerNote{"يحدده مالك النادي لكل الأجهزة", "Set by the gym owner for every device"};
inline constexpr AppText priceOverride{"الموظف يغيّر السعر عند الدفع", "Staff can change the price at payment"};
inline constexpr AppText priceOverrideSubtitle{
    "عند التفعيل يستطيع الموظف تسجيل سعر مختلف عن سعر الخطة، ويظهر ذلك في تقرير خاص للمالك.",
    "When on, staff can record a price different from the plan's; it shows in a separate report for the owner."};

// The notification preferences page.
inline constexpr AppText preferencesTitle{"تفضيلات الإشعارات", "Notification preferences"};
// The promise that no amount appears covers every category below, and pushPaymentsSubtitle repeats
// it for payments. A notification that carried a sum would contradict both.
inline constexpr AppText preferencesIntro{
    "اختر الإشعارات التي تصل إلى هواتف ناديك. لا يظهر أي مبلغ مالي في الإشعارات.",
    "Choose which notifications reach your gym's phones. Notifications never show an amount of money."};
inline constexpr AppText gymNotifications{"إشعارات النادي", "Gym notifications"};
inline constexpr AppText pushExpiring{"اشتراكات تنتهي قريباً", "Subscriptions ending soon"};
inline constexpr AppText pushWhatsApp{"واتساب النادي (انقطاع أو حظر)", "Gym WhatsApp (disconnected or banned)"};
inline constexpr AppText pushMoneyAlerts{"عكس دفعة أو سعر مخصص", "Payment reversed or custom price"};
inline constexpr AppText pushSync{"تذكير بالمزامنة", "Sync reminder"};
inline constexpr AppText pushPayments{"إشعار الدفعات من الموظفين", "Payments recorded by staff"};
inline constexpr AppText pushPaymentsSubtitle{
    "تنبيه عند كل دفعة يسجّلها موظف — بلا مبلغ.",
    "An alert for every payment a staff member records — without the amount."};
inline constexpr AppText thisDevice{"هذا الجهاز", "This device"};
inline constexpr AppText permissionGranted{"الإشعارات مسموحة على هذا الجهاز.",
                                           "Notifications are allowed on this device."};
// Kept apart from permissionDenied: here the device cannot offer notifications at all, so asking
// for permission would not help.
inline constexpr AppText permissionUnavailable{"الإشعارات غير متاحة على هذا الجهاز.",
                                               "Notifications are not available on this device."};
inline constexpr AppText permissionDenied{"الإشعارات غير مسموحة على هذا الجهاز.",
                                          "Notifications are not allowed on this device."};
inline constexpr AppText allowNotifications{"السماح بالإشعارات", "Allow notifications"};
// The arrows differ on purpose: Arabic reads right to left, so the path runs along ←, and arrow
// characters are not mirrored automatically in right-to-left text.
inline constexpr AppText permissionHint{
    "إن لم تظهر نافذة الإذن، فعّل الإشعارات من إعدادات الهاتف ← التطبيقات ← korvane.",
    "If no permission prompt appears, turn notifications on in the phone's Settings → Apps → korvane."};

}  // namespace korvane::settings::texts
