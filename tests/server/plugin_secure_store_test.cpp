// The secure store the app reads through the provider: the one the host's plug-in
// published, looked up through the service registry.
#include "app/frame/provider.h"
#include "app/server/server_providers.h"
#include "server/task_wait.h"
#include "support/fake_secure_store.h"
#include "support/published_service.h"

#include <gtest/gtest.h>
#include <QCoroFuture>
#include <QPromise>

#include <functional>

using namespace korvane;
using korvane::test::wait;

namespace plugin_secure_store_test {

// The inner block ends the life of the published store and the first container, so the second half
// runs with nothing published.
TEST(PluginSecureStore, ForwardsToThePublishedStoreAndFailsWithoutOne)
{
    {
        // Declared before the container, so it is destroyed after it and the store stays published
        // while the container exists.
        test::PublishedService<test::FakeSecureStore> published(platform::kSecureStoreService);
        published->values.insert("auth.token", "t-1");
        frame::ProviderContainer c;
        server::SecureStore& store = c.read(server::secureStoreProvider);
        // The value was put straight into the fake's map, so getting it back shows that the call
        // reached that object.
        EXPECT_EQ(wait(store.read("auth.token")), std::optional<QString>("t-1"));
        wait(store.write("auth.token", "t-2"));
        EXPECT_EQ(published->values.value("auth.token"), "t-2");
        wait(store.remove("auth.token"));
        EXPECT_FALSE(published->values.contains("auth.token"));
    }
    // A host that registered no secure store: every call fails the way an unreachable
    // store does, and the token store passes the failure on.
    frame::ProviderContainer c;
    EXPECT_THROW(wait(c.read(server::secureStoreProvider).read("auth.token")), std::runtime_error);
    EXPECT_THROW(wait(c.read(server::secureStoreProvider).write("auth.token", "t")), std::runtime_error);
    EXPECT_THROW(wait(c.read(server::secureStoreProvider).remove("auth.token")), std::runtime_error);
    // Reads through the token store, where the failure has to surface as an exception; an empty
    // result would look like a user who is not signed in.
    EXPECT_THROW(wait(c.read(server::secureTokenStoreProvider).read()), std::runtime_error);
}

// A store whose every call answers only once the test opens the gate.
class GatedStore : public test::FakeSecureStore {
public:
    GatedStore() { gate.start(); }
    // The key is taken by value because the coroutine suspends at the gate, and a reference could
    // outlive the caller's string. The lookup happens after the gate opens, not at the time of the
    // call.
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        co_await gate.future();
        ++answered;
        co_return values.contains(key) ? std::optional<QString>(values.value(key)) : std::nullopt;
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        co_await gate.future();
        ++answered;
        values.insert(key, value);
    }
    QCoro::Task<> remove(QString key) override
    {
        co_await gate.future();
        ++answered;
        values.remove(key);
    }
    QPromise<void> gate;
    // Counts calls that got past the gate. It tells "the store has answered" apart from "the
    // caller was resumed", which the test below checks separately.
    int answered = 0;
};

// Holds its own copy of the call across the suspension, while the flag must outlive the task. A
// std::exception is swallowed so that failure also counts as being resumed: the flag stays false
// while the awaited call has not come back.
QCoro::Task<> callAndNote(std::function<QCoro::Task<>()> call, bool* resumed)
{
    try {
        co_await call();
    } catch (const std::exception&) {
    }
    *resumed = true;
}

TEST(PluginSecureStore, CallersOfAStoreDestroyedMidCallAreNotResumed)
{
    using Call = std::function<QCoro::Task<>(server::SecureStore&)>;
    const std::pair<const char*, Call> calls[] = {
        {"read", [](server::SecureStore& s) -> QCoro::Task<> { co_await s.read("auth.token"); }},
        {"write", [](server::SecureStore& s) -> QCoro::Task<> { co_await s.write("auth.token", "t"); }},
        {"remove", [](server::SecureStore& s) -> QCoro::Task<> { co_await s.remove("auth.token"); }},
    };
    for (const auto& [name, call] : calls) {
        // The kept store is the control run. Without it, a flag that stays false could simply mean
        // that callers are never resumed.
        for (const bool destroyed : {false, true}) {
            SCOPED_TRACE(std::string(name) + (destroyed ? " (store destroyed)" : " (store kept)"));
            test::PublishedService<GatedStore> published(platform::kSecureStoreService);
            auto container = std::make_unique<frame::ProviderContainer>();
            server::SecureStore* store = &container->read(server::secureStoreProvider);
            bool resumed = false;
            // QCoro tasks start running at once, so the call is already waiting at the gate when
            // this line returns and the container is destroyed in mid-call.
            auto task = callAndNote([store, call] { return call(*store); }, &resumed);
            // The plug-in's store outlives the container; its callers went with it.
            if (destroyed) container.reset();
            published->gate.finish();
            ASSERT_TRUE(test::spinUntil([&] { return published->answered == 1; }));
            // The counter rises before the answer has travelled back to the caller, so pending
            // events are run first; otherwise the flag could be checked too early.
            QCoreApplication::processEvents();
            EXPECT_EQ(resumed, !destroyed);
        }
    }
}

}  // namespace plugin_secure_store_test
