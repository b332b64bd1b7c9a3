// What replies leave in memory. A reply that repeats a key, on every road a reply takes: the
// answer is what the last key says, and twenty such replies leave the heap where it was. A
// large list, once read, gives back what it took.

#include "app/configmanager.h"
#include "app/memorypolicy.h"
#include "devserver.h"
#include "heapusage.h"
#include "net/apiclient.h"
#include "net/authmanager.h"
#include "net/stockapiclient.h"
#include "net/stockapiconfig.h"
#include "basetestsupport.h"

#include <QFile>
#include <QJsonObject>

#include <functional>
#include <memory>

namespace {

enum Road { NewsList, Poll, Keywords, Account, SignIn, Comprehensive, Detail, Themes, Notes, Market, StockConfig };

// Many small arrays: every one a container of its own in Qt's values, the costliest earlier
// value a key can have.
std::string junk(int bytes)
{
    std::string out = "[";
    while (int(out.size()) < bytes)
        out += "[1],";
    out.back() = ']';
    return out;
}

struct RoadCase {
    std::string method;
    std::string path;
    std::string body;
};

RoadCase roadCase(int road)
{
    const std::string big = junk(200 * 1024);
    const std::string small = junk(48 * 1024); // sign-in and account replies are bounded at 64 KB
    switch (Road(road)) {
    case NewsList:
    case Poll:
        return {"GET", "/newsapi/news",
                R"({"success":true,"data":{"news":)" + big + R"(,"news":[{"id":"last","title":"最后一条"}],"pagination":{"total":1}}})"};
    case Keywords:
        return {"GET", "/newsapi/keywords", R"({"success":true,"data":)" + big + R"(,"data":[{"id":7,"keyword":"芯片"}]})"};
    case Account:
        return {"GET", "/user/info", R"({"success":true,"data":{"username":)" + small + R"(,"username":"最后"}})"};
    case SignIn:
        return {"POST", "/auth/login",
                R"({"success":true,"message":"ok","data":{"user_id":)" + small
                    + R"(,"user_id":5,"username":"最后","email":"last@example.com","api_key":"k5","session_token":"t5","device_id":"d5"}})"};
    case Comprehensive:
        return {"GET", "/stockhelper/stock/comprehensive",
                R"({"success":true,"data":{"basic_info":{"stock_code":"600519","stock_name":)" + big + R"(,"stock_name":"贵州茅台"}}})"};
    case Detail:
        return {"GET", "/stockhelper/limit_up_stock",
                R"({"success":true,"data":{"stock_code":"600519","stock_name":)" + big + R"(,"stock_name":"贵州茅台"}})"};
    case Themes:
        return {"GET", "/stockhelper/theme_stocks",
                R"({"success":true,"data":)" + big + R"(,"data":[{"stock_code":"600519","sector_name":"白酒"}]})"};
    case Notes:
        return {"GET", "/newsapi/dynamic_analysis",
                R"({"success":true,"data":)" + big + R"(,"data":[{"stock_code":"600519","title":"异动"}]})"};
    case Market:
        return {"GET", "/stockhelper/market/statistics",
                R"({"success":true,"data":{"market_stats":)" + big + R"(,"market_stats":{"rise_count":3000}}})"};
    case StockConfig:
        return {"GET", "/stockhelper/config",
                R"({"success":true,"data":{"current_software":)" + big + R"(,"current_software":"ths"}})"};
    }
    return {};
}

// What the process holds in memory now.
qint64 residentBytes()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

// A news page of count small items.
std::string newsPage(int count)
{
    std::string body = R"({"success":true,"data":{"news":[)";
    for (int i = 0; i < count; ++i)
        body += R"({"id":"b)" + std::to_string(i) + R"(","title":"快讯","source":"x","publish_time":"2026-12-24 09:30"},)";
    body.back() = ']';
    return body + R"(,"pagination":{"total":)" + std::to_string(count) + "}}}";
}

} // namespace

class TestReplyMemory : public QObject {
    Q_OBJECT
private:
    DevServer server;
    ApiClient *news = nullptr;
    AuthManager *auth = nullptr;
    StockApiClient *stock = nullptr;
    QString answer;

    // Sends the road's request; its answer lands in `answer`.
    void ask(int road)
    {
        switch (Road(road)) {
        case NewsList: news->getNews(1, 200); break;
        case Poll: news->getNewsAfterTime(QDateTime::currentDateTime().addSecs(-60), 50); break;
        case Keywords: news->getKeywords(); break;
        case Account: news->getUserInfo(); break;
        case SignIn: auth->login("demo", "demo1234", QString(), QString()); break;
        case Comprehensive: stock->getComprehensiveInfo("600519"); break;
        case Detail: stock->getLimitUpDetailInfo("600519"); break;
        case Themes: stock->getThemeStocks("600519"); break;
        case Notes: stock->getDynamicAnalysis("600519"); break;
        case Market: stock->getMarketStatistics(); break;
        case StockConfig: stock->loadConfig(); break;
        }
    }

