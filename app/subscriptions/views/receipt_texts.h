/*
 * Holds the wording of the receipt screen as pairs, Arabic first and English second, from which
 * pick(english) takes one when a text is shown. Several entries are fragments that the receipt
 * code joins with an id, a reason, a gym name or a path, so their closing spaces are part of the
 * text. The pairs are compile-time constants and share no state.
 */
#pragma once
// Texts of the receipt screen and the payment reversal.
#include "app/frame/app_localizations.h"

namespace korvane::subscriptions::texts::receipt {

using frame::AppText;

inline constexpr AppText title{"إيصال", "Receipt"};
inline constexpr AppText missing{"هذه الدفعة غير موجودة على هذا الهاتف.", "This payment isn't on this phone."};
inline constexpr AppText notSynced{"لم تصل إلى الخادم بعد، تُرسل عند المزامنة.",
                                   "Not on the server yet; it syncs automatically."};
inline constexpr AppText share{"مشاركة الإيصال", "Share receipt"};
inline constexpr AppText reverse{"عكس الدفعة", "Reverse payment"};

inline constexpr AppText paymentReceipt{"إيصال دفع", "Payment receipt"};
inline constexpr AppText paymentReversal{"إيصال عكس دفعة", "Payment reversal"};
inline constexpr AppText date{"التاريخ", "Date"};
inline constexpr AppText recordedBy{"سجّلها", "Recorded by"};
inline constexpr AppText reason{"السبب", "Reason"};
inline constexpr AppText reference{"الرقم المرجعي", "Reference"};
// The shortened payment id follows directly, as in "Reverses payment 1a2b3c4d", so the final space
// must stay in both languages.
inline constexpr AppText reversesPrefix{"عكس للدفعة ", "Reverses payment "};
// Followed by the stored reason, or by a dash when there is none.
inline constexpr AppText reversedPrefix{"عُكست هذه الدفعة. السبب: ", "This payment was reversed. Reason: "};

inline constexpr AppText sharedFromPrefix{"إيصال من ", "Receipt from "};
// Shown when no image file was produced. When the file exists but was not shared, imageReadyAt is
// used instead.
inline constexpr AppText imageFailed{"تعذّر تجهيز صورة الإيصال. حاول مرة أخرى.",
                                     "Couldn't prepare the receipt image. Try again."};
// A payment id that cannot name a file in the temporary folder (ids arrive by pull).
// Followed by the file's path.
inline constexpr AppText imageReadyAt{"صورة الإيصال جاهزة في: ", "The receipt image is ready at: "};
inline constexpr AppText cannotShare{"لا يمكن مشاركة هذا الإيصال.", "This receipt can't be shared."};

inline constexpr AppText reverseTitle{"عكس هذه الدفعة؟", "Reverse this payment?"};
inline constexpr AppText reverseMessage{
    "تُسجَّل دفعة سالبة بنفس المبلغ ويُلغى الاشتراك المرتبط بها. لا يمكن التراجع عن العكس.",
    "A negative payment of the same amount is recorded and the linked subscription is cancelled. A reversal can't be "
    "undone."};
inline constexpr AppText reverseConfirm{"اعكس الدفعة", "Reverse payment"};
inline constexpr AppText reverseReason{"سبب العكس", "Reason for the reversal"};
// Handed to the prompt as the message for an empty reason field.
inline constexpr AppText reverseReasonRequired{"اكتب سبب العكس.", "Enter the reason."};
// The message after a successful reversal. The enclosing texts namespace has a short label also
// called reversed, so the qualifier decides which of the two is shown.
inline constexpr AppText reversed{"عُكست الدفعة.", "Payment reversed."};

}  // namespace korvane::subscriptions::texts::receipt
