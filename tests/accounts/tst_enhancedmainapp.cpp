// The alternative main window over the session client, against the stand-in service: its
// status lines, the status refresh that waits for its answer, and one main window only.

#include "accountfixture.h"
#include "account/accountrules.h"
#include "account/enhancedlogindialog.h"
#include "account/enhancedmainapp.h"

#include <QLabel>

using namespace accountstest;

// Counts how often a window is raised.
class ZOrderCounter : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ZOrderChange)
            ++count;
        return false;
    }
};

class TestEnhancedMainApp : public DialogTest<EnhancedMainApp> {
    Q_OBJECT

    QList<QWidget *> made;

    std::unique_ptr<EnhancedMainApp> makeWindow(AuthManager *auth)
    {
        return std::make_unique<EnhancedMainApp>(auth, [this] {
            auto *w = new QWidget;
            w->setObjectName(QStringLiteral("madeMainWindow"));
            made << w;
            return w;
        });
    }
    static QLabel *statusLabel(QWidget *w) { return child<QLabel>(w, "authStatusLabel"); }
    static QString statusText(QWidget *w) { return statusLabel(w)->text(); }

    void signInDemo()
    {
        QVERIFY(svc->auth->login(QStringLiteral("demo@example.com"), QStringLiteral("demo1234"), QString(), QString()));
        QVERIFY(testsupport::waitFor([&] { return svc->auth->isAuthenticated(); }));
    }

private slots:
    void init() { startService(); }
    void cleanup()
    {
        qDeleteAll(made);
        made.clear();
        stopService();
    }

