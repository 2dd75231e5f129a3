/*
 * Holds the wording for a member's subscriptions and payments, for freezing and resuming, and for
 * the subscription editor, as pairs with Arabic first and English second. The constants sit
 * directly in the texts namespace, which other headers add to as well, so a new name must not
 * clash with theirs. Some entries are fragments or templates that need a date or a day count
 * filled in before they are shown.
 */
#pragma once
// Texts of the member's subscriptions and payments, the freeze and resume prompts and
// the subscription editor.
#include "app/frame/app_localizations.h"

namespace korvane::subscriptions::texts {

using frame::AppText;

inline constexpr AppText sectionSubscriptions{"الاشتراكات", "Subscriptions"};
inline constexpr AppText sectionPayments{"الدفعات", "Payments"};
inline constexpr AppText freezeAction{"تجميد", "Freeze"};
inline constexpr AppText resumeAction{"استئناف", "Resume"};
// Ends in a space because the date is joined on after it.
inline constexpr AppText frozenSincePrefix{"مجمّد منذ ", "Frozen since "};
inline constexpr AppText noSubscriptionsYet{"لا اشتراكات بعد.", "No subscriptions yet."};
inline constexpr AppText editSubscription{"تعديل الاشتراك", "Edit subscription"};
inline constexpr AppText reversed{"معكوسة", "Reversed"};
// A dash in both languages, so the choice of language makes no difference.
inline constexpr AppText noPlanName{"—", "—"};

inline constexpr AppText freezeTitle{"تجميد الاشتراك؟", "Freeze the subscription?"};
inline constexpr AppText freezeMessage{"يتوقف العدّ من الآن، وعند الاستئناف تُضاف أيام التجميد إلى نهاية الاشتراك.",
                                       "Days stop counting now. On resume, the frozen days are added to the end date."};
inline constexpr AppText freezeConfirm{"جمّد", "Freeze"};
inline constexpr AppText freezeReasonLabel{"السبب (اختياري)", "Reason (optional)"};
inline constexpr AppText frozenDone{"جُمّد الاشتراك.", "Subscription frozen."};

inline constexpr AppText resumeTitle{"استئناف الاشتراك؟", "Resume the subscription?"};
// Begins with a full stop because it closes a sentence the caller starts; the text placed before
// it must not end in one.
inline constexpr AppText resumeMessageEnd{". تُضاف أيام التجميد إلى نهاية الاشتراك.",
                                          ". The frozen days are added to the end date."};
inline constexpr AppText resumeConfirm{"استأنف", "Resume"};
// The snack after a resume, by the plural form of the days added ({n}); English has
// only zero, one and other.
inline constexpr AppText resumedZero{"استُؤنف الاشتراك.", "Subscription resumed."};
inline constexpr AppText resumedOne{"استُؤنف الاشتراك وأُضيف يوم واحد.", "Subscription resumed; 1 day added."};
// The Arabic dual names the number by itself, so just the English half has {n}. Code that fills in
// the count must accept a text without the placeholder.
inline constexpr AppText resumedTwo{"استُؤنف الاشتراك وأُضيف يومان.", "Subscription resumed; {n} days added."};
// With 5 days {n} becomes 5. The English wording matches the other plural forms that carry a
// count.
inline constexpr AppText resumedFew{"استُؤنف الاشتراك وأُضيفت {n} أيام.", "Subscription resumed; {n} days added."};
inline constexpr AppText resumedOther{"استُؤنف الاشتراك وأُضيف {n} يوماً.", "Subscription resumed; {n} days added."};

inline constexpr AppText editorSubtitle{"التعديل لا يمسّ الدفعات.", "Payments are not affected."};
inline constexpr AppText endDate{"تاريخ النهاية", "End date"};
inline constexpr AppText endBeforeStart{"تاريخ النهاية قبل البداية.", "The end date is before the start."};
inline constexpr AppText back{"رجوع", "Back"};
inline constexpr AppText updated{"حُفظ تعديل الاشتراك.", "Subscription updated."};

}  // namespace korvane::subscriptions::texts
