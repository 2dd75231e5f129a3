#pragma once
// The outcome of one sync pass.
#include "app/server/api_error.h"

#include <QDateTime>
#include <functional>
#include <optional>

namespace korvane::sync {

struct SyncResult {
    bool ok = true;
    std::optional<server::ApiErrorCode> error;

    static SyncResult good() { return {}; }
    static SyncResult failed(server::ApiErrorCode code) { return {false, code}; }
    bool operator==(const SyncResult&) const = default;
};

// The device clock as a UTC instant; tests give their own.
using SyncClock = std::function<QDateTime()>;

}  // namespace korvane::sync
