#pragma once
// An in-memory secure store that counts its calls; failures can be switched on. It is
// a QObject so that a test can also publish it as the secure-store plug-in's service.
#include "platform/plugins/api/secure_store.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <optional>
#include <stdexcept>

namespace korvane::test {

class FakeSecureStore : public QObject, public platform::SecureStore {
    Q_OBJECT
    Q_INTERFACES(korvane::platform::SecureStore)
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

}  // namespace korvane::test
