// Token store over a fake secure store.
#include "app/server/token_store.h"
#include "server/task_wait.h"
#include "support/fake_secure_store.h"

#include <gtest/gtest.h>
#include <QCoroSignal>
#include <QTimer>

using namespace korvane::server;
using korvane::test::FakeSecureStore;
using korvane::test::wait;

namespace {

// A store whose calls finish only when released, to look inside a write in progress.
class GatedStore : public FakeSecureStore {
public:
    QCoro::Task<> write(QString key, QString value) override
    {
        ++writes;
        co_await qCoro(&gate, &QTimer::timeout);  // never fires: the write stays in progress
        values.insert(key, value);
    }
    // No code starts this timer, so timeout has no source and write stays short of its insert.
    QTimer gate;
};

}  // namespace

TEST(TokenStore, FirstReadLoadsOnceEvenWhenEmpty)
{
    FakeSecureStore store;
    SecureTokenStore tokens(store);
    EXPECT_EQ(wait(tokens.read()), std::nullopt);
    // An answer of no token must count as loaded; a cache that took it for not loaded yet would
    // ask the store again and reads would be 2.
    EXPECT_EQ(wait(tokens.read()), std::nullopt);
    EXPECT_EQ(store.reads, 1);
}

TEST(TokenStore, WriteAndDeleteUpdateCacheAndStore)
{
    FakeSecureStore store;
    SecureTokenStore tokens(store);
    wait(tokens.write(QStringLiteral("abc")));
    EXPECT_EQ(wait(tokens.read()), QStringLiteral("abc"));
    // The write has already filled the cache, so the read above cost no store call.
    EXPECT_EQ(store.reads, 0);
    EXPECT_EQ(store.values.value("auth.token"), QStringLiteral("abc"));
    wait(tokens.remove());
    EXPECT_EQ(wait(tokens.read()), std::nullopt);
    EXPECT_FALSE(store.values.contains("auth.token"));
    // A fresh start finds nothing.
    SecureTokenStore restarted(store);
    EXPECT_EQ(wait(restarted.read()), std::nullopt);
}

TEST(TokenStore, EmptyTokenIsKeptAsIs)
{
    FakeSecureStore store;
    store.values.insert("auth.token", QString(""));
    SecureTokenStore tokens(store);
    EXPECT_EQ(wait(tokens.read()), QString(""));
}

TEST(TokenStore, ReadDuringWriteSeesNewToken)
{
    GatedStore store;
    SecureTokenStore tokens(store);
    // QCoro tasks start running at the call, so write is already waiting at the gate when it
    // returns.
    auto pending = tokens.write(QStringLiteral("new"));
    EXPECT_EQ(wait(tokens.read()), QStringLiteral("new"));
    EXPECT_EQ(store.reads, 0);
    // The insert waits behind the gate, so the token just read came from the cache.
    EXPECT_FALSE(store.values.contains("auth.token"));
}

TEST(TokenStore, FailedReadRetriesNextTime)
{
    FakeSecureStore store;
    store.values.insert("auth.token", QStringLiteral("t"));
    store.failReads = true;
    SecureTokenStore tokens(store);
    EXPECT_THROW(wait(tokens.read()), std::runtime_error);
    store.failReads = false;
    EXPECT_EQ(wait(tokens.read()), QStringLiteral("t"));
    // The failing read counts too, which gives 2; had the failure been cached as an answer, the
    // second read would have found no token.
    EXPECT_EQ(store.reads, 2);
}

TEST(TokenStore, FailedWriteKeepsNewCache)
{
    FakeSecureStore store;
    store.failWrites = true;
    SecureTokenStore tokens(store);
    EXPECT_THROW(wait(tokens.write(QStringLiteral("x"))), std::runtime_error);
    // The store refused the token, yet the cache goes on answering with it.
    EXPECT_EQ(wait(tokens.read()), QStringLiteral("x"));
}

TEST(TokenStore, RepeatedReadsKeepTheToken)
{
    FakeSecureStore store;
    store.values.insert("auth.token", QStringLiteral("t-1"));
    SecureTokenStore tokens(store);
    // A read that moved the token out of the cache would pass once and fail on the second round.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(wait(tokens.read()), QStringLiteral("t-1"));
}
