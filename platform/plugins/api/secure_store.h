#pragma once
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <optional>

namespace korvane::platform {

// The platform's secure key/value store (the session token lives here).
class SecureStore {
public:
    virtual ~SecureStore() = default;
    // None when the key is absent; a failing store throws std::runtime_error.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    // Removing an absent key is not an error.
    virtual QCoro::Task<> remove(QString key) = 0;
};

}  // namespace korvane::platform

Q_DECLARE_INTERFACE(korvane::platform::SecureStore, "korvane.platform.SecureStore/1")
