#pragma once
// Texts of member cards.
#include "app/frame/app_localizations.h"

namespace korvane::cards::texts {

using frame::AppText;

// Goes with a shared card: start + gym name + end.
inline constexpr AppText shareMessageStart{"بطاقة عضويتك في ", "Your membership card at "};
inline constexpr AppText shareMessageEnd{". اعرض رمز QR عند الاستقبال.", ". Show the QR code at reception."};

}  // namespace korvane::cards::texts
