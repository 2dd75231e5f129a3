#pragma once
// Texts that the sale, the receipts, the member's history and the plans screens share.
#include "app/frame/app_localizations.h"

namespace korvane::subscriptions::texts {

using frame::AppText;

inline constexpr AppText member{"العضو", "Member"};
inline constexpr AppText plan{"الخطة", "Plan"};
inline constexpr AppText period{"المدة", "Period"};
inline constexpr AppText amount{"المبلغ", "Amount"};
inline constexpr AppText customPrice{"سعر مخصص", "Custom price"};
inline constexpr AppText reversal{"عكس", "Reversal"};
inline constexpr AppText dropIn{"دخول يومي", "Drop-in"};
inline constexpr AppText startDate{"تاريخ البداية", "Start date"};
inline constexpr AppText changeDate{"تغيير التاريخ", "Change date"};
inline constexpr AppText save{"حفظ", "Save"};
inline constexpr AppText endsOnPrefix{"ينتهي في ", "Ends on "};
// A period between two gym dates: "from A to B" in Arabic, "A – B" in English.
inline constexpr AppText periodFrom{"من ", ""};
inline constexpr AppText periodTo{" إلى ", " – "};

}  // namespace korvane::subscriptions::texts
