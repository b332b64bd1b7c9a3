#include "linkagerules.h"

QList<VersionEntry> versionEntries(const QList<SoftwareVersion> &versions)
{
    QList<VersionEntry> entries;
    const int count = qMin(versions.size(), kMaxVersionsPerProgram);
    entries.reserve(count);
    for (int i = 0; i < count; ++i)
        entries.append({versions[i].name, versions[i].version, versions[i].offsetAddress});
    return entries;
}

int indexOfVersion(const QList<VersionEntry> &entries, const QString &version)
{
    if (version.isEmpty())
        return -1;
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i].version == version)
            return i;
    return -1;
}

QString offsetForVersion(const QList<VersionEntry> &entries, const QString &version)
{
    const int index = indexOfVersion(entries, version);
    return index < 0 ? QString() : entries[index].offsetAddress.trimmed();
}

QString programName(bool isThs)
{
    return isThs ? QStringLiteral("同花顺") : QStringLiteral("通达信");
}

bool isRepeatedError(const QString &lastText, qint64 lastShownMs, const QString &text, qint64 nowMs)
{
    return text == lastText && nowMs - lastShownMs >= 0 && nowMs - lastShownMs < 1000;
}
