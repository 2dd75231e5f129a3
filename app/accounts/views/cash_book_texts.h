/*
 * Gives the cash book, its cash count and the expenses screen their Arabic and English wording, as
 * pairs with Arabic first. Entries whose name ends in Prefix, and the two difference texts, end in
 * a space because a value is joined straight after them. Some names, such as expenses and
 * userPrefix, also exist in accounts::texts, so callers qualify them with cashtx.
 */
#pragma once
// Texts of the cash book, its cash count and the expenses screen.
#include "app/frame/app_localizations.h"

namespace korvane::accounts::cashtx {

using frame::AppText;

// The cash book.
inline constexpr AppText cashBookTitle{"دفتر الصندوق", "Cash book"};
inline constexpr AppText previousDay{"اليوم السابق", "Previous day"};
inline constexpr AppText nextDay{"اليوم التالي", "Next day"};
inline constexpr AppText pickDate{"اختر التاريخ", "Pick a date"};
inline constexpr AppText typeSubscription{"اشتراك", "Subscription"};
inline constexpr AppText typeDailyEntry{"دخول يومي", "Daily entry"};
inline constexpr AppText typeReversal{"عكس", "Reversal"};
inline constexpr AppText typeExpense{"مصروف", "Expense"};
// The title of an entry whose type is unknown, so that such a movement is still listed with its
// amount.
inline constexpr AppText typeOther{"أخرى", "Other"};
// Followed by the start of the entry's reference, not the whole of it.
inline constexpr AppText refPrefix{"مرجع ", "Ref "};
// Used when the lookups have no name for a user; the id follows in localized digits, as in "User
// 7".
inline constexpr AppText userPrefix{"مستخدم ", "User "};
inline constexpr AppText noMovementsTitle{"لا حركات في هذا اليوم.", "No cash movements on this day."};
inline constexpr AppText noMovementsBody{
    "كل اشتراك أو دخول يومي أو مصروف يُسجَّل هنا لحظة تسجيله.",
    "Every subscription, daily entry or expense shows up here the moment it's recorded."};

// The cash count.
inline constexpr AppText received{"المقبوضات", "Received"};
inline constexpr AppText expenses{"المصاريف", "Expenses"};
inline constexpr AppText dayTotal{"إجمالي اليوم", "Day total"};
inline constexpr AppText byStaff{"حسب الموظف", "By staff member"};
inline constexpr AppText cashCount{"مطابقة الصندوق", "Cash count"};
// Shows the same amount as dayTotal; this caption turns it into the figure to hold the counted
// cash against.
inline constexpr AppText expectedInBox{"المتوقع في الصندوق", "Expected in the box"};
inline constexpr AppText countedLabel{"النقد المعدود فعلياً", "Cash actually counted"};
// Shown while the field is empty or can't be read as an amount, and also when the difference is
// too large to compute.
inline constexpr AppText countPrompt{"أدخل المبلغ المعدود لمعرفة الفرق.",
                                     "Enter the counted amount to see the difference."};
inline constexpr AppText countMatches{"مطابق — الصندوق سليم", "Matches — the box is right"};
// The word carries the sign: the amount after it is printed as positive, so 480 counted against
// 500 expected reads "Short by" and then 20.
inline constexpr AppText shortBy{"نقص ", "Short by "};
inline constexpr AppText overBy{"زيادة ", "Over by "};

// The expenses screen.
inline constexpr AppText expensesTitle{"المصاريف", "Expenses"};
inline constexpr AppText allCategories{"الكل", "All"};
inline constexpr AppText periodTotal{"إجمالي الفترة", "Period total"};
inline constexpr AppText noExpensesTitle{"لا مصاريف في هذه الفترة.", "No expenses in this period."};
// Quotes the label of addExpense in both languages; change the two together.
inline constexpr AppText noExpensesBody{"اضغط «إضافة مصروف» لتسجيل إيجار أو رواتب أو أي مصروف آخر.",
                                        "Tap “Add expense” to record rent, salaries or anything else."};
inline constexpr AppText addExpense{"إضافة مصروف", "Add expense"};
inline constexpr AppText editExpense{"تعديل المصروف", "Edit expense"};
inline constexpr AppText deleteExpense{"حذف المصروف", "Delete expense"};
// Speaks of reports because that is the effect the user will notice after agreeing.
inline constexpr AppText deleteQuestion{"حذف هذا المصروف؟ لن يظهر في التقارير بعد الآن.",
                                        "Delete this expense? It will no longer appear in reports."};
inline constexpr AppText cancel{"إلغاء", "Cancel"};
inline constexpr AppText waitingToSync{"بانتظار المزامنة", "Waiting to sync"};
// Promises a later sync, so it suits an expense that is so far saved only on the device, like
// waitingToSync above.
inline constexpr AppText expenseRecorded{"تم تسجيل المصروف وسيُزامَن تلقائياً.",
                                         "Expense recorded; it will sync automatically."};
inline constexpr AppText expenseUpdated{"حُفظ التعديل.", "Expense updated."};
inline constexpr AppText expenseDeleted{"حُذف المصروف.", "Expense deleted."};

}  // namespace korvane::accounts::cashtx
