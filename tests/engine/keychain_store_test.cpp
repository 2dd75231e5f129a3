// The secure-store plug-in's real store (QtKeychain over the Secret Service). Runs
// inside a private D-Bus session with an unlocked gnome-keyring; skips itself when
// none can start.
#include "platform/plugins/secure_store/keychain_store.h"
#include "tests/support/async_test.h"

#include <gtest/gtest.h>
#include <QUuid>

using namespace korvane::platform;
using korvane::test::await;

TEST(KeychainStore, StoresReadsAndDeletesAValue)
{
    const QString service = QStringLiteral("korvane-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    KeychainStore store(service);
    try {
        await(store.write(QStringLiteral("auth.token"), QStringLiteral("tok-ℵ-1")));
    } catch (const std::exception& e) {
        GTEST_SKIP() << "no Secret Service here: " << e.what();
    }
    EXPECT_EQ(await(store.read(QStringLiteral("auth.token"))), QStringLiteral("tok-ℵ-1"));

    // A second store on the same service (a restart) finds it, then removes it for good.
    KeychainStore again(service);
    EXPECT_EQ(await(again.read(QStringLiteral("auth.token"))), QStringLiteral("tok-ℵ-1"));
    await(again.remove(QStringLiteral("auth.token")));
    EXPECT_EQ(await(store.read(QStringLiteral("auth.token"))), std::nullopt);
    EXPECT_NO_THROW(await(store.remove(QStringLiteral("auth.token"))));
}

TEST(KeychainStore, ServiceNameFollowsTheProfile)
{
    qunsetenv("KORVANE_PROFILE_DIR");
    EXPECT_EQ(keychainServiceName(), QStringLiteral("korvane"));
    qputenv("KORVANE_PROFILE_DIR", "/tmp/desk-2");
    EXPECT_EQ(keychainServiceName(), QStringLiteral("korvane:/tmp/desk-2"));
    qunsetenv("KORVANE_PROFILE_DIR");
}
