/*
 * Fixed messages for failed requests and failed saves on the device, each an Arabic and English
 * pair with the Arabic text first. They are compile-time constants with no state, and being inline
 * they have one definition however many sources include the header. Nothing here chooses a
 * message.
 */
#pragma once
// Texts of the server's answers as the desk shows them: failures of a request and of
// a local save.
#include "app/frame/app_localizations.h"

namespace korvane::server::texts {

using frame::AppText;

inline constexpr AppText needsInternet{"هذا الإجراء يحتاج اتصالاً بالإنترنت. تحقق من الاتصال ثم حاول مرة أخرى.",
                                       "This action needs an internet connection. Check the connection and try again."};
inline constexpr AppText ownerOnly{"هذا الإجراء لمالك النادي فقط.", "Only the gym owner can do this."};
inline constexpr AppText tooManyAttempts{"محاولات كثيرة. انتظر دقيقة ثم حاول مرة أخرى.",
                                         "Too many attempts. Wait a minute and try again."};
inline constexpr AppText unexpectedError{
    "حدث خطأ غير متوقع. حاول مرة أخرى، وإن تكرّر تواصل مع الدعم.",
    "Something went wrong. Please try again, and contact support if it keeps happening."};
// One sentence covers two causes, the account and the gym's plan, so it does not tell the user
// which applied.
inline constexpr AppText notAvailableForAccount{"هذا الإجراء غير متاح لحسابك أو لباقة النادي.",
                                                "This action isn't available for your account or the gym's plan."};
inline constexpr AppText localSaveFailed{"تعذّر الحفظ على هذا الهاتف. حاول مرة أخرى.",
                                         "Couldn't save on this phone. Try again."};

}  // namespace korvane::server::texts
