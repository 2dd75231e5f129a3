/*
 * Holds the Arabic and English wording the plan views show. Each entry gives Arabic first and
 * English second, and a view picks one by passing whether the language is English. Sentences with
 * a value inside are stored as pieces that the view joins around it, so the spaces at their edges
 * are part of the text.
 */
#pragma once
// Texts of the plans list, the plan editor, the price history and the currency notice.
#include "app/frame/texts.h"
#include "app/server/server_texts.h"
#include "app/subscriptions/views/payment_texts.h"

namespace korvane::subscriptions::plantexts {

using frame::AppText;

// The list.
inline constexpr AppText plansTitle{"الخطط", "Plans"};
inline constexpr AppText addPlan{"إضافة خطة", "Add plan"};
inline constexpr AppText noPlansYet{"لا خطط بعد. أضف خطة شهرية وخطة دخول يومي لتبدأ.",
                                    "No plans yet. Add a monthly plan and a daily drop-in plan to get started."};
inline constexpr AppText activePlans{"الخطط الفعّالة", "Active plans"};
inline constexpr AppText inactivePlans{"خطط موقوفة", "Inactive plans"};
inline constexpr AppText planMembership{"اشتراك", "Membership"};
inline constexpr AppText planDaily{"دخول يومي", "Daily drop-in"};
// A reference, not a copy: the wording is shared with the server texts, and a change there shows
// here too.
inline constexpr const AppText& somethingWentWrong = server::texts::unexpectedError;

// The currency notice; the code goes between the two halves.
inline constexpr AppText currencyChangedPrefix{"تغيّرت العملة إلى ", "Currency changed to "};
// The leading space parts the code from the dash. Dropping it would glue "USD" to the punctuation.
inline constexpr AppText currencyChangedSuffix{" — راجع أسعار الخطط", " — review your plan prices"};
inline constexpr AppText closeNotice{"إغلاق", "Close"};

// The editor.
inline constexpr AppText editPlan{"تعديل الخطة", "Edit plan"};
inline constexpr AppText planName{"اسم الخطة", "Plan name"};
inline constexpr AppText planType{"النوع", "Type"};
inline constexpr AppText durationDays{"المدة بالأيام", "Duration (days)"};
inline constexpr AppText planFor{"لمن الخطة", "Who is the plan for"};
// The three audience names refer to the shared frame texts, so plans use the same words as other
// users of those texts.
inline constexpr const AppText& audienceAll = frame::texts::audienceAll;
inline constexpr const AppText& audienceWomen = frame::texts::audienceFemale;
inline constexpr const AppText& audienceMen = frame::texts::audienceMale;
// "Price (" + currency + ")"
inline constexpr AppText pricePrefix{"السعر (", "Price ("};
inline constexpr AppText priceNote{"تغيير السعر يُسجَّل في تاريخ الأسعار ولا يمسّ الاشتراكات الحالية.",
                                   "A price change is recorded in the price history and does not affect current "
                                   "subscriptions."};
// The singular label for one plan's own state; the plural with nearly the same name heads a
// section of the list.
inline constexpr AppText activePlan{"خطة فعّالة", "Active plan"};
inline constexpr AppText activePlanNote{"الخطط الموقوفة لا تظهر عند التجديد، وتبقى اشتراكاتها القديمة كما هي.",
                                        "Inactive plans are hidden at renewal; their existing subscriptions are "
                                        "unchanged."};
inline constexpr AppText positionInList{"الترتيب في القائمة", "Position in the list"};
inline constexpr AppText priceHistory{"تاريخ الأسعار", "Price history"};
inline constexpr AppText deletePlan{"حذف الخطة", "Delete plan"};
inline constexpr AppText fieldRequired{"هذا الحقل مطلوب.", "This field is required."};
// The limits are written out in both languages and match the 1 to 3660 days the editor's duration
// reader accepts. Changing the range means changing that check and both strings together.
inline constexpr AppText durationRange{"المدة بين 1 و3660 يوماً.", "Duration must be between 1 and 3660 days."};
inline constexpr AppText validAmount{"اكتب مبلغاً صحيحاً.", "Enter a valid amount."};
inline constexpr AppText saved{"تم الحفظ", "Saved"};
inline constexpr AppText deleteTitle{"حذف هذه الخطة؟", "Delete this plan?"};
// Describes two outcomes, because the one asking cannot tell beforehand which applies: an unused
// plan is removed, a used one is archived and its old subscriptions keep it.
inline constexpr AppText deleteBody{
    "إن لم تُستخدم الخطة في أي اشتراك أو دخول يومي تُحذف نهائياً. وإن استُخدمت تُؤرشف: تختفي من القوائم والتجديد، "
    "وتبقى الاشتراكات القديمة عليها كما هي.",
    "If no subscription or daily entry used this plan, it is deleted for good. If it was used, it is archived: "
    "hidden from lists and renewals, while old subscriptions keep it as they are."};
// Shared with the frame's other dialogs; only the confirming word below belongs to the plans.
inline constexpr const AppText& cancel = frame::texts::cancel;
inline constexpr AppText deleteConfirm{"حذف", "Delete"};
inline constexpr AppText planDeleted{"حُذفت الخطة", "Plan deleted"};

// The price history.
inline constexpr AppText priceUnchanged{"لم يتغيّر سعر هذه الخطة بعد.", "This plan's price hasn't changed yet."};
// Ends in a space because a name or a user id follows directly, as in "by 12".
inline constexpr AppText changedByPrefix{"بواسطة ", "by "};
inline constexpr AppText tryAgain{"إعادة المحاولة", "Try again"};

}  // namespace korvane::subscriptions::plantexts

namespace korvane::subscriptionsviews {
namespace plantexts = subscriptions::plantexts;
}  // namespace korvane::subscriptionsviews