    void statusTable_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("colour");
        QTest::newRow("not signed in") << 0 << "未认证" << "#7f8c8d";
        QTest::newRow("signed in") << 1 << "已认证" << "#27ae60";
        QTest::newRow("expired") << 2 << "会话已过期" << "#e74c3c";
        QTest::newRow("error") << 3 << "认证错误" << "#e74c3c";
        QTest::newRow("unknown changes nothing") << 4 << "注册成功" << "#27ae60";
    }
    void statusTable()
    {
        QFETCH(int, status);
        QFETCH(QString, text);
        QFETCH(QString, colour);
        auto w = makeWindow(svc->auth.get());
        w->onRegistrationSuccess(); // a line to start from
        w->onAuthStatusChanged(AuthStatus(status));
        QCOMPARE(statusText(w.get()), text);
        QCOMPARE(statusLabel(w.get())->styleSheet(), statusLineStyle(colour));
    }

    void accountText()
    {
        QCOMPARE(accountSummary("demo", "", "abc", true, false),
                 QStringLiteral("\n用户: demo\n邮箱: 未绑定\n设备: abc...\n状态: 已认证\n会话: 无效\n        "));
        QVERIFY(accountSummary("demo", "d@example.com", "0123456789", false, true)
                    .contains(QStringLiteral("设备: 01234567...\n")));
    }

    // Without a stored session no request goes out: the failure shows at once.
    void refreshWithoutASession()
    {
        auto w = makeWindow(svc->auth.get());
        w->show();
        child<QPushButton>(w.get(), "logoutButton")->show();
        w->onRefreshStatusClicked();
        QCOMPARE(statusText(w.get()), QStringLiteral("状态刷新失败"));
        QVERIFY(child<QPushButton>(w.get(), "manualLoginButton")->isVisible());
        QVERIFY(!child<QPushButton>(w.get(), "logoutButton")->isVisible());
        QCOMPARE(svc->count("/auth/session/validate"), 0);
    }

    // Success is reported when the service confirms the session, not when the request left.
    void refreshReportsTheAnswer()
    {
        signInDemo();
        auto w = makeWindow(svc->auth.get());
        w->show();
        w->onRefreshStatusClicked();
        QVERIFY(statusText(w.get()) != QStringLiteral("状态刷新成功"));
        QVERIFY(testsupport::waitFor([&] { return statusText(w.get()) == QStringLiteral("状态刷新成功"); }));
        QCOMPARE(svc->count("/auth/session/validate"), 1);
        QLabel *account = child<QLabel>(w.get(), "userInfoLabel");
        QCOMPARE(account->textFormat(), Qt::PlainText);
        QVERIFY2(account->text().contains(QStringLiteral("用户: demo\n邮箱: demo@example.com\n")), qPrintable(account->text()));
        QVERIFY(child<QPushButton>(w.get(), "logoutButton")->isVisible());

        // A session the service no longer knows: expired, never "refreshed".
        svc->server.revokeToken(svc->auth->getCurrentUser().sessionToken.toStdString());
        w->onRefreshStatusClicked();
        QVERIFY(testsupport::waitFor([&] { return statusText(w.get()) == QStringLiteral("会话已过期，请重新登录"); }));
        QVERIFY(!child<QPushButton>(w.get(), "logoutButton")->isVisible());
    }

    void signInFailureOffersTheManualSignIn()
    {
        auto w = makeWindow(svc->auth.get());
        w->show();
        child<QPushButton>(w.get(), "manualLoginButton")->hide();
        QVERIFY(svc->auth->login(QStringLiteral("demo@example.com"), QStringLiteral("wrong99"), QString(), QString()));
        QVERIFY(testsupport::waitFor([&] { return statusText(w.get()).startsWith(QStringLiteral("登录失败: ")); }));
        QVERIFY(child<QPushButton>(w.get(), "manualLoginButton")->isVisible());
        QVERIFY(made.isEmpty());
    }

    // A second sign-in shows the main window made by the first; this window closes itself.
    void oneMainWindowForTwoSignIns()
    {
        auto w = makeWindow(svc->auth.get());
        w->show();
        signInDemo();
        QVERIFY(testsupport::waitFor([&] { return !made.isEmpty() && made.first()->isVisible(); }));
        QVERIFY(testsupport::waitFor([&] { return !w->isVisible(); }));
        made.first()->hide();
        svc->auth->logout();
        signInDemo();
        QVERIFY(testsupport::waitFor([&] { return made.first()->isVisible(); }));
        QCOMPARE(made.size(), 1);
        QCOMPARE(w->createdMainWindow(), made.first());
    }

    // The sign-in dialog and the session client both report a sign-in made in the dialog:
    // the main window is brought up, and this window's close asked for, once per sign-in.
    void oneSignInIsHandledOnce()
    {
        // A stored user name: the manual sign-in opens the sign-in dialog at once.
        signInDemo();
        svc->auth->logout();
        ZOrderCounter raised;
        auto w = std::make_unique<EnhancedMainApp>(svc->auth.get(), [&] {
            auto *main = new QWidget;
            main->installEventFilter(&raised);
            made << main;
            return main;
        });
        w->show();
        answerer->setHandler([](QWidget *modal) { return qobject_cast<EnhancedLoginDialog *>(modal) != nullptr; });
        // The user presses the dialog's sign-in once while it is up.
        bool pressed = false;
        QTimer user;
        connect(&user, &QTimer::timeout, this, [&] {
            auto *dialog = w->findChild<EnhancedLoginDialog *>();
            if (pressed || !dialog || QApplication::activeModalWidget() != dialog)
                return;
            pressed = true;
            svc->auth->login(QStringLiteral("demo@example.com"), QStringLiteral("demo1234"), QString(), QString());
        });
        user.start(20);
        for (int round = 0; round < 2; ++round) {
            pressed = false;
            const int before = raised.count;
            QTimer::singleShot(0, w.get(), &EnhancedMainApp::onManualLoginClicked);
            QVERIFY(testsupport::waitFor([&] {
                auto *dialog = w->findChild<EnhancedLoginDialog *>();
                return pressed && dialog && !dialog->isVisible() && !made.isEmpty() && made.first()->isVisible();
            }));
            QTest::qWait(250); // both reports are in, and this window's close is done
            QCOMPARE(raised.count - before, 1);
            QCOMPARE(made.size(), 1);
            QVERIFY(!w->isVisible());
            made.first()->hide();
            svc->auth->logout();
        }
    }

    void withoutASessionClient()
    {
        auto w = makeWindow(nullptr);
        w->onLogoutClicked();
        w->onRefreshStatusClicked();
        QCOMPARE(statusText(w.get()), QString());
        w->onManualLoginClicked();
        QCOMPARE(answerer->texts(), QStringList{QStringLiteral("认证管理器未初始化")});
    }
};

VELARIX_TEST_MAIN(TestEnhancedMainApp)
#include "tst_enhancedmainapp.moc"
