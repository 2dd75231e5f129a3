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
