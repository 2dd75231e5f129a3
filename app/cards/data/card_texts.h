/*
 * Pairs of fixed wording for the card screens, held as compile-time constants. Each AppText takes
 * the Arabic text first and the English second, so a new entry must keep that order. The constants
 * are inline, which lets several source files include this header without duplicate definitions.
 */
#pragma once
// The texts of sending cards, their status and the card settings.
#include "app/frame/app_localizations.h"

namespace korvane::cards::texts {

using frame::AppText;

// The status line of a member's card.
inline constexpr AppText notSentYet{"لم تُرسل للعضو بعد.", "Not sent to the member yet."};
inline constexpr AppText sending{"قيد الإرسال…", "Sending…"};
// The trailing space belongs to the text in both languages: whatever follows the prefix can be
// joined to it directly.
inline constexpr AppText sentPrefix{"أُرسلت ", "Sent "};
inline constexpr AppText cardSent{"أُرسلت البطاقة.", "Card sent."};
inline constexpr AppText sendFailed{"فشل الإرسال. تحقّق من رقم الهاتف ثم أعد المحاولة.",
                                    "Sending failed. Check the phone number, then try again."};
// Unlike the two skip texts after it, this one promises a later send, so it fits only a card that
// is held back by the daily limit.
inline constexpr AppText skipDailyCap{"تُرسل غداً (بلغنا السقف اليومي).", "Sends tomorrow (daily limit reached)."};
inline constexpr AppText skipPaused{"لم تُرسل: الإرسال التلقائي موقوف مؤقتاً.", "Not sent: automatic sending is paused."};
inline constexpr AppText skipNotLinked{"لم تُرسل: واتساب غير مرتبط.", "Not sent: WhatsApp isn't linked."};
inline constexpr AppText queued{"البطاقة في طابور الإرسال.", "The card is queued for sending."};

// A card action that failed.
inline constexpr AppText actionFailed{"تعذّر إتمام العملية. حاول مرة أخرى بعد قليل.",
                                      "That didn't work. Try again in a moment."};
inline constexpr AppText sendNeedsInternet{"لا يوجد اتصال بالإنترنت. الإرسال يحتاج إنترنت، أما المشاركة فتعمل بدونه.",
                                           "No internet connection. Sending needs internet; sharing works without it."};
inline constexpr AppText addPhoneToSend{"أضف رقم هاتف للعضو ليصله الإرسال.",
                                        "Add a phone number to the member to send the card."};

// The card settings.
inline constexpr AppText settingsNeedInternet{"تغيير هذه الإعدادات يحتاج اتصالاً بالإنترنت.",
                                              "Changing these settings needs an internet connection."};
inline constexpr AppText colourCodeInvalid{"أدخل رمز لون بصيغة #RRGGBB.", "Enter a colour code like #RRGGBB."};
// The 2 MB figure is plain text in both languages and does not follow a limit set in code; change
// them together.
inline constexpr AppText logoTooLarge{"الصورة أكبر من 2 ميغابايت.", "The image is larger than 2 MB."};
inline constexpr AppText logoUploaded{"رُفع الشعار.", "Logo uploaded."};

}  // namespace korvane::cards::texts
