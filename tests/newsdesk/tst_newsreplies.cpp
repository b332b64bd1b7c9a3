// The main window against a server on a bad day: late and superseded replies, replies that
// say they failed, and replies far larger than any page.

#include "app/appresources.h"
#include "app/clock.h"
#include "net/apiclient.h"
#include "news/customnotification.h"
#include "loopprobe.h"
#include "windowtest.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTimer>

using testsupport::waitFor;
using namespace windowtest;

namespace {

QTableWidget *table(VelarixApp &w, const char *name = "newsTableWidget")
{
    return w.findChild<QTableWidget *>(name);
}

QString label(VelarixApp &w, const char *name)
{
    return testsupport::findChildOutside<QLabel>(w, name, "StockAnalysisWidget")->text();
}

QSet<QString> ids(QTableWidget *t)
{
    QSet<QString> out;
    for (int row = 0; row < t->rowCount(); ++row)
        out.insert(t->item(row, 0)->data(Qt::UserRole + 1).value<NewsData>().id);
    return out;
}

QList<NewsData> items(const QString &prefix, int count, const QDateTime &newest)
{
    QList<NewsData> out;
    for (int i = 0; i < count; ++i)
        out << item(QStringLiteral("%1-%2").arg(prefix).arg(i), QStringLiteral("%1 快讯 %2").arg(prefix).arg(i),
                    newest.addSecs(-i));
    return out;
}

ScriptedReply delayed(ScriptedReply reply, int ms)
{
    reply.delayMs = ms;
    return reply;
}

ScriptedReply body(const QByteArray &json)
{
    ScriptedReply reply;
    reply.body = json.toStdString();
    return reply;
}


} // namespace

class TestNewsReplies : public QObject {
    Q_OBJECT

    DevServer server;
    std::unique_ptr<testsupport::ModalAnswerer> answerer;

private slots:
    void initTestCase() { QVERIFY(startWindowTests(server, answerer)); }
    void cleanupTestCase() { server.stop(); }
    void init() { resetWindowTest(server, *answerer); }

    // An older search that answers late never overwrites the newer one's results.
    void lateSearchIsDropped()
    {
        auto w = signedInWindow();
        QVERIFY(w);
        server.clearRequests();
        const QDateTime now = Clock::now();
        server.scriptReply("GET", "/newsapi/news", delayed(newsReply(items("old", 3, now)), 400));
        server.scriptReply("GET", "/newsapi/news", newsReply(items("new", 2, now)));
        QSignalSpy answers(w->findChild<ApiClient *>(), &ApiClient::newsSearchResult);
        w->onSearchStockNameRequested(QStringLiteral("旧的"));
        QVERIFY(waitFor([&] { return server.requestsTo("/newsapi/news").size() == 1; }, 2000));
        w->onSearchStockNameRequested(QStringLiteral("新的"));
        QVERIFY(waitFor([&] { return answers.count() == 2; }, 3000));
        QCOMPARE(ids(table(*w, "searchResultsTableWidget")), (QSet<QString>{"new-0", "new-1"}));
        QCOMPARE(label(*w, "statusLabel"), QStringLiteral("搜索完成，找到 2 条结果"));
    }

    // A catch-up page that comes after a refresh has replaced the table is not taken for
    // the full load, and not merged into it either.
    void lateCatchUpPageAfterARefreshIsDropped()
    {
        auto w = signedInWindow();
        QVERIFY(w);
        QTableWidget *t = table(*w);
        server.clearRequests();
        const QDateTime now = Clock::now();
        server.scriptReply("GET", "/newsapi/news", delayed(newsReply(items("page", 1, now)), 400));
        QSignalSpy pages(w->findChild<ApiClient *>(), &ApiClient::newsReceived);
        // A full poll answer starts the catch-up, whose first page is slow.
        w->onIncrementalNewsReceived(items("gap", 50, now));
        QVERIFY(waitFor([&] { return server.requestsTo("/newsapi/news").size() == 1; }, 2000));
        w->onRefreshButtonClicked();
        QVERIFY(waitFor([&] { return pages.count() == 2; }, 3000));
        QTest::qWait(50);
        QCOMPARE(t->rowCount(), 200);
        const QSet<QString> shown = ids(t);
        QVERIFY(!shown.contains(QStringLiteral("page-0")));
        QVERIFY(!shown.contains(QStringLiteral("gap-0")));
        QCOMPARE(label(*w, "statusLabel"), QStringLiteral("已加载 200 条新闻"));
    }

