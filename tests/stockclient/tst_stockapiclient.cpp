#include "stockclienttestutil.h"

#include "loopprobe.h"
#include "net/stockapiconfig.h"
#include "stock/floatingdialogrules.h"

#include <QJsonDocument>
#include <QNetworkReply>
#include <QPointer>
#include <QSet>
#include <QSignalSpy>

using stocktest::Recorder;

namespace {

enum Op { Comprehensive, LimitUp, Dynamic, DynamicSave, Market, Themes, Software, ConfigLoad, ConfigSave, Check, Add, Remove };

struct Route {
    const char *method;
    const char *path;
    const char *type;
};

Route routeOf(int op)
{
    static const Route routes[] = {
        {"GET", "/stockhelper/stock/comprehensive", "comprehensiveInfo"},
        {"GET", "/stockhelper/limit_up_stock", "limitUpDetailInfo"},
        {"GET", "/newsapi/dynamic_analysis", "dynamicAnalysis"},
        {"POST", "/newsapi/dynamic_analysis/save", "dynamicAnalysisSave"},
        {"GET", "/stockhelper/market/statistics", "marketStatistics"},
        {"GET", "/stockhelper/theme_stocks", "themeStocks"},
        {"GET", "/stockhelper/software_list", "softwareList"},
        {"GET", "/stockhelper/config", "configLoad"},
        {"POST", "/stockhelper/config", "configSave"},
        {"GET", "/stockhelper/blacklist/check/600519", "checkBlacklist"},
        {"POST", "/stockhelper/blacklist", "addToBlacklist"},
        {"DELETE", "/stockhelper/blacklist/600519", "removeFromBlacklist"},
    };
    return routes[op];
}

DynamicAnalysisRecord sampleNote()
{
    DynamicAnalysisRecord r;
    r.tradeDate = "2026-12-18";
    r.stockCode = "300750";
    r.stockName = "宁德时代";
    r.title = "异动：放量上涨";
    r.content = "今日走势：大涨。";
    r.sourceUrl = "manual";
    return r;
}

void invoke(StockApiClient &c, int op)
{
    switch (op) {
    case Comprehensive: c.getComprehensiveInfo("600519", ""); break;
    case LimitUp: c.getLimitUpDetailInfo("600519", ""); break;
    case Dynamic: c.getDynamicAnalysis("600519", ""); break;
    case DynamicSave: c.saveDynamicAnalysis(sampleNote()); break;
    case Market: c.getMarketStatistics(""); break;
    case Themes: c.getThemeStocks("600519"); break;
    case Software: c.getSoftwareList(); break;
    case ConfigLoad: c.loadConfig(); break;
    case ConfigSave: c.saveConfig("tdx", "V7.65", "9.30.72", "1D6C2A0", "0217A4C8"); break;
    case Check: c.checkBlacklist("600519"); break;
    case Add: c.addToBlacklist("600519", "贵州茅台", 9, "涨幅过大"); break;
    case Remove: c.removeFromBlacklist("600519"); break;
    }
}

// A comprehensive answer whose basic_info holds the given members as they are.
QByteArray comprehensiveWith(const QByteArray &members)
{
    return R"({"success":true,"data":{"basic_info":{"stock_code":"600519",)" + members + "}}}";
}

QByteArray longText(int length, char c = 'x')
{
    return '"' + QByteArray(length, c) + '"';
}

QByteArray themeList(int count)
{
    QByteArray body = R"({"success":true,"data":[)";
    for (int i = 0; i < count; ++i) {
        const QByteArray n = QByteArray::number(i);
        body += R"({"stock_code":"600519","stock_name":"贵州茅台","sector_code":"BK)" + n + R"(","sector_name":"板块)" + n
                + R"(","desc":"题材说明"},)";
    }
    body.chop(1);
    return body + "]}";
}

QByteArray noteOf(const QByteArray &title, const QByteArray &content)
{
    return R"({"success":true,"data":[{"stock_code":"600519","title":)" + title + R"(,"content":)" + content + "}]}";
}

// The raw deflate stream of data, as a server sends it with "Content-Encoding: deflate".
QByteArray deflated(const QByteArray &data)
{
    return qCompress(data, 9).mid(4);
}

QJsonObject bodyOf(const RecordedRequest &r)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(r.body)).object();
}

} // namespace

class TestStockApiClient : public QObject {
    Q_OBJECT
private:
    DevServer server;
    std::string token;

    // The one request the client sent, from the server's log.
    RecordedRequest only()
    {
        const auto all = server.requests();
        if (all.size() != 1)
            qWarning() << "expected one request, got" << all.size();
        return all.empty() ? RecordedRequest() : all.back();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(server.start());
        token = server.issueToken(server.demoUser().id);
    }

    void init()
    {
        stocktest::pointSettingsAt(server, QString::fromStdString(token));
        server.clearRequests();
        server.clearScripts();
    }

    void requestTargets_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<QString>("arg");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("decodedCode"); // the code as the server reads it back

