#include "memorycredentialstore.h"

bool MemoryCredentialStore::readAll(const QStringList &keys, int, QHash<QString, QString> *out)
{
    out->clear();
    if (!answering)
        return false;
    for (const QString &k : keys) {
        if (entries.contains(k))
            out->insert(k, entries.value(k));
    }
    return true;
}

void MemoryCredentialStore::write(const QString &key, const QString &value, Done done)
{
    ++writeCount;
    if (!answering || failWrites) {
        emit writeFailed(key, QStringLiteral("not answering"));
        if (done)
            done(false);
        return;
    }
    if (value.isEmpty())
        entries.remove(key);
    else
        entries.insert(key, value);
    if (done)
        done(true);
}

bool MemoryCredentialStore::waitForWrites(int)
{
    return true;
}
