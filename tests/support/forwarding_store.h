#pragma once
// A secure store the container may own that forwards to a fake the test keeps.
#include "app/server/secure_store.h"
#include "support/fake_secure_store.h"

namespace korvane::test {

class ForwardingStore : public server::SecureStore {
public:
    explicit ForwardingStore(FakeSecureStore& s) : s_(s) {}
    QCoro::Task<std::optional<QString>> read(QString key) override { co_return co_await s_.read(key); }
    QCoro::Task<> write(QString key, QString value) override { co_await s_.write(key, value); }
    QCoro::Task<> remove(QString key) override { co_await s_.remove(key); }

private:
    FakeSecureStore& s_;
};

}  // namespace korvane::test
