/*
 * Wires the session into the provider container: the service with its token access, the controller
 * behind the frame's session provider, and two values computed from the session. The computed
 * values list the session notifier as their source, so they follow each published change. The
 * frame's provider hands out a base type, so code needing the real controller casts back, and
 * either fails or falls back when another notifier is bound. sessionBindings() has to be given to
 * the container for that cast to succeed.
 */
#include "app/server/session/session_providers.h"

#include "app/database/app_database.h"
#include "app/server/server_providers.h"
#include "app/sync/core/sync_providers.h"

namespace korvane::session {

// Builds the service with three token functions instead of a store, so it need not know which
// store is bound. The functions hold references, so both stores must outlive the service.
const frame::Provider<SessionService> sessionServiceProvider{
    "sessionServiceProvider", [](frame::ProviderContainer& c) {
        server::SecureTokenStore& secure = c.read(server::secureTokenStoreProvider);
        frame::TokenStore& tokens = c.read(frame::tokenStoreProvider);
        TokenAccess access;
        // Reading goes straight to the secure store in both cases; only writing and removing have
        // to choose a route.
        access.read = [&secure] { return secure.read(); };
        // Through the frame's notifier when it is the secure-backed one, so its
        // memory copy follows; else straight to the secure store.
        const bool backed = dynamic_cast<server::SecureBackedTokenStore*>(&tokens) != nullptr;
        // The flag is captured by value because the function runs long after this factory has
        // returned. Writing to the secure store directly while the backed notifier is bound would
        // leave that notifier with the old token.
        access.write = [&secure, &tokens, backed](QString token) -> QCoro::Task<> {
            if (backed) {
                co_await tokens.save(token);
            } else {
                co_await secure.write(token);
            }
        };
        access.remove = [&secure, &tokens, backed]() -> QCoro::Task<> {
            if (backed) {
                co_await tokens.deleteToken();
            } else {
                co_await secure.remove();
            }
        };
        return std::make_unique<SessionService>(c.read(server::apiClientProvider), std::move(access),
                                                c.read(frame::appDatabaseProvider),
                                                c.read(sync::deviceIdentityProvider));
    }};

SessionController& sessionController(frame::ProviderContainer& c)
{
    // The cast gives null when tests or other code bind a different notifier. That is an error
    // here, unlike in supportContactsProvider, since the caller needs the controller itself.
    auto* controller = dynamic_cast<SessionController*>(&c.read(frame::sessionProvider));
    if (!controller) throw frame::ProviderError("sessionProvider is not bound to the session controller");
    return *controller;
}

// Copies field by field instead of returning the session's contacts whole, which keeps other
// contact fields out of the result. An empty text counts as absent: with an empty WhatsApp and a
// filled phone, only the phone is set.
const frame::Provider<frame::Computed<server::SupportInfo>> supportContactsProvider{
    "supportContactsProvider", [](frame::ProviderContainer& c) {
        frame::SessionNotifier* notifier = &c.read(frame::sessionProvider);
        return std::make_unique<frame::Computed<server::SupportInfo>>(
            [notifier] {
                server::SupportInfo out;
                // Another binding of the session (renderings, tests) has no contacts.
                auto* controller = dynamic_cast<SessionController*>(notifier);
                const SessionPtr s = controller ? controller->session() : nullptr;
                if (!s) return out;
                if (s->support.whatsapp && !s->support.whatsapp->isEmpty()) out.whatsapp = s->support.whatsapp;
                if (s->support.phone && !s->support.phone->isEmpty()) out.phone = s->support.phone;
                return out;
            },
            std::initializer_list<frame::Notifier*>{notifier});
    }};

// The text comes from the service, which is not among the listed sources; the session notifier
// stands in as the signal to read it again.
const frame::Provider<frame::Computed<std::optional<QString>>> sessionDiagnosticsProvider{
    "sessionDiagnosticsProvider", [](frame::ProviderContainer& c) {
        frame::SessionNotifier* notifier = &c.read(frame::sessionProvider);
        frame::ProviderContainer* container = &c;
        return std::make_unique<frame::Computed<std::optional<QString>>>(
            [container] { return container->read(sessionServiceProvider).diagnostics(); },
            std::initializer_list<frame::Notifier*>{notifier});
    }};

std::vector<frame::ProviderOverride> sessionBindings()
{
    // Starts from the server's bindings, so the token store is bound along with the session and
    // the backed route above is taken.
    std::vector<frame::ProviderOverride> out = server::serverBindings();
    out.push_back(frame::overrideWith(frame::sessionProvider, [](frame::ProviderContainer& c) {
        auto s = std::make_unique<SessionController>(c);
        s->startRestore();
        // Handed over as the frame's base type, which is what sessionProvider holds;
        // sessionController() casts it back.
        return std::unique_ptr<frame::SessionNotifier>(std::move(s));
    }));
    return out;
}

}  // namespace korvane::session
