#pragma once
// Plain texts of the frame, each an Arabic/English pair in one place. Later subsystems
// keep theirs the same way beside their own code.
#include "app/frame/app_localizations.h"

namespace korvane::frame::texts {

inline constexpr AppText appTitle{"korvane", "korvane"};
inline constexpr AppText justNow{"الآن", "Just now"};

}  // namespace korvane::frame::texts