        QTest::newRow("comprehensive, no date") << int(Comprehensive) << "600519" << "" << "GET"
                                                << "/stockhelper/stock/comprehensive?code=600519" << "600519";
        QTest::newRow("comprehensive, date") << int(Comprehensive) << "600519" << "2026-12-18" << "GET"
                                             << "/stockhelper/stock/comprehensive?code=600519&date=2026-12-18" << "600519";
        QTest::newRow("comprehensive, code with # & =") << int(Comprehensive) << "60#1&x=2" << "" << "GET"
                                                        << "/stockhelper/stock/comprehensive?code=60%231%26x%3D2" << "60#1&x=2";
        QTest::newRow("limit-up, date") << int(LimitUp) << "002888" << "2026-12-17" << "GET"
                                        << "/stockhelper/limit_up_stock?code=002888&date=2026-12-17" << "002888";
        QTest::newRow("limit-up, date with &") << int(LimitUp) << "002888" << "2026&code=1" << "GET"
                                               << "/stockhelper/limit_up_stock?code=002888&date=2026%26code%3D1" << "002888";
        QTest::newRow("notes, no date") << int(Dynamic) << "300750" << "" << "GET"
                                        << "/newsapi/dynamic_analysis?stock_code=300750" << "";
        QTest::newRow("notes, date") << int(Dynamic) << "300750" << "2026-12-18" << "GET"
                                     << "/newsapi/dynamic_analysis?stock_code=300750&trade_date=2026-12-18" << "";
        QTest::newRow("market, no date") << int(Market) << "" << "" << "GET" << "/stockhelper/market/statistics" << "";
        QTest::newRow("market, date") << int(Market) << "" << "2026-12-18" << "GET"
                                      << "/stockhelper/market/statistics?date=2026-12-18" << "";
        QTest::newRow("market, Chinese date") << int(Market) << "" << "今天" << "GET"
                                              << "/stockhelper/market/statistics?date=%E4%BB%8A%E5%A4%A9" << "";
        QTest::newRow("themes") << int(Themes) << "300750" << "" << "GET" << "/stockhelper/theme_stocks?code=300750" << "300750";
        QTest::newRow("themes, code with ?") << int(Themes) << "30?0" << "" << "GET"
                                             << "/stockhelper/theme_stocks?code=30%3F0" << "30?0";
        QTest::newRow("software list") << int(Software) << "" << "" << "GET" << "/stockhelper/software_list" << "";
        QTest::newRow("config load") << int(ConfigLoad) << "" << "" << "GET" << "/stockhelper/config" << "";
        QTest::newRow("blacklist check") << int(Check) << "600868" << "" << "GET" << "/stockhelper/blacklist/check/600868" << "";
        QTest::newRow("blacklist check, code with /") << int(Check) << "60/08" << "" << "GET"
                                                      << "/stockhelper/blacklist/check/60%2F08" << "";
        QTest::newRow("blacklist remove, code with #") << int(Remove) << "60#8" << "" << "DELETE"
                                                       << "/stockhelper/blacklist/60%238" << "";
    }
    void requestTargets()
    {
        QFETCH(int, op);
        QFETCH(QString, arg);
        QFETCH(QString, date);
        QFETCH(QString, method);
        QFETCH(QString, target);
        QFETCH(QString, decodedCode);
        StockApiClient client;
        Recorder rec(&client);
        switch (op) {
        case Comprehensive: client.getComprehensiveInfo(arg, date); break;
        case LimitUp: client.getLimitUpDetailInfo(arg, date); break;
        case Dynamic: client.getDynamicAnalysis(arg, date); break;
        case Market: client.getMarketStatistics(date); break;
        case Themes: client.getThemeStocks(arg); break;
        case Software: client.getSoftwareList(); break;
        case ConfigLoad: client.loadConfig(); break;
        case Check: client.checkBlacklist(arg); break;
        case Remove: client.removeFromBlacklist(arg); break;
        }
        QVERIFY(rec.wait());
        const RecordedRequest r = only();
        QCOMPARE(QString::fromStdString(r.method), method);
        QCOMPARE(QString::fromStdString(r.target), target);
        QVERIFY(r.body.empty());
        if (!decodedCode.isEmpty()) {
            QCOMPARE(QString::fromStdString(r.queryValue("code")), decodedCode);
            QCOMPARE(r.query.size(), size_t(date.isEmpty() ? 1 : 2));
        }
    }

    void postBodies_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<bool>("indented");
        QTest::newRow("note save") << int(DynamicSave) << "/newsapi/dynamic_analysis/save"
                                   << QStringList{"content", "publish_time", "source_url", "stock_code", "stock_name", "title", "trade_date"}
                                   << false;
        QTest::newRow("config save") << int(ConfigSave) << "/stockhelper/config"
                                     << QStringList{"current_software", "tdx_offset_addr", "tdx_version", "ths_offset_addr", "ths_version"}
                                     << true;
        QTest::newRow("blacklist add with reason") << int(Add) << "/stockhelper/blacklist"
                                                   << QStringList{"custom_reason", "reason_type", "stock_code", "stock_name"} << true;
    }
    void postBodies()
    {
        QFETCH(int, op);
        QFETCH(QString, path);
        QFETCH(QStringList, keys);
        QFETCH(bool, indented);
        StockApiClient client;
        Recorder rec(&client);
        invoke(client, op);
        QVERIFY(rec.wait());
        const RecordedRequest r = only();
        QCOMPARE(r.method, std::string("POST"));
        QCOMPARE(QString::fromStdString(r.path), path);
        QCOMPARE(QString::fromStdString(r.body).contains('\n'), indented);
        const QJsonObject body = bodyOf(r);
        QCOMPARE(body.keys(), keys);
        for (const QString &k : keys)
            QVERIFY2(k == "reason_type" ? body.value(k).isDouble() : body.value(k).isString(), qPrintable(k));
    }

    void blacklistAddBody()
    {
        StockApiClient client;
        Recorder rec(&client);
        client.addToBlacklist("000001", "平安银行", 9, "");
        QVERIFY(rec.wait());
        const QJsonObject body = bodyOf(only());
        QCOMPARE(body.size(), 3);
        QVERIFY(!body.contains("custom_reason"));
        QCOMPARE(body.value("reason_type").toInt(-1), 9);
        QCOMPARE(body.value("stock_name").toString(), QString("平安银行"));
        // Leave the server's list as it was.
        client.removeFromBlacklist("000001");
        QVERIFY(rec.wait(2));
    }

    void headers_data()
    {
        QTest::addColumn<bool>("withToken");
        QTest::newRow("signed in") << true;
        QTest::newRow("signed out") << false;
    }
    void headers()
    {
        QFETCH(bool, withToken);
        ConfigManager::instance()->setSessionToken(withToken ? QString::fromStdString(token) : QString());
        StockApiClient client;
        Recorder rec(&client);
        client.getSoftwareList();
        QVERIFY(rec.wait());
        const RecordedRequest r = only();
        const StockApiConfig *config = StockApiConfig::instance();
        QCOMPARE(QString::fromStdString(r.header("User-Agent")), QString("VelarixApp/2.0"));
        QCOMPARE(QString::fromStdString(r.header("Content-Type")), QString("application/json"));
        QCOMPARE(QString::fromStdString(r.header("X-Device-ID")), config->deviceId());
        QCOMPARE(QString::fromUtf8(r.header("X-Device-Name").c_str()), config->deviceName());
        QCOMPARE(QString::fromStdString(r.header("X-Device-Type")), config->deviceType());
        QCOMPARE(QString::fromUtf8(r.header("X-OS-Info").c_str()), config->osInfo());
        QCOMPARE(r.hasHeader("X-Session-Token"), withToken);
        if (withToken)
            QCOMPARE(r.header("X-Session-Token"), token);
        QVERIFY(!r.hasHeader("X-API-Key"));
        QVERIFY(!r.hasHeader("X-App-Version"));
    }

    void tokenIsReadForEveryRequest()
    {
        ConfigManager::instance()->setSessionToken(QString());
        StockApiClient client;
        Recorder rec(&client);
        client.loadConfig();
        QVERIFY(rec.wait());
        QCOMPARE(rec.events, QStringList{"queryError(未登录或会话已过期|configLoad)"});
        ConfigManager::instance()->setSessionToken(QString::fromStdString(token));
        client.loadConfig();
        QVERIFY(rec.wait(2));
        QCOMPARE(rec.events.last(), QString("stockHelperConfigReceived(5)"));
    }

    void serverUrlWithTrailingSlashStillReachesTheRoute()
    {
        // The address and the path meet as "//"; the network layer sends one slash.
        ConfigManager::instance()->setServerUrl(QString::fromStdString(server.baseUrl()));
        StockApiClient client;
        Recorder rec(&client);
        client.getSoftwareList();
        QVERIFY(rec.wait());
        QCOMPARE(QString::fromStdString(only().target), QString("/stockhelper/software_list"));
        QCOMPARE(rec.events, QStringList{"softwareListReceived(4|3)"});
    }

    void changedServerUrlReachesEveryClient()
    {
        DevServer other;
        QVERIFY(other.start());
        StockApiClient before;
        Recorder recBefore(&before);
        before.getSoftwareList();
        QVERIFY(recBefore.wait());
        stocktest::pointSettingsAt(other, QString::fromStdString(token));
        StockApiClient after;
        Recorder recAfter(&after);
        // The client made before the change follows it too.
        before.getSoftwareList();
        after.getSoftwareList();
        QVERIFY(recBefore.wait(2));
        QVERIFY(recAfter.wait());
        QCOMPARE(server.requestsTo("/stockhelper/software_list").size(), size_t(1));
        QCOMPARE(other.requestsTo("/stockhelper/software_list").size(), size_t(2));
    }

    void successfulReplies()
    {
        StockApiClient client;
        Recorder rec(&client);

        client.getComprehensiveInfo("600868", "");
        QVERIFY(rec.wait(1));
        QCOMPARE(rec.events.last(), QString("comprehensiveInfoReceived(600868)"));
        QCOMPARE(rec.comprehensive.basicInfo.stockName, QString("梅雁吉祥"));
        QVERIFY(rec.comprehensive.basicInfo.openPrice > 0);
        QVERIFY(rec.comprehensive.limitStats.thirtyDayGain > 0);
        QVERIFY(!rec.comprehensive.limitStats.recentLimitUpDate.isEmpty());

        client.getLimitUpDetailInfo("600868", rec.comprehensive.limitStats.recentLimitUpDate);
        QVERIFY(rec.wait(2));
        QCOMPARE(rec.events.last(), QString("limitUpDetailInfoReceived(600868)"));
        QCOMPARE(rec.limitUp.tradeDate, rec.comprehensive.limitStats.recentLimitUpDate);
        QVERIFY(rec.limitUp.daysTimes.contains('/'));

        client.getMarketStatistics("");
        QVERIFY(rec.wait(3));
        QCOMPARE(rec.events.last(), QString("marketStatisticsReceived(3)"));
        QVERIFY(rec.market.riseCount > 0);
        QVERIFY(rec.market.sealingRate > 0);
        QVERIFY(rec.market.topBoards[0].bidVolume > std::numeric_limits<int>::max());

        client.getSoftwareList();
        QVERIFY(rec.wait(4));
        QCOMPARE(rec.events.last(), QString("softwareListReceived(4|3)"));
        bool hex = false;
        rec.software.ths[1].offsetAddress.toUInt(&hex, 16);
        QVERIFY(hex);

        client.getThemeStocks("300750");
        QVERIFY(rec.wait(5));
        QCOMPARE(rec.events.last(), QString("themeStocksReceived(2)"));

        client.getDynamicAnalysis("002888", "");
        QVERIFY(rec.wait(6));
        QVERIFY(rec.notes.size() >= 1);
        QVERIFY(rec.notes[0].content.contains("异动原因揭秘："));

        client.checkBlacklist("600868");
        QVERIFY(rec.wait(7));
        QVERIFY(rec.blacklist.value("in_blacklist").toBool());
        QVERIFY(!rec.blacklist.value("reason_text").toString().isEmpty());
    }

    void blacklistAddCheckRemove()
    {
        StockApiClient client;
        Recorder rec(&client);
        client.addToBlacklist("300059", "东方财富", 9, "题材被证伪");
        QVERIFY(rec.wait(1));
        QVERIFY(rec.events.last().startsWith("addToBlacklistFinished(1|"));
        client.checkBlacklist("300059");
        QVERIFY(rec.wait(2));
        QCOMPARE(rec.blacklist.value("custom_reason").toString(), QString("题材被证伪"));
        client.addToBlacklist("300059", "东方财富", 9, "again");
        QVERIFY(rec.wait(3));
        QCOMPARE(rec.events.last(), QString("queryError(股票 300059 已在黑名单中|addToBlacklist)"));
        client.removeFromBlacklist("300059");
        QVERIFY(rec.wait(4));
        QVERIFY(rec.events.last().startsWith("removeFromBlacklistFinished(1|"));
        client.checkBlacklist("300059");
        QVERIFY(rec.wait(5));
        QCOMPARE(rec.blacklist.value("in_blacklist").toBool(true), false);
    }

    void failures_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("expected");
        const QString bad = "<html>not json";
        const QString refused = R"({"success":false,"error":"拒绝","message":"m"})";

        // Bodies that are not JSON
        QTest::newRow("comprehensive, not JSON") << int(Comprehensive) << 200 << bad << QStringList{"queryError(JSON解析错误: *|)"};
        QTest::newRow("limit-up, not JSON") << int(LimitUp) << 200 << bad << QStringList{"queryError(JSON解析错误: *|limitUpDetailInfo)"};
        QTest::newRow("notes, not JSON") << int(Dynamic) << 200 << bad << QStringList{"queryError(JSON解析错误: *|dynamicAnalysis)"};
        QTest::newRow("note save, not JSON") << int(DynamicSave) << 200 << bad << QStringList{"dynamicAnalysisSaved(0|JSON解析错误: *"};
        QTest::newRow("market, not JSON") << int(Market) << 200 << bad << QStringList{"queryError(解析市场统计数据失败|marketStatistics)"};
        QTest::newRow("themes, not JSON") << int(Themes) << 200 << bad << QStringList{"queryError(JSON解析错误: *|themeStocks)"};
        QTest::newRow("software, not JSON") << int(Software) << 200 << bad << QStringList{"queryError(JSON解析错误: *|)"};
        QTest::newRow("config load, not JSON") << int(ConfigLoad) << 200 << bad << QStringList{"queryError(JSON解析错误: *|configLoad)"};
        QTest::newRow("config save, not JSON") << int(ConfigSave) << 200 << bad << QStringList{"queryError(JSON解析错误: *|)"};
        QTest::newRow("check, not JSON") << int(Check) << 200 << bad << QStringList{"checkBlacklistFinished(0|0)"};
        QTest::newRow("add, not JSON") << int(Add) << 200 << bad << QStringList{"addToBlacklistFinished(0|解析响应失败)"};
        QTest::newRow("remove, empty body") << int(Remove) << 200 << "" << QStringList{"removeFromBlacklistFinished(0|解析响应失败)"};

        // "success" false
        QTest::newRow("comprehensive, refused") << int(Comprehensive) << 200 << refused << QStringList{"queryError(拒绝|)"};
        QTest::newRow("notes, refused") << int(Dynamic) << 200 << refused << QStringList{"queryError(拒绝|dynamicAnalysis)"};
        QTest::newRow("note save, refused") << int(DynamicSave) << 200 << refused << QStringList{"dynamicAnalysisSaved(0|拒绝)"};
        QTest::newRow("market, refused") << int(Market) << 200 << refused << QStringList{"queryError(拒绝|marketStatistics)"};
        QTest::newRow("software, refused") << int(Software) << 200 << refused << QStringList{"queryError(拒绝|)"};
        QTest::newRow("config load, refused") << int(ConfigLoad) << 200 << refused << QStringList{"queryError(拒绝|configLoad)"};
        QTest::newRow("config save, refused") << int(ConfigSave) << 200 << refused
                                              << QStringList{"queryError(拒绝|)", "stockHelperConfigSaved(0)"};
        QTest::newRow("check, refused") << int(Check) << 200 << refused
                                        << QStringList{"queryError(拒绝|checkBlacklist)", "checkBlacklistFinished(0|0)"};
        QTest::newRow("add, refused") << int(Add) << 200 << refused << QStringList{"addToBlacklistFinished(0|拒绝)"};
        QTest::newRow("remove, refused without texts") << int(Remove) << 200 << R"({"success":false})"
                                                       << QStringList{"removeFromBlacklistFinished(0|操作完成)"};
        QTest::newRow("success as text is not success") << int(Themes) << 200 << R"({"success":"true","error":"x"})"
                                                        << QStringList{"queryError(x|themeStocks)"};

        // Data-level successes that carry little
        QTest::newRow("note save, success without error") << int(DynamicSave) << 200 << R"({"success":true})"
                                                          << QStringList{"dynamicAnalysisSaved(1|保存成功)"};
        QTest::newRow("notes, empty list") << int(Dynamic) << 200 << R"({"success":true,"data":[]})"
                                           << QStringList{"dynamicAnalysisReceived(0)"};
        QTest::newRow("config load, data not an object") << int(ConfigLoad) << 200 << R"({"success":true,"data":[1]})"
                                                         << QStringList{"stockHelperConfigReceived(0)"};
        QTest::newRow("remove, success without message") << int(Remove) << 200 << R"({"success":true})"
                                                         << QStringList{"removeFromBlacklistFinished(1|操作完成)"};

        // HTTP error statuses
        QTest::newRow("404 with error text") << int(LimitUp) << 404 << R"({"success":false,"error":"LIMIT UP RECORD NOT FOUND"})"
                                             << QStringList{"queryError(LIMIT UP RECORD NOT FOUND|limitUpDetailInfo)"};
        QTest::newRow("404 empty body") << int(Comprehensive) << 404 << ""
                                        << QStringList{"queryError(网络请求失败: *|comprehensiveInfo)"};
        QTest::newRow("401 with message only") << int(ConfigLoad) << 401 << R"({"message":"请先登录"})"
                                               << QStringList{"queryError(请先登录|configLoad)"};
        QTest::newRow("500 empty body shows the status") << int(Market) << 500 << ""
                                                         << QStringList{"queryError(网络错误 [500]: *|marketStatistics)"};
        QTest::newRow("503 with error text") << int(Software) << 503 << R"({"error":"维护中"})"
                                             << QStringList{"queryError(维护中|softwareList)"};
        QTest::newRow("500 on check: no finished signal") << int(Check) << 500 << ""
                                                          << QStringList{"queryError(网络错误 [500]: *|checkBlacklist)"};
        QTest::newRow("500 on add: no finished signal") << int(Add) << 500 << R"({"success":false,"error":"内部错误"})"
                                                        << QStringList{"queryError(内部错误|addToBlacklist)"};
        QTest::newRow("502 on note save") << int(DynamicSave) << 502 << ""
                                          << QStringList{"queryError(网络错误 [502]: *|dynamicAnalysisSave)"};
    }
    void failures()
    {
        QFETCH(int, op);
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(QStringList, expected);
        const Route route = routeOf(op);
        server.scriptReply(route.method, route.path, {status, body.toStdString()});
        StockApiClient client;
        Recorder rec(&client);
        invoke(client, op);
        QVERIFY(rec.wait());
        QVERIFY2(stocktest::matches(rec.events, expected), qPrintable(rec.events.join(" ; ")));
    }

    void oneArgumentErrorFormConnectsBySignature()
    {
        server.scriptReply("GET", "/stockhelper/theme_stocks", {200, R"({"success":false,"error":"拒绝"})"});
        StockApiClient client;
        QSignalSpy spy(&client, SIGNAL(queryError(QString)));
        QVERIFY(spy.isValid());
        client.getThemeStocks("600519");
        QVERIFY(spy.wait(3000));
        QCOMPARE(spy.at(0).at(0).toString(), QString("拒绝"));
    }

    void fixtureStocksReadThroughTheRules_data()
    {
        QTest::addColumn<QString>("code");
        for (const char *code : {"600519", "688981", "000001", "002888", "300750", "301236", "920002", "920118"})
            QTest::newRow(code) << code;
    }
    void fixtureStocksReadThroughTheRules()
    {
        QFETCH(QString, code);
        StockApiClient client;
        Recorder rec(&client);
        client.getComprehensiveInfo(code, "");
        client.getThemeStocks(code);
        QVERIFY(rec.wait(2));
        QVERIFY2(rec.events.contains("comprehensiveInfoReceived(" + code + ")"), qPrintable(rec.events.join(";")));
        const StockInfo &b = rec.comprehensive.basicInfo;
        QVERIFY(!b.stockName.isEmpty());
        QVERIFY(b.marketCap.toDouble() > 0);
        QVERIFY(!b.floatShares.isEmpty());
        QVERIFY(!b.reportQuarter.isEmpty());
        QVERIFY(rec.comprehensive.limitStats.ma5Price > 0);
        QVERIFY(!rec.comprehensive.limitStats.trendSignals.isEmpty());
        if (!b.actualDate.isEmpty())
            QVERIFY(b.openPrice > 0 && !b.limitUpPrice.isEmpty());
        QVERIFY(!rec.themes.isEmpty());
        QCOMPARE(rec.themes[0].stockCode, code);
        QVERIFY(!rec.themes[0].sectorName.isEmpty());
    }

    void connectionRefusedShowsQtErrorNumber()
    {
        DevServer closed;
        QVERIFY(closed.start());
        stocktest::pointSettingsAt(closed, QString());
        closed.stop();
        StockApiClient client;
        Recorder rec(&client);
        client.getThemeStocks("600519");
        QVERIFY(rec.wait());
        QCOMPARE(rec.events.size(), 1);
        QVERIFY2(rec.events[0].startsWith(QString("queryError(网络错误 [%1]: ").arg(int(QNetworkReply::ConnectionRefusedError))),
                 qPrintable(rec.events[0]));
        QVERIFY(rec.events[0].endsWith("|themeStocks)"));
    }

    void eachRequestTimesOutByItself()
    {
        ScriptedReply slow{200, R"({"success":true,"data":[]})"};
        slow.delayMs = 900;
        server.scriptReply("GET", "/stockhelper/theme_stocks", slow);
        StockApiClient client;
        client.setRequestTimeout(250);
        Recorder rec(&client);
        client.getThemeStocks("600519");        // never answered in time
        client.getSoftwareList();               // answered at once
        QVERIFY(rec.wait(2, 2000));
        QCOMPARE(rec.events, (QStringList{"softwareListReceived(4|3)", "queryError(请求超时|themeStocks)"}));
        // The timed-out request was aborted: nothing more comes for it.
        QTest::qWait(100);
        QCOMPARE(rec.events.size(), 2);
        QVERIFY(testsupport::waitFor([&client] { return client.findChildren<QNetworkReply *>().isEmpty(); }, 1000));
    }

    void configLoadTimeOutNamesTheLoad()
    {
        ScriptedReply silent;
        silent.noAnswer = true;
        server.scriptReply("GET", "/stockhelper/config", silent);
        StockApiClient client;
        client.setRequestTimeout(150);
        Recorder rec(&client);
        client.loadConfig();
        QVERIFY(rec.wait(1, 2000));
        QCOMPARE(rec.events, QStringList{"queryError(请求超时|configLoad)"});
    }

    void answeredRequestsNeverTimeOut()
    {
        StockApiClient client;
        client.setRequestTimeout(300);
        Recorder rec(&client);
        client.getSoftwareList();
        client.loadConfig();
        QVERIFY(rec.wait(2));
        QTest::qWait(400);
        QCOMPARE(rec.events.size(), 2);
        QVERIFY(!rec.events.join(";").contains("请求超时"));
    }

    void outOfOrderRepliesReachTheirOwnSignals()
    {
        ScriptedReply comp{200, R"({"success":true,"data":{"basic_info":{"stock_code":"300750"},"opening_data":null}})"};
        comp.delayMs = 400;
        ScriptedReply market{200, R"({"success":true,"data":{"market_stats":{"rise_count":1},"top_boards":[{},{}]}})"};
        market.delayMs = 200;
        ScriptedReply themes{200, R"({"success":true,"data":[{"sector_name":"锂电池"}]})"};
        server.scriptReply("GET", "/stockhelper/stock/comprehensive", comp);
        server.scriptReply("GET", "/stockhelper/market/statistics", market);
        server.scriptReply("GET", "/stockhelper/theme_stocks", themes);
        StockApiClient client;
        Recorder rec(&client);
        client.getComprehensiveInfo("300750", "");
        client.getMarketStatistics("");
        client.getThemeStocks("300750");
        QVERIFY(rec.wait(3));
        QCOMPARE(rec.events, (QStringList{"themeStocksReceived(1)", "marketStatisticsReceived(2)", "comprehensiveInfoReceived(300750)"}));
        QCOMPARE(rec.market.riseCount, 1);
        QCOMPARE(rec.themes[0].sectorName, QString("锂电池"));
    }

    // Every answer and every failure names the request it belongs to, whatever order the
    // replies come in; a request sent from inside a handler does not change the name the
    // handler reads, and outside of the signals no request is named.
    void answersAndFailuresNameTheirRequest()
    {
        ScriptedReply comp{200, R"({"success":true,"data":{"basic_info":{"stock_code":"300750"}}})"};
        comp.delayMs = 400;
        ScriptedReply failed{500, R"({"error":"维护中"})"};
        failed.delayMs = 200;
        ScriptedReply silent;
        silent.noAnswer = true;
        server.scriptReply("GET", "/stockhelper/stock/comprehensive", comp);
        server.scriptReply("GET", "/stockhelper/market/statistics", failed);
        server.scriptReply("GET", "/stockhelper/theme_stocks", {200, R"({"success":true,"data":[{"sector_name":"锂电池"}]})"});
        server.scriptReply("GET", "/stockhelper/config", silent);
        server.scriptReply("POST", "/stockhelper/config", {200, R"({"success":false,"error":"拒绝"})", "application/json", 100});
        StockApiClient client;
        client.setRequestTimeout(700);
        Recorder rec(&client);
        quint64 inner = 0;
        quint64 outerAfterInner = 0;
        connect(&client, &StockApiClient::comprehensiveInfoReceived, this, [&] {
            inner = client.getSoftwareList();
            outerAfterInner = client.requestId();
        });
        const quint64 comprehensive = client.getComprehensiveInfo("300750");
        const quint64 market = client.getMarketStatistics();
        const quint64 themes = client.getThemeStocks("300750");
        const quint64 load = client.loadConfig();
        const quint64 save = client.saveConfig("tdx", "V7.65", "9.30.72", "1D6C2A0", "0217A4C8");
        const QList<quint64> sent{comprehensive, market, themes, load, save};
        QCOMPARE(QSet<quint64>(sent.begin(), sent.end()).size(), sent.size());
        QVERIFY(!sent.contains(0));
        QVERIFY2(rec.wait(7, 8000), qPrintable(rec.events.join(" ; ")));
        QCOMPARE(rec.events.size(), 7);
        QMap<QString, quint64> idOf;
        for (int i = 0; i < rec.events.size(); ++i)
            idOf.insert(rec.events.at(i), rec.ids.at(i));
        QCOMPARE(idOf.value("themeStocksReceived(1)"), themes);
        QCOMPARE(idOf.value("queryError(拒绝|)"), save);
        QCOMPARE(idOf.value("stockHelperConfigSaved(0)"), save);
        QCOMPARE(idOf.value("queryError(维护中|marketStatistics)"), market);
        QCOMPARE(idOf.value("comprehensiveInfoReceived(300750)"), comprehensive);
        QCOMPARE(idOf.value("softwareListReceived(4|3)"), inner);
        QCOMPARE(idOf.value("queryError(请求超时|configLoad)"), load);
        // The first sent is answered after the later ones.
        QVERIFY2(rec.events.indexOf("comprehensiveInfoReceived(300750)") > rec.events.indexOf("themeStocksReceived(1)"),
                 qPrintable(rec.events.join(" ; ")));
        QVERIFY(inner != 0 && !sent.contains(inner));
        QCOMPARE(outerAfterInner, comprehensive);
        QCOMPARE(client.requestId(), quint64(0));
    }

    // What a hostile or broken service may send, through the real client: each ends in one
    // bounded answer or one failure with its message, and the event loop keeps answering.
    void hostileReplies_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("chunked");     // sent without a Content-Length
        QTest::addColumn<QByteArray>("encoding"); // a Content-Encoding the client did not ask for
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("measure");  // what of the answer to check, see hostileReplies
        QTest::addColumn<int>("size");

        const QString small = "queryError(服务器回复过大 (超过 256 KB)，已拒绝|%1)";
        const QString list = "queryError(服务器回复过大 (超过 4 MB)，已拒绝|%1)";
        const QByteArray hugeName = comprehensiveWith(R"("stock_name":)" + longText(20 * 1024 * 1024));
        QTest::newRow("comprehensive over the bound, length announced")
            << int(Comprehensive) << hugeName << false << QByteArray() << QStringList{small.arg("comprehensiveInfo")} << "" << 0;
        QTest::newRow("comprehensive over the bound, no length")
            << int(Comprehensive) << hugeName << true << QByteArray() << QStringList{small.arg("comprehensiveInfo")} << "" << 0;
        QTest::newRow("limit-up detail over the bound, no length")
            << int(LimitUp) << hugeName << true << QByteArray() << QStringList{small.arg("limitUpDetailInfo")} << "" << 0;
        QTest::newRow("blacklist check over the bound: only the failure")
            << int(Check) << hugeName << false << QByteArray() << QStringList{small.arg("checkBlacklist")} << "" << 0;
        QTest::newRow("note save over the bound")
            << int(DynamicSave) << hugeName << true << QByteArray() << QStringList{small.arg("dynamicAnalysisSave")} << "" << 0;
        QTest::newRow("theme list over its bound, no length")
            << int(Themes) << themeList(60000) << true << QByteArray() << QStringList{list.arg("themeStocks")} << "" << 0;
        QTest::newRow("note list over its bound, length announced")
            << int(Dynamic) << noteOf("\"t\"", longText(5 * 1024 * 1024)) << false << QByteArray()
            << QStringList{list.arg("dynamicAnalysis")} << "" << 0;
        // Compressed to 20 KB, 20 MB unpacked: asked uncompressed, it is never unpacked.
        QTest::newRow("compressed body")
            << int(Comprehensive) << deflated(hugeName) << false << QByteArray("deflate")
            << QStringList{"queryError(JSON解析错误: *|)"} << "" << 0;
        // Each duplicate's value stays in memory: only the bound limits what they cost.
        QTest::newRow("duplicate keys within the bound")
            << int(Comprehensive) << comprehensiveWith(R"("stock_name":)" + longText(200 * 1024) + R"(,"stock_name":"贵州茅台")")
            << false << QByteArray() << QStringList{"comprehensiveInfoReceived(600519)"} << "name" << 4;
        QTest::newRow("duplicate keys over the bound")
            << int(Comprehensive)
            << comprehensiveWith(R"("region":)" + longText(200 * 1024) + R"(,"region":)" + longText(200 * 1024) + R"(,"region":"贵州")")
            << false << QByteArray() << QStringList{small.arg("comprehensiveInfo")} << "" << 0;
        QByteArray texts;
        for (const char *key : {"stock_name", "region", "industry", "business", "description", "report_quarter"})
            texts += '"' + QByteArray(key) + "\":" + longText(20000) + ',';
        texts.chop(1);
        QByteArray body = comprehensiveWith(texts);
        body.insert(body.size() - 2, R"(,"limit_stats":{"price_trend":)" + longText(20000) + R"(,"trend_signals":)" + longText(20000) + "}");
        QTest::newRow("long texts cut") << int(Comprehensive) << body << false << QByteArray()
                                        << QStringList{"comprehensiveInfoReceived(600519)"} << "texts" << 0;
        QTest::newRow("30,000 themes") << int(Themes) << themeList(30000) << false << QByteArray()
                                       << QStringList{"themeStocksReceived(30000)"} << "sectors" << 30000;
        QTest::newRow("long theme texts")
            << int(Themes)
            << R"({"success":true,"data":[{"sector_name":)" + longText(1000000) + R"(,"desc":)" + longText(2000000) + "}]}"
            << true << QByteArray() << QStringList{"themeStocksReceived(1)"} << "theme texts" << 0;
        QByteArray million;
        for (int i = 0; i < 500000; ++i)
            million += "1、";
        QTest::newRow("1 M-character note") << int(Dynamic) << noteOf(longText(100000), '"' + million + '"') << false
                                            << QByteArray() << QStringList{"dynamicAnalysisReceived(1)"} << "note" << 0;
    }
    void hostileReplies()
    {
        QFETCH(int, op);
        QFETCH(QByteArray, body);
        QFETCH(bool, chunked);
        QFETCH(QByteArray, encoding);
        QFETCH(QStringList, expected);
        QFETCH(QString, measure);
        QFETCH(int, size);
        const Route route = routeOf(op);
        ScriptedReply reply{200, body.toStdString()};
        reply.chunked = chunked;
        if (!encoding.isEmpty())
            reply.headers.push_back({"Content-Encoding", encoding.toStdString()});
        server.scriptReply(route.method, route.path, reply);
        StockApiClient client;
        Recorder rec(&client);
        int sectors = -1;
        // The theme dialog's rule runs in the answer's own event, inside the measured time.
        connect(&client, &StockApiClient::themeStocksReceived, this,
                [&sectors](const QList<ThemeStockInfo> &themes) { sectors = floatingdialogrules::distinctSectorNames(themes).size(); });
        LoopProbe probe;
        probe.start();
        invoke(client, op);
        QVERIFY(rec.wait(1, 8000));
        probe.stop();
        QVERIFY2(stocktest::matches(rec.events, expected), qPrintable(rec.events.join(" ; ")));
        // No stretch of work holds the loop for 100 ms; the wall-clock gap, which a loaded
        // machine lengthens by running others, still stays far from a freeze.
        const QString pauses = QString("busy %1 ms, gap %2 ms").arg(probe.longestBusyMs()).arg(probe.longestPauseMs());
        QVERIFY2(probe.longestBusyMs() < 100, qPrintable(pauses));
        QVERIFY2(probe.longestPauseMs() < 1000, qPrintable(pauses));
        QCOMPARE(only().header("Accept-Encoding"), std::string("identity"));

        const StockInfo &b = rec.comprehensive.basicInfo;
        if (measure == "name") {
            QCOMPARE(b.stockName.size(), size);
        } else if (measure == "texts") {
            for (const QString &text : {b.stockName, b.region, b.industry, b.reportQuarter, rec.comprehensive.limitStats.priceTrend})
                QCOMPARE(text.size(), stockjson::kMaxShortTextLength + 1);
            QCOMPARE(b.business.size(), stockjson::kMaxLongTextLength + 1);
            QCOMPARE(b.description.size(), stockjson::kMaxLongTextLength + 1);
            QCOMPARE(rec.comprehensive.limitStats.trendSignals.size(), stockjson::kMaxLongTextLength + 1);
        } else if (measure == "sectors") {
            QCOMPARE(sectors, size);
        } else if (measure == "theme texts") {
            QCOMPARE(rec.themes.at(0).sectorName.size(), stockjson::kMaxShortTextLength + 1);
            QCOMPARE(rec.themes.at(0).desc.size(), stockjson::kMaxLongTextLength + 1);
        } else if (measure == "note") {
            QCOMPARE(rec.notes.at(0).title.size(), stockjson::kMaxNoteTitleLength + 1);
            QCOMPARE(rec.notes.at(0).content.size(), stockjson::kMaxNoteContentLength + 1);
        }
    }

    void deletedClientEmitsNothingMore()
    {
        ScriptedReply slow{200, R"({"success":true,"data":[]})"};
        slow.delayMs = 300;
        server.scriptReply("GET", "/stockhelper/theme_stocks", slow);
        server.scriptReply("GET", "/stockhelper/software_list", slow);
        auto *client = new StockApiClient;
        client->setRequestTimeout(100);
        QStringList seen;
        connect(client, &StockApiClient::queryError, this, [&seen](const QString &e) { seen << e; });
        connect(client, &StockApiClient::themeStocksReceived, this, [&seen] { seen << "themes"; });
        client->getThemeStocks("600519");
        client->getSoftwareList();
        QVERIFY(testsupport::waitFor([this] { return server.requestsTo("/stockhelper/software_list").size() == 1; }, 1000));
        delete client;
        QTest::qWait(450);
        QVERIFY2(seen.isEmpty(), qPrintable(seen.join(";")));
    }

    // A reply already in and still being read when its client goes: nothing comes of it.
    void clientDeletedWhileReadingEmitsNothing()
    {
        server.scriptReply("GET", "/stockhelper/theme_stocks", {200, themeList(20000).toStdString()});
        QPointer<StockApiClient> client = new StockApiClient;
        QStringList seen;
        connect(client, &StockApiClient::themeStocksReceived, this, [&seen] { seen << "themes"; });
        connect(client, &StockApiClient::queryError, this, [&seen](const QString &e) { seen << e; });
        client->getThemeStocks("600519");
        const QList<QNetworkReply *> replies = client->findChildren<QNetworkReply *>();
        QCOMPARE(replies.size(), 1);
        // Connected after the client's own handler, which has started the reading by then.
        connect(replies.first(), &QNetworkReply::finished, this, [&client] { delete client.data(); });
        QVERIFY(testsupport::waitFor([&client] { return client.isNull(); }, 3000));
        QTest::qWait(300);
        QVERIFY2(seen.isEmpty(), qPrintable(seen.join(";")));
    }

    void handlerMayDeleteTheClient()
    {
        server.scriptReply("GET", "/stockhelper/blacklist/check/600519", {200, R"({"success":false,"error":"拒绝"})"});
        QPointer<StockApiClient> client = new StockApiClient;
        QStringList seen;
        connect(client, &StockApiClient::queryError, this, [&seen, &client](const QString &e) {
            seen << e;
            delete client.data();
        });
        connect(client, &StockApiClient::checkBlacklistFinished, this, [&seen] { seen << "finished"; });
        client->checkBlacklist("600519");
        QVERIFY(testsupport::waitFor([&client] { return client.isNull(); }, 2000));
        QTest::qWait(30);
        QCOMPARE(seen, QStringList{"拒绝"});
    }
};

VELARIX_BASE_TEST_MAIN(TestStockApiClient)
#include "tst_stockapiclient.moc"
