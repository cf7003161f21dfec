#include "common/credential_store.h"

#include <QCoroSignal>
#include <QPointer>
#include <qt6keychain/keychain.h>

namespace {
constexpr auto kService = "orvane";
}

CredentialStore::CredentialStore(QString account, QObject *parent)
    : QObject(parent), m_account(std::move(account)) {
    if (qEnvironmentVariable("ORVANE_KEYCHAIN") == QLatin1String("off"))
        m_platformAvailable = false;
}

QCoro::Task<bool> CredentialStore::load() {
    if (!m_platformAvailable)
        co_return false;
    QPointer self(this);
    auto *job = new QKeychain::ReadPasswordJob(QString::fromLatin1(kService));
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(m_account);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    if (!self)
        co_return false;
    const auto error = job->error();
    if (error == QKeychain::NoError) {
        // A token set while the read was running is newer than the stored one.
        if (m_token.isEmpty())
            m_token = job->textData();
        co_return true;
    }
    if (error != QKeychain::EntryNotFound)
        m_platformAvailable = false;
    co_return error == QKeychain::EntryNotFound;
}

void CredentialStore::setToken(const QString &token) {
    m_token = token;
    persist(token, token.isEmpty());
}

void CredentialStore::clearToken() {
    m_token.clear();
    persist({}, true);
}

void CredentialStore::persist(const QString &value, bool remove) {
    if (!m_platformAvailable)
        return;
    QKeychain::Job *job = nullptr;
    if (remove) {
        job = new QKeychain::DeletePasswordJob(QString::fromLatin1(kService));
    } else {
        auto *write = new QKeychain::WritePasswordJob(QString::fromLatin1(kService));
        write->setTextData(value);
        job = write;
    }
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(m_account);
    ++m_pendingWrites;
    QPointer self(this);
    connect(job, &QKeychain::Job::finished, this, [self, remove](QKeychain::Job *j) {
        if (!self)
            return;
        --self->m_pendingWrites;
        const bool ok = j->error() == QKeychain::NoError || (remove && j->error() == QKeychain::EntryNotFound);
        if (!ok)
            self->m_platformAvailable = false; // memory only from now on
        emit self->written(ok);
    });
    // QtKeychain runs its jobs one after another, so a write followed by a delete keeps its order.
    job->start();
}

QCoro::Task<void> CredentialStore::flush() {
    QPointer self(this);
    while (self && m_pendingWrites > 0)
        co_await qCoro(this, &CredentialStore::written);
}
