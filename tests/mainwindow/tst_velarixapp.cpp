// The main window against the stand-in service: construction, sign-in, the news road,
// catching up after a gap, and the announcement of fresh items.

#include "account/enhancedlogindialog.h"
#include "account/loginmethoddialog.h"
#include "app/appresources.h"
#include "app/clock.h"
#include "app/configmanager.h"
#include "net/apiclient.h"
#include "net/authmanager.h"
#include "news/customnotification.h"
#include "news/speechmanager.h"
#include "news/velarixapp.h"
#include "devserver.h"
#include "testsupport.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QAction>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QUrlQuery>

#include <memory>

using testsupport::waitFor;

class TestVelarixApp : public QObject {
    Q_OBJECT

    DevServer server;
    std::unique_ptr<testsupport::ModalAnswerer> answerer;

    static QString serverUrl(const DevServer &s)
    {
        QString url = QString::fromStdString(s.baseUrl());
        url.chop(1);
        return url;
    }

    static QTableWidget *newsTable(VelarixApp &w) { return w.findChild<QTableWidget *>("newsTableWidget"); }
    static QString labelText(VelarixApp &w, const char *name)
    {
        return testsupport::findChildOutside<QLabel>(w, name, "StockAnalysisWidget")->text();
    }
    static QTimer *refreshTimer(VelarixApp &w) { return w.findChild<QTimer *>("refreshTimer"); }
    static QWidget *progressBar(VelarixApp &w) { return w.findChild<QWidget *>("progressBar"); }

    // A poll answer as full as a poll may be: it may hide more behind it.
    static QList<NewsData> fullPollAnswer()
    {
        QList<NewsData> full;
        for (int i = 0; i < 50; ++i) {
            NewsData n;
            n.id = QStringLiteral("gap-%1").arg(i);
            n.title = QStringLiteral("缺口快讯 %1").arg(i);
            n.publishTime = Clock::now().addSecs(-i);
            full << n;
        }
        return full;
    }

    static QUrlQuery queryOf(const RecordedRequest &r)
    {
        QUrlQuery q;
        for (const auto &kv : r.query)
            q.addQueryItem(QString::fromStdString(kv.first), QString::fromStdString(kv.second));
        return q;
    }

    void post(const QString &path, const QByteArray &body)
    {
        QNetworkAccessManager nam;
        QNetworkRequest req(QUrl(QString::fromStdString(server.baseUrl()) + path));
        req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply *reply = nam.post(req, body);
        QVERIFY(waitFor([reply] { return reply->isFinished(); }, 3000));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        reply->deleteLater();
    }

    // A window signed in with the demo account's access key, its first full load done.
    std::unique_ptr<VelarixApp> signedInWindow()
    {
        ConfigManager::instance()->setLoginMethod(1);
        ConfigManager::instance()->setApiKey(QString::fromStdString(server.demoUser().apiKey));
        ConfigManager::instance()->sync();
        auto w = std::make_unique<VelarixApp>();
        if (!waitFor([&] { return newsTable(*w)->rowCount() > 0; }, 5000))
            return nullptr;
        return w;
    }

private slots:
    void initTestCase()
    {
        initAppResources();
        registerNewsMetaTypes();
        QCoreApplication::addLibraryPath(QCoreApplication::applicationDirPath() + "/plugins");
        SpeechManager::setEngineName("velarix-recording");
        QVERIFY(server.start(0));
        // The generator would add items at its own pace; the tests publish what they need.
        post("__dev/generator", R"({"interval_ms":0})");
        VelarixApp::setSignInDelays(150, 250);
        answerer = std::make_unique<testsupport::ModalAnswerer>(QMessageBox::Cancel);
    }

    void init()
    {
        ConfigManager *s = ConfigManager::instance();
        s->setServerUrl(serverUrl(server));
        s->setApiKey(QString());
        s->setLoginMethod(0);
        s->setSessionToken(QString());
        s->setUsername(QString());
        s->setEmail(QString());
        s->setPassword(QString());
        s->setWindowGeometry(QByteArray());
        s->setRememberWindowState(true);
        s->setShowNewsDetails(false);
        s->setRefreshInterval(8);
        s->setTTS(true);
        s->setEnableNotification(true);
        s->sync();
        server.clearRequests();
        server.clearScripts();
        answerer->clear();
    }

