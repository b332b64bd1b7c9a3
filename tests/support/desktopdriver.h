#pragma once

// Drives another program's windows under a real X server with xdotool.

#include "basetestsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSettings>
#include <QSharedMemory>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtTest>

namespace desktop {

// xdotool's answer, trimmed; empty on failure.
inline QString xdotool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForFinished(5000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

inline QStringList visibleWindows(qint64 pid)
{
    const QString out = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                 QString::number(pid)});
    return out.isEmpty() ? QStringList() : out.split(QLatin1Char('\n'));
}

inline QString windowName(const QString &id)
{
    return xdotool({QStringLiteral("getwindowname"), id});
}

// Activates the window and waits until it holds the keyboard focus (keys typed before go to
// whatever had it), then runs each step ("type text", "key Return") as real key events to the
// focused window: sent ones (--window) are not trusted. False when the focus never came.
inline bool act(const QString &window, const QStringList &steps, int focusTimeoutMs = 10000)
{
    const bool focused = testsupport::waitFor([&] {
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
        return xdotool({QStringLiteral("getwindowfocus")}) == window;
    }, focusTimeoutMs);
    if (!focused)
        return false;
    for (const QString &step : steps) {
        const QStringList parts = step.split(QLatin1Char(' '));
        xdotool({parts.first(), QStringLiteral("--delay"), QStringLiteral("20"), parts.mid(1).join(QLatin1Char(' '))});
    }
    return true;
}

// The real program started as on a fresh machine whose folders all lie under root.
class ProgramRun {
public:
    explicit ProgramRun(const QString &root) : m_root(root) {}
    ~ProgramRun() { stop(); }

    // Nothing stored but the given settings ("Group/Key" -> value), with the environment
    // changed by extraEnv. False when it did not start.
    bool start(const QMap<QString, QVariant> &settings, const QMap<QString, QString> &extraEnv = {})
    {
        const QString binary = QCoreApplication::applicationDirPath() + QStringLiteral("/../velarix");
        if (!QFile::exists(binary))
            return false;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *dir : {"home", "config", "data", "cache", "tmp"})
            QDir(m_root).mkpath(QLatin1String(dir));
        env.insert(QStringLiteral("HOME"), path("home"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), path("data"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), path("cache"));
        env.insert(QStringLiteral("TMPDIR"), path("tmp"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        for (auto it = extraEnv.begin(); it != extraEnv.end(); ++it)
            env.insert(it.key(), it.value());
        const QString settingsDir = path("data/Dunmerrow/Velarix");
        QDir().mkpath(settingsDir);
        {
            QSettings ini(settingsDir + QStringLiteral("/velarix.ini"), QSettings::IniFormat);
            for (auto it = settings.begin(); it != settings.end(); ++it)
                ini.setValue(it.key(), it.value());
            ini.sync();
            if (ini.status() != QSettings::NoError)
                return false;
        }
        m_program.setProcessEnvironment(env);
        m_program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_program.start(binary, QStringList());
        return m_program.waitForStarted(5000);
    }

    QProcess &process() { return m_program; }
    QStringList windows() { return visibleWindows(m_program.processId()); }

    // The first visible window whose title starts with prefix; known gets the windows seen with it.
    QString waitForWindowTitled(const QString &prefix, int timeoutMs, QStringList *known = nullptr)
    {
        QString found;
        testsupport::waitFor([&] {
            const QStringList now = windows();
            if (known)
                *known = now;
            for (const QString &id : now)
                if (windowName(id).startsWith(prefix))
                    found = id;
            return !found.isEmpty();
        }, timeoutMs);
        return found;
    }

    // The one visible window that is not in except, once there is one.
    QString waitForNewWindow(const QStringList &except, int timeoutMs)
    {
        QString found;
        testsupport::waitFor([&] {
            for (const QString &id : windows()) {
                if (!except.contains(id)) {
                    found = id;
                    return true;
                }
            }
            return false;
        }, timeoutMs);
        return found;
    }

    void stop()
    {
        if (m_program.state() == QProcess::NotRunning)
            return;
        m_program.terminate();
        if (!m_program.waitForFinished(3000))
            m_program.kill();
        m_program.waitForFinished(1000);
        // Ended from outside, the program leaves its single-instance segment behind; the
        // last one to detach removes it. Its key is made in the program's own TMPDIR.
        const QByteArray tmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", path("tmp").toLocal8Bit());
        QSharedMemory segment(QStringLiteral("VelarixApp_SharedMemory"));
        if (segment.attach())
            segment.detach();
        qputenv("TMPDIR", tmp);
    }

private:
    QString path(const char *name) const { return m_root + QLatin1Char('/') + QLatin1String(name); }

    QString m_root;
    QProcess m_program;
};

} // namespace desktop
