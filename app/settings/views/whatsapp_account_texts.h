/*
 * Holds the wording for linking a gym's WhatsApp number and for the account pages, as compile-time
 * pairs of Arabic and English. Nothing is chosen or joined here: the code that uses a pair picks
 * the language and puts the number, code or date next to the pieces. Names ending in Prefix, and a
 * few others, are such pieces, and their outer spaces are part of the text. Arabic comes first in
 * each pair; both halves are text, so a swap would compile and show the wrong language.
 */
#pragma once
// Texts of the WhatsApp link page, its settings row, and the account pages (about,
// licences, contact, account deletion, data export).
#include "app/frame/texts.h"

namespace korvane::settingsviews::texts {

using frame::AppText;

// ---- WhatsApp link ----
inline constexpr AppText gymWhatsApp{"واتساب النادي", "Gym WhatsApp"};
inline constexpr AppText trialService{"خدمة تجريبية", "Trial service"};
// Adjacent literals join with nothing between them, so the space before the closing quote is
// needed: without it the English would read "the number.Use a number". The comma alone separates
// the two languages.
inline constexpr AppText trialServiceBody{
    "يتم الإرسال من رقم النادي نفسه عبر خدمة غير رسمية، وقد يحظر واتساب الرقم. استخدم رقماً مخصصاً للنادي فقط.",
    "Messages go out from the gym's own number through an unofficial service, and WhatsApp may ban the number. "
    "Use a number dedicated to the gym."};
inline constexpr AppText numberLabel{"رقم واتساب النادي", "Gym WhatsApp number"};
// Ends in a space because a sample number follows; alone it is half a sentence.
inline constexpr AppText numberHintPrefix{"رقم مخصص للنادي، مثل ", "A number just for the gym, like "};
inline constexpr AppText saveNumber{"حفظ الرقم", "Save number"};
inline constexpr AppText numberInvalid{"رقم الهاتف غير صحيح. اكتبه كما يظهر على الهاتف.",
                                       "That phone number isn't valid. Type it as it appears on the phone."};
inline constexpr AppText numberSaved{"حُفظ الرقم.", "Number saved."};
inline constexpr AppText preparing{"جارٍ تجهيز الربط…", "Preparing the link…"};
inline constexpr AppText linked{"مرتبط", "Linked"};
inline constexpr AppText linkedSince{"مرتبط منذ ", "Linked since "};
// With a count of 12 and a total of 200 the pieces give "Sent today: 12 of 200". Without a total,
// this piece and the count already read as complete, which is why " of " is kept apart with a
// space on both sides.
inline constexpr AppText sentToday{"أُرسلت اليوم: ", "Sent today: "};
inline constexpr AppText sentTodayOf{" من ", " of "};
inline constexpr AppText unlink{"فصل الربط", "Unlink"};
// This and the next two are stops with different ways out: paused is the platform's doing and
// offers the gym no step, disconnected asks for a new link, and banned needs another number first.
// Mixing them up would send the user to a step that doesn't help.
inline constexpr AppText paused{"أوقفت المنصّة الإرسال.", "The platform has paused sending."};
inline constexpr AppText disconnected{"انقطع الربط. أعد الربط لتعود الرسائل التلقائية.",
                                      "The link dropped. Link again to resume automatic messages."};
inline constexpr AppText banned{"أبلغ واتساب بحظر هذا الرقم. استخدم رقماً آخر ثم اربطه.",
                                "WhatsApp reported this number as banned. Use another number, then link it."};
inline constexpr AppText linkAgain{"إعادة الربط", "Link again"};
inline constexpr AppText waitingToLink{"بانتظار الربط", "Waiting to link"};
inline constexpr AppText link{"ربط", "Link"};
// Names both typing and saving, since a number that is typed but not saved isn't enough to link.
inline constexpr AppText saveNumberFirst{"اكتب رقم النادي واحفظه أولاً.", "Enter and save the gym number first."};
inline constexpr AppText notLinked{"غير مرتبط — الرسائل التلقائية لا تُرسل.",
                                   "Not linked — automatic messages aren't sent."};
// The arrows point the way each language reads: ← to the next step in Arabic, → in English.
// Right-to-left display mirrors brackets but not arrows, so they have to be typed in the right
// direction. The menu names are WhatsApp's and go stale if it renames them.
inline constexpr AppText scanSteps{
    "على الهاتف الذي يحمل رقم النادي: افتح واتساب ← الإعدادات ← الأجهزة المرتبطة ← ربط جهاز، ثم امسح الرمز.",
    "On the phone with the gym number: open WhatsApp → Settings → Linked devices → Link a device, then scan the "
    "code."};
inline constexpr AppText qrLabel{"رمز QR لربط واتساب النادي", "QR code to link the gym WhatsApp"};
// Opens with "or", so it makes sense after the QR code or the scan steps; the pairing code goes
// after the space.
inline constexpr AppText pairingCodePrefix{"أو أدخل رمز الاقتران: ", "Or enter the pairing code: "};
inline constexpr AppText waitingForScan{"بانتظار المسح…", "Waiting for the scan…"};
// Says that the renewal has already happened, so it fits once the new code is on screen.
inline constexpr AppText codeRenewed{"انتهت صلاحية الرمز فجُدّد تلقائياً.", "The code expired and was renewed."};
// Linking again wouldn't help in this state, hence the pointer to support.
inline constexpr AppText notSetUp{"الإرسال عبر واتساب غير مفعّل لهذا النادي بعد. تواصل مع الدعم.",
                                  "WhatsApp sending isn't set up for this gym yet. Contact support."};
inline constexpr AppText unlinkTitle{"فصل رقم واتساب؟", "Unlink the WhatsApp number?"};
// Sets out what stops and what stays, so it has to change along with what unlinking does.
inline constexpr AppText unlinkBody{"يتوقف الإرسال التلقائي للبطاقات والتذكيرات. تبقى المشاركة اليدوية متاحة.",
                                    "Automatic cards and reminders stop. Manual sharing still works."};
inline constexpr AppText numberUnlinked{"فُصل الرقم.", "Number unlinked."};
inline constexpr AppText receiptTitle{"إرسال إيصال واتساب بعد كل دفعة", "Send a WhatsApp receipt after every payment"};
// Names the receipt's contents and both occasions, renewal and drop-in; a receipt with other
// fields needs new wording here.
inline constexpr AppText receiptSubtitle{"يصل للعضو إيصال بالمبلغ والخطة والتاريخ بعد التجديد أو الدخول اليومي.",
                                         "The member gets the amount, plan and date after a renewal or a drop-in."};
inline constexpr AppText saveAdvice{
    "اطلب من الأعضاء حفظ رقم النادي: الرسائل إلى من حفظ الرقم أقل عرضة للحظر.",
    "Ask members to save the gym's number: messages to people who saved it are less likely to be blocked."};
// Gives state and remedy in one line, while notLinked gives the state and its effect without
// asking for an action.
inline constexpr AppText relink{"واتساب غير مرتبط — أعد الربط", "WhatsApp not linked — link again"};

// ---- About and licences ----
inline constexpr AppText aboutTitle{"عن كورفان", "About korvane"};
// The offline claim has exceptions with texts of their own: contactMissing, deletionNeedsInternet
// and exportOffline.
inline constexpr AppText tagline{"إدارة النادي من هاتف واحد — يعمل بلا إنترنت.",
                                 "Run your gym from one phone — works offline."};
inline constexpr AppText versionPrefix{"الإصدار ", "Version "};
// Opens a bracket and doesn't close it, so the joining code has to add the ")": version 2.1 with
// build 40 reads "Version 2.1 (build 40)".
inline constexpr AppText buildPrefix{" (بناء ", " (build "};
inline constexpr AppText gymLabel{"النادي", "Gym"};
inline constexpr AppText termsVersionPrefix{"نسخة الشروط ", "Terms version "};
inline constexpr AppText licencesTitle{"التراخيص مفتوحة المصدر", "Open-source licences"};
inline constexpr AppText licencesLoading{"جارٍ تحميل التراخيص…", "Loading the licences…"};

// ---- Contact ----
inline constexpr AppText contactTitle{"تواصل معنا", "Contact us"};
inline constexpr AppText contactIntro{"فريق كورفان جاهز لمساعدتك. اختر الطريقة الأنسب:",
                                      "The korvane team is here to help. Pick a channel:"};
// The channels are fetched over the network, not written here, so a device that hasn't loaded them
// yet has none to list.
inline constexpr AppText contactMissing{
    "لم تُضبط قنوات الدعم بعد. افتح التطبيق مع اتصال بالإنترنت لجلبها.",
    "Support channels aren't configured yet. Open the app with an internet connection to load them."};
inline constexpr AppText channelWhatsApp{"واتساب", "WhatsApp"};
inline constexpr AppText channelPhone{"اتصال هاتفي", "Phone call"};
inline constexpr AppText channelEmail{"بريد إلكتروني", "Email"};
// Names no app, so one text fits the WhatsApp, phone and email channels alike.
inline constexpr AppText appOpenFailed{"تعذّر فتح التطبيق المطلوب على هذا الجهاز.",
                                       "Couldn't open that app on this device."};

// ---- Account deletion ----
inline constexpr AppText deleteTitle{"حذف حسابي وبياناتي", "Delete my account and data"};
// The 30 days stand in four places, both languages here and in deleteStaffBody, and a new period
// has to reach all four. This text announces the loss of the gym's data and the staff accounts, so
// it doesn't fit an employee, whose request removes one account.
inline constexpr AppText deleteOwnerBody{
    "عند تأكيد الطلب يتواصل فريق كورفان معك، ثم تُؤرشف بيانات النادي (الأعضاء والاشتراكات والدفعات والحضور) وتُحذف "
    "خلال 30 يوماً، وتُزال حسابات الموظفين. لا يمكن التراجع بعد الحذف.",
    "Once the request is confirmed, the korvane team contacts you; the gym's data (members, subscriptions, payments "
    "and attendance) is archived and deleted within 30 days, and staff accounts are removed. This cannot be undone "
    "after deletion."};
// Counts its 30 days from the team's confirmation and says that the gym's data stays, the opposite
// of deleteOwnerBody.
inline constexpr AppText deleteStaffBody{
    "سيُحذف حسابك من النادي خلال 30 يوماً بعد تأكيد الفريق. بيانات النادي تبقى لمالكه.",
    "Your account is removed from the gym within 30 days after the team confirms. The gym's data stays with its "
    "owner."};
inline constexpr AppText noteLabel{"ملاحظة (اختياري)", "Note (optional)"};
inline constexpr AppText sendDeletion{"أرسل طلب الحذف", "Send deletion request"};
inline constexpr AppText deletionReceived{"تم استلام طلبك", "Your request has been received"};
// Sending the request isn't the end of it: the team confirms by phone first, so the wording speaks
// of contact and not of a finished deletion.
inline constexpr AppText deletionFollowUp{
    "سنتواصل معك على رقم هاتفك لتأكيد الطلب. يمكنك أيضاً متابعة الطلب من صفحة الحذف على الموقع.",
    "We will contact you on your phone number to confirm. You can also follow the request on the deletion page of "
    "the site."};
inline constexpr AppText deletionNeedsInternet{"يلزم اتصال بالإنترنت لإرسال الطلب.",
                                               "An internet connection is needed to send the request."};

// ---- Data export ----
inline constexpr AppText exportTitle{"تصدير كل البيانات (Excel)", "Export all data (Excel)"};
// A promise about the format: changing the exported columns without teaching the import to read
// them would make it false.
inline constexpr AppText exportSubtitle{"ملف واحد بكل الأعضاء والاشتراكات والدفعات، يُعاد استيراده كما هو",
                                        "One file with every member, subscription and payment, ready to re-import"};
inline constexpr AppText exportOffline{"التصدير يحتاج اتصالاً بالإنترنت.", "Export needs an internet connection."};
// Mentions the hour but not how many exports fit in it, so that count can change without touching
// the text. Kept apart from exportOffline because waiting helps here and reconnecting helps there.
inline constexpr AppText exportRateLimited{"طلبات تصدير كثيرة خلال ساعة. حاول بعد قليل.",
                                           "Too many exports this hour. Please try again later."};

}  // namespace korvane::settingsviews::texts
