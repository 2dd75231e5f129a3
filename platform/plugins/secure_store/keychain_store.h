#pragma once
// The secure key/value store over QtKeychain (the Secret Service here, the
// Credential Manager on Windows). Never falls back to plain-text storage.
#include "platform/plugins/api/secure_store.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <optional>

namespace korvane::platform {

class KeychainStore : public QObject, public SecureStore {
    Q_OBJECT
    Q_INTERFACES(korvane::platform::SecureStore)
public:
    // `service` names the keychain entry group; see keychainServiceName().
    explicit KeychainStore(QString service, QObject* parent = nullptr);

    QString service() const { return service_; }
    // None when the key is absent; throws std::runtime_error when the store fails.
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    // Removing an absent key is not an error.
    QCoro::Task<> remove(QString key) override;

private:
    QString service_;
};

// "korvane", or "korvane:" + the profile folder when KORVANE_PROFILE_DIR is set, so
// that two desks on one machine keep separate tokens.
QString keychainServiceName();

}  // namespace korvane::platform
