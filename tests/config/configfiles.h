#pragma once

#include "basetestsupport.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace configtest {

// A settings file path inside the test program's temporary root.
inline QString iniPath(const char *name)
{
    return testsupport::testRoot() + QStringLiteral("/") + QLatin1String(name) + QStringLiteral(".ini");
}

// The bytes on disk, as another program (or a curious user) would see them.
inline QByteArray rawFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace configtest
