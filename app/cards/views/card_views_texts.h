#pragma once
// Texts of the card page, the card row on the member page and the QR sheet.
#include "app/frame/app_localizations.h"

namespace korvane::cards::viewtexts {

using frame::AppText;

inline constexpr AppText membershipCard{"بطاقة العضوية", "Membership card"};
// The card's accessible name: start + member name + middle + membership number.
inline constexpr AppText cardLabelStart{"بطاقة عضوية ", "Membership card of "};
inline constexpr AppText cardLabelMiddle{"، رقم ", ", number "};
inline constexpr AppText portrait{"طولية", "Portrait"};
inline constexpr AppText square{"مربّعة", "Square"};
inline constexpr AppText whatsAppSettings{"إعدادات واتساب", "WhatsApp settings"};
inline constexpr AppText sendOnWhatsApp{"إرسال على واتساب", "Send on WhatsApp"};
inline constexpr AppText addNumber{"إضافة رقم", "Add a number"};
inline constexpr AppText share{"مشاركة", "Share"};
inline constexpr AppText saveImage{"حفظ صورة", "Save image"};
inline constexpr AppText showQr{"عرض QR للمسح", "Show QR to scan"};
inline constexpr AppText imageFailed{"تعذّر تجهيز صورة البطاقة. حاول مرة أخرى.",
                                     "Couldn't prepare the card image. Try again."};
// Followed by the file's path.
inline constexpr AppText imageSavedTo{"حُفظت الصورة في: ", "Image saved to: "};
inline constexpr AppText imageReadyAt{"الصورة جاهزة في: ", "The image is ready at: "};
inline constexpr AppText memberGone{"هذا العضو غير موجود أو حُذف.", "This member doesn't exist or was deleted."};
inline constexpr AppText qrHint{"وجّه كاميرا الاستقبال إلى هذا الرمز.", "Point the reception camera at this code."};
inline constexpr AppText close{"إغلاق", "Close"};

}  // namespace korvane::cards::viewtexts
