#pragma once
// The session in the provider container.
#include "app/frame/frame_providers.h"
#include "app/server/session/session_controller.h"
#include "app/server/session/session_service.h"

namespace korvane::session {

extern const frame::Provider<SessionService> sessionServiceProvider;
// Support contacts for the password-recovery sheet: WhatsApp and phone of the current
// session when present and not empty; never an e-mail.
extern const frame::Provider<frame::Computed<server::SupportInfo>> supportContactsProvider;
// How the last restore went; recomputed on every session change.
extern const frame::Provider<frame::Computed<std::optional<QString>>> sessionDiagnosticsProvider;

// The session controller behind frame::sessionProvider (bound by sessionBindings).
SessionController& sessionController(frame::ProviderContainer& c);

// Binds the frame's session and token store to the real ones; the controller starts
// its restore when first read.
std::vector<frame::ProviderOverride> sessionBindings();

}  // namespace korvane::session
