// The password reset dialog against the stand-in service, through the session client and
// through the news client: checks, countdown, busy state, success and failure.

#include "accountfixture.h"
#include "account/resetpassworddialog.h"
#include "app/thememanager.h"
#include "net/apiclient.h"

#include <QSignalSpy>
#include <QTimer>

using namespace accountstest;

namespace {

void fill(ResetPasswordDialog *dlg, const QString &email, const QString &code, const QString &pw, const QString &confirm)
{
    child<QLineEdit>(dlg, "emailEdit")->setText(email);
    child<QLineEdit>(dlg, "codeEdit")->setText(code);
    child<QLineEdit>(dlg, "passwordEdit")->setText(pw);
    child<QLineEdit>(dlg, "confirmPasswordEdit")->setText(confirm);
}

} // namespace

class TestResetPasswordDialog : public DialogTest<ResetPasswordDialog> {
    Q_OBJECT

    // Requests a reset code for the demo account through the dialog; returns the code.
    QString requestCode(ResetPasswordDialog *dlg)
    {
        child<QLineEdit>(dlg, "emailEdit")->setText(QStringLiteral(" demo@example.com "));
        child<QPushButton>(dlg, "sendCodeButton")->click();
        testsupport::waitFor([&] { return !answerer->seen().isEmpty(); });
        answerer->clear();
        return svc->codeFor(QStringLiteral("demo@example.com"), QStringLiteral("reset_password"));
    }

private slots:
    void init() { startService(); }
    void cleanup() { stopService(); }

    void startingState()
    {
        ResetPasswordDialog plain;
        QVERIFY(child<QLineEdit>(&plain, "emailEdit")->text().isEmpty());
        QVERIFY(child<QPushButton>(&plain, "sendCodeButton")->isEnabled());
        QVERIFY(!child<QLineEdit>(&plain, "codeEdit")->isEnabled());
        QVERIFY(!child<QPushButton>(&plain, "resetButton")->isEnabled());

        auto dlg = makeDialog();
        child<QLineEdit>(dlg.get(), "emailEdit")->setText(QStringLiteral("x"));
        child<QLineEdit>(dlg.get(), "emailEdit")->clear();
        QVERIFY(!child<QPushButton>(dlg.get(), "sendCodeButton")->isEnabled());
        dlg->setEmail(QStringLiteral("demo@example.com"));
        QCOMPARE(child<QLineEdit>(dlg.get(), "emailEdit")->text(), QStringLiteral("demo@example.com"));
        QVERIFY(child<QPushButton>(dlg.get(), "sendCodeButton")->isEnabled());
    }

