#include "testsupport.h"

#include <QAbstractButton>
#include <QApplication>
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

ModalAnswerer::ModalAnswerer(QMessageBox::StandardButton button, QObject *parent)
    : QObject(parent)
    , m_button(button)
{
    m_timer.setInterval(20);
    connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::poll);
    m_timer.start();
}

QStringList ModalAnswerer::texts() const
{
    QStringList out;
    for (const Seen &s : m_seen)
        out << s.text;
    return out;
}

void ModalAnswerer::poll()
{
    QWidget *w = QApplication::activeModalWidget();
    if (!w || w == m_lastHandled)
        return;
    m_lastHandled = w;
    Seen seen;
    seen.className = QString::fromLatin1(w->metaObject()->className());
    seen.title = w->windowTitle();
    if (auto *box = qobject_cast<QMessageBox *>(w))
        seen.text = box->text();
    m_seen.append(seen);
    if (m_handler && m_handler(w))
        return;
    if (auto *box = qobject_cast<QMessageBox *>(w)) {
        QAbstractButton *b = box->button(m_button);
        if (!b && !box->buttons().isEmpty())
            b = box->buttons().first();
        if (b)
            b->click();
        else
            box->close();
        return;
    }
    if (auto *dlg = qobject_cast<QDialog *>(w))
        dlg->reject();
    else
        w->close();
}

} // namespace testsupport
