#pragma once
// The engine in the provider container: the last pass's error, the after-sync work,
// and the start-up bindings of the scheduler's callback and the frame's engine.
#include "app/frame/frame_providers.h"
#include "app/sync/engine/sync_engine.h"

#include <optional>

namespace korvane::sync {

// The error of the last finished pass; none after a good one.
class LastSyncErrorNotifier : public frame::StateNotifier<std::optional<server::ApiErrorCode>> {};
extern const frame::Provider<LastSyncErrorNotifier> lastSyncErrorProvider;

// Work after a good scheduled pass; each defaults to nothing until its subsystem binds it.
using AfterSyncWork = std::function<QCoro::Task<>()>;
extern const frame::Provider<AfterSyncWork> photoPassProvider;
extern const frame::Provider<AfterSyncWork> notificationsRefreshProvider;

extern const frame::Provider<SyncEngine> syncEngineInstanceProvider;

// Whether the PC has a network connection; unknown (counted as online) until a
// connectivity monitor is bound at start-up.
class OnlineNotifier : public frame::StateNotifier<std::optional<bool>> {};
extern const frame::Provider<OnlineNotifier> onlineProvider;

// Offline unless online and the last pass did not fail for want of a connection: a pass
// that failed with network keeps the app offline until a pass ends without that error.
extern const frame::Provider<frame::Computed<bool>> offlineProvider;

// Syncs now when the connection comes back: a known false followed by true. Listens
// while `context` lives.
void watchReconnection(frame::ProviderContainer& c, QObject* context);

// Only after a pass without error: the photo pass, then the notifications refresh;
// their failures are ignored.
QCoro::Task<void> afterSyncHook(frame::ProviderContainer& c, SyncResult result);

// The scheduler's callback: a sync through the engine, then the after-sync hook.
QCoro::Task<SyncResult> scheduledSync(frame::ProviderContainer& c);

// Binds the scheduler's callback and the frame's engine to this engine.
std::vector<frame::ProviderOverride> syncBindings();

}  // namespace korvane::sync