    void codeRequestRefusals_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << "" << "请输入邮箱地址";
        QTest::newRow("blanks only") << "   " << "请输入邮箱地址";
        QTest::newRow("malformed") << "demo@example" << "请输入正确的邮箱地址";
    }
    void codeRequestRefusals()
    {
        QFETCH(QString, email);
        QFETCH(QString, message);
        auto dlg = makeDialog();
        child<QLineEdit>(dlg.get(), "emailEdit")->setText(email);
        child<QPushButton>(dlg.get(), "sendCodeButton")->click();
        QCOMPARE(answerer->texts(), QStringList{message});
        QCOMPARE(answerer->seen().first().title, QStringLiteral("错误"));
        QTest::qWait(50);
        QCOMPARE(svc->count("/auth/send_verification_code"), 0);
        QVERIFY(!child<QTimer>(dlg.get(), "countdownTimer")->isActive());
    }

    // The countdown starts with the request; success frees the code field, and editing the
    // address frees the button again.
    void codeSentAndCountdown()
    {
        auto dlg = makeDialog();
        QPushButton *send = child<QPushButton>(dlg.get(), "sendCodeButton");
        QLineEdit *code = child<QLineEdit>(dlg.get(), "codeEdit");
        child<QLineEdit>(dlg.get(), "emailEdit")->setText(QStringLiteral(" demo@example.com "));
        send->click();
        QCOMPARE(send->text(), QStringLiteral("重新发送(60)"));
        QVERIFY(!send->isEnabled());
        QVERIFY(testsupport::waitFor([&] { return !answerer->seen().isEmpty(); }));
        QCOMPARE(answerer->seen().first().title, QStringLiteral("提示"));
        QVERIFY(code->isEnabled());
        const QJsonObject body = svc->lastBody("/auth/send_verification_code");
        QCOMPARE(body.value("email").toString(), QStringLiteral("demo@example.com"));
        QCOMPARE(body.value("code_type").toString(), QStringLiteral("reset_password"));
        QVERIFY(!send->isEnabled());
        for (int left = 59; left >= 1; --left)
            dlg->onCountdownTimer();
        QCOMPARE(send->text(), QStringLiteral("重新发送(1)"));
        dlg->onCountdownTimer();
        QCOMPARE(send->text(), QStringLiteral("发送验证码"));
        QVERIFY(send->isEnabled());
        QVERIFY(code->isEnabled());

        send->click();
        QVERIFY(!send->isEnabled());
        child<QLineEdit>(dlg.get(), "emailEdit")->setText(QStringLiteral("demo@example.com"));
        QVERIFY(send->isEnabled());
    }

    void codeRefusedEndsCountdown()
    {
        auto dlg = makeDialog();
        QPushButton *send = child<QPushButton>(dlg.get(), "sendCodeButton");
        child<QLineEdit>(dlg.get(), "emailEdit")->setText(QStringLiteral("nobody@example.com"));
        send->click();
        QVERIFY(testsupport::waitFor([&] { return send->isEnabled(); }));
        QCOMPARE(answerer->texts(), QStringList{QStringLiteral("发送验证码失败：该邮箱未注册")});
        QCOMPARE(send->text(), QStringLiteral("发送验证码"));
        QVERIFY(!child<QTimer>(dlg.get(), "countdownTimer")->isActive());
        QVERIFY(!child<QLineEdit>(dlg.get(), "codeEdit")->isEnabled());
    }

    // Nothing went out: no countdown holds the button.
    void withoutClientNoCountdown()
    {
        ResetPasswordDialog dlg;
        QPushButton *send = child<QPushButton>(&dlg, "sendCodeButton");
        child<QLineEdit>(&dlg, "emailEdit")->setText(QStringLiteral("demo@example.com"));
        send->click();
        QCOMPARE(answerer->texts(), QStringList{QStringLiteral("API客户端未设置")});
        QVERIFY(send->isEnabled());
        QCOMPARE(send->text(), QStringLiteral("发送验证码"));
        QVERIFY(!child<QTimer>(&dlg, "countdownTimer")->isActive());

        fill(&dlg, QStringLiteral("demo@example.com"), QStringLiteral("1"), QStringLiteral("pass1234"),
             QStringLiteral("pass1234"));
        child<QPushButton>(&dlg, "resetButton")->click();
        QCOMPARE(answerer->texts().last(), QStringLiteral("API客户端未设置"));
        QVERIFY(child<QPushButton>(&dlg, "resetButton")->isEnabled());
        QCOMPARE(child<QPushButton>(&dlg, "resetButton")->text(), QStringLiteral("重置密码"));
    }

    void resetRefusals_data()
    {
        QTest::addColumn<QStringList>("values"); // e-mail, code, password, confirmation
        QTest::addColumn<QString>("message");
        QTest::newRow("blank code") << QStringList{"demo@example.com", "  ", "pass1234", "pass1234"} << "请填写所有字段";
        QTest::newRow("blank confirmation") << QStringList{"demo@example.com", "1", "pass1234", " "} << "请填写所有字段";
        QTest::newRow("malformed e-mail") << QStringList{"demo@", "1", "pass1234", "pass1234"} << "请输入正确的邮箱地址";
        QTest::newRow("no digit") << QStringList{"demo@example.com", "1", "password", "password"} << "密码必须包含至少一个数字";
        QTest::newRow("short once trimmed") << QStringList{"demo@example.com", "1", " pas1 ", " pas1 "} << "密码长度不能少于6位";
        QTest::newRow("mismatch") << QStringList{"demo@example.com", "1", "pass1234", "Pass1234"} << "两次输入的密码不一致";
    }
    void resetRefusals()
    {
        QFETCH(QStringList, values);
        QFETCH(QString, message);
        auto dlg = makeDialog();
        fill(dlg.get(), values[0], values[1], values[2], values[3]);
        QPushButton *reset = child<QPushButton>(dlg.get(), "resetButton");
        QVERIFY(reset->isEnabled());
        reset->click();
        QCOMPARE(answerer->texts(), QStringList{message});
        QTest::qWait(50);
        QCOMPARE(svc->count("/auth/reset_password"), 0);
        QCOMPARE(child<QLineEdit>(dlg.get(), "passwordEdit")->text(), values[2]);
    }

    void resetButtonFollowsFields()
    {
        auto dlg = makeDialog();
        QPushButton *reset = child<QPushButton>(dlg.get(), "resetButton");
        fill(dlg.get(), QString(), QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("a"));
        QVERIFY(!reset->isEnabled());
        child<QLineEdit>(dlg.get(), "emailEdit")->setText(QStringLiteral(" "));
        QVERIFY(reset->isEnabled());
        child<QLineEdit>(dlg.get(), "emailEdit")->clear();
        QVERIFY(!reset->isEnabled());
    }

    // A real reset: busy while out (a second press sends nothing), the trimmed password is
    // what the service stores, and it signs in afterwards.
    void resetsThroughSessionClient()
    {
        auto dlg = makeDialog();
        const QString code = requestCode(dlg.get());
        QVERIFY(!code.isEmpty());
        fill(dlg.get(), QStringLiteral("demo@example.com"), code, QStringLiteral(" fresh789 "), QStringLiteral("fresh789"));
        QPushButton *reset = child<QPushButton>(dlg.get(), "resetButton");
        dlg->setResult(-1);
        reset->click();
        QVERIFY(!reset->isEnabled());
        QCOMPARE(reset->text(), QStringLiteral("重置中..."));
        dlg->onResetPasswordClicked();
        child<QLineEdit>(dlg.get(), "codeEdit")->setText(code + QStringLiteral(" "));
        QVERIFY(!reset->isEnabled());
        QVERIFY(testsupport::waitFor([&] { return dlg->result() == QDialog::Accepted; }, 3000));
        QCOMPARE(svc->count("/auth/reset_password"), 1);
        QCOMPARE(answerer->texts(), QStringList{QStringLiteral("密码重置成功！")});
        QCOMPARE(answerer->seen().first().title, QStringLiteral("提示"));
        QCOMPARE(svc->lastBody("/auth/reset_password").value("new_password").toString(), b64(QStringLiteral("fresh789")));

        QSignalSpy signedIn(svc->auth.get(), &AuthManager::loginFinished);
        svc->auth->login(QStringLiteral("demo"), QStringLiteral("fresh789"), QString(), QString());
        QVERIFY(signedIn.wait(3000));
        QCOMPARE(signedIn.first().at(0).toBool(), true);
    }

    void refusedResetCanBeRetried()
    {
        auto dlg = makeDialog();
        fill(dlg.get(), QStringLiteral("demo@example.com"), QStringLiteral("000000"), QStringLiteral("fresh789"),
             QStringLiteral("fresh789"));
        dlg->setResult(-1);
        QPushButton *reset = child<QPushButton>(dlg.get(), "resetButton");
        reset->click();
        QVERIFY(testsupport::waitFor([&] { return reset->isEnabled(); }));
        QCOMPARE(answerer->texts(), QStringList{QStringLiteral("密码重置失败：验证码错误或已过期")});
        QCOMPARE(reset->text(), QStringLiteral("重置密码"));
        QCOMPARE(dlg->result(), -1);
        reset->click();
        QVERIFY(testsupport::waitFor([&] { return svc->count("/auth/reset_password") == 2; }));
    }

    // The server's words in a result box are shown as they are, never rendered as HTML.
    void serverTextShownPlain_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("shown");
        QTest::newRow("code refused") << "/auth/send_verification_code" << "sendCodeButton"
                                      << QStringLiteral("发送验证码失败：<b>账号</b>已停用");
        QTest::newRow("reset refused") << "/auth/reset_password" << "resetButton"
                                       << QStringLiteral("密码重置失败：<b>账号</b>已停用");
    }
    void serverTextShownPlain()
    {
        QFETCH(QString, path);
        QFETCH(QString, button);
        QFETCH(QString, shown);
        ScriptedReply reply;
        reply.body = R"({"success":false,"error":"<b>账号</b>已停用"})";
        svc->server.scriptReply("POST", path.toStdString(), reply);
        const QList<Qt::TextFormat> &formats = recordBoxFormats();
        auto dlg = makeDialog();
        fill(dlg.get(), QStringLiteral("demo@example.com"), QStringLiteral("000000"), QStringLiteral("fresh789"),
             QStringLiteral("fresh789"));
        child<QPushButton>(dlg.get(), qPrintable(button))->click();
        QVERIFY(testsupport::waitFor([&] { return !answerer->seen().isEmpty(); }));
        QCOMPARE(answerer->texts(), QStringList{shown});
        QCOMPARE(formats, QList<Qt::TextFormat>{Qt::PlainText});
    }

    void noAnswerEndsBusyState()
    {
        ScriptedReply silent;
        silent.noAnswer = true;
        svc->auth->setRequestTimeoutMs(kNoAnswerTimeoutMs);
        svc->server.scriptReply("POST", "/auth/reset_password", silent);
        auto dlg = makeDialog();
        fill(dlg.get(), QStringLiteral("demo@example.com"), QStringLiteral("1"), QStringLiteral("fresh789"),
             QStringLiteral("fresh789"));
        QPushButton *reset = child<QPushButton>(dlg.get(), "resetButton");
        reset->click();
        QVERIFY(!reset->isEnabled());
        QVERIFY(testsupport::waitFor([&] { return reset->isEnabled(); }, 15000));
        QCOMPARE(answerer->seen().size(), 1);
        QVERIFY(answerer->seen().first().text.startsWith(QStringLiteral("密码重置失败：")));
    }

    // The news-client route: slots invoked by name, answers by signature; a request that
    // gets no answer ends with the client's time-out.
    void throughNewsClient()
    {
        ApiClient api;
        api.setBaseUrl(QString::fromStdString(svc->server.baseUrl()));
        api.setTimeout(300);
        ResetPasswordDialog dlg;
        dlg.setApiClient(&api);
        dlg.setApiClient(&api);
        child<QLineEdit>(&dlg, "emailEdit")->setText(QStringLiteral("demo@example.com"));
        child<QPushButton>(&dlg, "sendCodeButton")->click();
        QVERIFY(testsupport::waitFor([&] { return !answerer->seen().isEmpty(); }));
        QCOMPARE(answerer->seen().first().title, QStringLiteral("提示"));
        const QString code = svc->codeFor(QStringLiteral("demo@example.com"), QStringLiteral("reset_password"));
        QVERIFY(!code.isEmpty());
        answerer->clear();

        ScriptedReply silent;
        silent.noAnswer = true;
        svc->auth->setRequestTimeoutMs(kNoAnswerTimeoutMs);
        svc->server.scriptReply("POST", "/auth/reset_password", silent);
        fill(&dlg, QStringLiteral("demo@example.com"), code, QStringLiteral("fresh789"), QStringLiteral("fresh789"));
        QPushButton *reset = child<QPushButton>(&dlg, "resetButton");
        reset->click();
        QVERIFY(!reset->isEnabled());
        QVERIFY(testsupport::waitFor([&] { return reset->isEnabled(); }, 15000));
        QCOMPARE(answerer->seen().size(), 1);
        QVERIFY(answerer->seen().first().text.startsWith(QStringLiteral("网络错误：")));
        answerer->clear();

        dlg.setResult(-1);
        reset->click();
        QVERIFY(testsupport::waitFor([&] { return dlg.result() == QDialog::Accepted; }, 3000));
        QCOMPARE(answerer->texts(), QStringList{QStringLiteral("密码重置成功！")});
        QCOMPARE(svc->lastBody("/auth/reset_password").value("new_password").toString(), b64(QStringLiteral("fresh789")));
    }

    // With both clients the session client serves: the news client's service sees nothing.
    void sessionClientWins()
    {
        DevServer other;
        QVERIFY(other.start());
        ApiClient api;
        api.setBaseUrl(QString::fromStdString(other.baseUrl()));
        auto dlg = makeDialog();
        dlg->setApiClient(&api);
        fill(dlg.get(), QStringLiteral("demo@example.com"), QStringLiteral("000000"), QStringLiteral("fresh789"),
             QStringLiteral("fresh789"));
        child<QPushButton>(dlg.get(), "sendCodeButton")->click();
        child<QPushButton>(dlg.get(), "resetButton")->click();
        QVERIFY(testsupport::waitFor([&] { return svc->count("/auth/reset_password") == 1; }));
        QVERIFY(testsupport::waitFor([&] { return answerer->seen().size() >= 2; }));
        QCOMPARE(svc->count("/auth/send_verification_code"), 1);
        QVERIFY(other.requests().empty());
    }

    void followsTheTheme()
    {
        ThemeManager *tm = ThemeManager::instance();
        tm->setTheme(1);
        ResetPasswordDialog dlg;
        QCOMPARE(dlg.styleSheet(), tm->getDialogStyle());
        QVERIFY(dlg.styleSheet().contains(QStringLiteral("#2C2F33"), Qt::CaseInsensitive));
        dlg.setDarkTheme(false);
        QCOMPARE(tm->currentTheme(), 0);
        QVERIFY(dlg.styleSheet().contains(QStringLiteral("#F8F9FA"), Qt::CaseInsensitive));
        QCOMPARE(child<QLineEdit>(&dlg, "emailEdit")->styleSheet(), tm->getInputStyle());
        QCOMPARE(child<QPushButton>(&dlg, "resetButton")->styleSheet(), tm->getButtonStyle());
        tm->setTheme(1);
        QVERIFY(dlg.styleSheet().contains(QStringLiteral("#2C2F33"), Qt::CaseInsensitive));
    }
};

VELARIX_TEST_MAIN(TestResetPasswordDialog)
#include "tst_resetpassworddialog.moc"
