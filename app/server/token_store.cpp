#include "app/server/token_store.h"

namespace korvane::server {

QCoro::Task<std::optional<QString>> SecureTokenStore::read()
{
    if (!m_loaded) {
        auto value = co_await m_store.read(kKey);
        // A write or delete that happened meanwhile wins over the stale load.
        if (!m_loaded) {
            m_cached = std::move(value);
            m_loaded = true;
        }
    }
    // A copy: QCoro moves whatever co_return names, members included.
    const std::optional<QString> token = m_cached;
    co_return token;
}

QCoro::Task<> SecureTokenStore::write(QString token)
{
    m_cached = token;
    m_loaded = true;
    co_await m_store.write(kKey, token);
}

QCoro::Task<> SecureTokenStore::remove()
{
    m_cached.reset();
    m_loaded = true;
    co_await m_store.remove(kKey);
}

}  // namespace korvane::server
