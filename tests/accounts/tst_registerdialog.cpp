// The registration dialog against the stand-in service: input checks, the register button,
// the code countdown, success and failure.

#include "accountfixture.h"
#include "account/enhancedlogindialog.h"
#include "account/registerdialog.h"
#include "app/thememanager.h"

#include <QSignalSpy>
#include <QTimer>

using namespace accountstest;

namespace {

const char *const kFields[] = {"usernameEdit", "emailEdit", "verificationCodeEdit", "passwordEdit",
                               "confirmPasswordEdit"};

void fill(RegisterDialog *dlg, const QStringList &values)
{
    for (int i = 0; i < 5; ++i)
        child<QLineEdit>(dlg, kFields[i])->setText(values.value(i));
}

} // namespace

class TestRegisterDialog : public DialogTest<RegisterDialog> {
    Q_OBJECT

private slots:
    void init() { startService(); }
    void cleanup() { stopService(); }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("values"); // username, e-mail, code, password, confirmation
        QTest::addColumn<QString>("message");
        const QString nameRule = QStringLiteral("用户名必须是3-20个字符，只能包含字母、数字和下划线");
        QTest::newRow("blank username") << QStringList{"   ", "a@b.cn", "1", "abc123", "abc123"} << "请输入用户名";
        QTest::newRow("two characters") << QStringList{"ab", "a@b.cn", "1", "abc123", "abc123"} << nameRule;
        QTest::newRow("hyphen") << QStringList{"ab-c", "a@b.cn", "1", "abc123", "abc123"} << nameRule;
        QTest::newRow("blank inside") << QStringList{"ab c", "a@b.cn", "1", "abc123", "abc123"} << nameRule;
        QTest::newRow("Chinese") << QStringList{"用户名", "a@b.cn", "1", "abc123", "abc123"} << nameRule;
        QTest::newRow("blank e-mail") << QStringList{"abc", "  ", "1", "abc123", "abc123"} << "请输入邮箱";
        QTest::newRow("bad e-mail") << QStringList{"abc", "a@b", "1", "abc123", "abc123"} << "请输入正确的邮箱地址";
        QTest::newRow("blank code") << QStringList{"abc", "a@b.cn", " ", "abc123", "abc123"} << "请输入验证码";
        // Blanks are password characters: they count towards the length and are compared.
        QTest::newRow("three blanks are a short password") << QStringList{"abc", "a@b.cn", "1", "   ", "abc123"}
                                                          << "密码长度不能少于6位";
        QTest::newRow("six blanks have no digit") << QStringList{"abc", "a@b.cn", "1", "      ", "      "}
                                                 << "密码必须包含至少一个数字";
        QTest::newRow("no digit") << QStringList{"abc", "a@b.cn", "1", "abcdefg", "abcdefg"} << "密码必须包含至少一个数字";
        QTest::newRow("short with its blanks") << QStringList{"abc", "a@b.cn", "1", " ab1 ", " ab1 "} << "密码长度不能少于6位";
        QTest::newRow("confirmation without the blank")
            << QStringList{"abc", "a@b.cn", "1", " abc123", "abc123"} << "两次输入的密码不一致";
        QTest::newRow("mismatch") << QStringList{"abc", "a@b.cn", "1", "abc123", "abc124"} << "两次输入的密码不一致";
    }
    void refusals()
    {
        QFETCH(QStringList, values);
        QFETCH(QString, message);
        auto dlg = makeDialog();
        fill(dlg.get(), values);
        QPushButton *reg = child<QPushButton>(dlg.get(), "registerButton");
        QVERIFY(reg->isEnabled());
        reg->click();
        QCOMPARE(answerer->texts(), QStringList{message});
        QCOMPARE(answerer->seen().first().title, QStringLiteral("错误"));
        QTest::qWait(50);
        QCOMPARE(svc->count("/auth/register"), 0);
        QCOMPARE(child<QLineEdit>(dlg.get(), "usernameEdit")->text(), values.first());
    }

    void registerButtonNeedsAllFive_data()
    {
        QTest::addColumn<int>("cleared");
        for (int i = 0; i < 5; ++i)
            QTest::newRow(kFields[i]) << i;
    }
    void registerButtonNeedsAllFive()
    {
        QFETCH(int, cleared);
        auto dlg = makeDialog();
        QPushButton *reg = child<QPushButton>(dlg.get(), "registerButton");
        QVERIFY(!reg->isEnabled());
        fill(dlg.get(), {"abc", "a@b.cn", "1", " ", " "});
        QVERIFY(reg->isEnabled()); // untrimmed text counts
        child<QLineEdit>(dlg.get(), kFields[cleared])->clear();
        QVERIFY(!reg->isEnabled());
    }

    // A new account from a code out of the service's log; the blanks around the name go, those
    // around the password are part of it, and the password then signs in with them.
    void registersThroughTheService()
    {
        auto dlg = makeDialog();
        QSignalSpy registered(dlg.get(), &RegisterDialog::registrationSuccess);
        child<QLineEdit>(dlg.get(), "emailEdit")->setText(QStringLiteral("new@example.com"));
        QPushButton *send = child<QPushButton>(dlg.get(), "sendCodeButton");
        send->click();
        QCOMPARE(send->text(), QStringLiteral("发送中..."));
        QVERIFY(testsupport::waitFor([&] { return !answerer->seen().isEmpty(); }));
        QCOMPARE(answerer->seen().first().title, QStringLiteral("提示"));
        QCOMPARE(svc->lastBody("/auth/send_verification_code").value("code_type").toString(), QStringLiteral("register"));
        const QString code = svc->codeFor(QStringLiteral("new@example.com"), QStringLiteral("register"));
        QVERIFY(!code.isEmpty());

        fill(dlg.get(), {" new_user ", "new@example.com", code, " pass1234 ", " pass1234 "});
        QPushButton *reg = child<QPushButton>(dlg.get(), "registerButton");
        reg->click();
        QVERIFY(!reg->isEnabled());
        QCOMPARE(reg->text(), QStringLiteral("注册中..."));
        child<QLineEdit>(dlg.get(), "usernameEdit")->setText(QStringLiteral("new_user"));
        QVERIFY(!reg->isEnabled()); // typing does not free a busy button
        QVERIFY(registered.wait(3000));
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        QCOMPARE(answerer->seen().last().title, QStringLiteral("成功"));
        QCOMPARE(answerer->seen().last().text, QStringLiteral("注册成功，请登录\n请使用用户名和密码登录"));
        const QJsonObject body = svc->lastBody("/auth/register");
        QCOMPARE(body.value("username").toString(), QStringLiteral("new_user"));
        QCOMPARE(body.value("password").toString(), b64(QStringLiteral(" pass1234 ")));

        QSignalSpy signedIn(svc->auth.get(), &AuthManager::loginFinished);
        svc->auth->login(QStringLiteral("new_user"), QStringLiteral(" pass1234 "), QString(), QString());
        QVERIFY(signedIn.wait(3000));
        QCOMPARE(signedIn.first().at(0).toBool(), true);
    }

    // A password registered with blanks reaches the service as typed and signs in through the
    // sign-in dialog with exactly that text; without its blanks it is a wrong password.
    void registeredPasswordSignsInAsTyped_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("leading blank") << " pass1234";
        QTest::newRow("trailing blanks") << "pass1234  ";
        QTest::newRow("inner blank") << "pass 1234";
        QTest::newRow("blanks everywhere") << "  pa ss 12  ";
    }
    void registeredPasswordSignsInAsTyped()
    {
        QFETCH(QString, password);
        const QString email = QStringLiteral("blank@example.com");
        QSignalSpy codeSent(svc->auth.get(), &AuthManager::verificationCodeSent);
        QVERIFY(svc->auth->sendVerificationCode(email, QStringLiteral("register")));
        QVERIFY(codeSent.wait(3000));
        const QString code = svc->codeFor(email, QStringLiteral("register"));
        QVERIFY(!code.isEmpty());

        auto reg = makeDialog();
        QSignalSpy registered(reg.get(), &RegisterDialog::registrationSuccess);
        fill(reg.get(), {"blank_user", email, code, password, password});
        child<QPushButton>(reg.get(), "registerButton")->click();
        QVERIFY(registered.wait(3000));
        QCOMPARE(svc->lastBody("/auth/register").value("password").toString(), b64(password));
        reg.reset();

        EnhancedLoginDialog signIn;
        signIn.setAuthManager(svc->auth.get());
        QSignalSpy finished(svc->auth.get(), &AuthManager::loginFinished);
        // The service's answer to one sign-in through the dialog; sent lists what went out.
        QStringList sent;
        const auto signInWith = [&](const QString &typed) {
            finished.clear();
            child<QLineEdit>(&signIn, "usernameEdit")->setText(QStringLiteral("blank_user"));
            child<QLineEdit>(&signIn, "passwordEdit")->setText(typed);
            child<QPushButton>(&signIn, "emailLoginButton")->click();
            if (!finished.wait(3000))
                return false;
            sent << svc->lastBody("/auth/login").value("password").toString();
            return finished.first().at(0).toBool();
        };
        if (password.trimmed() != password) {
            QVERIFY(!signInWith(password.trimmed()));
            QCOMPARE(sent.takeLast(), b64(password.trimmed()));
            QCOMPARE(answerer->texts().last(), QStringLiteral("用户名或密码错误"));
        }
        QVERIFY(signInWith(password));
        QCOMPARE(sent.takeLast(), b64(password));
        QVERIFY(svc->auth->isAuthenticated());
    }

    void refusedRegistrationKeepsDialogOpen()
    {
        auto dlg = makeDialog();
        QSignalSpy registered(dlg.get(), &RegisterDialog::registrationSuccess);
        fill(dlg.get(), {"new_user", "new@example.com", "000000", "pass1234", "pass1234"});
        dlg->setResult(-1);
        QPushButton *reg = child<QPushButton>(dlg.get(), "registerButton");
        reg->click();
        QVERIFY(testsupport::waitFor([&] { return !answerer->seen().isEmpty(); }));
        QCOMPARE(answerer->seen().first().title, QStringLiteral("错误"));
        QCOMPARE(answerer->seen().first().text, QStringLiteral("注册失败：验证码错误或已过期"));
        QVERIFY(reg->isEnabled());
        QCOMPARE(reg->text(), QStringLiteral("注册"));
        QCOMPARE(registered.count(), 0);
        QCOMPARE(dlg->result(), -1);
        QCOMPARE(child<QLineEdit>(dlg.get(), "passwordEdit")->text(), QStringLiteral("pass1234"));
    }

    void noAnswerEndsInFailure()
    {
        ScriptedReply silent;
        silent.noAnswer = true;
        svc->auth->setRequestTimeoutMs(kNoAnswerTimeoutMs);
        svc->server.scriptReply("POST", "/auth/register", silent);
        auto dlg = makeDialog();
        fill(dlg.get(), {"new_user", "new@example.com", "000000", "pass1234", "pass1234"});
        QPushButton *reg = child<QPushButton>(dlg.get(), "registerButton");
        reg->click();
        QVERIFY(testsupport::waitFor([&] { return reg->isEnabled(); }, 15000));
        QCOMPARE(answerer->seen().size(), 1);
        QVERIFY(answerer->seen().first().text.startsWith(QStringLiteral("注册失败：")));
    }

    void codeRefusedFreesButton()
    {
        auto dlg = makeDialog();
        child<QLineEdit>(dlg.get(), "emailEdit")->setText(QStringLiteral("demo@example.com"));
        QPushButton *send = child<QPushButton>(dlg.get(), "sendCodeButton");
        send->click();
        QVERIFY(testsupport::waitFor([&] { return send->isEnabled(); }));
        QCOMPARE(answerer->texts(), QStringList{QStringLiteral("发送验证码失败：该邮箱已注册")});
        QCOMPARE(send->text(), QStringLiteral("发送验证码"));
    }

    void codeRequestRefusals_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("message");
        QTest::newRow("blank") << " " << "请输入邮箱地址";
        QTest::newRow("bad") << "a@b.c" << "请输入正确的邮箱地址";
    }
    void codeRequestRefusals()
    {
        QFETCH(QString, email);
        QFETCH(QString, message);
        expectCodeRequestRefused(email, message);
    }

    // The countdown holds the button whatever the e-mail field does; at its end the button is
    // free even with an empty field, until the field changes again.
    void countdown()
    {
        auto dlg = makeDialog();
        QLineEdit *email = child<QLineEdit>(dlg.get(), "emailEdit");
        QPushButton *send = child<QPushButton>(dlg.get(), "sendCodeButton");
        email->setText(QStringLiteral("count@example.com"));
        send->click();
        QVERIFY(testsupport::waitFor([&] { return !answerer->seen().isEmpty(); }));
        QCOMPARE(send->text(), QStringLiteral("重新发送(60)"));
        QVERIFY(child<QTimer>(dlg.get(), "countdownTimer")->isActive());
        QCOMPARE(child<QTimer>(dlg.get(), "countdownTimer")->interval(), 1000);
        email->clear();
        email->setText(QStringLiteral("other@example.com"));
        email->clear();
        QVERIFY(!send->isEnabled());
        for (int left = 59; left >= 1; --left) {
            dlg->onCountdownTimer();
            QCOMPARE(send->text(), QStringLiteral("重新发送(%1)").arg(left));
            QVERIFY(!send->isEnabled());
        }
        dlg->onCountdownTimer();
        QCOMPARE(send->text(), QStringLiteral("发送验证码"));
        QVERIFY(send->isEnabled());
        QVERIFY(!child<QTimer>(dlg.get(), "countdownTimer")->isActive());
        email->setText(QStringLiteral("x"));
        email->clear();
        QVERIFY(!send->isEnabled());
    }

    void cancelRejectsSilently()
    {
        auto dlg = makeDialog();
        QSignalSpy registered(dlg.get(), &RegisterDialog::registrationSuccess);
        QTimer::singleShot(0, child<QPushButton>(dlg.get(), "cancelButton"), &QPushButton::click);
        answerer->setHandler([&](QWidget *w) { return w == dlg.get(); });
        QCOMPARE(dlg->exec(), int(QDialog::Rejected));
        QCOMPARE(registered.count(), 0);
    }

    void withoutClient()
    {
        RegisterDialog dlg;
        dlg.setAuthManager(nullptr);
        fill(&dlg, {"new_user", "new@example.com", "000000", "pass1234", "pass1234"});
        child<QPushButton>(&dlg, "registerButton")->click();
        child<QPushButton>(&dlg, "sendCodeButton")->click();
        QCOMPARE(answerer->texts(), (QStringList{QStringLiteral("认证管理器未初始化"), QStringLiteral("认证管理器未初始化")}));
        QVERIFY(child<QPushButton>(&dlg, "registerButton")->isEnabled());
        QVERIFY(child<QPushButton>(&dlg, "sendCodeButton")->isEnabled());
    }

    // A second setAuthManager adds no second connection: one result, one box.
    void clientConnectedOnce()
    {
        auto dlg = makeDialog();
        dlg->setAuthManager(svc->auth.get());
        fill(dlg.get(), {"new_user", "new@example.com", "000000", "pass1234", "pass1234"});
        child<QPushButton>(dlg.get(), "registerButton")->click();
        QVERIFY(testsupport::waitFor([&] { return !answerer->seen().isEmpty(); }));
        QTest::qWait(100);
        QCOMPARE(answerer->seen().size(), 1);
    }

    void followsTheTheme()
    {
        ThemeManager *tm = ThemeManager::instance();
        tm->setTheme(1);
        RegisterDialog dlg;
        QVERIFY(dlg.styleSheet().contains(QStringLiteral("#2b2b2b")));
        QVERIFY(child<QLineEdit>(&dlg, "emailEdit")->styleSheet().contains(QStringLiteral("#3c3f41")));
        tm->setTheme(0);
        QVERIFY(dlg.styleSheet().contains(QStringLiteral("#FFFFFF")));
        QVERIFY(child<QLineEdit>(&dlg, "emailEdit")->styleSheet().contains(QStringLiteral("transparent")));
        QVERIFY(child<QPushButton>(&dlg, "cancelButton")->styleSheet().contains(QStringLiteral("#7f8c8d")));
        // The send-code and register buttons look the same in both.
        QVERIFY(child<QPushButton>(&dlg, "registerButton")->styleSheet().contains(QStringLiteral("#3498db")));
        tm->setTheme(1);
        QVERIFY(dlg.styleSheet().contains(QStringLiteral("#2b2b2b")));
    }
};

VELARIX_TEST_MAIN(TestRegisterDialog)
#include "tst_registerdialog.moc"
