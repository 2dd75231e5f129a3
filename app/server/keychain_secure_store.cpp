#include "app/server/keychain_secure_store.h"

#include <QCoroSignal>
#include <QDir>
#include <qt6keychain/keychain.h>

#include <coroutine>
#include <memory>
#include <stdexcept>

namespace korvane::server {

namespace {

// Suspends for good: the frame stays parked instead of resuming callers whose
// owners are gone.
struct Parked {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<>) const noexcept {}
    void await_resume() const noexcept {}
};

// A keychain job outlives the store that started it (the Secret Service answers
// over D-Bus). When the store was destroyed meanwhile, its callers (token store,
// HTTP interceptor, sync pass) were torn down with it, so they are never resumed.
template <typename Job>
QCoro::Task<> run(Job* job, std::weak_ptr<void> alive)
{
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    if (alive.expired()) co_await Parked{};
}

}  // namespace

KeychainSecureStore::KeychainSecureStore(QString service)
    : m_service(std::move(service)), m_alive(std::make_shared<int>(0))
{
}

KeychainSecureStore::~KeychainSecureStore() = default;

QString KeychainSecureStore::profileServiceName()
{
    const QString profile = qEnvironmentVariable("KORVANE_PROFILE_DIR");
    if (profile.isEmpty()) return QStringLiteral("korvane");
    return QStringLiteral("korvane:") + QDir(profile).absolutePath();
}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key)
{
    const std::weak_ptr<void> alive = m_alive;
    std::unique_ptr<QKeychain::ReadPasswordJob> job(new QKeychain::ReadPasswordJob(m_service));
    job->setKey(key);
    co_await run(job.get(), alive);
    if (job->error() == QKeychain::EntryNotFound) co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        throw std::runtime_error("secure store read failed: " + job->errorString().toStdString());
    co_return job->textData();
}

QCoro::Task<> KeychainSecureStore::write(QString key, QString value)
{
    const std::weak_ptr<void> alive = m_alive;
    std::unique_ptr<QKeychain::WritePasswordJob> job(new QKeychain::WritePasswordJob(m_service));
    job->setKey(key);
    job->setTextData(value);
    co_await run(job.get(), alive);
    if (job->error() != QKeychain::NoError)
        throw std::runtime_error("secure store write failed: " + job->errorString().toStdString());
}

QCoro::Task<> KeychainSecureStore::remove(QString key)
{
    const std::weak_ptr<void> alive = m_alive;
    std::unique_ptr<QKeychain::DeletePasswordJob> job(new QKeychain::DeletePasswordJob(m_service));
    job->setKey(key);
    co_await run(job.get(), alive);
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throw std::runtime_error("secure store delete failed: " + job->errorString().toStdString());
}

}  // namespace korvane::server
