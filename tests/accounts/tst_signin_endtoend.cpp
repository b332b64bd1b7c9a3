// A first start of the real program against the stand-in service: a fresh settings folder,
// the method choice answered, the demo account signed in through the sign-in dialog by
// keyboard, the main window up and the news loaded with the new session.

#include "accountfixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QSharedMemory>
#include <QTemporaryDir>

namespace {

// xdotool's answer, trimmed; empty on failure.
QString xdotool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForFinished(5000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QStringList visibleWindows(qint64 pid)
{
    const QString out = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                 QString::number(pid)});
    return out.isEmpty() ? QStringList() : out.split(QLatin1Char('\n'));
}

QString windowName(const QString &id)
{
    return xdotool({QStringLiteral("getwindowname"), id});
}

} // namespace

class TestSignInEndToEnd : public QObject {
    Q_OBJECT

    DevServer server;
    QTemporaryDir root;
    QProcess program;

    // The one visible window of the program that is not in `except`, once there is one.
    QString waitForNewWindow(const QStringList &except, int timeoutMs)
    {
        QString found;
        testsupport::waitFor([&] {
            for (const QString &id : visibleWindows(program.processId())) {
                if (!except.contains(id)) {
                    found = id;
                    return true;
                }
            }
            return false;
        }, timeoutMs);
        return found;
    }

    void act(const QString &window, const QStringList &steps)
    {
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
        QTest::qWait(150);
        for (const QString &step : steps) {
            const QStringList parts = step.split(QLatin1Char(' '));
            // Real key events to the focused window: sent ones (--window) are not trusted.
            xdotool({parts.first(), QStringLiteral("--delay"), QStringLiteral("20"), parts.mid(1).join(QLatin1Char(' '))});
        }
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X server");
        if (xdotool({QStringLiteral("version")}).isEmpty())
            QSKIP("needs xdotool");
        QVERIFY(server.start());
        QVERIFY(root.isValid());
    }

    void cleanupTestCase()
    {
        if (program.state() != QProcess::NotRunning) {
            program.terminate();
            if (!program.waitForFinished(3000))
                program.kill();
            program.waitForFinished(1000);
        }
        // Ended from outside, the program leaves its single-instance segment behind; the
        // last one to detach removes it. Its key is made in the program's own TMPDIR.
        const QByteArray tmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", root.filePath(QStringLiteral("tmp")).toLocal8Bit());
        QSharedMemory segment(QStringLiteral("VelarixApp_SharedMemory"));
        if (segment.attach())
            segment.detach();
        qputenv("TMPDIR", tmp);
    }

    void firstStartToTheNews()
    {
        const QString binary = QCoreApplication::applicationDirPath() + QStringLiteral("/../velarix");
        QVERIFY2(QFile::exists(binary), qPrintable(binary));

        // A fresh machine: nothing stored but the address of the service.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *dir : {"home", "config", "data", "cache", "tmp"})
            QVERIFY(QDir(root.path()).mkpath(QLatin1String(dir)));
        env.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), root.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("TMPDIR"), root.filePath(QStringLiteral("tmp")));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        const QString settingsDir = root.filePath(QStringLiteral("data/Dunmerrow/Velarix"));
        QVERIFY(QDir().mkpath(settingsDir));
        {
            QSettings ini(settingsDir + QStringLiteral("/velarix.ini"), QSettings::IniFormat);
            ini.setValue(QStringLiteral("API/ServerUrl"), QString::fromStdString(server.baseUrl()));
            ini.sync();
            QCOMPARE(ini.status(), QSettings::NoError);
        }

        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(binary, QStringList());
        QVERIFY(program.waitForStarted(5000));

        // The method choice comes first; "下一步" is its default button. Windows already up
        // beside it (the tray icon) are not the ones looked for later.
        QString choice;
        QStringList known;
        QVERIFY2(testsupport::waitFor([&] {
            known = visibleWindows(program.processId());
            for (const QString &id : known)
                if (windowName(id).startsWith(QStringLiteral("选择登录方式")))
                    choice = id;
            return !choice.isEmpty();
        }, 15000), "the method choice did not come up");
        act(choice, {QStringLiteral("key Return")});

        // The sign-in dialog, on the e-mail tab with the username field in focus.
        const QString signIn = waitForNewWindow(known, 5000);
        QVERIFY2(!signIn.isEmpty(), "the sign-in dialog did not come up");
        QVERIFY(!visibleWindows(program.processId()).contains(choice));
        act(signIn, {QStringLiteral("type demo"), QStringLiteral("key Tab"), QStringLiteral("key Tab"),
                     QStringLiteral("type demo1234"), QStringLiteral("key Return")});

        QVERIFY(server.waitForRequest("/auth/login", 5000));
        const QJsonObject login = QJsonDocument::fromJson(
            QByteArray::fromStdString(server.lastRequestTo("/auth/login")->body)).object();
        QCOMPARE(login.value("username").toString(), QStringLiteral("demo"));
        QCOMPARE(login.value("password").toString(), accountstest::b64(QStringLiteral("demo1234")));

        // The dialog goes, the main window comes, and the news follow with the new session.
        const QString window = waitForNewWindow(known + QStringList{signIn}, 8000);
        QVERIFY2(!window.isEmpty(), "the main window did not come up");
        QVERIFY(!visibleWindows(program.processId()).contains(signIn));
        QVERIFY(windowName(window).startsWith(QStringLiteral("澜岫数据")));
        QVERIFY(server.waitForRequest("/newsapi/news", 10000));
        const RecordedRequest news = *server.lastRequestTo("/newsapi/news");
        const std::string token = news.header("X-Session-Token");
        const auto user = token.empty() ? server.userByApiKey(news.header("X-API-Key")) : server.userByToken(token);
        QVERIFY(user.has_value());
        QCOMPARE(user->username, std::string("demo"));
        QCOMPARE(program.state(), QProcess::Running);
    }
};

VELARIX_TEST_MAIN(TestSignInEndToEnd)
#include "tst_signin_endtoend.moc"
