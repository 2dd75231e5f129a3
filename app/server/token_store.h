#pragma once
// The session token under the secure-store key "auth.token", cached in memory so
// requests never touch the store after the first load.
#include "app/server/secure_store.h"

#include <QCoroTask>
#include <QString>
#include <optional>

namespace korvane::server {

class TokenStore {
public:
    virtual ~TokenStore() = default;
    virtual QCoro::Task<std::optional<QString>> read() = 0;
    virtual QCoro::Task<> write(QString token) = 0;
    virtual QCoro::Task<> remove() = 0;  // the "delete" of the token
};

class SecureTokenStore : public TokenStore {
public:
    explicit SecureTokenStore(SecureStore& store) : m_store(store) {}

    QCoro::Task<std::optional<QString>> read() override;
    QCoro::Task<> write(QString token) override;
    QCoro::Task<> remove() override;

    static inline const QString kKey = QStringLiteral("auth.token");

private:
    SecureStore& m_store;
    std::optional<QString> m_cached;
    bool m_loaded = false;
};

}  // namespace korvane::server
