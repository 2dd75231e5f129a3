#include "platform/plugins/secure_store/keychain_store.h"

#include <qt6keychain/keychain.h>
#include <QCoroSignal>
#include <QDir>

#include <stdexcept>

namespace korvane::platform {

namespace {

template <class JobT>
QCoro::Task<QKeychain::Error> runJob(JobT* job)
{
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    co_return job->error();
}

// Windows' credential store names an entry by its key alone (the service is not part of
// it), so there the key carries the service: two desk profiles on one PC keep two tokens.
QString entryKey(const QString& service, const QString& key)
{
#ifdef Q_OS_WIN
    return service + QLatin1Char('/') + key;
#else
    Q_UNUSED(service);
    return key;
#endif
}

[[noreturn]] void fail(const char* what, const QString& detail)
{
    throw std::runtime_error(std::string(what) + ": " + detail.toStdString());
}

}  // namespace

QString keychainServiceName()
{
    // Read as text: on Windows the 8-bit form loses what the code page cannot hold.
    const QString profile = qEnvironmentVariable("KORVANE_PROFILE_DIR");
    if (profile.isEmpty()) {
        return QStringLiteral("korvane");
    }
    return QStringLiteral("korvane:") + QDir(profile).absolutePath();
}

KeychainStore::KeychainStore(QString service, QObject* parent) : QObject(parent), service_(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainStore::read(QString key)
{
    std::unique_ptr<QKeychain::ReadPasswordJob> job(new QKeychain::ReadPasswordJob(service_));
    job->setKey(entryKey(service_, key));
    const auto error = co_await runJob(job.get());
    if (error == QKeychain::EntryNotFound) {
        co_return std::nullopt;
    }
    if (error != QKeychain::NoError) {
        fail("secure store read failed", job->errorString());
    }
    co_return job->textData();
}

QCoro::Task<> KeychainStore::write(QString key, QString value)
{
    std::unique_ptr<QKeychain::WritePasswordJob> job(new QKeychain::WritePasswordJob(service_));
    job->setKey(entryKey(service_, key));
    job->setTextData(value);
    const auto error = co_await runJob(job.get());
    if (error != QKeychain::NoError) {
        fail("secure store write failed", job->errorString());
    }
}

QCoro::Task<> KeychainStore::remove(QString key)
{
    std::unique_ptr<QKeychain::DeletePasswordJob> job(new QKeychain::DeletePasswordJob(service_));
    job->setKey(entryKey(service_, key));
    const auto error = co_await runJob(job.get());
    if (error != QKeychain::NoError && error != QKeychain::EntryNotFound) {
        fail("secure store delete failed", job->errorString());
    }
}

}  // namespace korvane::platform
