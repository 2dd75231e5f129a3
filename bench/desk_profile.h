#pragma once
// A desk as the benchmarks start it: signed in as the gym's owner (every tab shown),
// in English, past the onboarding.
#include "app/database/app_database.h"
#include "app/frame/preferences_store.h"

#include <QCoroTask>

namespace korvane::bench {

// The owner's session as a sign-in stores it on the device (user 1 of gym 1, the user
// the generated rows name), so that the app's restore brings it back without a server.
QCoro::Task<> saveDeskSession(db::AppDatabase& database);

// The device settings of a desk that has been used before.
QCoro::Task<> saveDeskPreferences(frame::PreferencesStore& prefs);

// The token stored with the session; any text does, no server checks it.
inline constexpr const char* kDeskToken = "bench-token";

}  // namespace korvane::bench
