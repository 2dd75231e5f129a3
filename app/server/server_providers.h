#pragma once
// The server connection in the provider container: the secure store, the token
// store over it, and the one ApiClient.
#include "app/frame/frame_providers.h"
#include "app/server/api_client.h"
#include "app/server/secure_store.h"
#include "app/server/token_store.h"

namespace korvane::server {

// The secure-store plug-in's store, found through the service registry; tests may bind
// their own. Without a plug-in every call fails.
extern const frame::Provider<SecureStore> secureStoreProvider;
// "auth.token" with its memory cache.
extern const frame::Provider<SecureTokenStore> secureTokenStoreProvider;
extern const frame::Provider<ApiClient> apiClientProvider;

// The frame's token notifier, kept in step with the secure token store.
class SecureBackedTokenStore : public frame::TokenStore {
public:
    explicit SecureBackedTokenStore(SecureTokenStore& store) : m_store(store) {}

protected:
    QCoro::Task<> writeStored(const QString& token) override;
    QCoro::Task<> eraseStored() override;

private:
    SecureTokenStore& m_store;
};

// Binds frame::tokenStoreProvider to the secure token store.
std::vector<frame::ProviderOverride> serverBindings();

}  // namespace korvane::server
