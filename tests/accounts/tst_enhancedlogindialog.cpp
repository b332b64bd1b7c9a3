// The sign-in dialog against the stand-in service: what goes out, what is refused, the busy
// cycle of both kinds of sign-in, results, pre-fill, codes and the sub-dialogs.

#include "accountfixture.h"
#include "account/enhancedlogindialog.h"
#include "account/registerdialog.h"
#include "account/resetpassworddialog.h"
#include "app/thememanager.h"

#include <QElapsedTimer>
#include <QLabel>

#include <QSignalSpy>
#include <QTabWidget>

#include <functional>
#include <memory>

using namespace accountstest;

class TestEnhancedLoginDialog : public DialogTest<EnhancedLoginDialog> {
    Q_OBJECT

    static void fill(EnhancedLoginDialog *dlg, const QString &user, const QString &pw, const QString &email = {},
                     const QString &code = {})
    {
        child<QLineEdit>(dlg, "usernameEdit")->setText(user);
        child<QLineEdit>(dlg, "passwordEdit")->setText(pw);
        child<QLineEdit>(dlg, "emailEdit")->setText(email);
        child<QLineEdit>(dlg, "verificationCodeEdit")->setText(code);
    }

    // Rejects the sub-dialog once the code's answer is in (so it arrived while the dialog ran),
    // after a look at it; a fixed pause would be too short on a loaded machine.
    static void closeOnceAnswered(QDialog *dialog, const QSignalSpy &answered, const std::function<void()> &look = {})
    {
        auto *poll = new QTimer(dialog);
        auto waited = std::make_shared<QElapsedTimer>();
        waited->start();
        QObject::connect(poll, &QTimer::timeout, dialog, [dialog, poll, &answered, look, waited] {
            if (answered.count() == 0 && waited->elapsed() < 15000)
                return;
            poll->stop();
            if (look)
                look();
            dialog->reject();
        });
        poll->start(20);
    }

private slots:
    void init() { startService(); }
    void cleanup() { stopService(); }

