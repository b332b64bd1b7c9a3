// The run command as a new user starts it without a display: its own desktop, the stand-in
// service, the demo trading programs and the program; a Ctrl+C to the run ends the program
// through its quit path and takes down everything the run started.

#include "linkage/processutils.h"

#include "basetestsupport.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpServer>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>

namespace {

const QStringList kDemoCodes{"600519", "300750", "002888", "688981", "600868", "920002", "601127"};

QString buildDir() { return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).canonicalPath(); }

struct Started {
    quint32 pid = 0;
    QString name; // the executable's file name
};

// Every process whose environment holds exactly this entry: what one run started.
QList<Started> processesWith(const QByteArray &entry)
{
    QList<Started> found;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        bool number = false;
        const quint32 id = pid.toUInt(&number);
        if (!number)
            continue;
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (!environ.open(QIODevice::ReadOnly) || !environ.readAll().split('\0').contains(entry))
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        cmdline.open(QIODevice::ReadOnly);
        found.append({id, QFileInfo(QString::fromLocal8Bit(cmdline.readAll().split('\0').value(0))).fileName()});
    }
    return found;
}

quint32 pidNamed(const QList<Started> &list, const QString &name)
{
    for (const Started &s : list)
        if (s.name == name)
            return s.pid;
    return 0;
}

QString names(const QList<Started> &list)
{
    QStringList out;
    for (const Started &s : list)
        out << QStringLiteral("%1 (%2)").arg(s.name).arg(s.pid);
    return out.join(QStringLiteral(", "));
}

int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

QJsonObject getJson(const QString &url)
{
    QNetworkAccessManager nam;
    QNetworkRequest request{QUrl(url)};
    request.setTransferTimeout(3000);
    QNetworkReply *reply = nam.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    reply->deleteLater();
    return QJsonDocument::fromJson(reply->readAll()).object();
}

// The offset of the version "演示版" in a software list.
QString demoOffset(const QJsonArray &versions)
{
    for (const QJsonValue &v : versions)
        if (v.toObject().value("version").toString() == QStringLiteral("演示版"))
            return v.toObject().value("offset_address").toString();
    return {};
}

QString readyOffset(const QString &log)
{
    QFile f(log);
    f.open(QIODevice::ReadOnly);
    const auto m = QRegularExpression(QStringLiteral("^ready .*offset=([0-9a-fA-F]+)"), QRegularExpression::MultilineOption)
                       .match(QString::fromUtf8(f.readAll()));
    return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace

class TestRunScript : public QObject {
    Q_OBJECT
private slots:
    void signalsEndTheProgramThroughItsQuitPathAndTakeTheRunDown_data();
    void signalsEndTheProgramThroughItsQuitPathAndTakeTheRunDown();
    void demoTdxLeafsThroughItsCodes();
};

void TestRunScript::signalsEndTheProgramThroughItsQuitPathAndTakeTheRunDown_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<bool>("toGroup");
    QTest::newRow("Ctrl+C: SIGINT to the run's process group") << int(SIGINT) << true;
    QTest::newRow("terminal closed: SIGHUP to the group") << int(SIGHUP) << true;
    QTest::newRow("SIGINT to the run alone") << int(SIGINT) << false;
    QTest::newRow("SIGTERM to the run alone") << int(SIGTERM) << false;
}

