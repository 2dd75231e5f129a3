#pragma once
// SecureStore over QtKeychain (Windows Credential Manager, Secret Service on
// Linux). The plaintext fallback is never enabled. Lives here until the
// secure-store plug-in takes it over.
#include "app/server/secure_store.h"

#include <memory>

namespace korvane::server {

class KeychainSecureStore : public SecureStore {
public:
    // service: the keychain service name; profileServiceName() gives the default.
    explicit KeychainSecureStore(QString service);
    ~KeychainSecureStore() override;

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    // "korvane", or "korvane:" + the profile folder when KORVANE_PROFILE_DIR is set.
    static QString profileServiceName();

private:
    QString m_service;
    std::shared_ptr<int> m_alive;  // expires with the store
};

}  // namespace korvane::server
