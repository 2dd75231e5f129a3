#pragma once
// Sample data for the screen renderings: each subsystem adds what its screens
// show, so every location renders with something in it.
#include "app/frame/provider.h"

#include <QCoroTask>

namespace korvane::root::screens {

// Runs once per rendering profile, after the container is made and before the
// first location is shown.
QCoro::Task<> seedSampleData(frame::ProviderContainer& container);

}  // namespace korvane::root::screens