    void construction_data()
    {
        QTest::addColumn<bool>("showDetails");
        QTest::addColumn<bool>("remember");
        QTest::addColumn<bool>("storedGeometry");
        QTest::addColumn<QSize>("expectedSize");
        QTest::newRow("details on, no geometry: the stored size") << true << true << false << QSize(640, 520);
        QTest::newRow("details off, geometry restored") << false << true << true << QSize(700, 560);
        QTest::newRow("not remembering: geometry ignored") << false << false << true << QSize(640, 520);
    }
    void construction()
    {
        QFETCH(bool, showDetails);
        QFETCH(bool, remember);
        QFETCH(bool, storedGeometry);
        ConfigManager *s = ConfigManager::instance();
        s->setShowNewsDetails(showDetails);
        s->setRememberWindowState(remember);
        s->setWindowSize(QSize(640, 520));
        if (storedGeometry) {
            QWidget probe;
            probe.resize(700, 560);
            s->setWindowGeometry(probe.saveGeometry());
        }
        // A stored key starts a sign-in right away; the window still starts hidden.
        s->setLoginMethod(1);
        s->setApiKey(QString::fromStdString(server.demoUser().apiKey));

        VelarixApp w;
        QVERIFY(!w.isVisible());
        auto *tabs = w.findChild<QTabWidget *>("mainTabWidget");
        QCOMPARE(tabs->count(), 5);
        QCOMPARE(tabs->indexOf(w.findChild<QWidget *>("searchPage")), -1);
        QCOMPARE(tabs->tabText(0), QStringLiteral("实时新闻"));
        for (const char *box : {"detailsGroupBox", "interactivePlatformDetailsGroupBox", "selectedNewsDetailsGroupBox",
                                "searchDetailsGroupBox"})
            QCOMPARE(!w.findChild<QGroupBox *>(box)->isHidden(), showDetails);
        QTEST(w.size(), "expectedSize");
        QCOMPARE(labelText(w, "newsCountLabel"), QStringLiteral("新闻: 0 (关键词: 0)"));
    }

    void accessKeySignInShowsWindowStoresKeyAndLoads()
    {
        ConfigManager::instance()->setWindowSize(QSize(800, 600));
        auto w = signedInWindow();
        QVERIFY(w);
        QVERIFY(w->isVisible());
        const std::string key = server.demoUser().apiKey;
        QCOMPARE(ConfigManager::instance()->getApiKey(), QString::fromStdString(key));

        // The connection test goes out first, then the full load of 200 items.
        const auto all = server.requests();
        int health = -1, load = -1;
        for (int i = 0; i < int(all.size()); ++i) {
            if (all[i].path == "/newsapi/health" && health < 0)
                health = i;
            if (all[i].path == "/newsapi/news" && load < 0)
                load = i;
        }
        QVERIFY(health >= 0 && load > health);
        const QUrlQuery q = queryOf(all[load]);
        QCOMPARE(q.queryItemValue("page"), QStringLiteral("1"));
        QCOMPARE(q.queryItemValue("limit"), QStringLiteral("200"));
        QVERIFY(!q.hasQueryItem("keyword"));
        QVERIFY(all[load].header("X-Session-Token") != "" || all[load].header("X-API-Key") == key);

        QCOMPARE(newsTable(*w)->rowCount(), 200);
        QCOMPARE(labelText(*w, "newsCountLabel").left(9), QStringLiteral("新闻: 200 ("));
        QVERIFY(refreshTimer(*w)->isActive());
        // 8 s in the settings, never below 10 s.
        QCOMPARE(refreshTimer(*w)->interval(), 10000);
    }

    void refusedStoredSessionAsksForASignIn()
    {
        ConfigManager *s = ConfigManager::instance();
        s->setSessionToken(QStringLiteral("st_the_server_forgot"));
        s->sync();
        VelarixApp w;
        QVERIFY(waitFor([&] { return !answerer->seen().isEmpty(); }, 4000));
        QVERIFY(!w.isVisible());
    }

