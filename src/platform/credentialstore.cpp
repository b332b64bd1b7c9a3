#include "credentialstore.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <qt5keychain/keychain.h>

#include <memory>

CredentialStore::~CredentialStore() = default;

QString CredentialStore::serviceName()
{
    const QString org = QCoreApplication::organizationName();
    const QString app = QCoreApplication::applicationName();
    return org.isEmpty() ? app : org + QLatin1Char('/') + app;
}

KeychainCredentialStore::KeychainCredentialStore(const QString &service, QObject *parent)
    : CredentialStore(parent), m_service(service)
{
}

namespace {

// Shared between a read and its jobs: a job that answers after the wait gave up
// must not touch the caller's stack.
struct ReadState {
    QHash<QString, QString> values;
    int remaining = 0;
    bool failed = false;
    QString error;
    QPointer<QEventLoop> loop;
};

} // namespace

bool KeychainCredentialStore::readAll(const QStringList &keys, int timeoutMs, QHash<QString, QString> *out)
{
    out->clear();
    if (keys.isEmpty())
        return true;
    auto state = std::make_shared<ReadState>();
    state->remaining = keys.size();
    for (const QString &key : keys) {
        auto *job = new QKeychain::ReadPasswordJob(m_service);
        job->setAutoDelete(true);
        job->setInsecureFallback(false);
        job->setKey(key);
        QObject::connect(job, &QKeychain::Job::finished, [state, key](QKeychain::Job *j) {
            auto *read = static_cast<QKeychain::ReadPasswordJob *>(j);
            if (read->error() == QKeychain::NoError) {
                state->values.insert(key, read->textData());
            } else if (read->error() != QKeychain::EntryNotFound) {
                state->failed = true;
                state->error = read->errorString();
            }
            if (--state->remaining == 0 && state->loop)
                state->loop->quit();
        });
        job->start();
    }
    if (state->remaining > 0) {
        QEventLoop loop;
        state->loop = &loop;
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (state->remaining > 0) {
        qWarning("Credential store did not answer within %d ms", timeoutMs);
        return false;
    }
    if (state->failed) {
        qWarning("Credential store unavailable: %s", qPrintable(state->error));
        return false;
    }
    *out = state->values;
    return true;
}

void KeychainCredentialStore::write(const QString &key, const QString &value, Done done)
{
    QKeychain::Job *job;
    if (value.isEmpty()) {
        job = new QKeychain::DeletePasswordJob(m_service);
    } else {
        auto *w = new QKeychain::WritePasswordJob(m_service);
        w->setTextData(value);
        job = w;
    }
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    ++m_pending;

    // Exactly one of "finished" and the time-out reports the outcome.
    auto reported = std::make_shared<bool>(false);
    auto report = [this, key, done, reported](bool ok, const QString &error) {
        if (*reported)
            return;
        *reported = true;
        --m_pending;
        if (!ok) {
            qWarning("Credential store: could not store %s: %s", qPrintable(key), qPrintable(error));
            emit writeFailed(key, error);
        }
        if (done)
            done(ok);
    };
    QObject::connect(job, &QKeychain::Job::finished, this, [report, value](QKeychain::Job *j) {
        const bool ok = j->error() == QKeychain::NoError
                        || (value.isEmpty() && j->error() == QKeychain::EntryNotFound);
        report(ok, j->errorString());
    });
    QTimer::singleShot(m_writeTimeoutMs, this, [report] { report(false, QStringLiteral("no answer in time")); });
    job->start();
}

bool KeychainCredentialStore::waitForWrites(int timeoutMs)
{
    if (m_pending == 0)
        return true;
    QEventLoop loop;
    QTimer poll;
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (m_pending == 0)
            loop.quit();
    });
    poll.start(10);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return m_pending == 0;
}
