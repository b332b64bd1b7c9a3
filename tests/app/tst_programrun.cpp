// The real program, started as a user would: whatever state its settings file is in it
// reaches its sign-in dialog, and the signals of a closing session end it cleanly.

#include "app/singleapplication.h"
#include "platform/windowsystem.h"
#include "smalldisk.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString programPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../velarix");
}

// A visible top-level window of pid whose title holds part.
bool hasWindow(qint64 pid, const QString &part)
{
    std::vector<platform::WindowInfo> windows;
    if (!platform::WindowSystem::system().topLevelWindows(windows))
        return false;
    for (const platform::WindowInfo &w : windows)
        if (w.pid == uint32_t(pid) && w.visible && QString::fromStdString(w.title).contains(part))
            return true;
    return false;
}

mode_t modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

// One user's home for one start of the program: its own settings folder and its own
// temporary folder, so the single-instance guard sees no other test's copy.
class Home {
public:
    explicit Home(const QString &root)
        : m_root(root)
    {
        QDir().mkpath(root + "/tmp");
        QDir().mkpath(root + "/config");
    }
    QString settingsFolder() const { return m_root + "/data/Dunmerrow/Velarix"; }
    QString settingsFile() const { return settingsFolder() + "/velarix.ini"; }
    QString tempFolder() const { return m_root + "/tmp"; }
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", m_root);
        env.insert("XDG_DATA_HOME", m_root + "/data");
        env.insert("XDG_CONFIG_HOME", m_root + "/config");
        env.insert("TMPDIR", m_root + "/tmp");
        // No secret service: what other tests left in the session's keyring under the
        // program's name must not sign this start in.
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/velarix-no-bus");
        return env;
    }

private:
    QString m_root;
};


} // namespace

class TestProgramRun : public QObject {
    Q_OBJECT
private slots:
    void reachesSignInWhateverTheSettingsFile_data();
    void reachesSignInWhateverTheSettingsFile();
    void signalsEndItThroughTheQuitPath_data();
    void signalsEndItThroughTheQuitPath();

private:
    QString freshRoot()
    {
        static int serial = 0;
        return testsupport::testRoot() + QStringLiteral("/user%1").arg(++serial);
    }
    // Starts the program and waits (as the user would, well under 15 s) for its sign-in dialog.
    bool startToSignIn(QProcess &program, const Home &home)
    {
        program.setProgram(programPath());
        program.setProcessEnvironment(home.environment());
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start();
        if (!program.waitForStarted(3000))
            return false;
        return testsupport::waitFor([&] { return hasWindow(program.processId(), QStringLiteral("登录")); }, 10000);
    }
    static void endIt(QProcess &program)
    {
        if (program.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(program.processId()), SIGTERM);
        if (!program.waitForFinished(5000))
            program.kill();
        program.waitForFinished(2000);
    }
};

void TestProgramRun::reachesSignInWhateverTheSettingsFile_data()
{
    QTest::addColumn<QString>("state");
    QTest::newRow("zero bytes of a torn write") << "zeros";
    QTest::newRow("binary garbage") << "binary";
    QTest::newRow("a file where the folder should be") << "blocked";
    QTest::newRow("full disk") << "full";
    QTest::newRow("read-only disk") << "readonly";
}

void TestProgramRun::reachesSignInWhateverTheSettingsFile()
{
    QFETCH(QString, state);
    const Home home(freshRoot());
    std::unique_ptr<testsupport::SmallDisk> disk;
    const auto write = [&](const QByteArray &bytes) {
        QDir().mkpath(home.settingsFolder());
        QFile f(home.settingsFile());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    if (state == "zeros")
        write(QByteArray(4096, '\0'));
    if (state == "binary")
        write(QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR[\0\xff\xfe", 20));
    if (state == "blocked") {
        QDir().mkpath(QFileInfo(home.settingsFolder()).path());
        QFile f(home.settingsFolder());
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    if (state == "full" || state == "readonly") {
        disk = std::make_unique<testsupport::SmallDisk>(home.settingsFolder(), 256);
        if (!disk->mounted())
            QSKIP("mounting a small disk needs root");
        write("[Auth]\nEmail=trader@example.com\n");
        if (state == "full")
            disk->fill();
        else
            QVERIFY(disk->remount("ro"));
    }

    QProcess program;
    const auto ended = qScopeGuard([&] { endIt(program); });
    QVERIFY2(startToSignIn(program, home), "no sign-in dialog");
    endIt(program);
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);

    if (state == "zeros" || state == "binary") {
        QVERIFY(QFile::exists(home.settingsFile() + ".unreadable"));
        QVERIFY(QSettings(home.settingsFile(), QSettings::IniFormat).contains("Auth/DeviceId"));
    }
    if (state == "zeros" || state == "binary")
        QCOMPARE(modeOf(home.settingsFile()), mode_t(0600));
    if (state == "full" || state == "readonly") {
        QFile f(home.settingsFile());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("[Auth]\nEmail=trader@example.com\n"));
    }
}

void TestProgramRun::signalsEndItThroughTheQuitPath_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TestProgramRun::signalsEndItThroughTheQuitPath()
{
    QFETCH(int, signalNumber);
    const Home home(freshRoot());
    QProcess program;
    program.setProgram(programPath());
    program.setProcessEnvironment(home.environment());
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start();
    // Up as soon as its guard answers; the signal may come before or after its event loop runs.
    const QString server = home.tempFolder() + '/' + SingleApplication::serverNameFor(QStringLiteral("VelarixApp"));
    QVERIFY(testsupport::waitFor([&] {
        QLocalSocket probe;
        probe.connectToServer(server);
        return probe.waitForConnected(100);
    }));
    ::kill(pid_t(program.processId()), signalNumber);
    QVERIFY(program.waitForFinished(5000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    // The window's destructor ran and its last save reached the file, private.
    QSettings file(home.settingsFile(), QSettings::IniFormat);
    QVERIFY(file.contains("Window/Geometry"));
    QVERIFY(file.contains("Features/TTS"));
    QCOMPARE(modeOf(home.settingsFile()), mode_t(0600));
}

VELARIX_TEST_MAIN(TestProgramRun)
#include "tst_programrun.moc"
