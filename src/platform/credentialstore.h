#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// Secrets kept outside the settings file. Reads are done once, with a bounded wait;
// writes never wait: they are queued and reported through writeFailed (and the
// optional done callback) when they fail or the store does not answer in time.
class CredentialStore : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(bool ok)>;

    using QObject::QObject;
    ~CredentialStore() override;

    // Reads keys, waiting at most timeoutMs altogether. Keys without an entry are
    // left out of *out. False when the store did not answer (no service, error,
    // time-out); *out then holds nothing.
    virtual bool readAll(const QStringList &keys, int timeoutMs, QHash<QString, QString> *out) = 0;
    // Stores value under key; an empty value removes the entry.
    virtual void write(const QString &key, const QString &value, Done done = {}) = 0;
    // Spins the event loop until the writes started so far have finished, at most timeoutMs.
    virtual bool waitForWrites(int timeoutMs) = 0;

    // The name space of this program's entries, from the organization and application
    // names, so that separate programs (and test programs) never see each other's.
    static QString serviceName();

signals:
    void writeFailed(const QString &key, const QString &error);
};

// The OS credential store (Secret Service on Linux) through QtKeychain.
class KeychainCredentialStore : public CredentialStore {
    Q_OBJECT
public:
    explicit KeychainCredentialStore(const QString &service = serviceName(), QObject *parent = nullptr);

    bool readAll(const QStringList &keys, int timeoutMs, QHash<QString, QString> *out) override;
    void write(const QString &key, const QString &value, Done done = {}) override;
    bool waitForWrites(int timeoutMs) override;

    // How long a write may take before it is reported as failed.
    void setWriteTimeout(int ms) { m_writeTimeoutMs = ms; }

private:
    QString m_service;
    int m_pending = 0;
    int m_writeTimeoutMs = 5000;
};
