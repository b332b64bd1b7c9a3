#include "basetestsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace testsupport {

namespace {
QString g_root;

// Destroyed after main() has returned, when nothing of the test uses the folder any more.
std::unique_ptr<QTemporaryDir> &rootDir()
{
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}
} // namespace

void isolateEnvironment(const char *programName)
{
    std::unique_ptr<QTemporaryDir> &dir = rootDir();
    if (!dir) {
        const QString base = QDir::tempPath() + QStringLiteral("/velarix-test-%1-XXXXXX").arg(QString::fromLatin1(programName));
        dir = std::make_unique<QTemporaryDir>(base);
    }
    g_root = dir->path();
    const QStringList subdirs = {"home", "config", "data", "cache", "runtime", "tmp"};
    for (const QString &s : subdirs)
        QDir(g_root).mkpath(s);
    QFile::setPermissions(g_root + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("HOME", (g_root + "/home").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (g_root + "/config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (g_root + "/data").toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (g_root + "/cache").toLocal8Bit());
    qputenv("TMPDIR", (g_root + "/tmp").toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", (g_root + "/runtime").toLocal8Bit());
    QStandardPaths::setTestModeEnabled(true);
}

QString testRoot() { return g_root; }

void keepEnvironment()
{
    if (!rootDir())
        return;
    rootDir()->setAutoRemove(false);
    std::fprintf(stderr, "Test files kept in %s\n", qPrintable(g_root));
}

bool waitFor(const std::function<bool()> &cond, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qSleep(1);
    }
    return true;
}

} // namespace testsupport
