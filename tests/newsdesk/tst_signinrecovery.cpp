// The main window's sign-in: which dialog comes first, a failed automatic sign-in, a
// session restored from its token alone, and the way back after the service forgets the
// session.

#include "app/appresources.h"
#include "account/enhancedlogindialog.h"
#include "account/loginmethoddialog.h"
#include "app/clock.h"
#include "net/apiclient.h"
#include "windowtest.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

using testsupport::waitFor;
using namespace windowtest;

namespace {

QTableWidget *newsTable(VelarixApp &w)
{
    return w.findChild<QTableWidget *>("newsTableWidget");
}

QLabel *label(VelarixApp &w, const char *name)
{
    return testsupport::findChildOutside<QLabel>(w, name, "StockAnalysisWidget");
}

} // namespace

class TestSignInRecovery : public QObject {
    Q_OBJECT

    DevServer server;
    std::unique_ptr<testsupport::ModalAnswerer> answerer;
    QStringList dialogsSeen;

    void publish(int count, const QString &title)
    {
        QNetworkAccessManager nam;
        QNetworkRequest req(QUrl(s(server.baseUrl()) + "__dev/publish_news"));
        req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply *reply = nam.post(
            req, QJsonDocument(QJsonObject{{"count", count}, {"title", title}}).toJson(QJsonDocument::Compact));
        QVERIFY(waitFor([reply] { return reply->isFinished(); }, 3000));
        reply->deleteLater();
    }

    // Rejections by the service: the first of the run only starts the clock, the next one
    // 12 s later is acted on.
    void rejectTwice(VelarixApp &w, QDateTime &now)
    {
        QSignalSpy refused(w.findChild<ApiClient *>(), &ApiClient::authenticationFailed);
        w.onRefreshTimer();
        QVERIFY(refused.wait(3000));
        now = now.addSecs(12);
        w.onRefreshTimer();
        QVERIFY(refused.wait(3000));
    }

private slots:
    void initTestCase()
    {
        initAppResources();
        QVERIFY(startServer(server));
        answerer = std::make_unique<testsupport::ModalAnswerer>(QMessageBox::Cancel);
        // Sign-in dialogs stay open for the test to look at; other boxes are cancelled.
        answerer->setHandler([this](QWidget *widget) {
            if (qobject_cast<LoginMethodDialog *>(widget) || qobject_cast<EnhancedLoginDialog *>(widget)) {
                dialogsSeen << QString::fromLatin1(widget->metaObject()->className());
                if (auto *choice = qobject_cast<LoginMethodDialog *>(widget))
                    choice->reject();
                return true;
            }
            return false;
        });
    }
    void cleanupTestCase() { server.stop(); }
    void init()
    {
        resetSettings(server);
        ConfigManager *c = ConfigManager::instance();
        c->setAutoLogin(true);
        c->setUsername(QString());
        c->setEmail(QString());
        c->setPassword(QString());
        c->sync();
        server.clearRequests();
        server.clearScripts();
        answerer->clear();
        dialogsSeen.clear();
    }
    void cleanup() { Clock::setSource({}); }

