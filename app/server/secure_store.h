#pragma once
// The secure store as the app sees it: the secure-store plug-in's interface.
#include "platform/plugins/api/secure_store.h"

namespace korvane::server {

using SecureStore = platform::SecureStore;

}  // namespace korvane::server
