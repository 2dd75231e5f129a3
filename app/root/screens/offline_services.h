#pragma once
// Stand-ins for a desk run without its server or the system's keychain: the screen
// renderings and the memory benchmark run the whole app on them.
#include "app/server/api_client.h"
#include "platform/plugins/api/secure_store.h"

#include <QHash>
#include <QObject>

namespace korvane::root::screens {

// The gym's server is out of reach: every request fails as a network failure would,
// at once, so no rendering waits on a connection.
class UnreachableServer final : public server::ApiClient {
public:
    QCoro::Task<QJsonObject> apiRequest(QByteArray, QString, server::ApiBody, server::Query) override
    {
        throw server::ApiException(server::ApiErrorCode::network);
        co_return QJsonObject();
    }
    QCoro::Task<> download(QUrl, QString) override
    {
        throw server::ApiException(server::ApiErrorCode::network);
        co_return;
    }
};

// The desk's secure store in memory: a session's token lives and goes with the run, so
// no keychain on this machine is touched.
class MemorySecureStore final : public QObject, public platform::SecureStore {
    Q_OBJECT
    Q_INTERFACES(korvane::platform::SecureStore)
public:
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        if (!values_.contains(key)) co_return std::nullopt;
        co_return values_.value(key);
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        values_.insert(key, value);
        co_return;
    }
    QCoro::Task<> remove(QString key) override
    {
        values_.remove(key);
        co_return;
    }

private:
    QHash<QString, QString> values_;
};

}  // namespace korvane::root::screens
