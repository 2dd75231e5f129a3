/*
 * Holds pairs of one Arabic and one English string as compile-time constants, Arabic first. The
 * reader of a pair chooses the side by language. Being inline, each constant is one object however
 * many sources include the header. Some entries are pieces of a longer phrase, so the spaces at
 * their ends belong to the text.
 */
#pragma once
// The texts of the card settings page (its messages live with the page's state).
#include "app/frame/app_localizations.h"

namespace korvane::cards::settingstexts {

using frame::AppText;

inline constexpr AppText title{"بطاقات العضوية", "Membership cards"};
inline constexpr AppText preview{"معاينة", "Preview"};
inline constexpr AppText templates{"القالب", "Template"};
inline constexpr AppText identity{"هوية النادي على البطاقة", "Gym identity on the card"};

inline constexpr AppText useIdentity{"استخدام لون النادي وشعاره", "Use the gym's colour and logo"};
inline constexpr AppText useIdentityNote{"يظهر لون النادي وشعاره واسمه على البطاقة بدل علامة كورفان.",
                                         "The gym's colour, logo and name replace the korvane mark on the card."};
inline constexpr AppText gymColour{"لون النادي", "Gym colour"};
// The trailing space parts these words from what is appended; trimming it would run them together.
inline constexpr AppText pickColour{"اختيار اللون ", "Pick colour "};
inline constexpr AppText colourCode{"رمز اللون", "Colour code"};
// The pattern is the same in both languages.
inline constexpr AppText colourHint{"#RRGGBB", "#RRGGBB"};
inline constexpr AppText gymLogo{"شعار النادي", "Gym logo"};
// Only tells the user the types and the limit and enforces neither; a new limit has to be written
// in both languages.
inline constexpr AppText logoTypes{"PNG أو JPG أو WebP حتى 2 ميغابايت.", "PNG, JPG or WebP up to 2 MB."};
inline constexpr AppText noLogo{"لا شعار بعد — يظهر أول حرف من اسم النادي.",
                                "No logo yet — the first letter of the gym name is shown."};
inline constexpr AppText uploadImage{"رفع صورة", "Upload image"};
// The title of the file dialog that picks the logo.
inline constexpr AppText chooseLogo{"اختيار شعار النادي", "Choose the gym logo"};

inline constexpr AppText showLogo{"إظهار شعار النادي", "Show the gym logo"};
inline constexpr AppText showPhone{"إظهار هاتف النادي", "Show the gym phone"};
inline constexpr AppText autoSend{"إرسال البطاقة تلقائياً عند التسجيل", "Send the card automatically on sign-up"};
inline constexpr AppText autoSendNote{"تصل على واتساب لكل عضو جديد له رقم هاتف.",
                                      "Every new member with a phone gets it on WhatsApp."};
inline constexpr AppText resend{"إعادة الإرسال عند التجديد", "Send again on renewal"};

// The fictional member of the previews.
inline constexpr AppText sampleName{"زياد كرم", "Ziad Karam"};
// Pieces for a phrase such as "Membership card of Ziad Karam, number 12".
inline constexpr AppText cardOf{"بطاقة عضوية ", "Membership card of "};
inline constexpr AppText numberSep{"، رقم ", ", number "};

}  // namespace korvane::cards::settingstexts