    void listen()
    {
        const auto ids = [](const QList<NewsData> &l) {
            QStringList out;
            for (const NewsData &n : l)
                out << n.id + ":" + n.title;
            return out.join(',');
        };
        connect(news, &ApiClient::newsReceived, this, [this, ids](const QList<NewsData> &l, int total) {
            answer = QString("news %1 of %2").arg(ids(l)).arg(total);
        });
        connect(news, &ApiClient::incrementalNewsReceived, this,
                [this, ids](const QList<NewsData> &l) { answer = "poll " + ids(l); });
        connect(news, &ApiClient::keywordsReceived, this, [this](const QList<KeywordData> &l) {
            answer = QString("keywords %1").arg(l.size() == 1 ? QString::number(l[0].id) + ":" + l[0].keyword : QString("?"));
        });
        connect(news, &ApiClient::userInfoReceived, this,
                [this](const QJsonObject &o) { answer = "account " + o.value("username").toString(); });
        connect(news, &ApiClient::errorOccurred, this, [this](const QString &e) { answer = "error " + e; });
        connect(news, &ApiClient::networkError, this, [this](const QString &e) { answer = "error " + e; });
        connect(auth, &AuthManager::loginFinished, this, [this](bool ok, const QString &m) {
            answer = QString("sign-in %1 %2 %3").arg(ok).arg(auth->getCurrentUser().username).arg(ok ? QString() : m);
        });
        connect(stock, &StockApiClient::comprehensiveInfoReceived, this,
                [this](const ComprehensiveStockInfo &i) { answer = "stock " + i.basicInfo.stockName; });
        connect(stock, &StockApiClient::limitUpDetailInfoReceived, this,
                [this](const LimitUpDetailInfo &d) { answer = "detail " + d.stockName; });
        connect(stock, &StockApiClient::themeStocksReceived, this, [this](const QList<ThemeStockInfo> &l) {
            answer = QString("themes %1").arg(l.size() == 1 ? l[0].sectorName : QString("?"));
        });
        connect(stock, &StockApiClient::dynamicAnalysisReceived, this, [this](const QList<DynamicAnalysisRecord> &l) {
            answer = QString("notes %1").arg(l.size() == 1 ? l[0].title : QString("?"));
        });
        connect(stock, &StockApiClient::marketStatisticsReceived, this,
                [this](const MarketStatisticsData &m) { answer = QString("market %1").arg(m.riseCount); });
        connect(stock, &StockApiClient::stockHelperConfigReceived, this,
                [this](const QJsonObject &o) { answer = "config " + o.value("current_software").toString(); });
        connect(stock, &StockApiClient::queryError, this, [this](const QString &e) { answer = "error " + e; });
    }

    // One scripted reply through the road, with its answer.
    QString once(int road, const RoadCase &c)
    {
        server.clearRequests();
        server.scriptReply(c.method, c.path, {200, c.body});
        answer.clear();
        ask(road);
        if (!testsupport::waitFor([this] { return !answer.isEmpty(); }))
            return "no answer";
        return answer;
    }

private slots:
    void initTestCase()
    {
        // As the program does at its start.
        memorypolicy::returnLargeBlocksWhenFreed();
        QVERIFY(server.start());
        QString base = QString::fromStdString(server.baseUrl());
        ConfigManager::instance()->setServerUrl(base.chopped(1));
        ConfigManager::instance()->sync();
        news = new ApiClient(this);
        news->setBaseUrl(base);
        news->setSessionToken("token");
        auth = new AuthManager(this);
        auth->loadAuthConfig();
        stock = new StockApiClient(this);
        listen();
    }

    void cleanup() { server.clearScripts(); }

    void answerIsTheLastKeysAndNothingStays_data()
    {
        QTest::addColumn<int>("road");
        QTest::addColumn<QString>("expected");
        QTest::newRow("news list") << int(NewsList) << "news last:最后一条 of 1";
        QTest::newRow("news poll") << int(Poll) << "poll last:最后一条";
        QTest::newRow("keywords") << int(Keywords) << "keywords 7:芯片";
        QTest::newRow("account") << int(Account) << "account 最后";
        QTest::newRow("sign-in") << int(SignIn) << "sign-in 1 最后 ";
        QTest::newRow("stock comprehensive") << int(Comprehensive) << "stock 贵州茅台";
        QTest::newRow("limit-up detail") << int(Detail) << "detail 贵州茅台";
        QTest::newRow("themes") << int(Themes) << "themes 白酒";
        QTest::newRow("notes") << int(Notes) << "notes 异动";
        QTest::newRow("market") << int(Market) << "market 3000";
        QTest::newRow("linkage configuration") << int(StockConfig) << "config ths";
    }
    void answerIsTheLastKeysAndNothingStays()
    {
        QFETCH(int, road);
        QFETCH(QString, expected);
        const RoadCase c = roadCase(road);
        // The first replies settle what a road keeps anyway (connections, caches).
        for (int i = 0; i < 3; ++i)
            QCOMPARE(once(road, c), expected);
        const qint64 before = heapInUse();
        for (int i = 0; i < 20; ++i)
            QCOMPARE(once(road, c), expected);
        const qint64 grown = heapInUse() - before;
        QVERIFY2(grown < 3 * 1024 * 1024, qPrintable(QString("heap grew by %1 MB").arg(megabytes(grown), 0, 'f', 1)));
    }

    // 100,000 small items of which 200 are kept: what reading them took goes back.
    void largeListGivesItsMemoryBack()
    {
        const RoadCase small{"GET", "/newsapi/news", newsPage(200)};
        QCOMPARE(once(NewsList, small).left(16), QString("news b0:快讯,b1:快讯"));
        const RoadCase large{"GET", "/newsapi/news", newsPage(100000)};
        QVERIFY(large.body.size() > 7 * 1024 * 1024);
        const qint64 before = residentBytes();
        QVERIFY(once(NewsList, large).endsWith(" of 100000"));
        // Whatever the reply's own objects hold goes with them, in the events after the answer.
        QTest::qWait(100);
        const qint64 grown = residentBytes() - before;
        qInfo("resident memory after the large list: %+.1f MB", megabytes(grown));
        QVERIFY2(grown < 12 * 1024 * 1024, qPrintable(QString("resident memory grew by %1 MB").arg(megabytes(grown), 0, 'f', 1)));
    }
};

VELARIX_BASE_TEST_MAIN(TestReplyMemory)
#include "tst_replymemory.moc"
