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
#include <QSignalSpy>
#include <QTimer>

using testsupport::waitFor;
using namespace windowtest;

// A helper's failed check ends the test function that called it.
#define CHECKED(call)                                                                                                  \
    do {                                                                                                               \
        call;                                                                                                          \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (false)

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

    // One poll, answered with a rejection.
    void rejectedPoll(VelarixApp &w, QSignalSpy &refused)
    {
        const int before = refused.count();
        w.onRefreshTimer();
        QVERIFY(waitFor([&] { return refused.count() > before; }, 3000));
    }

    size_t reSignIns() const { return server.requestsTo("/auth/verify_apikey").size(); }

    static ScriptedReply rejection()
    {
        return {401, "{\"error\":\"会话已失效\"}"};
    }

    // The automatic sign-in waits out its bound: the timer is set for the rest of it, firing
    // early signs nothing in, and once the clock has reached it the sign-in goes out.
    void waitOutTheBound(VelarixApp &w, QDateTime &now, const QDateTime &due)
    {
        auto *timer = w.findChild<QTimer *>("reSignInTimer");
        QVERIFY(timer->isActive());
        const qint64 rest = now.msecsTo(due);
        QVERIFY2(qAbs(timer->remainingTime() - rest) < 2000, qPrintable(QString::number(timer->remainingTime())));
        const size_t before = reSignIns();
        now = due.addSecs(-5);
        timer->start(0);
        QVERIFY(waitFor([&] { return timer->isActive() && timer->remainingTime() > 1000; }, 2000));
        QTest::qWait(50);
        QCOMPARE(reSignIns(), before);
        now = due;
        timer->start(0);
        QVERIFY(waitFor([&] { return reSignIns() == before + 1; }, 3000));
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

    // A run of rejections: each one outside the 30 s bound signs in again by itself; one
    // within it says when the next sign-in goes out and polls nothing until then; the news
    // resume by themselves, and no dialog asks the user.
    void aRunOfRejectionsSignsInAgainAtMostEvery30s()
    {
        auto w = signedInWindow();
        QVERIFY(w);
        QDateTime now = QDateTime::currentDateTime();
        Clock::setSource([&now] { return now; });
        QSignalSpy refused(w->findChild<ApiClient *>(), &ApiClient::authenticationFailed);
        QTimer *polls = w->findChild<QTimer *>("refreshTimer");
        for (int i = 0; i < 4; ++i)
            server.scriptReply("GET", "/newsapi/news", rejection());
        server.clearRequests();

        // The first of the run starts the clock; its poll has ended all the same.
        CHECKED(rejectedPoll(*w, refused));
        QCOMPARE(label(*w, "statusLabel")->text(), QStringLiteral("认证失败"));
        QVERIFY(polls->isActive());
        QCOMPARE(reSignIns(), size_t(0));

        // 12 s on: signed in again, and the poll after it is rejected once more at once.
        now = now.addSecs(12);
        const QDateTime firstSignIn = now;
        CHECKED(rejectedPoll(*w, refused));
        QVERIFY(waitFor([&] { return refused.count() == 3; }, 3000));
        QCOMPARE(reSignIns(), size_t(1));
        QVERIFY(polls->isActive());

        // 8 s on, within the bound: no sign-in, the status says when, nothing polls.
        now = now.addSecs(8);
        CHECKED(rejectedPoll(*w, refused));
        QTest::qWait(50);
        QCOMPARE(reSignIns(), size_t(1));
        const QDateTime due = firstSignIn.addSecs(30);
        QCOMPARE(label(*w, "statusLabel")->text(),
                 QStringLiteral("认证失败，将于 %1 自动重新登录").arg(due.toString("HH:mm:ss")));
        QCOMPARE(label(*w, "connectionLabel")->text(), QStringLiteral("API: <span style='color: red;'>✕</span> 认证失败"));
        QVERIFY(!polls->isActive());
        const size_t polled = server.requestsTo("/newsapi/news").size();
        w->onRefreshTimer();
        QTest::qWait(50);
        QCOMPARE(server.requestsTo("/newsapi/news").size(), polled);

        // At the bound it signs in again, and the news come back by themselves.
        CHECKED(waitOutTheBound(*w, now, due));
        QVERIFY(waitFor([&] { return label(*w, "statusLabel")->text() == QStringLiteral("没有新数据"); }, 3000));
        QCOMPARE(label(*w, "connectionLabel")->text(), QStringLiteral("API: <span style='color: green;'>●</span>"));
        QVERIFY(polls->isActive());
        QCOMPARE(refused.count(), 4);
        QVERIFY(dialogsSeen.isEmpty());

        // A rejection a minute later, outside the bound, signs in again at once.
        now = now.addSecs(60);
        server.scriptReply("GET", "/newsapi/news", rejection());
        CHECKED(rejectedPoll(*w, refused));
        QVERIFY(waitFor([&] { return reSignIns() == 3; }, 3000));
        QVERIFY(waitFor([&] { return polls->isActive(); }, 3000));
        QVERIFY(dialogsSeen.isEmpty());
    }

    // A sign-in that cannot reach the service is no refusal: it is tried again at the bound,
    // without the sign-in dialog.
    void reSignInOutOfReachTriesAgainWithoutAsking()
    {
        auto w = signedInWindow();
        QVERIFY(w);
        QDateTime now = QDateTime::currentDateTime();
        Clock::setSource([&now] { return now; });
        QSignalSpy refused(w->findChild<ApiClient *>(), &ApiClient::authenticationFailed);
        server.scriptReply("GET", "/newsapi/news", rejection());
        server.scriptReply("GET", "/newsapi/news", rejection());
        server.scriptReply("POST", "/auth/verify_apikey", {503, "{\"error\":\"服务器维护中\"}"});
        server.clearRequests();
        CHECKED(rejectedPoll(*w, refused));
        now = now.addSecs(12);
        const QDateTime firstSignIn = now;
        CHECKED(rejectedPoll(*w, refused));
        const QDateTime due = firstSignIn.addSecs(30);
        const QString said = QStringLiteral("重新登录失败（服务器维护中），将于 %1 再试").arg(due.toString("HH:mm:ss"));
        QVERIFY(waitFor([&] { return label(*w, "statusLabel")->text() == said; }, 3000));
        QCOMPARE(reSignIns(), size_t(1));
        QVERIFY(!w->findChild<QTimer *>("refreshTimer")->isActive());

        CHECKED(waitOutTheBound(*w, now, due));
        QVERIFY(waitFor([&] { return label(*w, "statusLabel")->text() == QStringLiteral("没有新数据"); }, 3000));
        QVERIFY(w->findChild<QTimer *>("refreshTimer")->isActive());
        QVERIFY(dialogsSeen.isEmpty());
    }

    // Signed in by the stored session token alone, signing in again can only validate that
    // token; the service refusing it ends the attempt and asks the user, instead of leaving
    // the window signing in for ever.
    void refusedTokenValidationAsks()
    {
        ConfigManager *c = ConfigManager::instance();
        c->setLoginMethod(0);
        const std::string token = server.issueToken(server.demoUser().id);
        c->setSessionToken(s(token));
        c->sync();
        VelarixApp w;
        auto *client = w.findChild<ApiClient *>();
        QVERIFY(waitFor([&] { return !client->sessionToken().isEmpty(); }, 3000));
        w.findChild<QPushButton *>("refreshButton")->click();
        QVERIFY(waitFor([&] { return newsTable(w)->rowCount() == 200; }, 3000));
        QDateTime now = QDateTime::currentDateTime();
        Clock::setSource([&now] { return now; });
        // The validation at start rotated the token: the one in use is the one to withdraw.
        server.revokeToken(client->sessionToken().toStdString());
        server.clearRequests();

        CHECKED(rejectTwice(w, now));
        QVERIFY(waitFor([&] { return dialogsSeen.contains(QStringLiteral("EnhancedLoginDialog")); }, 3000));
        QCOMPARE(server.requestsTo("/auth/session/validate").size(), size_t(1));
        QCOMPARE(label(w, "statusLabel")->text(), QStringLiteral("认证失败，请重新登录"));
        QVERIFY(!w.findChild<QTimer *>("refreshTimer")->isActive());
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