    void emailSignInThroughTheDialogShowsTheWindow()
    {
        // Nothing stored: the method choice comes up; "下一步" on it opens the sign-in
        // dialog on the e-mail tab.
        answerer->setHandler([](QWidget *widget) {
            if (auto *choice = qobject_cast<LoginMethodDialog *>(widget)) {
                choice->accept();
                return true;
            }
            return false;
        });
        VelarixApp w;
        EnhancedLoginDialog *dialog = nullptr;
        QVERIFY(waitFor([&] { return (dialog = w.findChild<EnhancedLoginDialog *>()) && dialog->isVisible(); }, 3000));
        answerer->setHandler({});
        QCOMPARE(answerer->seen().first().title, QStringLiteral("选择登录方式"));
        QCOMPARE(dialog->currentTab(), 0);
        dialog->findChild<QLineEdit *>("emailEdit")->setText(QStringLiteral("demo@example.com"));
        dialog->findChild<QLineEdit *>("passwordEdit")->setText(QStringLiteral("demo1234"));
        answerer->clear();
        QTest::mouseClick(dialog->findChild<QPushButton *>("emailLoginButton"), Qt::LeftButton);
        QVERIFY2(waitFor([&] { return w.isVisible(); }, 5000), qPrintable(answerer->texts().join('|')));
        QVERIFY(!dialog->isVisible());
        QVERIFY(!w.findChild<QAction *>("actionLogin")->isVisible());
        QVERIFY(waitFor([&] { return newsTable(w)->rowCount() > 0; }, 3000));
    }

