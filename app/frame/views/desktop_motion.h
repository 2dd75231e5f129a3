#pragma once
// The desktop's own switch for animations, read where each platform keeps it.

namespace korvane::frame {

// True when the desktop asks for no animations: Windows' "Show animations in Windows"
// turned off, or GNOME's "enable-animations" set to false. False when the setting
// cannot be read.
bool desktopDisablesAnimations();

}  // namespace korvane::frame
