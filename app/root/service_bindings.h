#pragma once
// The app's services bound at start-up by the app library itself.
#include "app/frame/provider.h"

#include <vector>

namespace korvane::root {

// The connectivity monitor of the host's plug-in (when one is published), the push
// service, and the sync services.
std::vector<frame::ProviderOverride> appServiceBindings();

}  // namespace korvane::root
