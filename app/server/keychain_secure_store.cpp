#include "app/server/keychain_secure_store.h"

#include <QCoroSignal>
#include <QDir>
#include <qt6keychain/keychain.h>

#include <stdexcept>

namespace korvane::server {

namespace {

template <typename Job>
QCoro::Task<> run(Job* job)
{
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
}

}  // namespace

KeychainSecureStore::KeychainSecureStore(QString service) : m_service(std::move(service)) {}

QString KeychainSecureStore::profileServiceName()
{
    const QString profile = qEnvironmentVariable("KORVANE_PROFILE_DIR");
    if (profile.isEmpty()) return QStringLiteral("korvane");
    return QStringLiteral("korvane:") + QDir(profile).absolutePath();
}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key)
{
    std::unique_ptr<QKeychain::ReadPasswordJob> job(new QKeychain::ReadPasswordJob(m_service));
    job->setKey(key);
    co_await run(job.get());
    if (job->error() == QKeychain::EntryNotFound) co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        throw std::runtime_error("secure store read failed: " + job->errorString().toStdString());
    co_return job->textData();
}

QCoro::Task<> KeychainSecureStore::write(QString key, QString value)
{
    std::unique_ptr<QKeychain::WritePasswordJob> job(new QKeychain::WritePasswordJob(m_service));
    job->setKey(key);
    job->setTextData(value);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError)
        throw std::runtime_error("secure store write failed: " + job->errorString().toStdString());
}

QCoro::Task<> KeychainSecureStore::remove(QString key)
{
    std::unique_ptr<QKeychain::DeletePasswordJob> job(new QKeychain::DeletePasswordJob(m_service));
    job->setKey(key);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throw std::runtime_error("secure store delete failed: " + job->errorString().toStdString());
}

}  // namespace korvane::server
