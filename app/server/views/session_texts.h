/*
 * Holds the wording of the sign-in, password-recovery, sign-out, change-password and onboarding
 * screens, and declares the functions that choose among it. An AppText lists the Arabic wording
 * first and the English second; otherLanguage alone is swapped, because it names the language the
 * user would switch to. The functions take the language or the gym context and return finished
 * strings or links. They keep no state, so they can be called in any order and as often as a form
 * changes.
 */
#pragma once
// Texts and rules of the session screens, free of views so they can be tested.
#include "app/frame/gym_context.h"
#include "app/frame/texts.h"
#include "app/server/api_error.h"
#include "platform/plugins/api/safe_link.h"

#include <QString>
#include <QUrl>

#include <exception>

namespace korvane::sessionviews {

namespace texts {

using frame::AppText;

// Sign-in. The language switch names the other language, in that language.
inline constexpr AppText otherLanguage{"English", "العربية"};
// The English equals signInButton but the Arabic is longer, so the title and the button need
// separate constants.
inline constexpr AppText signInTitle{"تسجيل الدخول", "Sign in"};
inline constexpr AppText signInSubtitle{"أدخل رقم هاتفك وكلمة المرور التي أعطاك إياها مالك النادي.",
                                        "Enter your phone number and the password the gym owner gave you."};
inline constexpr AppText passwordLabel{"كلمة المرور", "Password"};
inline constexpr AppText forgotPassword{"نسيت كلمة المرور؟", "Forgot your password?"};
// serverUnreachable quotes this label in both languages; change the two together.
inline constexpr AppText signInButton{"دخول", "Sign in"};
inline constexpr AppText privacyPolicy{"سياسة الخصوصية", "Privacy policy"};
inline constexpr AppText termsOfUse{"شروط الاستخدام", "Terms of use"};
// Used by validatePasswordChange when the current password is empty and the server reported no
// error for it.
inline constexpr AppText enterPassword{"اكتب كلمة المرور.", "Enter your password."};
// Names both fields on purpose of the shared case: loginErrorText returns it for unauthenticated
// and validationFailed alike.
inline constexpr AppText wrongCredentials{
    "رقم الهاتف أو كلمة المرور غير صحيحة. تحقق منهما، وإن نسيت كلمة المرور اطلبها من مالك النادي.",
    "Wrong phone number or password. Check both; if you forgot the password, ask the gym owner."};
// The quoted button name must match signInButton, or the advice points at a label that is not on
// the screen.
inline constexpr AppText serverUnreachable{
    "تعذّر الوصول إلى الخادم. تحقق من الإنترنت ثم اضغط «دخول» مرة أخرى.",
    "Couldn't reach the server. Check the internet connection, then tap Sign in again."};

// Password recovery and support.
inline constexpr AppText recoverTitle{"استعادة كلمة المرور", "Recover your password"};
// Promises a change at first sign-in, which temporaryPasswordNote then asks for; the two texts
// must tell the same story.
inline constexpr AppText recoverOwner{
    "مالك النادي: راسل الدعم عبر واتساب، ونرسل لك كلمة مرور مؤقتة تغيّرها عند أول دخول.",
    "Gym owner: message support on WhatsApp and we will send a temporary password that you change at first sign-in."};
// Spells out the menu path to the staff settings, so it has to follow any renaming there. The
// Arabic arrow points left because the text runs right to left.
inline constexpr AppText recoverStaff{"موظف؟ اطلب من مالك النادي إعادة تعيين كلمتك من الإعدادات ← الموظفون.",
                                      "Staff? Ask the gym owner to reset your password from Settings → Staff."};
inline constexpr AppText messageSupport{"راسل الدعم عبر واتساب", "Message support on WhatsApp"};
inline constexpr AppText supportMissing{"تعذّر تحميل بيانات الدعم. تحقق من الاتصال ثم حاول مجدداً.",
                                        "Could not load the support details. Check your connection and try again."};
// A complete sentence by itself, since forgotPasswordMessage sends it without a number when the
// typed phone text cannot be normalized.
inline constexpr AppText forgotMessage{"مرحباً، نسيت كلمة مرور حسابي في كورفان.",
                                       "Hello, I forgot the password of my korvane account."};
// The leading space separates it from the end of forgotMessage and the trailing one from the
// number: "... account. Sign-in number: +12345".
inline constexpr AppText forgotMessageNumberPrefix{" رقم الدخول: ", " Sign-in number: "};
inline constexpr AppText contactOnWhatsApp{"تواصل معنا عبر واتساب", "Contact us on WhatsApp"};
// Ends in a space so that the phone number can follow directly.
inline constexpr AppText callUsPrefix{"اتصل بنا: ", "Call us: "};
// An unfinished sentence: the support number has to be appended, and the trailing space is part of
// the text.
inline constexpr AppText whatsAppFailedPrefix{"تعذّر فتح واتساب. راسلنا على ", "Couldn't open WhatsApp. Message us on "};
inline constexpr AppText copyNumber{"نسخ الرقم", "Copy number"};
inline constexpr AppText numberCopied{"نُسخ الرقم", "Number copied"};
inline constexpr AppText appOpenFailed{"تعذّر فتح التطبيق المطلوب على هذا الجهاز.",
                                       "Couldn't open that app on this device."};

// Sign-out.
inline constexpr AppText signOutTitle{"تسجيل الخروج؟", "Sign out?"};
// signOutMessage returns this for a count of zero or below; with unsent operations the counted
// warning takes its place.
inline constexpr AppText signOutNothingPending{
    "بيانات النادي محفوظة على الخادم، وستعود عند تسجيل الدخول مرة أخرى.",
    "Your gym data is saved on the server and comes back when you sign in again."};
// "Them" means the unsent operations counted by signOutMessage, so this label makes sense only
// beside that warning. signOutConfirmLabel uses it for counts above zero.
inline constexpr AppText signOutAndDelete{"خروج وحذف العمليات", "Sign out and delete them"};

// Change password.
inline constexpr AppText changePassword{"تغيير كلمة المرور", "Change password"};
inline constexpr AppText chooseNewPassword{"اختر كلمة مرور جديدة", "Choose a new password"};
// Explains why the change is demanded before the user can go on.
inline constexpr AppText temporaryPasswordNote{
    "دخلت بكلمة مرور مؤقتة. اختر كلمة مرور خاصة بك قبل المتابعة.",
    "You signed in with a temporary password. Choose your own before continuing."};
inline constexpr AppText currentPassword{"كلمة المرور الحالية", "Current password"};
inline constexpr AppText newPassword{"كلمة المرور الجديدة", "New password"};
// The 8 repeats the limit in validatePasswordChange; a new limit must be changed in both places
// and in both languages.
inline constexpr AppText atLeast8Characters{"8 أحرف على الأقل.", "At least 8 characters."};
inline constexpr AppText confirmNewPassword{"تأكيد كلمة المرور الجديدة", "Confirm new password"};
inline constexpr AppText saveAndContinue{"حفظ ومتابعة", "Save and continue"};
// Shown only for a new password that is long enough, because the length error takes precedence.
inline constexpr AppText sameAsCurrent{"اختر كلمة مرور مختلفة عن الحالية.",
                                       "Choose a password different from the current one."};
// Compares the confirmation with the new password, even when the new password has an error of its
// own.
inline constexpr AppText passwordsDiffer{"كلمتا المرور غير متطابقتين.", "The passwords don't match."};
// validatePasswordChange never picks this text: it cannot tell whether the current password is
// right, so such an error reaches it through currentServerError.
inline constexpr AppText currentPasswordWrong{"كلمة المرور الحالية غير صحيحة.", "The current password is wrong."};
inline constexpr AppText passwordChanged{"تم تغيير كلمة المرور.", "Password changed."};

// Onboarding: each slide's label reads "Slide 2 of 3".
inline constexpr AppText slidePrefix{"شريحة ", "Slide "};
// Goes between the two numbers; its spaces and the one ending slidePrefix are the label's only
// separators.
inline constexpr AppText slideOf{" من ", " of "};
inline constexpr AppText slideOnePhoneTitle{"هاتف واحد يكفي", "One phone is enough"};
inline constexpr AppText slideOnePhoneText{
    "سجّل الأعضاء، خذ الحضور، واقبض الاشتراكات من هاتف الاستقبال — بلا حاسوب.",
    "Register members, take attendance and collect subscriptions from the reception phone — no computer needed."};
inline constexpr AppText slideOfflineTitle{"يعمل بلا إنترنت", "Works offline"};
inline constexpr AppText slideOfflineText{
    "كل عملية تُحفظ فوراً على الهاتف وتُرفع تلقائياً عند عودة الاتصال. لا شيء يضيع.",
    "Every operation is saved on the phone instantly and uploaded when you're back online. Nothing is lost."};
inline constexpr AppText slideQrTitle{"حضور بمسح QR", "Check-in with a QR scan"};
inline constexpr AppText slideQrText{
    "كل عضو يحمل بطاقة QR على هاتفه. مسحة واحدة تعرض حالته وأيامه المتبقية في أقل من ثانية.",
    "Each member carries a QR card on their phone. One scan shows their status and days left in under a second."};
inline constexpr AppText skip{"تخطي", "Skip"};
inline constexpr AppText getStarted{"ابدأ", "Get started"};

}  // namespace texts

// The error shown under the sign-in form.
QString loginErrorText(const server::ApiException& e, const QString& language);
// The error shown under a form for a failure that is not the server's answer: the
// local-save text when the local database failed, the generic text for anything else.
QString localFailureText(const std::exception_ptr& error, const QString& language);
// The line of the sign-out sheet for `count` unsent operations (0: the reassuring line).
QString signOutMessage(qint64 count, const frame::GymContext& context);
// The confirm button's label. Pass the same count as to signOutMessage, or the button could offer
// to delete operations the line above does not mention.
QString signOutConfirmLabel(qint64 count, const QString& language);
// The prefilled support chat text of the password-recovery sheet.
QString forgotPasswordMessage(const QString& phoneText, const QString& country, const QString& language);

// The change-password fields' errors, in order: current, new, confirmation (empty: valid).
struct PasswordErrors {
    // Each field holds finished, already translated text.
    QString current;
    QString fresh;
    QString confirmation;
    // True only when all three fields are empty, so an error from the server blocks the form just
    // like a local one.
    bool valid() const { return current.isEmpty() && fresh.isEmpty() && confirmation.isEmpty(); }
};
// `currentServerError` is the finished text of the server's last refusal of the current password,
// empty when there is none. It is shown as passed, whatever `language` says.
PasswordErrors validatePasswordChange(const QString& current, const QString& fresh, const QString& confirmation,
                                      const QString& currentServerError, const QString& language);

// Links opened outside the app follow the one link rule.
using platform::isSafeExternalUrl;
// WhatsApp's click-to-chat address for a number, with the message as "?text=".
QUrl supportWhatsAppUri(const QString& chatBase, const QString& number, const QString& message);
// The number goes into the link as given; the caller supplies it in dialable form.
QUrl telUri(const QString& number);

}  // namespace korvane::sessionviews
