/*
 * Stores the app's long help, legal and release texts as constants built at compile time, so the
 * pages that show them need no file or network. Each section has a few single texts and, where a
 * page repeats one shape, a small struct with a fixed array of entries in display order. Release
 * notes have one more step: every version has its own array, and the history at the end points to
 * these arrays. Texts that end in a space, or hold names in braces, wait for a value from the code
 * that shows them.
 */
#pragma once
// Texts of the help pages (FAQ, user guide), the legal summaries, the release notes,
// the update banner and the update-required page. The long texts are the app's own
// and are shown as written in each language (the Arabic ones carry their own arrows).
#include "app/frame/app_localizations.h"

#include <array>
#include <span>

namespace korvane::settings::helptexts {

using frame::AppText;

// ---- FAQ ----

inline constexpr AppText faqTitle{"الأسئلة الشائعة", "FAQ"};

// Question and answer each carry both languages, so an entry cannot end up with its question in
// one language and no matching answer in the other.
struct FaqEntry {
    AppText question;
    AppText answer;
};

// The 7 must follow the entries: one more than that does not compile, while one fewer can leave a
// blank entry at the end. Some answers quote menu names, such as Staff and Reset password, which
// are defined in gym_staff_texts.h, so a label renamed there has to be changed here by hand. Long
// answers are split into neighbouring literals that the compiler joins with nothing between them;
// the space before a closing quote is what keeps two words apart.
inline constexpr std::array<FaqEntry, 7> faq{{
    {{"هل يعمل التطبيق بلا إنترنت؟", "Does the app work without internet?"},
     {"نعم. كل عمليات الاستقبال (حضور، تجديد، دخول يومي، عضو جديد) تُحفظ على الهاتف وتُرفع تلقائياً عند عودة الاتصال.",
      "Yes. Every reception action (check-in, renewal, daily entry, new member) is saved on the phone and uploaded "
      "automatically when you're back online."}},
    {{"ماذا لو سجّل جهازان الحضور أو التجديد لنفس العضو؟", "What if two phones check in or renew the same member?"},
     {"الخادم يوحّد النتائج: لا تكرار، والتجديد الثاني يبدأ من نهاية الأول. سترى التعديل بعد المزامنة.",
      "The server reconciles: nothing is duplicated, and the second renewal starts where the first ends. You'll see "
      "the adjustment after the sync."}},
    {{"كيف أعكس دفعة سُجّلت بالخطأ؟", "How do I reverse a payment recorded by mistake?"},
     {"الدفعات لا تُحذف. مالك النادي يعكسها من صفحة العضو بسبب مكتوب، فتظهر كدفعة سالبة مرتبطة بالأصل.",
      "Payments are never deleted. The owner reverses one from the member's page with a written reason; it appears "
      "as a negative payment linked to the original."}},
    {{"لماذا لا أرى الحسابات أو التقارير؟", "Why can't I see Accounts or reports?"},
     {"حساب الموظف يرى الأعضاء والحضور فقط. الإيرادات والتقارير والخطط لمالك النادي.",
      "A staff account sees members and check-in only. Revenue, reports and plans are for the gym owner."}},
    {{"كيف يحصل العضو على بطاقته؟", "How does a member get their card?"},
     {"من صفحة العضو: مشاركة الصورة مباشرة أو إرسالها عبر واتساب من الخادم. يمكن أيضاً طباعتها.",
      "From the member's page: share the image directly or send it on WhatsApp from the server. It can be printed "
      "too."}},
    {{"هل يمكنني تغيير سعر خطة؟ ماذا يحدث للمشتركين؟", "Can I change a plan's price? What happens to current members?"},
     {"نعم من الإعدادات ← الخطط. السعر الجديد يسري على الاشتراكات القادمة فقط، ويُسجَّل التغيير في تاريخ الأسعار.",
      "Yes, in Settings → Plans. The new price applies to future subscriptions only, and the change is recorded in "
      "the price history."}},
    {{"نسي الموظف كلمة مروره؟", "A staff member forgot their password?"},
     {"المالك يعيد تعيينها من الإعدادات ← الموظفون ← اختر الموظف ← إعادة تعيين كلمة المرور.",
      "The owner resets it in Settings → Staff → pick the person → Reset password."}},
}};

// ---- user guide ----

inline constexpr AppText guideTitle{"دليل الاستخدام", "User guide"};
// Says "five" in words in both languages, which matches the size of the guide array below. Adding
// or removing a task means changing this sentence too.
inline constexpr AppText guideIntro{"خمس مهام تغطي يوم الاستقبال كاملاً.", "Five tasks cover a full day at reception."};

// Plain pointers and texts, so the whole guide can be constexpr. The icon is the same for both
// languages and so stands outside the AppText pairs.
struct GuideTask {
    // Looked up by name, so a misspelt one still compiles; check a new name against the icon set.
    const char* icon;  // a name of the app's icon set
    AppText title;
    AppText text;
};

// The order is the order of the page: first a member is added, then checked in, and the sync bar
// comes last. The texts describe behaviour that lives elsewhere, for example the bar's grey, amber
// and red and the limit of one day for red, so a change to those rules needs a change of wording
// here. The number of tasks is fixed in the type, as in the FAQ.
inline constexpr std::array<GuideTask, 5> guide{{
    {"person",
     {"تسجيل عضو", "Add a member"},
     {"الأعضاء ← + ← الاسم والهاتف ← تم. تظهر بطاقة العضو مع QR فوراً ويمكن إرسالها بواتساب.",
      "Members → + → name and phone → Done. The member's QR card appears right away and can be sent on WhatsApp."}},
    {"qr",
     {"تسجيل الحضور (Check-in)", "Check-in"},
     {"افتح التطبيق: الكاميرا جاهزة. وجّهها إلى بطاقة العضو أو اكتب رقم عضويته. النتيجة تظهر بلون وكلمة واهتزاز.",
      "Open the app: the camera is ready. Point it at the member's card or type the membership number. The result "
      "shows as a colour, a word and a vibration."}},
    {"today",
     {"دخول يومي", "Daily drop-in"},
     {"من شاشة الحضور اضغط «دخول يومي» ← اختر الخطة ← أكّد المبلغ. لا يُنشأ عضو.",
      "On Check-in tap Daily entry → pick the plan → confirm the amount. No member is created."}},
    {"refresh",
     {"تجديد", "Renewal"},
     {"عند ظهور «منتهٍ» اضغط «تجديد الآن» ← اختر الخطة ← أكّد الدفع. التجديد قبل الانتهاء يبدأ من نهاية الاشتراك "
      "الحالي.",
      "When a check-in shows Expired, tap Renew now → pick the plan → confirm the payment. Renewing early starts from "
      "the current end date."}},
    {"sync",
     {"ماذا يعني شريط المزامنة؟", "What does the sync bar mean?"},
     {"الشريط العلوي يخبرك متى تمت آخر مزامنة وكم عملية تنتظر الرفع. رمادي: كل شيء مرفوع. كهرماني: عمليات محفوظة على "
      "الهاتف تنتظر الاتصال. أحمر: لم تتم مزامنة منذ أكثر من يوم — افتح الإنترنت واضغط الشريط.",
      "The top strip says when the last sync happened and how many operations are waiting. Grey: everything is "
      "uploaded. Amber: work saved on the phone, waiting for a connection. Red: no sync for over a day — connect and "
      "tap the strip."}},
}};

// ---- legal summaries ----

inline constexpr AppText termsTitle{"شروط الاستخدام", "Terms of use"};
inline constexpr AppText privacyTitle{"سياسة الخصوصية", "Privacy policy"};
// Fits both the terms and the privacy page, since it names neither, so a change of wording shows
// on both if both use it.
inline constexpr AppText offlineSummary{"هذا ملخص يعمل بلا اتصال؛ النسخة الكاملة على الإنترنت.",
                                        "This is an offline summary; the full text is online."};
// Ends with a space in both languages because the version follows directly; without it the number
// would stick to the word.
inline constexpr AppText termsVersionPrefix{"نسخة الشروط ", "Terms version "};
inline constexpr AppText fullVersion{"النسخة الكاملة", "Full version"};

// One array element is one paragraph, so the page can space them itself and the texts need no line
// breaks. These are summaries: the binding detail is in the full text that offlineSummary
// mentions.
inline constexpr std::array<AppText, 2> termsParagraphs{{
    {"مالك النادي مسؤول عن صحة البيانات المدخلة وعن صلاحيات موظفيه.",
     "The gym owner is responsible for the accuracy of entered data and for their staff's permissions."},
    {"قد نحدّث الشروط، ويُعلَم مالك النادي بأي تغيير جوهري.",
     "We may update these terms; the gym owner is informed of any material change."},
}};

// Each paragraph makes a statement about what the app and the service do, such as removing the
// local copy on sign-out or where reminders are sent. Code that changes what is stored, sent or
// deleted can make one of them untrue, so read them again with such a change and keep the two
// languages saying the same.
inline constexpr std::array<AppText, 4> privacyParagraphs{{
    {"نخزّن بيانات النادي وأعضائه (الاسم، الهاتف، الاشتراكات، الحضور) لتشغيل الخدمة فقط، على خوادم مؤمّنة، ولا نبيعها "
     "لأي طرف.",
     "We store the gym's and its members' data (name, phone, subscriptions, attendance) only to run the service, on "
     "secured servers, and never sell it to anyone."},
    {"تُحفظ نسخة محلية من البيانات على هذا الهاتف ليعمل التطبيق بلا إنترنت، وتُحذف عند تسجيل الخروج.",
     "A local copy of the data is kept on this phone so the app works offline; it is deleted on sign-out."},
    {"تُرسل رسائل التذكير والبطاقات إلى أعضاء النادي عبر واتساب أو الرسائل القصيرة حسب إعدادات النادي.",
     "Reminder and card messages are sent to the gym's members over WhatsApp or SMS, according to the gym's "
     "settings."},
    {"يمكن لمالك النادي طلب تصدير بياناته أو حذفها بالتواصل معنا.",
     "The gym owner can request an export or deletion of their data by contacting us."},
}};

// ---- what's new ----

inline constexpr AppText whatsNewTitle{"ما الجديد", "What's new"};
// Joined with a version string, so the space at the end belongs to the text: with "0.8.1" it gives
// "Version 0.8.1".
inline constexpr AppText versionPrefix{"الإصدار ", "Version "};

// One release: version and "YYYY-MM-DD" date in Western digits, its notes in order.
struct ReleaseEntry {
    // Text and not a number, since a version with two dots has no numeric form. Compare versions
    // part by part: as plain text "0.10.0" would sort before "0.9.0".
    const char* version;
    const char* date;
    // A view that owns nothing. It lets releases with one note and with seven share this type, but
    // the notes must outlive the entry; the arrays below do, as constants at namespace scope,
    // while a temporary list would leave it dangling.
    std::span<const AppText> notes;
};

namespace releasenotes {
// Named after the version without its dots, so 0.9.0 is v090. A new release takes two steps: an
// array like this one, and a line at the top of releaseHistory that points to it. An array without
// that line compiles but is never shown by the history.
inline constexpr std::array<AppText, 2> v090{{
    {"نسخة ويندوز من كورفان لحاسوب الاستقبال، مع قائمة جانبية على الشاشات العريضة.",
     "korvane for Windows on the front-desk PC, with a side menu on wide screens."},
    {"«وضع القارئ» في الحضور: قارئ باركود USB/بلوتوث، والنتيجة تختفي وحدها.",
     "Check-in “Reader mode”: USB/Bluetooth barcode readers, results clear by themselves."},
}};
// The size counts notes, not lines: a note is one pair of Arabic and English, even where its text
// runs over several literals.
inline constexpr std::array<AppText, 2> v081{{
    {"حالة «سيبدأ قريباً» للاشتراك الذي لم يبدأ بعد، مع فلتر في قائمة الأعضاء وزر «تعديل البداية».",
     "“Starting soon” status for subscriptions that haven’t started, with a members filter and an “Edit start date” "
     "button."},
    {"الحضور قبل بداية الاشتراك ممنوع افتراضياً، ويمكن للموظف السماح بالدخول استثناءً مع شارة «استثناء» في السجل.",
     "Check-in before the start date is refused by default; staff can allow entry as an exception, marked "
     "“Exception” in the log."},
}};
// The longest list here. The size in the type goes with the number of pairs, so a note added or
// taken out changes the 7 as well; the history needs no edit, because its span takes the length
// from the array.
inline constexpr std::array<AppText, 7> v080{{
    {"لا تسجيل خروج عند انقطاع الإنترنت — شريط «لا اتصال» وتبقى داخل التطبيق.",
     "No sign-out when the internet drops — a “no connection” bar, and you stay in the app."},
    {"أسماء الأعضاء وأرقامهم فريدة، مع اقتراح الأسماء الموجودة أثناء الكتابة.",
     "Member names and numbers are unique, with suggestions of existing names as you type."},
    {"صور الأعضاء تُرفع إلى الخادم وتظهر على كل أجهزة النادي.",
     "Member photos upload to the server and show on every gym device."},
    {"صفحة الإشعارات وجرس بعدّاد في الشاشة الرئيسية، وإشعار للمالك عند تسجيل موظف دفعة.",
     "A notifications page and a bell with a badge on the home screen, and an owner alert when staff record a "
     "payment."},
    {"حساب «حضور فقط» للباب.", "A check-in-only account for the door."},
    {"تعديل وحذف المصاريف، تعديل الاشتراك، وزر «تمديد» للاشتراك الساري.",
     "Edit and delete expenses, edit a subscription, and an “Extend” button for a running subscription."},
    {"حذف الحساب من الإعدادات، وتنبيه بالتحديثات الجديدة.",
     "Account deletion from Settings, and alerts for new updates."},
}};
// Notes are kept as they were for their release. The optional phone number named here is still the
// rule in the gym form, where an empty phone passes the check, but a later change of such a rule
// belongs in a new release's notes.
inline constexpr std::array<AppText, 2> v070{{
    {"رقم الهاتف اختياري، وطلبه عند الحضور.", "The phone number is optional, and is asked for at check-in."},
    {"تنبيه صوتي للاشتراك المنتهي.", "A sound alert for an expired subscription."},
}};
// The history goes from 0.7.0 straight to this one. Nothing works out the next version by
// counting, so a gap in the numbers does no harm. Even a single note needs the double braces: the
// outer pair is for std::array, the inner one for the array it wraps.
inline constexpr std::array<AppText, 1> v050{{
    {"اسم جديد: كورفان (korvane)، بالشعار الجديد في التطبيق والبطاقة.",
     "New name: korvane, with the new logo in the app and on the member card."},
}};
inline constexpr std::array<AppText, 1> v040{{
    {"نساء ورجال: الجنس عند التسجيل، خطط خاصة بالنساء أو الرجال، وإحصاءات الأعضاء والحضور لكل فئة.",
     "Women and men: gender at registration, plans for women only or men only, and member and attendance figures "
     "for each group."},
}};
// The English quotes are escaped because they are the same character that ends the literal; the
// curly quotes and the Arabic ones in other notes need no escape.
inline constexpr std::array<AppText, 3> v030{{
    {"«نسيت كلمة المرور؟» على شاشة الدخول.", "\"Forgot password?\" on the sign-in screen."},
    {"شاشة افتتاح جديدة.", "A new opening screen."},
    {"دفتر الصندوق يطرح المصاريف.", "The cash book subtracts expenses."},
}};
// This release and the first one carry the same date, so the date alone cannot order the history.
// The position in releaseHistory does, which is why a new entry must go in at the right place and
// not just anywhere.
inline constexpr std::array<AppText, 3> v020{{
    {"واتساب النادي: اربط رقم ناديك لإرسال البطاقات والإيصالات تلقائياً.",
     "Gym WhatsApp: link your gym number to send cards and receipts automatically."},
    {"أرقام الهواتف السورية الجديدة (091، 092، 097…) تُقبل، ورمز الدولة يظهر دائماً على اليسار.",
     "New Syrian numbers (091, 092, 097…) are accepted, and the country code always shows on the left."},
    {"شاشات الترحيب بصور جديدة، والحضور بثلاث طرق: الكاميرا والرقم والاسم.",
     "New photos on the welcome slides, and check-in three ways: camera, number and name."},
}};
// The end of the history: with the newest release first, these notes come last on the page.
inline constexpr std::array<AppText, 5> v010{{
    {"تسجيل الدخول برقم الهاتف وحفظ الجلسة للعمل بلا إنترنت.",
     "Sign in by phone number, with the session saved for offline use."},
    {"المظهر الداكن والفاتح، العربية والإنجليزية، الأرقام الشرقية والغربية.",
     "Dark and light themes, Arabic and English, Eastern and Western digits."},
    {"شريط المزامنة ومحرك المزامنة بلا تكرار.", "Sync bar and a sync engine with no duplicates."},
    {"الإعدادات: بيانات النادي، الخطط، الموظفون، التذكيرات، تغيير كلمة المرور.",
     "Settings: gym details, plans, staff, reminders, change password."},
    {"التهيئة الأولى، ودليل الاستخدام، والأسئلة الشائعة، وصفحة الدعم.",
     "First-launch intro, user guide, FAQ and support page."},
}};
}  // namespace releasenotes

// Newest first. Fixed in the app; the server's notes of an update are another thing.
inline constexpr std::array<ReleaseEntry, 9> releaseHistory{{
    {"0.9.0", "2026-11-13", releasenotes::v090},
    {"0.8.1", "2026-11-12", releasenotes::v081},
    {"0.8.0", "2026-11-04", releasenotes::v080},
    {"0.7.0", "2026-10-24", releasenotes::v070},
    {"0.5.0", "2026-10-17", releasenotes::v050},
    {"0.4.0", "2026-10-04", releasenotes::v040},
    {"0.3.0", "2026-10-02", releasenotes::v030},
    {"0.2.0", "2026-09-25", releasenotes::v020},
    {"0.1.0", "2026-09-25", releasenotes::v010},
}};

// ---- updates ----

inline constexpr AppText updateAvailablePrefix{"تحديث متوفر ", "Update available "};
// The banner's words are separate texts: the one above ends in a space for the new version to
// follow, while this one and the next stand alone as labels.
inline constexpr AppText downloadUpdate{"تحميل التحديث", "Download update"};
inline constexpr AppText closeBanner{"إغلاق", "Close"};
// Goes with the explanation below, whose {running} and {min} are filled in by name. Both names
// must stay in both languages, spelt alike, but may move within the sentence, since a translation
// can need another word order.
inline constexpr AppText updateRequiredTitle{"يجب التحديث للمتابعة", "Update required to continue"};
// "Your version {running} is older than the oldest supported one ({min}). …"
inline constexpr AppText updateRequiredExplanation{
    "نسختك {running} أقدم من أقدم نسخة مدعومة ({min}). حمّل التحديث ثم افتح التطبيق من جديد.",
    "Your version {running} is older than the oldest supported one ({min}). Download the update, then open the app "
    "again."};
// A separate text and not part of the explanation above, so it can be shown without filling in any
// versions.
inline constexpr AppText dataSavedHere{"بياناتك محفوظة على هذا الهاتف", "Your data is saved on this phone"};

}  // namespace korvane::settings::helptexts
