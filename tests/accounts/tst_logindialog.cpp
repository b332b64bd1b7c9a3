// The legacy sign-in and registration dialog against the stand-in service, through the news
// client and through the session client: busy state, countdown, own answers only.

#include "accountfixture.h"
#include "account/accountrules.h"
#include "account/logindialog.h"
#include "app/clock.h"
#include "net/apiclient.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTimer>

using namespace accountstest;

class TestLoginDialog : public DialogTest<LoginDialog> {
    Q_OBJECT

    std::unique_ptr<ApiClient> api;

    std::unique_ptr<LoginDialog> makeDialog()
    {
        auto dlg = std::make_unique<LoginDialog>(nullptr, true);
        dlg->setApiClient(api.get());
        return dlg;
    }

    void signInFields(LoginDialog *dlg, const QString &user, const QString &password)
    {
        child<QLineEdit>(dlg, "usernameEdit")->setText(user);
        child<QLineEdit>(dlg, "passwordEdit")->setText(password);
    }

    bool answered(int count = 1)
    {
        return testsupport::waitFor([&] { return answerer->seen().size() >= count; }, 15000);
    }

private slots:
    void init()
    {
        startService();
        api = std::make_unique<ApiClient>();
        api->setBaseUrl(QString::fromStdString(svc->server.baseUrl()));
        api->setTimeout(30000);
    }
    void cleanup()
    {
        api.reset();
        stopService();
    }

    // A double click sends one sign-in; the button stays off until the answer.
    void signInThroughTheNewsClient()
    {
        auto dlg = makeDialog();
        signInFields(dlg.get(), QStringLiteral(" demo "), QStringLiteral("demo1234"));
        QPushButton *login = child<QPushButton>(dlg.get(), "loginButton");
        QVERIFY(login->isEnabled());
        login->click();
        QVERIFY(!login->isEnabled());
        QCOMPARE(login->text(), QStringLiteral("登录中..."));
        dlg->onLoginClicked();
        QVERIFY(answered());
        QCOMPARE(svc->count("/auth/login"), 1);
        QCOMPARE(answerer->texts(), QStringList{QStringLiteral("登录成功！")});
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        const QJsonObject body = svc->lastBody("/auth/login");
        QCOMPARE(body.value("username").toString(), QStringLiteral("demo"));
        QCOMPARE(body.value("password").toString(), b64(QStringLiteral("demo1234")));
        QCOMPARE(body.value("device_type").toString(), QStringLiteral("desktop"));
        QCOMPARE(body.value("app_version").toString(), QStringLiteral("2.0.1"));
        QVERIFY(login->isEnabled());
        QCOMPARE(login->text(), QStringLiteral("登录"));
    }

    // With a session client the session is its own: it holds the account, and the news
    // service sees no second sign-in.
    void signInHandsTheSessionToTheSessionClient()
    {
        auto dlg = makeDialog();
        dlg->setAuthManager(svc->auth.get());
        signInFields(dlg.get(), QStringLiteral("demo"), QStringLiteral("demo1234"));
        child<QPushButton>(dlg.get(), "loginButton")->click();
        QVERIFY(answered());
        QCOMPARE(answerer->texts(), QStringList{QStringLiteral("登录成功！")});
        QVERIFY(svc->auth->isAuthenticated());
        QCOMPARE(svc->auth->getCurrentUser().username, QStringLiteral("demo"));
        QCOMPARE(svc->count("/auth/login"), 1);
        QVERIFY(api->sessionToken().isEmpty()); // the news client gets it from the session client's owner
    }

