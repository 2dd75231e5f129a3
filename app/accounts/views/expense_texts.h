/*
 * Holds the Arabic and English wording of the expense form and its categories, and maps a category
 * to its label and its icon name. Every text is a pair, and pick chooses the language from a flag,
 * so a caller works out the language once and passes it on. The two mapping functions keep no
 * state; the expenses list uses them for its tiles and its filter chips alike.
 */
#pragma once
// Texts of the expense categories and of the expense form sheet.
#include "app/database/enums.h"
#include "app/frame/app_localizations.h"

#include <QString>

namespace korvane::accountsviews {

namespace texts {

using frame::AppText;

// Arabic comes first and English second in each pair. Both are plain strings, so a swapped pair
// still compiles and shows the wrong language.
inline constexpr AppText expenseRent{"إيجار", "Rent"};
inline constexpr AppText expenseSalaries{"رواتب", "Salaries"};
inline constexpr AppText expenseMaintenance{"صيانة", "Maintenance"};
inline constexpr AppText expensePurchases{"مشتريات", "Purchases"};
inline constexpr AppText expenseOther{"أخرى", "Other"};

inline constexpr AppText addExpense{"إضافة مصروف", "Add expense"};
inline constexpr AppText editExpense{"تعديل المصروف", "Edit expense"};
inline constexpr AppText expenseAmount{"المبلغ", "Amount"};
inline constexpr AppText expenseAmountInvalid{"اكتب مبلغاً أكبر من صفر.", "Enter an amount greater than zero."};
inline constexpr AppText expenseCategory{"الفئة", "Category"};
inline constexpr AppText expenseCategoryMissing{"اختر فئة المصروف.", "Choose a category."};
inline constexpr AppText expenseNote{"ملاحظة (اختياري)", "Note (optional)"};
inline constexpr AppText expenseNoteHint{"مثال: إيجار أيلول", "e.g. September rent"};
inline constexpr AppText expenseDate{"التاريخ", "Date"};
inline constexpr AppText saveExpense{"حفظ المصروف", "Save expense"};

}  // namespace texts

// The category's label in the app language.
inline QString expenseCategoryLabel(db::ExpenseCategory category, bool english)
{
    // Without a default label, a compiler with switch warnings on can point out a category that
    // was added to the enum but not here. Such a category would read as "Other".
    switch (category) {
    case db::ExpenseCategory::rent:
        return texts::expenseRent.pick(english);
    case db::ExpenseCategory::salaries:
        return texts::expenseSalaries.pick(english);
    case db::ExpenseCategory::maintenance:
        return texts::expenseMaintenance.pick(english);
    case db::ExpenseCategory::purchases:
        return texts::expensePurchases.pick(english);
    case db::ExpenseCategory::other:
        break;
    }
    return texts::expenseOther.pick(english);
}

// The icon name (AppIcon) of the category: a building, a name badge, a wrench, a bag,
// three dots.
inline QString expenseCategoryIcon(db::ExpenseCategory category)
{
    // Must be kept in step with expenseCategoryLabel: a category missing here gets the three dots.
    switch (category) {
    case db::ExpenseCategory::rent:
        return QStringLiteral("home-work");
    case db::ExpenseCategory::salaries:
        return QStringLiteral("badge");
    case db::ExpenseCategory::maintenance:
        return QStringLiteral("build");
    case db::ExpenseCategory::purchases:
        return QStringLiteral("shopping-bag");
    case db::ExpenseCategory::other:
        break;
    }
    return QStringLiteral("more-horiz");
}

}  // namespace korvane::accountsviews
