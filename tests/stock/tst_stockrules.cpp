// The stock page's widget-free rules: queried codes, linkage modes, hotkey names, query
// error texts and the inline badge.

#include "stock/stockrules.h"
#include "basetestsupport.h"

using namespace stockrules;

class TestStockRules : public QObject {
    Q_OBJECT
private slots:
    void queriedCodes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("queried");
        QTest::newRow("Shanghai main board") << "600519" << true;
        QTest::newRow("star market") << "688981" << true;
        QTest::newRow("Shenzhen main board") << "000001" << true;
        QTest::newRow("growth board") << "300750" << true;
        QTest::newRow("Beijing 92") << "920002" << true;
        QTest::newRow("Beijing old 8") << "830799" << false;
        QTest::newRow("Beijing old 4") << "430047" << false;
        QTest::newRow("9 without 2") << "900901" << false;
        QTest::newRow("fund 5") << "510300" << false;
        QTest::newRow("empty") << "" << false;
    }
    void queriedCodes()
    {
        QFETCH(QString, code);
        QFETCH(bool, queried);
        QCOMPARE(isQueriedCode(code), queried);
    }

    void answerCodes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("digits");
        QTest::newRow("plain") << "600519" << "600519";
        QTest::newRow("market prefix") << "sh600519" << "600519";
        QTest::newRow("market suffix") << "600519.SH" << "600519";
        QTest::newRow("none") << "" << "";
        QTest::newRow("no digits") << "ETF" << "";
    }
    void answerCodes()
    {
        QFETCH(QString, code);
        QFETCH(QString, digits);
        QCOMPARE(answerCode(code), digits);
    }

    // One rule for every reply that names a stock: the digits decide.
    void sameStockRule_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("same");
        QTest::newRow("plain") << "600519" << "600519" << true;
        QTest::newRow("market prefix") << "sh600519" << "600519" << true;
        QTest::newRow("market suffix") << "600519.SH" << "600519" << true;
        QTest::newRow("another stock") << "000001" << "600519" << false;
        QTest::newRow("another stock with prefix") << "sz000001" << "600519" << false;
        QTest::newRow("reply names none") << "" << "600519" << false;
        QTest::newRow("no stock shown") << "600519" << "" << false;
        QTest::newRow("neither") << "" << "" << false;
    }
    void sameStockRule()
    {
        QFETCH(QString, reply);
        QFETCH(QString, shown);
        QFETCH(bool, same);
        QCOMPARE(sameStock(reply, shown), same);
    }

    void detailFailures_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("answer");
        QTest::newRow("no record") << "LIMIT UP RECORD NOT FOUND: 600868 2026-06-12" << true;
        QTest::newRow("server error") << "网络错误 [500]: Internal Server Error" << false;
        QTest::newRow("no connection") << "网络错误 [1]: Connection refused" << false;
        QTest::newRow("time-out") << "请求超时" << false;
    }
    void detailFailures()
    {
        QFETCH(QString, error);
        QFETCH(bool, answer);
        QCOMPARE(isDetailAnswer(error), answer);
    }

    void linkage_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("software");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("name");
        const QString none = QStringLiteral("不联动");
        const QString tdxToThs = QStringLiteral("通➜同 (通达信 ➜ 同花顺)");
        const QString thsToTdx = QStringLiteral("同➜通 (同花顺 ➜ 通达信)");
        const QString tdxToTdx = QStringLiteral("通➜通 (通达信 ➜ 其他通达信)");
        QTest::newRow("0 tdx") << 0 << "tdx" << "" << none;
        QTest::newRow("0 ths") << 0 << "ths" << "" << none;
        QTest::newRow("1 tdx sends to ths") << 1 << "tdx" << "ths" << tdxToThs;
        QTest::newRow("1 ths sends nothing") << 1 << "ths" << "" << tdxToThs;
        QTest::newRow("2 ths sends to tdx") << 2 << "ths" << "tdx" << thsToTdx;
        QTest::newRow("2 tdx sends nothing") << 2 << "tdx" << "" << thsToTdx;
        QTest::newRow("3 tdx sends back to tdx") << 3 << "tdx" << "tdx" << tdxToTdx;
        QTest::newRow("3 ths sends nothing") << 3 << "ths" << "" << tdxToTdx;
        QTest::newRow("4 unknown") << 4 << "tdx" << "" << QStringLiteral("未知模式");
        QTest::newRow("-1 unknown") << -1 << "ths" << "" << QStringLiteral("未知模式");
        QTest::newRow("1 with another program") << 1 << "xyz" << "" << tdxToThs;
    }
    void linkage()
    {
        QFETCH(int, mode);
        QFETCH(QString, software);
        QFETCH(QString, target);
        QFETCH(QString, name);
        QCOMPARE(linkageTarget(mode, software), target);
        QCOMPARE(linkageModeName(mode), name);
    }

    void switchButton_data()
    {
        QTest::addColumn<QString>("software");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<QString>("followed");
        QTest::newRow("tdx") << "tdx" << "通" << "当前: 通达信\n点击切换到同花顺并开启自动刷新" << "tdx";
        QTest::newRow("ths") << "ths" << "同" << "当前: 同花顺\n点击切换到通达信并开启自动刷新" << "ths";
        QTest::newRow("other") << "THS" << "切" << "点击切换联动软件并开启自动刷新" << "tdx";
        QTest::newRow("empty") << "" << "切" << "点击切换联动软件并开启自动刷新" << "tdx";
    }
    void switchButton()
    {
        QFETCH(QString, software);
        QFETCH(QString, text);
        QFETCH(QString, tip);
        QFETCH(QString, followed);
        QCOMPARE(switchButtonText(software), text);
        QCOMPARE(switchButtonToolTip(software), tip);
        QCOMPARE(normalizedSoftware(software), followed);
    }

    void hotkeyNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("key");
        QTest::newRow("F13") << "F13" << int(Qt::Key_F13);
        QTest::newRow("F18") << "F18" << int(Qt::Key_F18);
        QTest::newRow("F24") << "F24" << int(Qt::Key_F24);
        QTest::newRow("F12 is not in the table") << "F12" << int(Qt::Key_Tab);
        QTest::newRow("F25 is not in the table") << "F25" << int(Qt::Key_Tab);
        QTest::newRow("Tab") << "Tab" << int(Qt::Key_Tab);
        QTest::newRow("Tilde") << "Tilde" << int(Qt::Key_AsciiTilde);
        QTest::newRow("HomePage is Home") << "HomePage" << int(Qt::Key_Home);
        QTest::newRow("Search") << "Search" << int(Qt::Key_Search);
        QTest::newRow("LauchMail as stored") << "LauchMail" << int(Qt::Key_LaunchMail);
        QTest::newRow("LaunchMail spelled right is unknown") << "LaunchMail" << int(Qt::Key_Tab);
        QTest::newRow("Launch") << "Launch" << int(Qt::Key_Launch0);
        QTest::newRow("names are case-sensitive") << "tab" << int(Qt::Key_Tab);
        QTest::newRow("f13 lower case") << "f13" << int(Qt::Key_Tab);
        QTest::newRow("a combination") << "Ctrl+F13" << int(Qt::Key_Tab);
        QTest::newRow("empty") << "" << int(Qt::Key_Tab);
    }
    void hotkeyNames()
    {
        QFETCH(QString, name);
        QFETCH(int, key);
        QCOMPARE(int(hotkeyKey(name)), key);
    }

    void queryErrors_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("reset");
        const QString e100 = QString(100, QLatin1Char('x'));
        const QString e120 = QString(120, QLatin1Char('y'));
        const QString e50 = QString(50, QLatin1Char('z'));
        const QString e60 = QString(60, QLatin1Char('w'));
        QTest::newRow("comprehensive not found") << "RECORD NOT FOUND" << "" << "600519" << "600519无数据" << true;
        QTest::newRow("typed comprehensive no data") << "股票 830799 无数据" << "comprehensiveInfo" << "830799"
                                                    << "830799无数据" << true;
        QTest::newRow("ETF without a code") << "ETF不支持" << "" << "" << "该股票无数据" << true;
        QTest::newRow("not found is case-sensitive") << "not found" << "" << "600519" << "查询失败: not found" << false;
        QTest::newRow("time-out keeps the panels") << "请求超时" << "" << "600519" << "查询失败: 请求超时" << false;
        QTest::newRow("100 characters stay whole") << e100 << "" << "600519" << "查询失败: " + e100 << false;
        QTest::newRow("120 characters are cut to 100")
            << e120 << "comprehensiveInfo" << "600519" << "查询失败: " + e120.left(100) + "..." << false;
        QTest::newRow("limit-up not found") << "LIMIT UP RECORD NOT FOUND: 600519" << "limitUpDetailInfo" << "600519"
                                            << "涨停详情查询: 查无记录" << false;
        QTest::newRow("limit-up 50 characters stay whole")
            << e50 << "limitUpDetailInfo" << "600519" << "涨停详情查询: " + e50 << false;
        QTest::newRow("limit-up 60 characters are cut to 50")
            << e60 << "limitUpDetailInfo" << "600519" << "涨停详情查询: " + e60.left(50) + "..." << false;
        QTest::newRow("limit-up no data does not reset") << "无数据" << "limitUpDetailInfo" << "600519"
                                                         << "涨停详情查询: 无数据" << false;
        QTest::newRow("theme stocks no data does not reset") << "NOT FOUND" << "themeStocks" << "600519"
                                                             << "查询失败: NOT FOUND" << false;
        QTest::newRow("blacklist check no data does not reset") << "无数据" << "checkBlacklist" << "600519"
                                                                << "查询失败: 无数据" << false;
        QTest::newRow("notes ETF does not reset") << "ETF" << "dynamicAnalysis" << "510300" << "查询失败: ETF" << false;
    }
    void queryErrors()
    {
        QFETCH(QString, error);
        QFETCH(QString, type);
        QFETCH(QString, code);
        QFETCH(QString, status);
        QFETCH(bool, reset);
        const QueryErrorOutcome outcome = queryErrorOutcome(error, type, code);
        QCOMPARE(outcome.status, status);
        QCOMPARE(outcome.resetPanels, reset);
    }

    void inlineBadgeEscapesServerText()
    {
        const QString html = inlineBadge(42, QStringLiteral("<img src=x>12.5"), QStringLiteral("亿"));
        QCOMPARE(html, QStringLiteral("<b><span style='background-color: #790a79; color: white; display: inline-block; "
                                      "padding: 0px 2px; border-radius: 8px; width: 42px; text-align: center;'>"
                                      "&lt;img src=x&gt;12.5亿</span></b>"));
        QVERIFY(inlineBadge(10, "3.2", "%", kInlineGreen, "+").contains(">+3.2%</span>"));
        QVERIFY(inlineBadge(10, "3.2", "%", kInlineGreen, "+").contains("background-color: #007a00;"));
    }
};

VELARIX_BASE_TEST_MAIN(TestStockRules)
#include "tst_stockrules.moc"