    void timerRoad()
    {
        auto w = signedInWindow();
        QVERIFY(w);
        QTableWidget *table = newsTable(*w);
        const QDateTime newest = table->item(0, 0)->data(Qt::UserRole).toDateTime();

        // After a full load: news newer than the newest item's time.
        server.clearRequests();
        w->onRefreshTimer();
        QVERIFY(waitFor([&] { return server.lastRequestTo("/newsapi/news").has_value(); }, 3000));
        QUrlQuery q = queryOf(*server.lastRequestTo("/newsapi/news"));
        QCOMPARE(q.queryItemValue("since_timestamp"), QString::number(newest.toSecsSinceEpoch()));
        QCOMPARE(q.queryItemValue("limit"), QStringLiteral("50"));
        QVERIFY(waitFor([&] { return progressBar(*w)->isHidden(); }, 3000));

        // A full load whose newest item has no readable time: the poll goes by id.
        ScriptedReply reply;
        reply.body = R"({"success":true,"data":{"news":[{"id":"x-2","title":"t2","publish_time":""},
                        {"id":"x-1","title":"t1","publish_time":"garbled"}],"pagination":{"total":2}}})";
        server.scriptReply("GET", "/newsapi/news", reply);
        w->onRefreshButtonClicked();
        QVERIFY(waitFor([&] { return table->rowCount() == 2; }, 3000));
        server.clearRequests();
        w->onRefreshTimer();
        QVERIFY(waitFor([&] { return server.lastRequestTo("/newsapi/news").has_value(); }, 3000));
        q = queryOf(*server.lastRequestTo("/newsapi/news"));
        QCOMPARE(q.queryItemValue("since_id"), QStringLiteral("x-2"));
        QVERIFY(!q.hasQueryItem("since_timestamp"));

        // The interval follows the slot, never below 10 s.
        w->onRefreshIntervalChanged(3);
        QCOMPARE(refreshTimer(*w)->interval(), 10000);
        w->onRefreshIntervalChanged(45);
        QCOMPARE(refreshTimer(*w)->interval(), 45000);
    }

    void rotatedTokensReachBothClients()
    {
        auto w = signedInWindow();
        QVERIFY(w);
        auto *auth = w->findChild<AuthManager *>();
        auto *news = w->findChild<ApiClient *>();
        QVERIFY(auth && news);

        // Rotated by the session validation: the next news request carries it.
        const std::string rotated = server.issueToken(server.demoUser().id);
        emit auth->sessionTokenUpdated(QString::fromStdString(rotated));
        server.clearRequests();
        w->onRefreshTimer();
        QVERIFY(waitFor([&] { return server.lastRequestTo("/newsapi/news").has_value(); }, 3000));
        QCOMPARE(server.lastRequestTo("/newsapi/news")->header("X-Session-Token"), rotated);

        // Rotated by a news reply: the sign-in client's user record follows.
        emit news->sessionTokenUpdated(QStringLiteral("st_from_news"));
        QCOMPARE(auth->getCurrentUser().sessionToken, QStringLiteral("st_from_news"));
    }

    void noRequestWhileSignedOut()
    {
        VelarixApp w;
        // Nobody signed in: the sign-in flow asks (and the answerer cancels it).
        QVERIFY(waitFor([&] { return !answerer->seen().isEmpty(); }, 3000));
        server.clearRequests();
        w.onRefreshTimer();
        QTest::qWait(200);
        QVERIFY(server.requestsTo("/newsapi/news").empty());
        QVERIFY(!w.isVisible());
    }

    void moreThanAPollBetweenTwoPolls()
    {
        auto w = signedInWindow();
        QVERIFY(w);
        QTableWidget *table = newsTable(*w);
        QCOMPARE(table->rowCount(), 200);
        post("__dev/publish_news", R"({"count":120,"title":"积压快讯"})");

        w->onRefreshTimer();
        QVERIFY(waitFor([&] { return table->rowCount() == 320; }, 5000));
        QTest::qWait(100);
        QCOMPARE(table->rowCount(), 320);
        QVERIFY2(labelText(*w, "newsCountLabel").startsWith(QStringLiteral("新闻: 320 (")),
                 qPrintable(labelText(*w, "newsCountLabel")));
        QVERIFY(labelText(*w, "newsCountLabel").endsWith(QStringLiteral("[+120]")));
        QSet<QString> ids;
        for (int row = 0; row < table->rowCount(); ++row)
            ids.insert(table->item(row, 0)->data(Qt::UserRole + 1).value<NewsData>().id);
        QCOMPARE(ids.size(), 320);

        // The next poll finds nothing new and changes nothing.
        const QString label = labelText(*w, "newsCountLabel");
        w->onRefreshTimer();
        QVERIFY(waitFor([&] { return progressBar(*w)->isHidden(); }, 3000));
        QCOMPARE(table->rowCount(), 320);
        QCOMPARE(labelText(*w, "newsCountLabel"), label);
    }

    void freshItemsAreAnnounced()
    {
        auto w = signedInWindow();
        QVERIFY(w);
        auto *popup = w->findChild<CustomNotification *>();
        QVERIFY(popup);
        post("__dev/publish_news", R"({"count":1,"title":"测试股份触及涨停"})");
        w->onRefreshTimer();
        QVERIFY(waitFor([&] { return newsTable(*w)->rowCount() == 201; }, 3000));
        QVERIFY(popup->isVisible());
        QCOMPARE(popup->findChild<QLabel *>("contentLabel")->text(), QStringLiteral("测试股份触及涨停"));
        // Spoken at once, or queued behind what the full load announced.
        QObject *engine = qApp->property("recordingTtsEngine").value<QObject *>();
        QVERIFY(engine);
        const QString title = QStringLiteral("测试股份触及涨停");
        QVERIFY(engine->property("spoken").toStringList().contains(title)
                || w->findChild<SpeechManager *>()->queuedTexts().contains(title));
    }

    // A poll that brings news shows the newest card without restyling the browser.
    void pollCardKeepsTheBrowserStyle()
    {
        ConfigManager::instance()->setShowNewsDetails(true);
        auto w = signedInWindow();
        QVERIFY(w);
        auto *browser = w->findChild<QTextBrowser *>("detailsTextEdit");
        QVERIFY(browser);
        struct StyleChanges : QObject {
            int count = 0;
            bool eventFilter(QObject *, QEvent *e) override
            {
                count += e->type() == QEvent::StyleChange ? 1 : 0;
                return false;
            }
        } changes;
        browser->installEventFilter(&changes);
        QTableWidget *table = newsTable(*w);
        const int before = table->rowCount();
        // A poll's answer with one fresh item, handed over as the client hands it.
        NewsData fresh;
        fresh.id = QStringLiteral("poll-card-1");
        fresh.title = QStringLiteral("轮询卡片快讯");
        fresh.publishTime = Clock::now().addSecs(3600);
        w->onIncrementalNewsReceived({fresh});
        QCOMPARE(table->rowCount(), before + 1);
        QVERIFY(browser->toPlainText().startsWith(fresh.title));
        QCOMPARE(changes.count, 0);
    }

    // A failure of another request of the shared client (the keyword manager's) while a
    // catch-up page is on its way leaves the catch-up alone: the page, when it comes, closes
    // the gap, and it is never taken for a full load.
    void unrelatedFailureLeavesTheCatchUpRunning()
    {
        auto w = signedInWindow();
        QVERIFY(w);
        QTableWidget *table = newsTable(*w);
        auto ids = [table] {
            QSet<QString> out;
            for (int row = 0; row < table->rowCount(); ++row)
                out.insert(table->item(row, 0)->data(Qt::UserRole + 1).value<NewsData>().id);
            return out;
        };
        const QSet<QString> before = ids();
        ScriptedReply page;
        page.delayMs = 300;
        page.body = R"({"success":true,"data":{"news":[{"id":"page-only","title":"列表中的一条",)"
                    R"("publish_time":"2026-01-05T09:30:00"}],"pagination":{"page":1,"total":1}}})";
        server.scriptReply("GET", "/newsapi/news", page);
        server.scriptReply("POST", "/newsapi/keywords", {400, R"({"error":"关键词已存在"})"});
        server.clearRequests();
        // A full poll answer starts the catch-up, whose first page is slow to come.
        w->onIncrementalNewsReceived(fullPollAnswer());
        QVERIFY(waitFor([&] { return !server.requestsTo("/newsapi/news").empty(); }, 2000));
        auto *client = w->findChild<ApiClient *>();
        QSignalSpy failures(client, &ApiClient::errorOccurred);
        client->addKeyword(QStringLiteral("芯片"), true, false);
        QVERIFY(failures.wait(3000));
        QVERIFY(!labelText(*w, "statusLabel").contains(QStringLiteral("关键词已存在")));
        QVERIFY(waitFor([&] { return table->rowCount() == before.size() + 51; }, 3000));
        const QSet<QString> after = ids();
        QVERIFY(after.contains(before));
        QVERIFY(after.contains(QStringLiteral("page-only")));
        QVERIFY(after.contains(QStringLiteral("gap-49")));
    }

    // A catch-up whose own page fails: polling goes on from the unmoved mark.
    void failedCatchUpPageKeepsPolling()
    {
        auto w = signedInWindow();
        QVERIFY(w);
        QTableWidget *table = newsTable(*w);
        const int before = table->rowCount();
        ScriptedReply broken;
        broken.status = 500;
        broken.body = R"({"success":false,"error":"Internal Server Error"})";
        server.scriptReply("GET", "/newsapi/news", broken);
        server.clearRequests();
        w->onIncrementalNewsReceived(fullPollAnswer());
        QVERIFY(waitFor([&] { return labelText(*w, "connectionLabel").contains(QStringLiteral("✕")); }, 3000));
        QCOMPARE(table->rowCount(), before);

        server.clearRequests();
        w->onRefreshTimer();
        QVERIFY(waitFor([&] { return !server.requestsTo("/newsapi/news").empty(); }, 2000));
    }

    void authenticationFailuresStopPollingAfterTheGrace()
    {
        auto w = signedInWindow();
        QVERIFY(w);
        QDateTime now = QDateTime::currentDateTime();
        Clock::setSource([&now] { return now; });
        QTimer *timer = refreshTimer(*w);
        QVERIFY(timer->isActive());

        w->onAuthenticationFailed(QStringLiteral("会话已过期"));
        QVERIFY(timer->isActive()); // the first one of the run only starts the clock
        now = now.addSecs(9);
        w->onAuthenticationFailed(QStringLiteral("会话已过期"));
        QVERIFY(timer->isActive());
        now = now.addSecs(3);
        w->onAuthenticationFailed(QStringLiteral("会话已过期"));
        QVERIFY(!timer->isActive());
        QCOMPARE(labelText(*w, "connectionLabel"), QStringLiteral("API: <span style='color: red;'>✕</span> 认证失败"));
        // It signs in again by itself with the stored key, and polling resumes.
        QCOMPARE(labelText(*w, "statusLabel"), QStringLiteral("会话已失效，正在重新登录..."));
        QVERIFY(waitFor([&] { return timer->isActive(); }, 3000));

        // A failure right after is held back.
        now = now.addSecs(3);
        w->onAuthenticationFailed(QStringLiteral("会话已过期"));
        QVERIFY(timer->isActive());
        Clock::setSource({});
    }

    void serverErrorTextsStayPlain()
    {
        auto w = signedInWindow();
        QVERIFY(w);
        ScriptedReply reply;
        reply.status = 500;
        reply.body = R"({"success":false,"error":"<img src=x> <b>Internal Server Error</b>"})";
        server.scriptReply("GET", "/newsapi/news", reply);
        w->onRefreshButtonClicked();
        QVERIFY(waitFor([&] { return labelText(*w, "connectionLabel").contains(QStringLiteral("✕")); }, 3000));
        auto *status = testsupport::findChildOutside<QLabel>(*w, "statusLabel", "StockAnalysisWidget");
        QCOMPARE(status->textFormat(), Qt::PlainText);
        QVERIFY(progressBar(*w)->isHidden());
        // The failed load leaves the table and the mark alone: the next tick loads again.
        QCOMPARE(newsTable(*w)->rowCount(), 200);
    }

    void themeSwitch()
    {
        ConfigManager::instance()->setDarkMode(false);
        VelarixApp w;
        QAction *toggle = w.findChild<QAction *>("actionToggleTheme");
        QCOMPARE(toggle->text(), QStringLiteral("换肤(浅色)"));
        QVERIFY(qApp->styleSheet().isEmpty());

        toggle->trigger();
        QCOMPARE(toggle->text(), QStringLiteral("换肤(深色)"));
        QVERIFY(ConfigManager::instance()->getDarkMode());
        QVERIFY(qApp->styleSheet().contains("QTableWidget"));
        const QPalette dark = QApplication::palette();
        QCOMPARE(dark.color(QPalette::Window), QColor(53, 53, 53));
        QCOMPARE(dark.color(QPalette::ToolTipText), QColor(Qt::white));
        // Tool tips stay readable: their text and background differ clearly.
        QVERIFY(qAbs(qGray(dark.color(QPalette::ToolTipBase).rgb()) - qGray(dark.color(QPalette::ToolTipText).rgb()))
                > 100);

        toggle->trigger();
        QCOMPARE(toggle->text(), QStringLiteral("换肤(浅色)"));
        QVERIFY(!ConfigManager::instance()->getDarkMode());
        QVERIFY(qApp->styleSheet().isEmpty());
        QCOMPARE(QApplication::palette().color(QPalette::Window), QApplication::style()->standardPalette().color(QPalette::Window));
    }

    // Last: it ends with quit(), after which no event loop of this process runs.
    void withoutTrayClosingEndsTheProgram()
    {
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        auto w = signedInWindow();
        QVERIFY(w);
        QVERIFY(w->isVisible());
        QVERIFY(w->close());
        QCoreApplication::processEvents();
        // Once quit() has been asked for, a new event loop returns at once.
        QEventLoop loop;
        QTimer::singleShot(2000, &loop, &QEventLoop::quit);
        QElapsedTimer clock;
        clock.start();
        loop.exec();
        QVERIFY2(clock.elapsed() < 1000, "closing the window left the program running without a tray");
    }
};

VELARIX_TEST_MAIN(TestVelarixApp)
#include "tst_velarixapp.moc"
