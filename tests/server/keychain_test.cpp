// The real secure store (QtKeychain over the Secret Service). Runs inside a private
// D-Bus session with an unlocked gnome-keyring; skips itself when none can start.
#include "app/server/keychain_secure_store.h"
#include "app/server/token_store.h"
#include "server/task_wait.h"

#include <QUuid>
#include <gtest/gtest.h>

using namespace korvane::server;
using korvane::test::wait;

TEST(KeychainSecureStore, StoresReadsAndDeletesTheToken)
{
    const QString service = QStringLiteral("korvane-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    KeychainSecureStore store(service);
    try {
        wait(store.write(QStringLiteral("auth.token"), QStringLiteral("tok-ℵ-1")));
    } catch (const std::exception& e) {
        GTEST_SKIP() << "no Secret Service here: " << e.what();
    }
    EXPECT_EQ(wait(store.read(QStringLiteral("auth.token"))), QStringLiteral("tok-ℵ-1"));

    // A fresh token store (a restart) finds the token, then removes it for good.
    SecureTokenStore tokens(store);
    EXPECT_EQ(wait(tokens.read()), QStringLiteral("tok-ℵ-1"));
    wait(tokens.remove());
    EXPECT_EQ(wait(store.read(QStringLiteral("auth.token"))), std::nullopt);
    EXPECT_NO_THROW(wait(store.remove(QStringLiteral("auth.token"))));
}

TEST(KeychainSecureStore, ServiceNameFollowsTheProfile)
{
    qunsetenv("KORVANE_PROFILE_DIR");
    EXPECT_EQ(KeychainSecureStore::profileServiceName(), QStringLiteral("korvane"));
    qputenv("KORVANE_PROFILE_DIR", "/tmp/desk-2");
    EXPECT_EQ(KeychainSecureStore::profileServiceName(), QStringLiteral("korvane:/tmp/desk-2"));
    qunsetenv("KORVANE_PROFILE_DIR");
}

namespace {

// Reads once and notes whether the awaiting caller was resumed, with or without a value.
QCoro::Task<> readAndNote(KeychainSecureStore* store, bool* resumed)
{
    try {
        co_await store->read(QStringLiteral("auth.token"));
    } catch (const std::exception&) {
    }
    *resumed = true;
}

}  // namespace

TEST(KeychainSecureStore, CallersOfAStoreDestroyedMidReadAreNotResumed)
{
    const QString service = QStringLiteral("korvane-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);

    // Control: here a read ends (found, missing or failed) within the wait below.
    auto kept = std::make_unique<KeychainSecureStore>(service);
    bool keptResumed = false;
    auto control = readAndNote(kept.get(), &keptResumed);
    if (!korvane::test::spinUntil([&] { return keptResumed; }, 10000))
        GTEST_SKIP() << "keychain jobs do not finish here";

    // The job still finishes after its store is gone; its caller must stay parked,
    // since the objects it would touch went with the store.
    auto dropped = std::make_unique<KeychainSecureStore>(service);
    bool droppedResumed = false;
    auto task = readAndNote(dropped.get(), &droppedResumed);
    dropped.reset();
    korvane::test::spinFor(1500);
    EXPECT_FALSE(droppedResumed);
}
