#include "smalldisk.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <unistd.h>

namespace testsupport {

SmallDisk::SmallDisk(const QString &path, int kib)
    : m_path(path)
{
    QDir().mkpath(path);
    m_mounted = ::geteuid() == 0
                && QProcess::execute("mount", {"-t", "tmpfs", "-o", QStringLiteral("size=%1k").arg(kib), "tmpfs", path}) == 0;
}

SmallDisk::~SmallDisk()
{
    if (m_mounted)
        QProcess::execute("umount", {"-l", m_path});
}

void SmallDisk::fill()
{
    QFile filler(m_path + "/filler");
    filler.open(QIODevice::WriteOnly);
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
}

void SmallDisk::freeUp()
{
    QFile::remove(m_path + "/filler");
}

bool SmallDisk::remount(const char *mode)
{
    return QProcess::execute("mount", {"-o", QStringLiteral("remount,%1").arg(QLatin1String(mode)), m_path}) == 0;
}

} // namespace testsupport
