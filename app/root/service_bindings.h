#pragma once
// The app's services bound at start-up by the app library itself.
#include "app/frame/provider.h"

#include <vector>

namespace korvane::root {

// The connectivity monitor of the host's plug-in (when one is published), and the
// dormant push and re-sync services until their own code binds real ones.
std::vector<frame::ProviderOverride> appServiceBindings();

}  // namespace korvane::root
