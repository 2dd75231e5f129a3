#pragma once
// The platform's secure key/value store as the app sees it. The secure-store
// plug-in registers the real one; tests use FakeSecureStore.
#include <QCoroTask>
#include <QHash>
#include <QString>
#include <optional>

namespace korvane::server {

class SecureStore {
public:
    virtual ~SecureStore() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
};

// In-memory store that counts its calls; failures can be switched on.
class FakeSecureStore : public SecureStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        ++reads;
        if (failReads) throw std::runtime_error("secure store unavailable");
        if (!values.contains(key)) co_return std::nullopt;
        co_return values.value(key);
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        ++writes;
        if (failWrites) throw std::runtime_error("secure store unavailable");
        values.insert(key, value);
        co_return;
    }
    QCoro::Task<> remove(QString key) override
    {
        ++removes;
        if (failWrites) throw std::runtime_error("secure store unavailable");
        values.remove(key);
        co_return;
    }

    QHash<QString, QString> values;
    int reads = 0;
    int writes = 0;
    int removes = 0;
    bool failReads = false;
    bool failWrites = false;
};

}  // namespace korvane::server
