/*
 * Registers one parentless KeychainStore under the secure store's service name, its keychain group
 * computed from the environment during this call.
 */
#include "platform/plugins/api/services.h"
#include "platform/plugins/korvane_plugins.h"
#include "platform/plugins/secure_store/keychain_store.h"

extern "C" void SecureStorePluginRegisterWithRegistrar(KorvanePluginRegistrarRef registrar)
{
    KorvanePluginRegistrarAddService(registrar, korvane::platform::kSecureStoreService,
                                     new korvane::platform::KeychainStore(korvane::platform::keychainServiceName()));
}
