#include "tradingprograms.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace testsupport {

namespace {

// The executable's name as the linkage reads it: of its path, else of argv[0], else comm.
QString programName(const QString &procDir, QString *path)
{
    *path = QFileInfo(procDir + QStringLiteral("/exe")).symLinkTarget();
    if (!path->isEmpty())
        return QFileInfo(*path).fileName();
    QFile cmdline(procDir + QStringLiteral("/cmdline"));
    if (cmdline.open(QIODevice::ReadOnly)) {
        const QByteArray argv0 = cmdline.readAll().split('\0').value(0);
        if (!argv0.isEmpty())
            return QFileInfo(QString::fromLocal8Bit(argv0)).fileName();
    }
    QFile comm(procDir + QStringLiteral("/comm"));
    if (comm.open(QIODevice::ReadOnly))
        return QString::fromLocal8Bit(comm.readAll()).trimmed();
    return {};
}

} // namespace

const QStringList &tdxProgramNames()
{
    static const QStringList names{QStringLiteral("tdxw.exe"), QStringLiteral("tdxw64.exe")};
    return names;
}

const QStringList &thsProgramNames()
{
    static const QStringList names{QStringLiteral("hexin.exe")};
    return names;
}

QList<RunningProgram> otherProgramsNamed(const QStringList &names, const QList<qint64> &own)
{
    QList<RunningProgram> out;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number || own.contains(pid))
            continue;
        RunningProgram program;
        program.pid = pid;
        program.name = programName(QStringLiteral("/proc/") + entry, &program.path);
        if (names.contains(program.name, Qt::CaseInsensitive))
            out << program;
    }
    return out;
}

QString otherProgramsMessage(const QList<RunningProgram> &others)
{
    if (others.isEmpty())
        return {};
    QStringList named;
    for (const RunningProgram &p : others) {
        const QString path = p.path.isEmpty() ? QStringLiteral("path unreadable") : p.path;
        named << QStringLiteral("pid %1 %2 (%3)").arg(p.pid).arg(p.name, path);
    }
    return QStringLiteral("this test needs to be the only such program on the machine, but another runs: ") +
           named.join(QStringLiteral(", "));
}

} // namespace testsupport
