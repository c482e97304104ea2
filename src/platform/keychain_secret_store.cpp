/*
 * Wraps QtKeychain jobs in QCoro tasks: each method builds a job for the service and key, starts
 * it, awaits its finished signal, then maps the job's error code onto the SecretStore results.
 */
#include "keychain_secret_store.h"

#include <QtDebug>

#include <qcoro/qcorosignal.h>
#include <qt5keychain/keychain.h>

#include <memory>

namespace {

template <class Job>
std::unique_ptr<Job> makeJob(const QString& service, const QString& key)
{
    auto job = std::make_unique<Job>(service);
    // The unique_ptr owns the job and reads its error and data after finished, so QtKeychain must
    // not delete the job itself.
    job->setAutoDelete(false);
    // With no insecure fallback, a missing keychain makes the job fail.
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

} // namespace

KeychainSecretStore::KeychainSecretStore(QString service) :
    service_(std::move(service))
{
}

QCoro::Task<std::optional<QString>> KeychainSecretStore::read(QString key)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(service_, key);
    job->start();
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    // A missing entry is the ordinary empty case and is not logged; any other error is logged and
    // also reads as none.
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError) {
        qDebug() << "the keychain could not be read, error" << int(job->error());
        co_return std::nullopt;
    }
    co_return job->textData();
}

QCoro::Task<bool> KeychainSecretStore::write(QString key, QString value)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(service_, key);
    job->setTextData(value);
    job->start();
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    if (job->error() != QKeychain::NoError) {
        qDebug() << "the keychain refused the entry, error" << int(job->error());
        co_return false;
    }
    co_return true;
}

QCoro::Task<> KeychainSecretStore::remove(QString key)
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(service_, key);
    job->start();
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    // Deleting a key that was never stored counts as success and logs nothing.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        qDebug() << "the keychain entry could not be removed, error" << int(job->error());
}
