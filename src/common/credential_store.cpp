#include "common/credential_store.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QPointer>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace {

constexpr auto kService = "orvane";

using Status = CredentialBackend::Status;

class KeychainBackend : public CredentialBackend {
public:
    QCoro::Task<ReadResult> read(QString account) override {
        auto *job = new QKeychain::ReadPasswordJob(QString::fromLatin1(kService));
        co_await run(job, account);
        ReadResult result{statusOf(job), job->error() == QKeychain::NoError ? job->textData() : QString()};
        job->deleteLater();
        co_return result;
    }
    QCoro::Task<Status> write(QString account, QString value) override {
        auto *job = new QKeychain::WritePasswordJob(QString::fromLatin1(kService));
        job->setTextData(value);
        co_await run(job, account);
        const Status status = statusOf(job);
        job->deleteLater();
        co_return status;
    }
    QCoro::Task<Status> remove(QString account) override {
        auto *job = new QKeychain::DeletePasswordJob(QString::fromLatin1(kService));
        co_await run(job, account);
        const Status status = statusOf(job);
        job->deleteLater();
        co_return status;
    }

private:
    // QtKeychain runs its jobs one after another, so a write followed by a delete keeps its order.
    static QCoro::Task<> run(QKeychain::Job *job, QString account) {
        job->setAutoDelete(false);
        job->setInsecureFallback(false);
        job->setKey(account);
        job->start();
        co_await qCoro(job, &QKeychain::Job::finished);
    }
    static Status statusOf(const QKeychain::Job *job) {
        switch (job->error()) {
        case QKeychain::NoError:
            return Status::Ok;
        case QKeychain::EntryNotFound:
            return Status::NotFound;
        default:
            return Status::Failed;
        }
    }
};

} // namespace

std::shared_ptr<CredentialBackend> CredentialBackend::platform() {
    return std::make_shared<KeychainBackend>();
}

// One load: finished by the platform's answer or abandoned at the limit, whichever comes first.
struct CredentialStore::LoadState {
    bool finished = false;
    bool abandoned = false;
    bool result = false;
    QPointer<QTimer> timer;

    void finish(bool ok) {
        finished = true;
        result = ok;
        if (timer)
            timer->start(0);
    }
};

CredentialStore::CredentialStore(QString account, QObject *parent)
    : QObject(parent), m_account(std::move(account)), m_backend(CredentialBackend::platform()) {
    if (qEnvironmentVariable("ORVANE_KEYCHAIN") == QLatin1String("off"))
        m_platformAvailable = false;
}

void CredentialStore::setBackend(std::shared_ptr<CredentialBackend> backend) {
    m_backend = std::move(backend);
    m_platformAvailable = true;
}

QCoro::Task<bool> CredentialStore::load() {
    if (!m_platformAvailable)
        co_return false;
    QPointer self(this);
    auto state = std::make_shared<LoadState>();
    auto *timer = new QTimer;
    timer->setSingleShot(true);
    state->timer = timer;
    timer->start(m_loadTimeout);
    runLoad(state);
    if (!state->finished)
        co_await qCoro(timer).waitForTimeout();
    delete timer;
    if (!self)
        co_return false;
    if (!state->finished) {
        state->abandoned = true;
        m_platformAvailable = false;
        co_return false;
    }
    co_return state->result;
}

QCoro::Task<> CredentialStore::runLoad(std::shared_ptr<LoadState> state) {
    QPointer self(this);
    const std::shared_ptr<CredentialBackend> backend = m_backend;
    const QString account = m_account;
    // Given up on (the limit ran out, or the caller turned the store off): whatever the platform
    // says now is not trusted with the session.
    const auto gaveUp = [&self, &state] {
        if (!self || state->abandoned)
            return true;
        if (self->m_platformAvailable)
            return false;
        state->finish(false);
        return true;
    };

    if (markSet()) {
        // The entry may hold the token of a user who logged out: it goes before anyone reads it.
        const Status status = co_await backend->remove(account);
        if (gaveUp())
            co_return;
        if (status == Status::Failed) {
            m_platformAvailable = false;
            state->finish(false);
            co_return;
        }
        setMark(false);
        state->finish(true); // nothing left to read
        co_return;
    }

    const CredentialBackend::ReadResult stored = co_await backend->read(account);
    if (gaveUp())
        co_return;
    if (stored.status == Status::Failed) {
        m_platformAvailable = false;
        state->finish(false);
        co_return;
    }
    // A token set while the read was running is newer than the stored one.
    if (stored.status == Status::Ok && m_token.isEmpty())
        m_token = stored.value;
    state->finish(true);
}

void CredentialStore::setToken(const QString &token) {
    m_token = token;
    persist(token, token.isEmpty());
}

void CredentialStore::clearToken() {
    m_token.clear();
    persist({}, true);
}

void CredentialStore::setMark(bool on) {
    if (m_mark.set && markSet() != on)
        m_mark.set(on);
}

void CredentialStore::persist(const QString &value, bool remove) {
    // Marked before the delete is even tried: a store that is off, fails, stalls or loses power
    // meanwhile cannot leave the token behind unnoticed.
    if (remove)
        setMark(true);
    if (!m_platformAvailable)
        return;
    ++m_pendingWrites;
    runWrite(value, remove);
}

QCoro::Task<> CredentialStore::runWrite(QString value, bool remove) {
    QPointer self(this);
    const std::shared_ptr<CredentialBackend> backend = m_backend;
    const QString account = m_account;
    Status status = Status::Failed;
    if (remove)
        status = co_await backend->remove(account);
    else
        status = co_await backend->write(account, value);
    if (!self)
        co_return;
    --m_pendingWrites;
    const bool ok = status == Status::Ok || (remove && status == Status::NotFound);
    if (!ok) {
        m_platformAvailable = false; // memory only from now on
        // The entry still holds an older token (a failed write leaves the previous user's).
        setMark(true);
    } else if (remove && m_platformAvailable && m_pendingWrites == 0) {
        setMark(false);
    }
    emit written(ok);
}

QCoro::Task<void> CredentialStore::flush() {
    QPointer self(this);
    while (self && m_pendingWrites > 0)
        co_await qCoro(this, &CredentialStore::written);
}
