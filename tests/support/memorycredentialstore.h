#pragma once

#include "platform/credentialstore.h"

#include <QHash>
#include <QString>

// In-memory stand-in for unit tests: entries can be inspected, and the store can be
// made to not answer.
class MemoryCredentialStore : public CredentialStore {
    Q_OBJECT
public:
    using CredentialStore::CredentialStore;

    bool readAll(const QStringList &keys, int timeoutMs, QHash<QString, QString> *out) override;
    void write(const QString &key, const QString &value, Done done = {}) override;
    bool waitForWrites(int timeoutMs) override;

    QHash<QString, QString> entries;
    bool answering = true;  // false: reads and writes fail, as with no service
    bool failWrites = false;
    int writeCount = 0;
};
