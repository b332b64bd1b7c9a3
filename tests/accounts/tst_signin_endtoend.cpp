// A first start of the real program against the stand-in service: a fresh settings folder,
// the method choice answered, the demo account signed in through the sign-in dialog by
// keyboard, the main window up and the news loaded with the new session.

#include "accountfixture.h"
#include "desktopdriver.h"

#include <QProcess>
#include <QTemporaryDir>

#include <memory>

using desktop::visibleWindows;
using desktop::windowName;
using desktop::xdotool;

class TestSignInEndToEnd : public QObject {
    Q_OBJECT

    DevServer server;
    QTemporaryDir root;
    std::unique_ptr<desktop::ProgramRun> run;


private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X server");
        if (xdotool({QStringLiteral("version")}).isEmpty())
            QSKIP("needs xdotool");
        QVERIFY(server.start());
        QVERIFY(root.isValid());
        run = std::make_unique<desktop::ProgramRun>(root.path());
    }

    void cleanupTestCase() { run.reset(); }

    void firstStartToTheNews()
    {
        // A fresh machine: nothing stored but the address of the service.
        // No credential store either: a session an earlier run left in the keyring would sign in
        // at once, without the method choice.
        QVERIFY(run->start({{QStringLiteral("API/ServerUrl"), QString::fromStdString(server.baseUrl())}},
                           {{QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent")}}));
        QProcess &program = run->process();

        // The method choice comes first; "下一步" is its default button. Windows already up
        // beside it (the tray icon) are not the ones looked for later.
        QStringList known;
        const QString choice = run->waitForWindowTitled(QStringLiteral("选择登录方式"), 15000, &known);
        QVERIFY2(!choice.isEmpty(), "the method choice did not come up");
        QVERIFY2(desktop::act(choice, {QStringLiteral("key Return")}), "the method choice did not get the focus");

        // The sign-in dialog, on the e-mail tab with the username field in focus.
        const QString signIn = run->waitForNewWindow(known, 15000);
        QVERIFY2(!signIn.isEmpty(), "the sign-in dialog did not come up");
        QVERIFY(!visibleWindows(program.processId()).contains(choice));
        QVERIFY2(desktop::act(signIn, {QStringLiteral("type demo"), QStringLiteral("key Tab"), QStringLiteral("key Tab"),
                                       QStringLiteral("type demo1234"), QStringLiteral("key Return")}),
                 "the sign-in dialog did not get the focus");

        QVERIFY(server.waitForRequest("/auth/login", 10000));
        const QJsonObject login = QJsonDocument::fromJson(
            QByteArray::fromStdString(server.lastRequestTo("/auth/login")->body)).object();
        QCOMPARE(login.value("username").toString(), QStringLiteral("demo"));
        QCOMPARE(login.value("password").toString(), accountstest::b64(QStringLiteral("demo1234")));

        // The dialog goes, the main window comes, and the news follow with the new session.
        const QString window = run->waitForNewWindow(known + QStringList{signIn}, 20000);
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
