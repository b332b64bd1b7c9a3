#pragma once

// Runs one of the fake trading programs of tests/fixtures and talks to it over stdin/stdout.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include "basetestsupport.h"

class FixtureProcess {
public:
    static QString path(const QString &name)
    {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/fixtures/") + name;
    }

    // Starts the program and waits for its ready line.
    bool start(const QString &name, const QStringList &args = {})
    {
        m_process.setProgram(path(name));
        m_process.setArguments(args);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        if (!m_process.waitForStarted(3000))
            return false;
        const QString ready = waitLine(QStringLiteral("ready "));
        const QRegularExpression fields(QStringLiteral("(\\w+)=(\\S+)"));
        for (auto it = fields.globalMatch(ready); it.hasNext();) {
            const auto m = it.next();
            m_fields.insert(m.captured(1), m.captured(2));
        }
        return !ready.isEmpty();
    }

    ~FixtureProcess()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel(); // the fake ends when its stdin closes
        if (!m_process.waitForFinished(2000))
            m_process.kill();
        m_process.waitForFinished(1000);
    }

    quint32 pid() const { return m_fields.value(QStringLiteral("pid")).toUInt(); }
    quint64 window() const { return m_fields.value(QStringLiteral("window")).toULongLong(); }
    QString offset() const { return m_fields.value(QStringLiteral("offset")); }

    void command(const QString &line) { m_process.write((line + QLatin1Char('\n')).toUtf8()); }

    // Sends a command and waits for the line that confirms it.
    QString command(const QString &line, const QString &answerPrefix)
    {
        command(line);
        return waitLine(answerPrefix);
    }

    // The next output line that starts with prefix (earlier lines stay in lines()).
    QString waitLine(const QString &prefix, int timeoutMs = 3000)
    {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                m_lines.append(line);
                if (line.startsWith(prefix)) {
                    return line;
                }
            }
            const int left = timeoutMs - int(timer.elapsed());
            if (left <= 0 || !m_process.waitForReadyRead(left))
                return {};
        }
    }

    // Every line the program has written so far.
    QStringList lines()
    {
        while (m_process.canReadLine())
            m_lines.append(QString::fromUtf8(m_process.readLine()).trimmed());
        return m_lines;
    }

    QProcess &process() { return m_process; }

private:
    QProcess m_process;
    QMap<QString, QString> m_fields;
    QStringList m_lines;
};