    void signInFailureKeepsTheDialogOpen()
    {
        auto dlg = makeDialog();
        signInFields(dlg.get(), QStringLiteral("demo"), QStringLiteral("wrong99"));
        child<QPushButton>(dlg.get(), "loginButton")->click();
        QVERIFY(answered());
        QCOMPARE(answerer->seen().first().title, QStringLiteral("错误"));
        QVERIFY(answerer->seen().first().text.startsWith(QStringLiteral("登录失败：")));
        QVERIFY(dlg->result() != QDialog::Accepted);
        QVERIFY(child<QPushButton>(dlg.get(), "loginButton")->isEnabled());
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("text");
        QTest::newRow("blanks only") << "   " << "demo1234" << "请输入用户名/邮箱和密码";
        QTest::newRow("five characters") << "demo" << "abc12" << "密码长度至少6位";
    }
    void refusals()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, text);
        auto dlg = makeDialog();
        signInFields(dlg.get(), user, password);
        child<QPushButton>(dlg.get(), "loginButton")->click();
        QCOMPARE(answerer->texts(), QStringList{text});
        QCOMPARE(svc->count("/auth/login"), 0);
    }

    // A real code from the service's log; the made-up user name passes the registration rule.
    void registrationWithARealCode()
    {
        auto dlg = makeDialog();
        child<QPushButton>(dlg.get(), "registerTabButton")->click();
        child<QLineEdit>(dlg.get(), "registerEmailEdit")->setText(QStringLiteral("new.trader+1@example.com"));
        QPushButton *send = child<QPushButton>(dlg.get(), "sendCodeButton");
        send->click();
        QVERIFY(!send->isEnabled());
        QCOMPARE(send->text(), QStringLiteral("重新发送(60)"));
        QVERIFY(answered());
        QCOMPARE(answerer->seen().first().title, QStringLiteral("提示"));
        QVERIFY(child<QLineEdit>(dlg.get(), "registerCodeEdit")->isEnabled());
        answerer->clear();
        const QString code = svc->codeFor(QStringLiteral("new.trader+1@example.com"), QStringLiteral("register"));
        QVERIFY(!code.isEmpty());

        child<QLineEdit>(dlg.get(), "registerCodeEdit")->setText(code);
        child<QLineEdit>(dlg.get(), "registerPasswordEdit")->setText(QStringLiteral("fresh789"));
        child<QLineEdit>(dlg.get(), "registerConfirmPasswordEdit")->setText(QStringLiteral("fresh789"));
        QPushButton *reg = child<QPushButton>(dlg.get(), "registerButton");
        reg->click();
        QVERIFY(!reg->isEnabled());
        dlg->onRegisterClicked();
        QVERIFY(answered());
        QCOMPARE(svc->count("/auth/register"), 1);
        QCOMPARE(answerer->texts(), QStringList{QStringLiteral("注册成功！")});
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        const QJsonObject body = svc->lastBody("/auth/register");
        const QString username = body.value("username").toString();
        QVERIFY2(QRegularExpression("^newtrader_\\d{10}$").match(username).hasMatch(), qPrintable(username));
        QVERIFY(isValidUsername(username));
        QCOMPARE(body.value("password").toString(), b64(QStringLiteral("fresh789")));
        QVERIFY(svc->server.userByLogin("new.trader+1@example.com").has_value());
    }

    void noCountdownWithoutAClient()
    {
        LoginDialog dlg(nullptr, false);
        child<QLineEdit>(&dlg, "registerEmailEdit")->setText(QStringLiteral("a@example.com"));
        QPushButton *send = child<QPushButton>(&dlg, "sendCodeButton");
        send->click();
        QCOMPARE(answerer->texts(), QStringList{QStringLiteral("API客户端未设置")});
        QVERIFY(send->isEnabled());
        QCOMPARE(send->text(), QStringLiteral("发送验证码"));
    }

    void aTabSwitchEndsTheCountdown()
    {
        auto dlg = makeDialog();
        child<QPushButton>(dlg.get(), "registerTabButton")->click();
        child<QLineEdit>(dlg.get(), "registerEmailEdit")->setText(QStringLiteral("demo@example.com"));
        QPushButton *send = child<QPushButton>(dlg.get(), "sendCodeButton");
        send->click();
        QVERIFY(!send->isEnabled());
        child<QPushButton>(dlg.get(), "loginTabButton")->click();
        QVERIFY(send->isEnabled());
        QCOMPARE(send->text(), QStringLiteral("发送验证码"));
        QCOMPARE(child<QLabel>(dlg.get(), "titleLabel")->text(), QStringLiteral("登录"));
    }

    // Answers and failures of requests the dialog did not send are not its business.
    void takesOnlyItsOwnAnswers()
    {
        auto dlg = makeDialog();
        emit api->userLoggedIn(true, QStringLiteral("登录成功"));
        emit api->userRegistered(true, QStringLiteral("注册成功"));
        emit api->emailCodeSent(false, QStringLiteral("x"));
        emit api->emailCodeVerified(true, QStringLiteral("x"));
        QTest::qWait(100);
        QVERIFY(answerer->seen().isEmpty());
        QVERIFY(dlg->result() != QDialog::Accepted);
    }

    // Shown, then closed by reject(): a later failure of the news polls pops nothing, and
    // while shown a failure of another request pops nothing either.
    void noBoxForTheNewsPollsFailures()
    {
        auto dlg = makeDialog();
        answerer->setHandler([&](QWidget *w) { return w == dlg.get(); });
        ScriptedReply down;
        down.status = 503;
        dlg->show();
        svc->server.scriptReply("GET", "/newsapi/news", down);
        api->getNews(1, 20);
        QVERIFY(testsupport::waitFor([&] { return api->pendingRequestCount() == 0; }));
        dlg->reject();
        QVERIFY(!dlg->isVisible());
        svc->server.scriptReply("GET", "/newsapi/news", down);
        QSignalSpy failures(api.get(), &ApiClient::networkError);
        api->getNews(1, 20);
        QVERIFY(failures.wait(3000));
        QTest::qWait(100);
        for (const auto &seen : answerer->seen())
            QVERIFY2(seen.className != QLatin1String("QMessageBox"), qPrintable(seen.text));
    }

    // A sign-in whose request failed in transport frees the dialog with a box.
    void aTransportFailureOfItsOwnSignIn()
    {
        auto dlg = makeDialog();
        answerer->setHandler([&](QWidget *w) { return w == dlg.get(); });
        dlg->show();
        ScriptedReply silent;
        silent.noAnswer = true;
        svc->server.scriptReply("POST", "/auth/login", silent);
        api->setTimeout(300);
        signInFields(dlg.get(), QStringLiteral("demo"), QStringLiteral("demo1234"));
        QPushButton *login = child<QPushButton>(dlg.get(), "loginButton");
        login->click();
        QVERIFY(testsupport::waitFor([&] { return login->isEnabled(); }, 15000));
        QStringList boxes;
        for (const auto &seen : answerer->seen())
            if (seen.className == QLatin1String("QMessageBox"))
                boxes << seen.text;
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().startsWith(QStringLiteral("网络错误：")), qPrintable(boxes.first()));
    }
};

VELARIX_TEST_MAIN(TestLoginDialog)
#include "tst_logindialog.moc"