    // A catch-up page refused with 401 ends the catch-up: polling goes on (the first
    // refusal of a run changes nothing else), it never waits for that page for ever.
    void refusedCatchUpPageLeavesPollingRunning()
    {
        auto w = signedInWindow();
        QVERIFY(w);
        server.clearRequests();
        server.scriptReply("GET", "/newsapi/news", {401, "{\"error\":\"会话已过期\"}"});
        QSignalSpy refused(w->findChild<ApiClient *>(), &ApiClient::authenticationFailed);
        w->onIncrementalNewsReceived(items("gap", 50, Clock::now()));
        QVERIFY(refused.wait(3000));
        server.clearRequests();
        w->onRefreshTimer();
        QVERIFY(waitFor([&] { return !server.requestsTo("/newsapi/news").empty(); }, 2000));
    }

    // A reply that says it failed, or is not a list of news, is shown as a failure and
    // leaves every table as it was.
    void failedRepliesKeepWhatIsShown_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("statusPart");
        const QByteArray refused = "{\"success\":false,\"error\":\"服务维护中\",\"data\":{\"news\":[]}}";
        const QByteArray noList = "{\"success\":true,\"data\":{\"news\":\"none\"}}";
        QTest::newRow("full load says it failed") << "refresh" << refused << "服务维护中";
        QTest::newRow("full load without a list") << "refresh" << noList << "数据格式错误";
        QTest::newRow("poll says it failed") << "poll" << refused << "服务维护中";
        QTest::newRow("poll of numbers") << "poll" << QByteArray("{\"data\":{\"news\":[1,2,3]}}") << "数据格式错误";
        QTest::newRow("side tab says it failed") << "side" << refused << "服务维护中";
        QTest::newRow("search without data") << "search" << QByteArray("{\"success\":true}") << "数据格式错误";
    }
    void failedRepliesKeepWhatIsShown()
    {
        QFETCH(QString, road);
        QFETCH(QByteArray, reply);
        QFETCH(QString, statusPart);
        auto w = signedInWindow();
        QVERIFY(w);
        // The side tables hold a good answer first.
        w->onRefreshInteractivePlatformClicked();
        QVERIFY(waitFor([&] { return table(*w, "interactivePlatformTableWidget")->rowCount() > 0; }, 3000));
        server.scriptReply("GET", "/newsapi/news", newsReply(items("found", 3, Clock::now())));
        w->onSearchStockNameRequested(QStringLiteral("快讯"));
        QVERIFY(waitFor([&] { return table(*w, "searchResultsTableWidget")->rowCount() > 0; }, 3000));
        const QSet<QString> live = ids(table(*w));
        const QSet<QString> side = ids(table(*w, "interactivePlatformTableWidget"));
        const QSet<QString> found = ids(table(*w, "searchResultsTableWidget"));

        server.scriptReply("GET", "/newsapi/news", body(reply));
        QSignalSpy failures(w->findChild<ApiClient *>(), &ApiClient::errorOccurred);
        if (road == "refresh")
            w->onRefreshButtonClicked();
        else if (road == "poll")
            w->onRefreshTimer();
        else if (road == "side")
            w->onRefreshInteractivePlatformClicked();
        else
            w->onSearchStockNameRequested(QStringLiteral("快讯"));
        QVERIFY(failures.wait(3000));
        QVERIFY2(label(*w, "statusLabel").contains(statusPart), qPrintable(label(*w, "statusLabel")));
        QVERIFY(label(*w, "connectionLabel").contains(QStringLiteral("✕")));
        QCOMPARE(ids(table(*w)), live);
        QCOMPARE(ids(table(*w, "interactivePlatformTableWidget")), side);
        QCOMPARE(ids(table(*w, "searchResultsTableWidget")), found);
    }

    // Ids sent as numbers still mark the newest item: polling asks for what is newer
    // instead of reloading the whole table on every tick.
    void numberIdsKeepPolling()
    {
        auto w = signedInWindow();
        QVERIFY(w);
        const QString newest = Clock::now().toString(Qt::ISODate);
        server.scriptReply("GET", "/newsapi/news",
                           body(QStringLiteral("{\"success\":true,\"data\":{\"news\":[{\"id\":501,\"title\":\"数字编号\","
                                               "\"publish_time\":\"%1\"},{\"id\":500,\"title\":\"数字编号二\","
                                               "\"publish_time\":\"%1\"}],\"pagination\":{\"total\":2}}}")
                                    .arg(newest)
                                    .toUtf8()));
        w->onRefreshButtonClicked();
        QVERIFY(waitFor([&] { return table(*w)->rowCount() == 2; }, 3000));
        QCOMPARE(ids(table(*w)), (QSet<QString>{"501", "500"}));
        server.clearRequests();
        w->onRefreshTimer();
        QVERIFY(waitFor([&] { return !server.requestsTo("/newsapi/news").empty(); }, 2000));
        const RecordedRequest poll = server.requestsTo("/newsapi/news").front();
        QVERIFY(poll.hasQuery("since_timestamp"));
        QVERIFY(!poll.hasQuery("page"));
    }

    // A poll brings news: the status says what came, not that it is still checking.
    void pollSaysWhatItLoaded()
    {
        auto w = signedInWindow();
        QVERIFY(w);
        server.scriptReply("GET", "/newsapi/news", newsReply(items("fresh", 2, Clock::now().addSecs(60))));
        w->onRefreshTimer();
        QVERIFY(waitFor([&] { return label(*w, "statusLabel") == QStringLiteral("新增 2 条新闻"); }, 3000));
        server.scriptReply("GET", "/newsapi/news", newsReply({}));
        w->onRefreshTimer();
        QVERIFY(waitFor([&] { return label(*w, "statusLabel") == QStringLiteral("没有新数据"); }, 3000));
        QCOMPARE(label(*w, "connectionLabel"), QStringLiteral("API: <span style='color: green;'>●</span>"));
    }

    // A service that takes the request and never answers, or sends its headers and then a byte
    // now and then: the ticks while it is out send nothing, it ends by its own time-out and
    // says so, the next tick asks again (the failure stays said meanwhile), and the first
    // answer turns the connection green.
    void hungRequestIsSaidThenAskedAgain_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<bool>("trickle");
        QTest::newRow("poll, no answer") << "poll" << false;
        QTest::newRow("poll, a byte each 100 ms") << "poll" << true;
        QTest::newRow("full load, no answer") << "full load" << false;
    }
    void hungRequestIsSaidThenAskedAgain()
    {
        QFETCH(QString, road);
        QFETCH(bool, trickle);
        auto w = signedInWindow();
        QVERIFY(w);
        auto *client = w->findChild<ApiClient *>();
        client->setTimeout(800);
        ScriptedReply hang;
        hang.noAnswer = !trickle;
        hang.trickleMs = trickle ? 100 : 0;
        hang.body = std::string(100, ' ') + newsReply({}).body;
        server.scriptReply("GET", "/newsapi/news", hang);
        server.clearRequests();
        QSignalSpy failures(client, &ApiClient::networkError);
        QElapsedTimer clock;
        clock.start();
        if (road == QLatin1String("poll")) {
            w->onRefreshTimer();
            QCOMPARE(label(*w, "statusLabel"), QStringLiteral("正在检查新数据..."));
        } else {
            w->onRefreshButtonClicked();
            QCOMPARE(label(*w, "statusLabel"), QStringLiteral("正在刷新数据..."));
        }
        w->onRefreshTimer();
        w->onRefreshTimer();
        QCOMPARE(client->pendingRequestCount(), 1);

        QVERIFY(failures.wait(5000));
        const qint64 said = clock.elapsed();
        QCOMPARE(failures.count(), 1);
        QCOMPARE(failures.first().first().toString(), QStringLiteral("请求超时"));
        // A coarse timer may fire up to 5 % early.
        QVERIFY2(said >= 720 && said < 3000, qPrintable(QString::number(said)));
        const QString failure = QStringLiteral("网络错误: 连接超时，请检查网络连接");
        QCOMPARE(label(*w, "statusLabel"), failure);
        QCOMPARE(label(*w, "connectionLabel"), QStringLiteral("API: <span style='color: red;'>✕</span> 连接超时"));
        QVERIFY(w->findChild<QProgressBar *>("progressBar")->isHidden());
        QCOMPARE(server.requestsTo("/newsapi/news").size(), size_t(1));

        server.scriptReply("GET", "/newsapi/news", delayed(newsReply({}), 200));
        w->onRefreshTimer();
        QCOMPARE(client->pendingRequestCount(), 1);
        QCOMPARE(label(*w, "statusLabel"), failure);
        QVERIFY(waitFor([&] { return client->pendingRequestCount() == 0; }, 3000));
        QCOMPARE(label(*w, "connectionLabel"), QStringLiteral("API: <span style='color: green;'>●</span>"));
        QCOMPARE(label(*w, "statusLabel"),
                 road == QLatin1String("poll") ? QStringLiteral("没有新数据") : QStringLiteral("已加载 0 条新闻"));
        QCOMPARE(server.requestsTo("/newsapi/news").size(), size_t(2));
    }

    // A catch-up of 10,000 fresh items (a full poll answer, then 50 pages) into a table that
    // grows to its bound: the window keeps answering (no event over 100 ms), and the batch is
    // announced as before: the pop-up shows its last keyword item and speech holds its newest
    // titles, whatever came before them.
    void largeCatchUpKeepsTheWindowAnswering()
    {
        ConfigManager::instance()->setEnableSound(true);
        ConfigManager::instance()->setEnableNotification(true);
        auto w = signedInWindow();
        QVERIFY(w);
        auto *popup = w->findChild<CustomNotification *>();
        auto *speech = w->findChild<SpeechManager *>();
        QVERIFY(popup && speech);
        int rows = table(*w)->rowCount();
        qint64 longest = 0;
        qint64 gap = 0;
        // The first catch-up fills the table to half its bound, the next ones take it to the
        // bound and trim it. A machine busy with other work may hold any thread back for a
        // moment; a real stall comes back with every catch-up, so one at the bound must pass.
        for (int attempt = 0; attempt < 3; ++attempt) {
            const QDateTime now = Clock::now();
            QList<NewsData> batch;
            for (int i = 0; i < 10000; ++i) {
                const QString id = QStringLiteral("cu%1-%2").arg(attempt).arg(i);
                batch << item(id, QStringLiteral("追赶快讯 %1 某公司公告回购股份").arg(id), now.addSecs(-(i % 60)),
                              i % 7 == 0, i % 7 == 0 ? QStringList{QStringLiteral("回购")} : QStringList());
            }
            server.clearScripts();
            server.scriptReply("GET", "/newsapi/news", newsReply(batch.mid(0, 50)));
            for (int page = 0; page < 50; ++page)
                server.scriptReply("GET", "/newsapi/news", newsReply(batch.mid(50 + page * 200, 200)));
            QSignalSpy pages(w->findChild<ApiClient *>(), &ApiClient::newsReceived);
            LoopProbe probe;
            probe.start();
            w->onRefreshTimer();
            QVERIFY(waitFor([&] { return pages.count() == 50; }, 30000));
            // The poll set the status to "checking"; the merge, in chunks, ends with this.
            QVERIFY(waitFor([&] { return label(*w, "statusLabel") == QStringLiteral("新增 10000 条新闻"); }, 10000));
            QTest::qWait(30);
            const int expected = qMin(rows + 10000, 20000);
            QCOMPARE(table(*w)->rowCount(), expected);
            probe.stop();
            longest = probe.longestBusyMs();
            gap = probe.longestPauseMs();
            qInfo("longest work holding the event loop during a 10,000-item catch-up into %d rows: %lld ms (longest gap %lld ms)",
                  rows, longest, gap);

            QVERIFY(popup->isVisible());
            QString lastKeyword;
            QStringList titles;
            for (const NewsData &n : batch) {
                titles << n.title;
                if (n.hasKeywords)
                    lastKeyword = n.title;
            }
            QCOMPARE(popup->findChild<QLabel *>("contentLabel")->text(), lastKeyword);
            QCOMPARE(speech->queuedTexts(), titles.mid(titles.size() - 5));
            rows = expected;
            if (attempt > 0 && longest < 100 && gap < 1000)
                break;
        }
        // The work that held the loop, not the wall-clock gap: on a loaded machine other
        // processes may take the processor for a while without this window doing anything.
        const QString pauses = QStringLiteral("busy %1 ms, gap %2 ms").arg(longest).arg(gap);
        QVERIFY2(longest < 100, qPrintable(pauses));
        QVERIFY2(gap < 1000, qPrintable(pauses));
    }

    // A refresh while a large catch-up is still going into the table in chunks wins: the rest
    // of the batch does not follow into the reloaded table.
    void refreshDuringALargeMergeWins()
    {
        auto w = signedInWindow();
        QVERIFY(w);
        const QDateTime now = Clock::now();
        server.scriptReply("GET", "/newsapi/news", newsReply(items("gap", 50, now)));
        // The last page is short: the gap is closed, and the merge of 3,950 items begins.
        for (int page = 0; page < 20; ++page)
            server.scriptReply("GET", "/newsapi/news",
                               newsReply(items(QStringLiteral("page%1").arg(page), page < 19 ? 200 : 100,
                                               now.addSecs(-page * 200))));
        server.scriptReply("GET", "/newsapi/news", newsReply(items("reloaded", 3, now)));
        auto *client = w->findChild<ApiClient *>();
        int pages = 0;
        connect(client, &ApiClient::newsReceived, w.get(), [&] {
            if (++pages == 20)
                w->onRefreshButtonClicked(); // right after the last page started the merge
        });
        w->onRefreshTimer();
        QVERIFY(waitFor([&] { return label(*w, "statusLabel") == QStringLiteral("已加载 3 条新闻"); }, 10000));
        QTest::qWait(100);
        QCOMPARE(ids(table(*w)), (QSet<QString>{"reloaded-0", "reloaded-1", "reloaded-2"}));
        QCOMPARE(label(*w, "statusLabel"), QStringLiteral("已加载 3 条新闻"));
    }

    // Whatever the server sends, the window keeps answering (the event loop never pauses
    // for 100 ms), the table keeps its rows and a page never brings more than asked for.
    void hostileReplyKeepsTheWindowAnswering_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("contentLength");
        QTest::addColumn<bool>("refused");
        QTest::newRow("46 MB of 110,000 items") << 110000 << 300 << true;
        QTest::newRow("just under the size bound, tiny items") << 110000 << 0 << false;
    }
    void hostileReplyKeepsTheWindowAnswering()
    {
        QFETCH(int, count);
        QFETCH(int, contentLength);
        QFETCH(bool, refused);
        auto w = signedInWindow();
        QVERIFY(w);
        const QSet<QString> before = ids(table(*w));
        std::string reply = "{\"success\":true,\"data\":{\"news\":[";
        const std::string content(size_t(contentLength), 'x');
        const std::string time = Clock::now().addSecs(-3600).toString(Qt::ISODate).toStdString();
        for (int i = 0; i < count; ++i) {
            reply += "{\"id\":\"h" + std::to_string(i) + "\",\"title\":\"巨量快讯";
            if (contentLength > 0)
                reply += "\",\"content\":\"" + content;
            reply += "\",\"publish_time\":\"" + time + "\"},";
        }
        reply.back() = ']';
        reply += "}}";
        QCOMPARE(reply.size() > size_t(ApiClient::kMaxReplyBytes), refused);
        const QByteArray bytes = QByteArray::fromStdString(reply);

        // A machine busy with other work may hold any thread back for a moment; a real
        // stall of the window comes back every time, so a second try must pass too.
        qint64 longest = 0;
        qint64 gap = 0;
        int failuresSeen = 0;
        for (int attempt = 0; attempt < 2; ++attempt) {
            server.scriptReply("GET", "/newsapi/news", body(bytes));
            QSignalSpy failures(w->findChild<ApiClient *>(), &ApiClient::errorOccurred);
            QSignalSpy pages(w->findChild<ApiClient *>(), &ApiClient::newsReceived);
            LoopProbe probe;
            probe.start();
            w->onRefreshButtonClicked();
            QVERIFY(waitFor([&] { return failures.count() + pages.count() == 1; }, 15000));
            QTest::qWait(30);
            probe.stop();
            longest = probe.longestBusyMs();
            gap = probe.longestPauseMs();
            failuresSeen = failures.count();
            qInfo("longest work holding the event loop during the reply: %lld ms (longest gap %lld ms)", longest, gap);
            if (longest < 100 && gap < 1000)
                break;
        }
        const QString pauses = QStringLiteral("busy %1 ms, gap %2 ms").arg(longest).arg(gap);
        QVERIFY2(longest < 100, qPrintable(pauses));
        QVERIFY2(gap < 1000, qPrintable(pauses));
        if (refused) {
            QCOMPARE(failuresSeen, 1);
            QVERIFY(label(*w, "statusLabel").contains(QStringLiteral("过大")));
            QCOMPARE(ids(table(*w)), before);
        } else {
            QCOMPARE(table(*w)->rowCount(), 200);
        }
    }
};

VELARIX_TEST_MAIN(TestNewsReplies)
#include "tst_newsreplies.moc"
