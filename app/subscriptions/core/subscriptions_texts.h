#pragma once
// Texts of a subscription's state, as its history and the members screens name it.
#include "app/frame/app_localizations.h"

namespace korvane::subscriptions::texts {

using frame::AppText;

inline constexpr AppText cancelled{"ملغى", "Cancelled"};
inline constexpr AppText frozen{"مجمّد", "Frozen"};
inline constexpr AppText active{"ساري", "Active"};
inline constexpr AppText expired{"منتهٍ", "Expired"};
inline constexpr AppText upcoming{"يبدأ لاحقاً", "Upcoming"};

}  // namespace korvane::subscriptions::texts
