/*
 * Holds the wording of the gym and staff pages as compile-time constants, Arabic first and English
 * second in each pair. Texts shared with other pages are references to the one original, so they
 * read the same everywhere; the rest are defined here. Code picks a side with pick(), as
 * gym_details.cpp does, and joins the pieces named prefix or suffix around a value.
 */
#pragma once
// Texts of the gym profile page, the time-zone picker and the staff page with its sheets.
#include "app/frame/texts.h"
#include "app/server/server_texts.h"

namespace korvane::settings::gymtexts {

using frame::AppText;

// A reference, not a copy: a change to the server's text shows here as well. The form uses it for
// failures that are not a refusal by the server.
inline constexpr const AppText& somethingWentWrong = server::texts::unexpectedError;
inline constexpr const AppText& checkHighlightedFields = frame::texts::checkHighlightedFields;
inline constexpr AppText fieldRequired{"هذا الحقل مطلوب.", "This field is required."};
// Half a sentence: the form's phone check adds the isolated sample number and a full stop, so the
// text must not end the sentence itself.
inline constexpr const AppText& phoneInvalidPrefix = frame::texts::signInPhoneInvalidPrefix;
// Followed by the sample alone, with no full stop added.
inline constexpr const AppText& phoneHintPrefix = frame::texts::phoneHintPrefix;
inline constexpr const AppText& phoneSample = frame::texts::phoneSample;
inline constexpr const AppText& showPassword = frame::texts::showPassword;
inline constexpr const AppText& hidePassword = frame::texts::hidePassword;
inline constexpr const AppText& cancel = frame::texts::cancel;

// The gym profile.
inline constexpr AppText gymDetails{"بيانات النادي", "Gym details"};
inline constexpr AppText gymName{"اسم النادي", "Gym name"};
inline constexpr const AppText& gymPhone = frame::texts::gymPhoneLabel;
inline constexpr AppText city{"المدينة", "City"};
inline constexpr AppText timeZone{"المنطقة الزمنية", "Time zone"};
inline constexpr AppText currency{"العملة", "Currency"};
inline constexpr AppText currencyNote{"تغيير العملة لا يعدّل الاشتراكات والدفعات القديمة.",
                                      "Changing the currency does not alter past subscriptions and payments."};
inline constexpr AppText gymLanguage{"لغة النادي الافتراضية", "Gym default language"};
inline constexpr AppText gymLanguageNote{"لغة رسائل التذكير، والواجهة الافتراضية للموظفين الجدد.",
                                         "Language of reminder messages, and the default UI for new staff."};
// The same word on both sides, as with English below: a language is listed under its own name, so
// people find theirs whatever language the app is in.
inline constexpr AppText arabicLanguage{"العربية", "العربية"};
inline constexpr AppText englishLanguage{"English", "English"};
inline constexpr AppText save{"حفظ", "Save"};
inline constexpr AppText saved{"تم الحفظ", "Saved"};
inline constexpr AppText searchZones{"ابحث عن مدينة أو منطقة", "Search for a city or region"};
// Stands in for the list only after a search without results, so it suggests what to type next.
inline constexpr AppText noZoneMatches{"لا مدينة ولا منطقة بهذا الاسم. جرّب اسماً آخر أو اسم العاصمة.",
                                       "No city or region by that name. Try another name, or the capital's."};

// Staff.
inline constexpr AppText staffTitle{"الموظفون", "Staff"};
inline constexpr AppText staffOffline{"لا اتصال — تعرض القائمة آخر نسخة محفوظة.",
                                      "Offline — showing the last saved list."};
inline constexpr AppText noStaffYet{
    "لا موظفين بعد. أضف موظف الاستقبال ليسجّل الحضور من هاتفه.",
    "No staff yet. Add your receptionist so they can check members in from their phone."};
inline constexpr AppText addStaffMember{"إضافة موظف", "Add staff member"};
// The short label of a role; checkinMeaning below explains the same role in a sentence. The two
// have to agree if what the role may do changes, and so do roleStaff and staffMeaning.
inline constexpr AppText roleCheckin{"حضور فقط", "Check-in only"};
inline constexpr AppText roleStaff{"موظف", "Staff"};
inline constexpr AppText stateActive{"فعّال", "Active"};
inline constexpr AppText stateInactive{"موقوف", "Inactive"};
inline constexpr AppText accountType{"نوع الحساب", "Account type"};
inline constexpr AppText checkinMeaning{"تسجيل الحضور فقط — لا يرى الأعضاء ولا المال.",
                                        "Records attendance only — sees no members and no money."};
inline constexpr AppText staffMeaning{"الأعضاء والاشتراكات والدخول اليومي والحضور.",
                                      "Members, subscriptions, daily entries and check-in."};
inline constexpr AppText name{"الاسم", "Name"};
inline constexpr const AppText& phoneNumber = frame::texts::phoneNumberLabel;
inline constexpr AppText temporaryPassword{"كلمة مرور مؤقتة", "Temporary password"};
inline constexpr AppText temporaryPasswordNote{
    "8 أحرف على الأقل. سيُطلب من الموظف تغييرها عند أول دخول.",
    "At least 8 characters. They will be asked to change it on first sign-in."};
// Repeats the figure 8 from temporaryPasswordNote. The number is plain text in both, in Arabic and
// English, so a new minimum length means four edits.
inline constexpr AppText atLeast8{"8 أحرف على الأقل.", "At least 8 characters."};
inline constexpr AppText phoneTaken{"هذا الرقم مسجّل لحساب آخر.", "This number belongs to another account."};
inline constexpr AppText add{"إضافة", "Add"};
// The name from the server's answer goes between the two parts.
inline constexpr AppText addedPrefix{"تمت إضافة ", ""};
// The empty English prefix is intended, since the name comes first there: "Sara" gives "Sara
// added.", while Arabic puts its words and a space before the name and only a full stop after it.
inline constexpr AppText addedSuffix{".", " added."};
inline constexpr AppText resetPassword{"إعادة تعيين كلمة المرور", "Reset password"};
inline constexpr AppText resetNote{"سيخرج الموظف من كل الأجهزة ويدخل بكلمة المرور الجديدة.",
                                   "The staff member is signed out everywhere and signs in with the new password."};
inline constexpr AppText newPassword{"كلمة المرور الجديدة", "New password"};
inline constexpr AppText passwordChanged{"تم تغيير كلمة المرور.", "Password changed."};

}  // namespace korvane::settings::gymtexts