    void signInBody_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("sentUser");
        QTest::addColumn<QString>("sentPassword");
        QTest::addColumn<bool>("withCode");
        QTest::newRow("username and password")
            << "demo" << "demo1234" << "" << "" << "demo" << "demo1234" << false;
        QTest::newRow("blanks around the name go, around the password they stay")
            << "  demo " << " demo1234  " << "" << "" << "demo" << " demo1234  " << false;
        QTest::newRow("e-mail without a code stays out")
            << "demo" << "demo1234" << "demo@example.com" << "" << "demo" << "demo1234" << false;
        QTest::newRow("e-mail and code go along")
            << "demo" << "demo1234" << " demo@example.com " << " 12345" << "demo" << "demo1234" << true;
        QTest::newRow("no username: the e-mail is the account name")
            << "" << "demo1234" << " demo@example.com " << "" << "demo@example.com" << "demo1234" << false;
        QTest::newRow("a blank inside the password is kept")
            << "demo" << "de mo1234" << "" << "" << "demo" << "de mo1234" << false;
    }
    void signInBody()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, email);
        QFETCH(QString, code);
        QFETCH(QString, sentUser);
        QFETCH(QString, sentPassword);
        QFETCH(bool, withCode);
        auto dlg = makeDialog();
        fill(dlg.get(), user, password, email, code);
        child<QPushButton>(dlg.get(), "emailLoginButton")->click();
        QVERIFY(testsupport::waitFor([&] { return svc->count("/auth/login") == 1; }));
        const QJsonObject body = svc->lastBody("/auth/login");
        QCOMPARE(body.value("username").toString(), sentUser);
        QCOMPARE(body.value("password").toString(), b64(sentPassword));
        QCOMPARE(body.contains("verification_code"), withCode);
        if (withCode) {
            QCOMPARE(body.value("email").toString(), QStringLiteral("demo@example.com"));
            QCOMPARE(body.value("verification_code").toString(), QStringLiteral("12345"));
        }
        QVERIFY(testsupport::waitFor([&] { return child<QPushButton>(dlg.get(), "emailLoginButton")->isEnabled(); }));
    }

    void refusalsSendNothing_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::newRow("no name at all") << "   " << " " << "demo1234" << "用户名不能为空";
        QTest::newRow("short username") << "de" << "demo@example.com" << "demo1234" << "用户名至少需要3个字符";
        QTest::newRow("short e-mail as name") << "" << " a@ " << "demo1234" << "用户名至少需要3个字符";
        QTest::newRow("no password") << "demo" << "" << "" << "密码不能为空";
        QTest::newRow("six blanks") << "demo" << "" << "      " << "密码不能为空";
        QTest::newRow("short password") << "" << "demo@example.com" << "  ab12 " << "密码至少需要6个字符";
    }
    void refusalsSendNothing()
    {
        QFETCH(QString, user);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, message);
        auto dlg = makeDialog();
        fill(dlg.get(), user, password, email);
        child<QPushButton>(dlg.get(), "emailLoginButton")->click();
        QCOMPARE(answerer->seen().size(), 1);
        QCOMPARE(answerer->seen().first().title, QStringLiteral("警告"));
        QCOMPARE(answerer->seen().first().text, message);
        QTest::qWait(50);
        QCOMPARE(svc->count("/auth/login"), 0);
        QVERIFY(child<QPushButton>(dlg.get(), "emailLoginButton")->isEnabled());
    }

    void keyRefusedWhenBlank()
    {
        auto dlg = makeDialog();
        child<QLineEdit>(dlg.get(), "apiKeyEdit")->setText(QStringLiteral("   "));
        child<QPushButton>(dlg.get(), "apiKeyLoginButton")->click();
        QCOMPARE(answerer->texts(), QStringList{QStringLiteral("请输入API Key")});
        QTest::qWait(50);
        QCOMPARE(svc->count("/auth/verify_apikey"), 0);
    }

    // Both kinds: busy while the request is out, one request however often it is pressed,
    // back to normal with the answer.
    void busyCycle_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("password") << false;
        QTest::newRow("access key") << true;
    }
    void busyCycle()
    {
        QFETCH(bool, byKey);
        const char *path = byKey ? "/auth/verify_apikey" : "/auth/login";
        ScriptedReply slow;
        slow.status = 401;
        slow.body = R"({"success":false,"error":"稍后再试"})";
        slow.delayMs = 250;
        svc->server.scriptReply("POST", path, slow);
        auto dlg = makeDialog();
        fill(dlg.get(), QStringLiteral("demo"), QStringLiteral("demo1234"));
        child<QLineEdit>(dlg.get(), "apiKeyEdit")->setText(QString::fromStdString(svc->server.demoUser().apiKey));
        QPushButton *button = child<QPushButton>(dlg.get(), byKey ? "apiKeyLoginButton" : "emailLoginButton");
        const QString idle = button->text();
        button->click();
        QVERIFY(!button->isEnabled());
        QCOMPARE(button->text(), byKey ? QStringLiteral("验证中...") : QStringLiteral("登录中..."));
        button->click();
        QVERIFY(testsupport::waitFor([&] { return button->isEnabled(); }));
        QCOMPARE(button->text(), idle);
        QCOMPARE(svc->count(path), 1);
        QCOMPARE(answerer->texts(), QStringList{QStringLiteral("稍后再试")});
    }

    void successEmitsAndAccepts_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("password") << false;
        QTest::newRow("access key") << true;
    }
    void successEmitsAndAccepts()
    {
        QFETCH(bool, byKey);
        auto dlg = makeDialog();
        QSignalSpy success(dlg.get(), &EnhancedLoginDialog::loginSuccess);
        dlg->setResult(QDialog::Rejected);
        if (byKey) {
            child<QLineEdit>(dlg.get(), "apiKeyEdit")->setText(QString::fromStdString(svc->server.demoUser().apiKey));
            child<QPushButton>(dlg.get(), "apiKeyLoginButton")->click();
        } else {
            fill(dlg.get(), QStringLiteral("demo"), QStringLiteral("demo1234"));
            child<QPushButton>(dlg.get(), "emailLoginButton")->click();
        }
        QVERIFY(success.wait(3000));
        QCOMPARE(success.count(), 1);
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        QVERIFY(svc->auth->isAuthenticated());
        QVERIFY(answerer->seen().isEmpty());
        QVERIFY(child<QPushButton>(dlg.get(), "emailLoginButton")->isEnabled());
        QVERIFY(child<QPushButton>(dlg.get(), "apiKeyLoginButton")->isEnabled());
    }

    // Blanks are password characters: the account whose password has them signs in with
    // exactly that text, and a blank more or less is a wrong password.
    void passwordSignsInExactlyAsTyped_data()
    {
        QTest::addColumn<QString>("accountPassword");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("signsIn");
        QTest::newRow("leading blank") << " demo1234" << " demo1234" << true;
        QTest::newRow("trailing blanks") << "demo1234  " << "demo1234  " << true;
        QTest::newRow("inner blank") << "demo 1234" << "demo 1234" << true;
        QTest::newRow("blanks everywhere") << "  de mo 12  " << "  de mo 12  " << true;
        QTest::newRow("a blank the password lacks") << "demo1234" << " demo1234" << false;
        QTest::newRow("the password's blank left out") << "demo1234 " << "demo1234" << false;
    }
    void passwordSignsInExactlyAsTyped()
    {
        QFETCH(QString, accountPassword);
        QFETCH(QString, typed);
        QFETCH(bool, signsIn);
        QVERIFY(svc->server.setPassword(svc->server.demoUser().id, accountPassword.toStdString()));
        auto dlg = makeDialog();
        QSignalSpy success(dlg.get(), &EnhancedLoginDialog::loginSuccess);
        QSignalSpy finished(svc->auth.get(), &AuthManager::loginFinished);
        fill(dlg.get(), QStringLiteral("demo"), typed);
        child<QPushButton>(dlg.get(), "emailLoginButton")->click();
        QVERIFY(finished.wait(3000));
        QCOMPARE(svc->count("/auth/login"), 1);
        QCOMPARE(svc->lastBody("/auth/login").value("password").toString(), b64(typed));
        QCOMPARE(finished.first().at(0).toBool(), signsIn);
        QCOMPARE(success.count(), signsIn ? 1 : 0);
        if (signsIn) {
            QVERIFY(answerer->seen().isEmpty());
            // The automatic sign-in of the next start uses it as typed too.
            QCOMPARE(cm()->getPassword(), typed);
        } else {
            QCOMPARE(answerer->texts(), QStringList{QStringLiteral("用户名或密码错误")});
            QCOMPARE(child<QLineEdit>(dlg.get(), "passwordEdit")->text(), typed);
        }
    }

    void refusedPasswordShownExactly()
    {
        auto dlg = makeDialog();
        QSignalSpy success(dlg.get(), &EnhancedLoginDialog::loginSuccess);
        fill(dlg.get(), QStringLiteral("demo"), QStringLiteral("wrong999"));
        child<QPushButton>(dlg.get(), "emailLoginButton")->click();
        QVERIFY(testsupport::waitFor([&] { return !answerer->seen().isEmpty(); }));
        QCOMPARE(answerer->seen().first().title, QStringLiteral("失败"));
        QCOMPARE(answerer->seen().first().text, QStringLiteral("用户名或密码错误"));
        QCOMPARE(success.count(), 0);
        QCOMPARE(child<QLineEdit>(dlg.get(), "passwordEdit")->text(), QStringLiteral("wrong999"));
    }

    // A server that never answers: the client's time-out ends the busy state with a failure.
    void noAnswerEndsInFailure()
    {
        ScriptedReply silent;
        silent.noAnswer = true;
        svc->auth->setRequestTimeoutMs(kNoAnswerTimeoutMs);
        svc->server.scriptReply("POST", "/auth/login", silent);
        auto dlg = makeDialog();
        fill(dlg.get(), QStringLiteral("demo"), QStringLiteral("demo1234"));
        QPushButton *login = child<QPushButton>(dlg.get(), "emailLoginButton");
        login->click();
        QVERIFY(!login->isEnabled());
        QVERIFY(testsupport::waitFor([&] { return login->isEnabled(); }, 15000));
        QCOMPARE(answerer->seen().size(), 1);
        QCOMPARE(answerer->seen().first().title, QStringLiteral("失败"));
        QVERIFY2(answerer->seen().first().text.contains(QStringLiteral("超时")), qPrintable(answerer->seen().first().text));
    }

    void withoutClientNothingStarts_data()
    {
        QTest::addColumn<QString>("buttonName");
        QTest::newRow("sign-in") << "emailLoginButton";
        QTest::newRow("key") << "apiKeyLoginButton";
        QTest::newRow("code") << "sendCodeButton";
    }
    void withoutClientNothingStarts()
    {
        QFETCH(QString, buttonName);
        auto dlg = makeDialog(false);
        fill(dlg.get(), QStringLiteral("demo"), QStringLiteral("demo1234"), QStringLiteral("demo@example.com"));
        child<QLineEdit>(dlg.get(), "apiKeyEdit")->setText(QStringLiteral("key"));
        QPushButton *button = child<QPushButton>(dlg.get(), qPrintable(buttonName));
        const QString idle = button->text();
        button->click();
        QCOMPARE(answerer->texts(), QStringList{QStringLiteral("认证管理器未初始化")});
        QCOMPARE(answerer->seen().first().title, QStringLiteral("错误"));
        QVERIFY(button->isEnabled());
        QCOMPARE(button->text(), idle);
    }

    void prefillsEmptyFieldsOnly()
    {
        cm()->setUsername(QStringLiteral("demo"));
        cm()->setEmail(QStringLiteral("demo@example.com"));
        cm()->setPassword(QStringLiteral("demo1234"));
        cm()->setApiKey(QStringLiteral("stored-key"));
        EnhancedLoginDialog dlg;
        child<QLineEdit>(&dlg, "usernameEdit")->setText(QStringLiteral("typed"));
        dlg.setAuthManager(svc->auth.get());
        QCOMPARE(child<QLineEdit>(&dlg, "usernameEdit")->text(), QStringLiteral("typed"));
        QCOMPARE(child<QLineEdit>(&dlg, "emailEdit")->text(), QStringLiteral("demo@example.com"));
        QCOMPARE(child<QLineEdit>(&dlg, "passwordEdit")->text(), QStringLiteral("demo1234"));
        QCOMPARE(child<QLineEdit>(&dlg, "apiKeyEdit")->text(), QStringLiteral("stored-key"));

        // A key stored later reaches the emptied field when its tab is shown.
        child<QLineEdit>(&dlg, "apiKeyEdit")->clear();
        cm()->setApiKey(QStringLiteral("newer-key"));
        dlg.setCurrentTab(0);
        QVERIFY(child<QLineEdit>(&dlg, "apiKeyEdit")->text().isEmpty());
        dlg.setCurrentTab(1);
        QCOMPARE(child<QLineEdit>(&dlg, "apiKeyEdit")->text(), QStringLiteral("newer-key"));
        QCOMPARE(child<QTabWidget>(&dlg, "tabWidget")->currentIndex(), 1);
        QCOMPARE(dlg.currentTab(), 1);
        dlg.setCurrentTab(7);
        QCOMPARE(dlg.currentTab(), 7);
        QCOMPARE(child<QTabWidget>(&dlg, "tabWidget")->currentIndex(), 1);
        clearStoredAccount();
    }

    // The stored password may be used but never revealed; what the user types may be.
    void storedPasswordNeverRevealed()
    {
        cm()->setPassword(QStringLiteral("demo1234"));
        EnhancedLoginDialog dlg;
        QLineEdit *password = child<QLineEdit>(&dlg, "passwordEdit");
        QPushButton *eye = child<QPushButton>(&dlg, "passwordToggleButton");
        // Revealed while empty, then pre-filled: it goes in hidden.
        eye->click();
        QCOMPARE(password->echoMode(), QLineEdit::Normal);
        dlg.setAuthManager(svc->auth.get());
        QCOMPARE(password->text(), QStringLiteral("demo1234"));
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QVERIFY(!eye->isEnabled());
        dlg.onPasswordToggleClicked();
        QCOMPARE(password->echoMode(), QLineEdit::Password);

        password->clear();
        password->setText(QStringLiteral("mine5678"));
        QVERIFY(eye->isEnabled());
        eye->click();
        QCOMPARE(password->echoMode(), QLineEdit::Normal);
        QCOMPARE(eye->text(), QString::fromUtf8("\U0001F648"));
        eye->click();
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QCOMPARE(eye->text(), QString::fromUtf8("\U0001F441"));
        clearStoredAccount();
    }

    void codeRequestRefusals_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << "  " << "请输入邮箱地址";
        QTest::newRow("one-letter ending") << "demo@example.c" << "邮箱格式不正确";
    }
    void codeRequestRefusals()
    {
        QFETCH(QString, email);
        QFETCH(QString, message);
        expectCodeRequestRefused(email, message);
    }

    // A code requested from the dialog, read from the service's log, signs the demo user in;
    // the button counts down from the moment the success box closes.
    void codeCountdownAndSignInWithCode()
    {
        auto dlg = makeDialog();
        QSignalSpy success(dlg.get(), &EnhancedLoginDialog::loginSuccess);
        QPushButton *send = child<QPushButton>(dlg.get(), "sendCodeButton");
        child<QLineEdit>(dlg.get(), "emailEdit")->setText(QStringLiteral(" demo@example.com "));
        send->click();
        QVERIFY(!send->isEnabled());
        QCOMPARE(send->text(), QStringLiteral("发送中..."));
        QVERIFY(testsupport::waitFor([&] { return !answerer->seen().isEmpty(); }));
        QCOMPARE(answerer->seen().first().title, QStringLiteral("成功"));
        QCOMPARE(svc->lastBody("/auth/send_verification_code").value("code_type").toString(), QStringLiteral("login"));
        QCOMPARE(svc->lastBody("/auth/send_verification_code").value("email").toString(), QStringLiteral("demo@example.com"));
        QVERIFY(!send->isEnabled());
        QCOMPARE(send->text(), QStringLiteral("重新发送(60)"));
        for (int left = 59; left >= 1; --left) {
            dlg->onCountdownTimer();
            QCOMPARE(send->text(), QStringLiteral("重新发送(%1)").arg(left));
            QVERIFY(!send->isEnabled());
        }
        dlg->onCountdownTimer();
        QCOMPARE(send->text(), QStringLiteral("发送验证码"));
        QVERIFY(send->isEnabled());
        QVERIFY(!child<QTimer>(dlg.get(), "countdownTimer")->isActive());

        const QString code = svc->codeFor(QStringLiteral("demo@example.com"), QStringLiteral("login"));
        QVERIFY(!code.isEmpty());
        fill(dlg.get(), QStringLiteral("demo"), QStringLiteral("anything1"), QStringLiteral("demo@example.com"), code);
        child<QPushButton>(dlg.get(), "emailLoginButton")->click();
        QVERIFY(success.wait(3000));
    }

    void codeRefusedByServer()
    {
        auto dlg = makeDialog();
        QPushButton *send = child<QPushButton>(dlg.get(), "sendCodeButton");
        child<QLineEdit>(dlg.get(), "emailEdit")->setText(QStringLiteral("nobody@example.com"));
        send->click();
        QVERIFY(testsupport::waitFor([&] { return !answerer->seen().isEmpty(); }));
        QCOMPARE(answerer->seen().first().title, QStringLiteral("失败"));
        QCOMPARE(answerer->seen().first().text, QStringLiteral("该邮箱未注册"));
        QVERIFY(send->isEnabled());
        QCOMPARE(send->text(), QStringLiteral("发送验证码"));
    }

    // The server's words in a result box are shown as they are, never rendered as HTML.
    void serverTextShownPlain_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("title");
        QTest::newRow("sign-in refused") << "/auth/login" << R"({"success":false,"error":"<b>账号</b>已停用"})"
                                         << QStringLiteral("失败");
        QTest::newRow("code refused") << "/auth/send_verification_code"
                                      << R"({"success":false,"error":"<b>账号</b>已停用"})" << QStringLiteral("失败");
        QTest::newRow("code sent") << "/auth/send_verification_code"
                                   << R"({"success":true,"message":"<b>账号</b>已停用"})" << QStringLiteral("成功");
    }
    void serverTextShownPlain()
    {
        QFETCH(QString, path);
        QFETCH(QString, body);
        QFETCH(QString, title);
        ScriptedReply reply;
        reply.body = body.toStdString();
        svc->server.scriptReply("POST", path.toStdString(), reply);
        const QList<Qt::TextFormat> &formats = recordBoxFormats();
        auto dlg = makeDialog();
        fill(dlg.get(), QStringLiteral("demo"), QStringLiteral("demo1234"), QStringLiteral("demo@example.com"));
        child<QPushButton>(dlg.get(), path.endsWith(QLatin1String("login")) ? "emailLoginButton" : "sendCodeButton")
            ->click();
        QVERIFY(testsupport::waitFor([&] { return !answerer->seen().isEmpty(); }));
        QCOMPARE(answerer->seen().first().title, title);
        QCOMPARE(answerer->seen().first().text, QStringLiteral("<b>账号</b>已停用"));
        QCOMPARE(formats, QList<Qt::TextFormat>{Qt::PlainText});
    }

    // While the registration dialog runs, results reach only it; one that arrives after it
    // closed is reported here.
    void lateRegistrationResultReportedHere()
    {
        ScriptedReply slow;
        slow.body = R"({"success":true,"message":"注册成功","data":{"user_id":77,"username":"late_user"}})";
        slow.delayMs = 300;
        svc->server.scriptReply("POST", "/auth/register", slow);
        auto dlg = makeDialog();
        QSignalSpy registered(dlg.get(), &EnhancedLoginDialog::registrationSuccess);
        bool filled = false;
        answerer->setHandler([&](QWidget *w) {
            auto *reg = qobject_cast<RegisterDialog *>(w);
            if (!reg)
                return false;
            child<QLineEdit>(reg, "usernameEdit")->setText(QStringLiteral("late_user"));
            child<QLineEdit>(reg, "emailEdit")->setText(QStringLiteral("late@example.com"));
            child<QLineEdit>(reg, "verificationCodeEdit")->setText(QStringLiteral("123456"));
            child<QLineEdit>(reg, "passwordEdit")->setText(QStringLiteral("late1234"));
            child<QLineEdit>(reg, "confirmPasswordEdit")->setText(QStringLiteral("late1234"));
            child<QPushButton>(reg, "registerButton")->click();
            filled = true;
            reg->reject();
            return true;
        });
        child<QPushButton>(dlg.get(), "registerButton")->click();
        QVERIFY(filled);
        QVERIFY(testsupport::waitFor([&] { return answerer->seen().size() >= 2; }, 15000));
        QCOMPARE(answerer->seen().at(1).title, QStringLiteral("成功"));
        QCOMPARE(answerer->seen().at(1).text, QStringLiteral("注册成功，请登录\n请使用用户名和密码登录"));
        QCOMPARE(registered.count(), 1);
    }

    // The reset dialog gets the trimmed address and the client; the code result goes to it alone.
    void resetDialogGetsAddressAndClient()
    {
        auto dlg = makeDialog();
        child<QLineEdit>(dlg.get(), "emailEdit")->setText(QStringLiteral("  demo@example.com "));
        QString seenAddress;
        QSignalSpy codeAnswered(svc->auth.get(), &AuthManager::verificationCodeSent);
        answerer->setHandler([&](QWidget *w) {
            auto *reset = qobject_cast<ResetPasswordDialog *>(w);
            if (!reset)
                return false;
            seenAddress = child<QLineEdit>(reset, "emailEdit")->text();
            child<QPushButton>(reset, "sendCodeButton")->click();
            closeOnceAnswered(reset, codeAnswered);
            return true;
        });
        child<QPushButton>(dlg.get(), "forgotPasswordButton")->click();
        QCOMPARE(seenAddress, QStringLiteral("demo@example.com"));
        QCOMPARE(svc->lastBody("/auth/send_verification_code").value("code_type").toString(),
                 QStringLiteral("reset_password"));
        // The sign-in dialog's own code button was not touched by the reset's code.
        QCOMPARE(child<QPushButton>(dlg.get(), "sendCodeButton")->text(), QStringLiteral("发送验证码"));
        QVERIFY(child<QPushButton>(dlg.get(), "sendCodeButton")->isEnabled());
        for (const auto &s : answerer->seen())
            QVERIFY2(s.title != QStringLiteral("成功"), qPrintable(s.text));
    }

    // A code asked for here whose answer comes while the registration dialog runs: that
    // dialog does not take it for its own, and this one's button does not stay busy.
    void ownCodeAnswerDuringRegistration()
    {
        ScriptedReply slow;
        slow.body = R"({"success":true,"message":"验证码已发送"})";
        slow.delayMs = 150;
        svc->server.scriptReply("POST", "/auth/send_verification_code", slow);
        auto dlg = makeDialog();
        child<QLineEdit>(dlg.get(), "emailEdit")->setText(QStringLiteral("demo@example.com"));
        QPushButton *send = child<QPushButton>(dlg.get(), "sendCodeButton");
        send->click();
        QVERIFY(!send->isEnabled());
        QString registerButtonText;
        QSignalSpy codeAnswered(svc->auth.get(), &AuthManager::verificationCodeSent);
        answerer->setHandler([&](QWidget *w) {
            auto *reg = qobject_cast<RegisterDialog *>(w);
            if (!reg)
                return false;
            closeOnceAnswered(reg, codeAnswered, [&, reg] {
                registerButtonText = child<QPushButton>(reg, "sendCodeButton")->text();
            });
            return true;
        });
        child<QPushButton>(dlg.get(), "registerButton")->click();
        QCOMPARE(registerButtonText, QStringLiteral("发送验证码"));
        for (const auto &seen : answerer->seen())
            QCOMPARE(seen.className, QStringLiteral("RegisterDialog"));
        QVERIFY(send->isEnabled());
        QCOMPARE(send->text(), QStringLiteral("发送验证码"));
    }

    // Title and tabs follow the program's theme while the dialog exists.
    void followsTheTheme()
    {
        ThemeManager *tm = ThemeManager::instance();
        tm->setTheme(1);
        EnhancedLoginDialog dlg;
        auto *tabs = child<QTabWidget>(&dlg, "tabWidget");
        QVERIFY(child<QLabel>(&dlg, "titleLabel")->styleSheet().contains(QStringLiteral("#DCDDDE")));
        QVERIFY(tabs->styleSheet().contains(QStringLiteral("#00D4AA")));
        tm->setTheme(0);
        QVERIFY(child<QLabel>(&dlg, "titleLabel")->styleSheet().contains(QStringLiteral("#2c3e50")));
        QVERIFY(tabs->styleSheet().contains(QStringLiteral("#3498db")));
        QVERIFY(!tabs->styleSheet().contains(QStringLiteral("#00D4AA")));
        tm->setTheme(1);
        QVERIFY(tabs->styleSheet().contains(QStringLiteral("#00D4AA")));
    }
};

VELARIX_TEST_MAIN(TestEnhancedLoginDialog)
#include "tst_enhancedlogindialog.moc"
