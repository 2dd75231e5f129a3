#pragma once
// The app's services bound at start-up by the app library itself.
#include "app/frame/provider.h"

#include <vector>

namespace korvane::root {

// The local database's first statement ("SELECT 1") as the start-up work, and the
// dormant push and re-sync services until their own code binds real ones.
std::vector<frame::ProviderOverride> appServiceBindings();

}  // namespace korvane::root