    void firstSignInDialog_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("username");
        QTest::addColumn<bool>("storedKey");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("nothing stored: the method choice") << 0 << "" << false << "LoginMethodDialog";
        QTest::newRow("a stored key: the sign-in dialog") << 1 << "" << true << "EnhancedLoginDialog";
        QTest::newRow("a stored name: the sign-in dialog") << 1 << "someone" << false << "EnhancedLoginDialog";
    }
    // With automatic sign-in off nothing signs in; the window asks, by what is stored.
    void firstSignInDialog()
    {
        QFETCH(int, method);
        QFETCH(QString, username);
        QFETCH(bool, storedKey);
        QFETCH(QString, dialog);
        ConfigManager *c = ConfigManager::instance();
        c->setAutoLogin(false);
        c->setLoginMethod(method);
        c->setUsername(username);
        c->setApiKey(storedKey ? s(server.demoUser().apiKey) : QString());
        c->sync();
        VelarixApp w;
        QVERIFY(waitFor([&] { return !dialogsSeen.isEmpty(); }, 3000));
        QCOMPARE(dialogsSeen.first(), dialog);
        if (auto *signIn = w.findChild<EnhancedLoginDialog *>())
            QCOMPARE(signIn->currentTab(), 0); // the first tab, whatever the stored method
        QVERIFY(!w.isVisible());
    }

    // A stored key the service refuses: no window, and the method choice half a second on.
    void failedAutomaticSignInAsks()
    {
        ConfigManager::instance()->setApiKey(QStringLiteral("vk_not_a_key"));
        ConfigManager::instance()->sync();
        VelarixApp w;
        QVERIFY(waitFor([&] { return !dialogsSeen.isEmpty(); }, 3000));
        QCOMPARE(dialogsSeen.first(), QStringLiteral("LoginMethodDialog"));
        QVERIFY(!w.isVisible());
        QVERIFY(server.requestsTo("/newsapi/news").empty());
    }

    // A session restored from the stored token alone lends key and token to the news
    // client but shows no window and loads nothing; the refresh button starts the road.
    void signInByTheStoredTokenAlone()
    {
        ConfigManager *c = ConfigManager::instance();
        c->setLoginMethod(0);
        c->setSessionToken(s(server.issueToken(server.demoUser().id)));
        c->sync();
        VelarixApp w;
        auto *client = w.findChild<ApiClient *>();
        QVERIFY(waitFor([&] { return !client->sessionToken().isEmpty(); }, 3000));
        QCOMPARE(client->apiKey(), s(server.demoUser().apiKey));
        QTest::qWait(200);
        QVERIFY(!w.isVisible());
        QVERIFY(server.requestsTo("/newsapi/news").empty());
        QVERIFY(dialogsSeen.isEmpty());
        w.findChild<QPushButton *>("refreshButton")->click();
        QVERIFY(waitFor([&] { return newsTable(w)->rowCount() == 200; }, 3000));
        QCOMPARE(s(server.lastRequestTo("/newsapi/news")->header("X-Session-Token")), client->sessionToken());
    }

    // The service forgets the session (a restart): the window signs in again by itself
    // with the stored key, and the catch-up brings every item published meanwhile.
    void newsComeBackAfterARejectedSession()
    {
        auto w = signedInWindow();
        QVERIFY(w);
        QDateTime now = QDateTime::currentDateTime();
        Clock::setSource([&now] { return now; });
        auto *client = w->findChild<ApiClient *>();
        const QString oldToken = client->sessionToken();
        QVERIFY(!oldToken.isEmpty());
        server.revokeToken(oldToken.toStdString());
        publish(70, QStringLiteral("断线期间快讯"));
        server.clearRequests();

        rejectTwice(*w, now);
        QVERIFY(waitFor([&] { return newsTable(*w)->rowCount() == 270; }, 5000));
        QVERIFY(!server.requestsTo("/auth/verify_apikey").empty());
        QVERIFY(client->sessionToken() != oldToken);
        QVERIFY(w->findChild<QTimer *>("refreshTimer")->isActive());
        // The status line is back to its normal look and says what came.
        QCOMPARE(label(*w, "statusLabel")->styleSheet(), QString());
        QCOMPARE(label(*w, "statusLabel")->text(), QStringLiteral("新增 70 条新闻"));
        QCOMPARE(label(*w, "connectionLabel")->text(), QStringLiteral("API: <span style='color: green;'>●</span>"));
        QVERIFY(dialogsSeen.isEmpty());
    }

    // When signing in again fails too, the sign-in dialog opens; until a sign-in works the
    // refresh button and the user menu lead to it, and nothing polls.
    void failedReSignInLeadsToTheDialog()
    {
        DevUser user = server.addUser("recovery", "recovery@example.com", "pass1234");
        ConfigManager::instance()->setApiKey(s(user.apiKey));
        ConfigManager::instance()->sync();
        auto w = signedInWindow();
        QVERIFY(w);
        QDateTime now = QDateTime::currentDateTime();
        Clock::setSource([&now] { return now; });
        auto *client = w->findChild<ApiClient *>();
        server.revokeToken(client->sessionToken().toStdString());
        user.apiKey = "vk_withdrawn";
        server.updateUser(user);

        rejectTwice(*w, now);
        QVERIFY(waitFor([&] { return dialogsSeen.contains(QStringLiteral("EnhancedLoginDialog")); }, 3000));
        auto *dialog = w->findChild<EnhancedLoginDialog *>();
        QVERIFY(dialog && dialog->isVisible());
        QVERIFY(!w->findChild<QTimer *>("refreshTimer")->isActive());
        QVERIFY(w->findChild<QAction *>("actionLogin")->isVisible());
        QCOMPARE(w->findChild<QPushButton *>("userInfoButton")->text(), QStringLiteral("登录"));

        dialog->hide();
        server.clearRequests();
        w->findChild<QPushButton *>("refreshButton")->click();
        QVERIFY(dialog->isVisible());
        QVERIFY(server.requestsTo("/newsapi/news").empty());
        dialog->hide();
        w->findChild<QAction *>("actionLogin")->trigger();
        QVERIFY(dialog->isVisible());
        w->onRefreshTimer();
        QTest::qWait(100);
        QVERIFY(server.requestsTo("/newsapi/news").empty());
    }
};

VELARIX_TEST_MAIN(TestSignInRecovery)
#include "tst_signinrecovery.moc"