void TestRunScript::signalsEndTheProgramThroughItsQuitPathAndTakeTheRunDown()
{
    QFETCH(int, signalNumber);
    QFETCH(bool, toGroup);
    static int serial = 0;
    const QString root = testsupport::testRoot() + QStringLiteral("/user%1").arg(++serial);
    for (const char *dir : {"home", "tmp", "run"})
        QVERIFY(QDir().mkpath(root + '/' + dir));
    const QString runDir = QFileInfo(root + "/run").canonicalFilePath();
    const QString home = QFileInfo(root + "/home").canonicalFilePath();
    const QByteArray marker = "RUN_DIR=" + QFile::encodeName(runDir);
    const int port = freePort();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
        env.remove(name);
    env.insert("HOME", home);
    env.insert("TMPDIR", root + "/tmp");
    env.insert("RUN_DIR", runDir);
    env.insert("BUILD_DIR", buildDir());
    env.insert("VELARIX_PORT", QString::number(port));
    env.insert("VELARIX_NO_BUILD", "1");

    // In a session of its own, as a terminal's job is its own process group.
    QProcess run;
    run.setProgram(QStringLiteral("setsid"));
    run.setArguments({QStringLiteral("bash"), QStringLiteral(VELARIX_SOURCE_DIR "/scripts/run")});
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    const auto tidy = qScopeGuard([&] {
        if (run.state() != QProcess::NotRunning)
            ::kill(-pid_t(run.processId()), SIGKILL);
        for (const Started &s : processesWith(marker))
            ::kill(pid_t(s.pid), SIGKILL);
        run.waitForFinished(2000);
        if (QTest::currentTestFailed())
            qWarning().noquote() << "The run said:\n" << run.readAll();
    });
    run.start();
    QVERIFY(run.waitForStarted(3000));

    // The program's first window on the run's own display, with both demo programs beside it.
    quint32 programPid = 0, tdxPid = 0, thsPid = 0;
    QString display;
    const auto windowUp = [&] {
        const QList<Started> started = processesWith(marker);
        programPid = pidNamed(started, "velarix");
        tdxPid = pidNamed(started, "tdxw.exe");
        thsPid = pidNamed(started, "hexin.exe");
        QFile f(runDir + "/display");
        if (!programPid || !tdxPid || !thsPid || !f.open(QIODevice::ReadOnly))
            return false;
        display = ':' + QString::fromLatin1(f.readAll()).trimmed();
        QProcess search;
        QProcessEnvironment onRun = QProcessEnvironment::systemEnvironment();
        onRun.insert("DISPLAY", display);
        search.setProcessEnvironment(onRun);
        search.start("xdotool", {"search", "--onlyvisible", "--pid", QString::number(programPid)});
        return search.waitForFinished(3000) && search.exitCode() == 0 && !search.readAll().trimmed().isEmpty();
    };
    QVERIFY2(testsupport::waitFor(windowUp, 45000), "no window of the program on the run's desktop");
    QVERIFY(display != QString::fromLocal8Bit(qgetenv("DISPLAY"))); // the run's own X server

    // The stand-in service lists the demo programs' versions at the offsets they hold their codes at.
    const QJsonObject list = getJson(QStringLiteral("http://127.0.0.1:%1/stockhelper/software_list").arg(port))
                                 .value("data").toObject();
    const QString tdxOffset = demoOffset(list.value("tdx").toArray());
    const QString thsOffset = demoOffset(list.value("ths").toArray());
    QCOMPARE(tdxOffset.toLower(), readyOffset(runDir + "/tdxw.log"));
    QCOMPARE(thsOffset.toLower(), readyOffset(runDir + "/hexin.log"));
    ProcessUtils utils;
    utils.tdxPid = tdxPid;
    utils.thsPid = thsPid;
    QVERIFY(utils.setTdxOffset(tdxOffset));
    QVERIFY(utils.setThsOffset(thsOffset));
    QString code;
    QVERIFY(utils.readTdxStockCode(&code));
    QVERIFY2(kDemoCodes.contains(code), qPrintable(code));
    QVERIFY(utils.readThsStockCode(&code));
    QCOMPARE(code, QStringLiteral("000001"));
    utils.reset();

    QVERIFY(::kill(toGroup ? -pid_t(run.processId()) : pid_t(run.processId()), signalNumber) == 0);
    QVERIFY2(run.waitForFinished(20000), "the run did not end");
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 0);

    // The program ended through its quit path: its last save reached the file; the server
    // address was the run's for this run only.
    const QString settingsFile = home + "/.local/share/Dunmerrow/Velarix/velarix.ini";
    QSettings settings(settingsFile, QSettings::IniFormat);
    QVERIFY(settings.contains("Window/Geometry"));
    QVERIFY(settings.contains("Features/TTS"));
    QVERIFY(!settings.contains("API/ServerUrl"));
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(settingsFile).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0600));

    // Nothing the run started is left: X server, bus, keyring, window manager, tray, service, demo programs.
    QList<Started> left;
    testsupport::waitFor([&] { return (left = processesWith(marker)).isEmpty(); }, 2000);
    QVERIFY2(left.isEmpty(), qPrintable("left running: " + names(left)));
}

void TestRunScript::demoTdxLeafsThroughItsCodes()
{
    QProcess tdx;
    tdx.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/fixtures/tdxw.exe"));
    tdx.setArguments({"--cycle", "600519,300750,002888", "--every", "100"});
    tdx.start();
    const auto tidy = qScopeGuard([&] {
        tdx.closeWriteChannel(); // the fake ends when its stdin closes
        if (!tdx.waitForFinished(2000))
            tdx.kill();
        tdx.waitForFinished(1000);
    });
    QVERIFY(testsupport::waitFor([&] { return tdx.canReadLine(); }, 10000));
    const QString ready = QString::fromUtf8(tdx.readLine());
    const auto m = QRegularExpression(QStringLiteral("pid=(\\d+) .*offset=([0-9a-f]+)")).match(ready);
    QVERIFY2(m.hasMatch(), qPrintable(ready));

    ProcessUtils utils;
    utils.tdxPid = m.captured(1).toUInt();
    QVERIFY(utils.setTdxOffset(m.captured(2)));
    QStringList seen;
    QVERIFY(testsupport::waitFor([&] {
        QString code;
        if (utils.readTdxStockCode(&code) && !seen.contains(code))
            seen << code;
        return seen.size() == 3;
    }, 5000));
    seen.sort();
    QCOMPARE(seen, (QStringList{"002888", "300750", "600519"}));
}

VELARIX_BASE_TEST_MAIN(TestRunScript)
#include "tst_runscript.moc"
