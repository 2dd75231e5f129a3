/*
 * Holds the wording of the sale form, its cash confirmation and the plan lengths as pairs, Arabic
 * first and English second. The form picks the side by the app language when it builds its maps.
 * Amounts and day counts are joined on by the caller, so prefixes and suffixes carry their own
 * spaces.
 */
#pragma once
// Texts of the sale form and its cash confirmation.
#include "app/subscriptions/views/payment_texts.h"

namespace korvane::subscriptions::saletexts {

using frame::AppText;

// This text and the next two are alternative titles: extend for a running membership, renew for a
// member with an earlier subscription that was not cancelled, and new for the rest.
inline constexpr AppText extend{"تمديد", "Extend"};
inline constexpr AppText renew{"تجديد الاشتراك", "Renew subscription"};
inline constexpr AppText newSubscription{"اشتراك جديد", "New subscription"};
inline constexpr AppText memberMissing{"هذا العضو غير موجود أو حُذف.", "This member doesn't exist or was deleted."};
inline constexpr AppText loadFailed{"تعذّر الحفظ على هذا الهاتف. حاول مرة أخرى.",
                                    "Couldn't save on this phone. Try again."};
// For an empty plan list. When plans exist but the member's gender rules them out, noSuitablePlan
// is shown.
inline constexpr AppText noPlans{"لا توجد خطط اشتراك بعد. يضيفها المالك من الإعدادات.",
                                 "No membership plans yet. The owner adds them in Settings."};
inline constexpr AppText noSuitablePlan{"لا توجد خطة اشتراك مناسبة لهذا العضو. أضف خطة من الإعدادات ← الخطط.",
                                        "No membership plan suits this member. Add one in Settings → Plans."};
inline constexpr AppText genderNotice{"أكمل جنس العضو لتظهر له الخطط المناسبة فقط.",
                                      "Add the member's gender to show only the plans that suit them."};
inline constexpr AppText addGender{"أكمل الجنس", "Add the gender"};
inline constexpr AppText startsWhenCurrentEnds{"يبدأ عند انتهاء الاشتراك الحالي.",
                                               "Starts when the current subscription ends."};
inline constexpr AppText customPriceNote{"يظهر للمالك في تقرير الأسعار المخصصة.",
                                         "The owner sees it in the custom prices report."};
inline constexpr AppText continueLabel{"متابعة", "Continue"};
// Shown when the typed amount cannot be parsed; an amount above the largest allowed gets a
// separate message.
inline constexpr AppText invalidAmount{"اكتب مبلغاً صحيحاً بعملة النادي.", "Enter a valid amount in the gym currency."};

// The cash confirmation.
inline constexpr AppText confirmTitle{"تأكيد الدفع", "Confirm payment"};
// The formatted money goes between prefix and suffix, as in "Collect 50 in cash before
// confirming."
inline constexpr AppText collectPrefix{"استلم ", "Collect "};
inline constexpr AppText collectSuffix{" نقداً قبل التأكيد. لا تُحذف الدفعة بعد تسجيلها.",
                                       " in cash before confirming. A recorded payment can't be deleted."};
inline constexpr AppText received{"تم الاستلام، سجّل", "Received — record it"};
inline constexpr AppText back{"رجوع", "Back"};

// A plan's length.
inline constexpr AppText oneDay{"يوم واحد", "1 day"};
// Arabic has a dual form that contains the number, so no digit is put before it. The English side
// of the form builds "2 days" from the number and a suffix.
inline constexpr AppText twoDays{"يومان", "2 days"};
// Arabic changes the noun with the count: this suffix serves remainders of 3 to 10 after division
// by 100, the next one the other counts. The English halves are equal.
inline constexpr AppText fewDaysSuffix{" أيام", " days"};
inline constexpr AppText manyDaysSuffix{" يوماً", " days"};

}  // namespace korvane::subscriptions::saletexts
