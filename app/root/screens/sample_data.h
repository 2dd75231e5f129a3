#pragma once
// Sample data for the screen renderings: each subsystem adds what its screens
// show, so every location renders with something in it. There are two gyms alike in
// all but their words: an Arabic one (names, plans, notes and guests in Arabic, with
// one member and one guest of Latin name for mixed lines) and a Latin one.
#include "app/frame/provider.h"
#include "app/frame/session_state.h"

#include <QCoroTask>

namespace korvane::root::screens {

// Runs once per rendering profile, after the container is made and before the
// first location is shown.
QCoro::Task<> seedSampleData(frame::ProviderContainer& container, bool arabicGym = false);

// Only the saved copies of the Accounts screen's reports, two hours old.
QCoro::Task<> seedSampleReports(frame::ProviderContainer& container, bool arabicGym = false);

// A signed-in session of `role` kept on the device as after a sign-in (the token and
// the stored copy), so that the session's own restore brings it back. Runs before
// the session is first read.
QCoro::Task<> seedSampleSession(frame::ProviderContainer& container, frame::UserRole role, bool mustChangePassword,
                                bool arabicGym = false);

}  // namespace korvane::root::screens
