#include "app/clock.h"
#include "app/configmanager.h"
#include "devserver.h"
#include "net/authmanager.h"
#include "net/stockapiclient.h"
#include "stock/marketstatisticswidget.h"
#include "testsupport.h"

#include <QApplication>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>

#include <memory>

namespace {

const char kRoute[] = "/stockhelper/market/statistics";

QJsonObject board(const QString &name, double change, double bid, double ask, const QString &date = "2026-12-16")
{
    return {{"trading_date", date}, {"stock_code", "002888"}, {"stock_name", name}, {"board_count", 5},
            {"opening_change", 6.85}, {"price_change", change}, {"low_change", -1.5}, {"high_change", 10.0},
            {"bid_volume", bid}, {"ask_volume", ask}, {"ranking", 1}};
}

std::string marketBody(const QString &updateTime, int riseCount, const QJsonArray &topBoards)
{
    const QJsonObject stats{{"trading_date", "2026-12-16"}, {"update_time", updateTime}, {"rise_count", riseCount},
                            {"fall_count", 1874}, {"limit_up_count", 68}, {"limit_down_count", 7},
                            {"consecutive_board_count", 14}, {"broken_board_count", 21},
                            {"yesterday_board_count", 59}, {"board_promotion_rate", 23.73},
                            {"board_open_premium_rate", 2.86}, {"first_board_open_premium_rate", 1.94},
                            {"board_premium_rate", 4.15}, {"first_board_premium_rate", -3.02},
                            {"sealing_rate", 76.4}, {"dow_jones_change", 0.38}, {"nasdaq_change", -0.72},
                            {"hsi_change", 1.15}, {"hstech_change", 1.86}, {"a50_change", 0.0},
                            {"bse50_change", -1.27}, {"shanghai_change", 0.52}, {"cyb_change", 1.33}};
    const QJsonObject root{{"success", true}, {"data", QJsonObject{{"market_stats", stats}, {"top_boards", topBoards}}}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact).toStdString();
}

QJsonArray twoBoards()
{
    // The leader's bid volume needs more than 32 bits; its ask is empty, so it is sealed.
    return {board("<b>惠威科技</b>", 10.0, 5368709120.0, 0), board("梅雁吉祥", -3.2, 1200, 3400)};
}

ScriptedReply ok(const std::string &body, int delayMs = 0)
{
    ScriptedReply r;
    r.body = body;
    r.delayMs = delayMs;
    return r;
}

} // namespace

class TestMarketStatisticsWidget : public QObject {
    Q_OBJECT

    DevServer server;
    std::unique_ptr<AuthManager> auth;
    std::unique_ptr<QTabWidget> tabs;
    MarketStatisticsWidget *page = nullptr;

    int requestCount() const { return int(server.requestsTo(kRoute).size()); }
    QString value(const char *name) const { return page->findChild<QLabel *>(name)->text(); }
    QString style(const char *name) const { return page->findChild<QLabel *>(name)->styleSheet(); }
    QLabel *staleLabel() const { return page->findChild<QLabel *>("staleLabel"); }
    QTableWidget *table() const { return page->findChild<QTableWidget *>("boardRankingTable"); }
    QString cell(int row, int column) const
    {
        const QTableWidgetItem *item = table()->item(row, column);
        return item ? item->text() : QStringLiteral("<none>");
    }
    bool settled() { return testsupport::waitFor([this] { return !page->isRequestOut(); }, 3000); }

    // Shows the market tab and waits for the answer to the one request that goes out.
    void showMarketTab()
    {
        tabs->setCurrentIndex(1);
        QVERIFY(settled());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(server.start());
        QString url = QString::fromStdString(server.baseUrl());
        url.chop(1);
        ConfigManager::instance()->setServerUrl(url);
        ConfigManager::instance()->setMarketStatsValueFontSize(14);
        ConfigManager::instance()->sync();
        // A Wednesday morning: the ranking dated that day is current.
        Clock::setSource([] { return QDateTime(QDate(2026, 12, 16), QTime(10, 0, 10)); });
        auth = std::make_unique<AuthManager>();
        auth->loadAuthConfig();
        auth->setRequestTimeoutMs(2000);
        QVERIFY(auth->login("demo@example.com", "demo1234", "", ""));
        QVERIFY(testsupport::waitFor([this] { return auth->isAuthenticated(); }));
    }

    void cleanupTestCase() { Clock::setSource({}); }

    void init()
    {
        server.clearScripts();
        tabs = std::make_unique<QTabWidget>();
        page = new MarketStatisticsWidget;
        page->setAuthManager(auth.get());
        tabs->addTab(new QWidget, "news");
        tabs->addTab(page, "market");
        // As the main window does on every switch to the tab.
        connect(tabs.get(), &QTabWidget::currentChanged, page, [this](int index) {
            if (index == 1)
                page->onRefreshTimerTimeout();
        });
        tabs->resize(700, 600);
        tabs->show();
        server.clearRequests();
    }

    void cleanup()
    {
        tabs.reset();
        page = nullptr;
    }

    void beforeTheFirstReplyEverythingIsBlank()
    {
        QCOMPARE(value("riseCountValue"), QString("--"));
        QCOMPARE(value("cybValue"), QString("--"));
        QCOMPARE(page->findChild<QProgressBar *>("sealingRateProgressBar")->value(), 0);
        QCOMPARE(value("boardRankingUpdateTimeLabel"), QString("更新时间: --"));
        QVERIFY(!staleLabel()->isVisible());
    }

    void firstFill()
    {
        server.scriptReply("GET", kRoute, ok(marketBody("2026-12-16 10:00:05", 3186, twoBoards())));
        showMarketTab();
        QCOMPARE(requestCount(), 1);

        QCOMPARE(value("riseCountValue"), QString("3186"));
        QCOMPARE(style("riseCountValue"), QString("color: #FF0000; font-weight: bold; font-size: 14pt;"));
        QCOMPARE(value("fallCountValue"), QString("1874"));
        QVERIFY(style("fallCountValue").contains("#00AA00"));
        QVERIFY(style("brokenBoardCountValue").contains("#00AA00"));
        QCOMPARE(value("nasdaqValue"), QString("-0.72%"));
        QVERIFY(style("nasdaqValue").contains("#00AA00"));
        QCOMPARE(value("a50Value"), QString("0.00%"));
        QVERIFY(style("a50Value").contains("#FF0000"));
        QCOMPARE(value("firstBoardPremiumRateValue"), QString("-3.02%"));
        QVERIFY(style("firstBoardPremiumRateValue").contains("#00AA00"));
        QCOMPARE(value("boardPromotionRateValue"), QString("23.73%"));
        QVERIFY(style("boardPromotionRateValue").contains("#007a00"));
        auto *bar = page->findChild<QProgressBar *>("sealingRateProgressBar");
        QCOMPARE(bar->value(), 76);
        QVERIFY(bar->styleSheet().contains("#4CAF50"));
        QCOMPARE(value("boardRankingUpdateTimeLabel"), QString("更新时间: 10:00:05"));

        QCOMPARE(cell(0, 0), QString("5板"));
        QCOMPARE(cell(0, 1), QString("<b>惠威科技</b>")); // the name as sent, never markup
        QCOMPARE(cell(0, 2), QString("涨停"));
        QVERIFY(table()->item(0, 2)->toolTip().contains("5368709120"));
        QCOMPARE(cell(1, 2), QString("-3.20%"));
        QCOMPARE(cell(1, 3), QString("6.85%"));
        for (int column = 0; column < 6; ++column) {
            QCOMPARE(cell(2, column), QString());
            QCOMPARE(table()->item(2, column)->textAlignment(), int(Qt::AlignCenter));
        }
        QVERIFY(!staleLabel()->isVisible());
    }

    // The figures take the width of their texts and the name column the rest of the row, in
    // each shown state: before the first reply, filled, and emptied as yesterday's.
    void rankingColumnsFitTheirContents()
    {
        QTableWidget *t = table();
        // The widest text of a column, header included, in the fonts it is drawn with.
        const auto textWidth = [t](int column) {
            QHeaderView *header = t->horizontalHeader();
            int widest = QFontMetrics(header->font()).horizontalAdvance(t->horizontalHeaderItem(column)->text());
            for (int row = 0; row < t->rowCount(); ++row) {
                if (const QTableWidgetItem *item = t->item(row, column)) {
                    const QFont font = item->data(Qt::FontRole).isValid() ? item->font() : t->font();
                    widest = qMax(widest, QFontMetrics(font).horizontalAdvance(item->text()));
                }
            }
            return widest;
        };
        const auto check = [t, textWidth](const char *state) {
            QCoreApplication::processEvents();
            QHeaderView *header = t->horizontalHeader();
            const int slack = 40; // more than a cell's own margins
            int total = 0;
            for (int c = 0; c < t->columnCount(); ++c) {
                const int size = header->sectionSize(c);
                const QString what = QStringLiteral("%1, column %2: %3 for a text %4 wide")
                                         .arg(state)
                                         .arg(c)
                                         .arg(size)
                                         .arg(textWidth(c));
                QVERIFY2(size >= textWidth(c), qPrintable(what));
                if (c == 1)
                    QVERIFY2(size > textWidth(c) + slack, qPrintable(what));
                else
                    QVERIFY2(size < textWidth(c) + slack, qPrintable(what));
                total += size;
            }
            QCOMPARE(total, t->viewport()->width());
        };
        check("before a reply");
        server.scriptReply("GET", kRoute, ok(marketBody("2026-12-16 10:00:05", 3186, twoBoards())));
        showMarketTab();
        QCOMPARE(cell(0, 1), QString("<b>惠威科技</b>"));
        check("filled");
        server.scriptReply("GET", kRoute, ok(marketBody("2026-12-16 10:00:25", 3186,
                                                        QJsonArray{board("惠威科技", 10.0, 100, 0, "2026-12-15")})));
        page->onRefreshTimerTimeout();
        QVERIFY(settled());
        QCOMPARE(cell(0, 1), QString("<none>"));
        check("yesterday's ranking");
    }

    void refreshRule_data()
    {
        QTest::addColumn<bool>("tabShown");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("requests");
        QTest::newRow("tab hidden") << false << true << 0;
        QTest::newRow("signed out") << true << false << 0;
        QTest::newRow("shown and signed in") << true << true << 1;
    }
    void refreshRule()
    {
        QFETCH(bool, tabShown);
        QFETCH(bool, signedIn);
        QFETCH(int, requests);
        AuthManager nobody;
        if (!signedIn)
            page->setAuthManager(&nobody);
        if (tabShown) {
            // Showing the tab already asks when allowed: start from a settled page.
            tabs->setCurrentIndex(1);
            QVERIFY(settled());
            server.clearRequests();
        }
        page->onRefreshTimerTimeout();
        QVERIFY(settled());
        QCOMPARE(requestCount(), requests);
        page->setAuthManager(auth.get());
    }

    void aSlowReplyKeepsOneRequestOut()
    {
        server.scriptReply("GET", kRoute, ok(marketBody("2026-12-16 10:00:05", 3186, twoBoards()), 300));
        tabs->setCurrentIndex(1);
        QVERIFY(page->isRequestOut());
        tabs->setCurrentIndex(0);
        tabs->setCurrentIndex(1);
        page->onRefreshTimerTimeout();
        QVERIFY(settled());
        QCOMPARE(requestCount(), 1);
        QCOMPARE(value("riseCountValue"), QString("3186"));
        // Once answered, the next tick asks again.
        page->onRefreshTimerTimeout();
        QVERIFY(settled());
        QCOMPARE(requestCount(), 2);
    }

    void anotherCallersFailureIsNotThePages()
    {
        server.scriptReply("GET", kRoute, ok(marketBody("2026-12-16 10:00:05", 3186, twoBoards()), 300));
        ScriptedReply failure;
        failure.status = 503;
        server.scriptReply("GET", kRoute, failure);
        tabs->setCurrentIndex(1);
        QVERIFY(testsupport::waitFor([this] { return requestCount() == 1; }, 3000));
        QSignalSpy failed(page->client(), &StockApiClient::queryError);
        page->client()->getMarketStatistics(QString());
        QVERIFY(failed.wait(3000));
        QVERIFY(page->isRequestOut());
        QVERIFY(!staleLabel()->isVisible());
        QVERIFY(settled());
        QCOMPARE(value("riseCountValue"), QString("3186"));
        QVERIFY(!staleLabel()->isVisible());
    }

    void anOlderReplyNeverOverwritesANewerOne()
    {
        server.scriptReply("GET", kRoute, ok(marketBody("2026-12-16 10:00:05", 3186, twoBoards())));
        server.scriptReply("GET", kRoute, ok(marketBody("2026-12-16 09:59:00", 1111, QJsonArray{})));
        showMarketTab();
        page->onRefreshTimerTimeout();
        QVERIFY(settled());
        QCOMPARE(requestCount(), 2);
        QCOMPARE(value("riseCountValue"), QString("3186"));
        QCOMPARE(value("boardRankingUpdateTimeLabel"), QString("更新时间: 10:00:05"));
        QCOMPARE(cell(0, 2), QString("涨停"));
    }

    void aFailureMarksTheValuesStale_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("error");
        QTest::newRow("server error") << 500 << R"({"success": false, "error": "<b>维护中</b>"})" << "<b>维护中</b>";
        QTest::newRow("refused") << 200 << R"({"success": false, "error": "暂无数据"})" << "暂无数据";
        QTest::newRow("not json") << 200 << "<html>" << "解析市场统计数据失败";
        // The ticks while it waits add nothing; its own time-out ends it.
        QTest::newRow("no answer") << 0 << "" << "请求超时";
    }
    void aFailureMarksTheValuesStale()
    {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(QString, error);
        server.scriptReply("GET", kRoute, ok(marketBody("2026-12-16 10:00:05", 3186, twoBoards())));
        ScriptedReply failure;
        failure.status = status;
        failure.body = body.toStdString();
        failure.noAnswer = status == 0;
        server.scriptReply("GET", kRoute, failure);
        showMarketTab();
        page->client()->setRequestTimeout(500);
        page->onRefreshTimerTimeout();
        page->onRefreshTimerTimeout();
        page->onRefreshTimerTimeout();
        QVERIFY(settled());
        page->client()->setRequestTimeout(StockApiClient::DefaultTimeoutMs);
        QCOMPARE(requestCount(), 2);

        QVERIFY(staleLabel()->isVisible());
        QCOMPARE(staleLabel()->textFormat(), Qt::PlainText);
        QVERIFY2(staleLabel()->text().contains("10:00:05"), qPrintable(staleLabel()->text()));
        QVERIFY2(staleLabel()->text().contains(error), qPrintable(staleLabel()->text()));
        QCOMPARE(value("riseCountValue"), QString("3186"));

        // The next good reply takes the mark away.
        server.scriptReply("GET", kRoute, ok(marketBody("2026-12-16 10:00:35", 3190, twoBoards())));
        page->onRefreshTimerTimeout();
        QVERIFY(settled());
        QVERIFY(!staleLabel()->isVisible());
        QCOMPARE(value("riseCountValue"), QString("3190"));
    }

    void aFailureBeforeAnyValueSaysSo()
    {
        ScriptedReply failure;
        failure.status = 503;
        server.scriptReply("GET", kRoute, failure);
        showMarketTab();
        QVERIFY(staleLabel()->isVisible());
        QVERIFY(staleLabel()->text().startsWith("⚠ 市场统计获取失败"));
        QCOMPARE(value("riseCountValue"), QString("--"));
    }

    void anEmptyRankingClearsTheRows()
    {
        server.scriptReply("GET", kRoute, ok(marketBody("2026-12-16 10:00:05", 3186, twoBoards())));
        server.scriptReply("GET", kRoute, ok(marketBody("2026-12-16 10:00:35", 3190, QJsonArray{})));
        showMarketTab();
        QCOMPARE(cell(0, 2), QString("涨停"));
        page->onRefreshTimerTimeout();
        QVERIFY(settled());
        QCOMPARE(value("boardRankingUpdateTimeLabel"), QString("更新时间: 10:00:35"));
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 6; ++column)
                QCOMPARE(cell(row, column), QString());
    }

    void yesterdaysRankingIsNotShownOnATradingMorning()
    {
        const QJsonArray old{board("惠威科技", 10.0, 100, 0, "2026-12-15")};
        server.scriptReply("GET", kRoute, ok(marketBody("2026-12-16 10:00:05", 3186, old)));
        showMarketTab();
        QCOMPARE(table()->showGrid(), false);
        QCOMPARE(table()->item(0, 1), nullptr);
    }

    // Signed out, the page asks no more: what it shows is marked as no longer current.
    void signingOutMarksTheValuesStale()
    {
        server.scriptReply("GET", kRoute, ok(marketBody("2026-12-16 10:00:05", 3186, twoBoards())));
        showMarketTab();
        QVERIFY(!staleLabel()->isVisible());
        emit auth->sessionExpired();
        QVERIFY(staleLabel()->isVisible());
        QVERIFY(staleLabel()->text().contains("10:00:05"));
    }

    void aNewValueSizeAppliesAtOnce()
    {
        server.scriptReply("GET", kRoute, ok(marketBody("2026-12-16 10:00:05", 3186, twoBoards())));
        showMarketTab();
        ConfigManager::instance()->setMarketStatsValueFontSize(20);
        page->applyFontSettings();
        ConfigManager::instance()->setMarketStatsValueFontSize(14);
        QCOMPARE(style("riseCountValue"), QString("color: #FF0000; font-weight: bold; font-size: 20pt;"));
        QVERIFY(style("cybValue").contains("font-size: 20pt;"));
    }

    // A frameless window (the compact mode) is moved by dragging the page, but not from its
    // 8-pixel border, where resizing belongs; a framed window never.
    void draggingTheWindow_data()
    {
        QTest::addColumn<bool>("frameless");
        QTest::addColumn<int>("pressX");
        QTest::addColumn<bool>("moves");
        QTest::newRow("frameless, inside") << true << 100 << true;
        QTest::newRow("frameless, on the border") << true << 5 << false;
        QTest::newRow("framed") << false << 100 << false;
    }
    void draggingTheWindow()
    {
        QFETCH(bool, frameless);
        QFETCH(int, pressX);
        QFETCH(bool, moves);
        QWidget top;
        top.setWindowFlag(Qt::FramelessWindowHint, frameless);
        MarketStatisticsWidget dragged(&top);
        top.resize(500, 600);
        top.move(200, 100);
        top.show();
        const QPoint start = top.pos();
        const QPoint at(pressX, 200);
        QTest::mousePress(&dragged, Qt::LeftButton, Qt::NoModifier, at);
        QMouseEvent move(QEvent::MouseMove, at + QPoint(40, 30), dragged.mapToGlobal(at + QPoint(40, 30)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&dragged, &move);
        QTest::mouseRelease(&dragged, Qt::LeftButton, Qt::NoModifier, at + QPoint(40, 30));
        QCOMPARE(top.pos() != start, moves);
        if (moves)
            QCOMPARE(top.pos(), start + QPoint(40, 30));
    }
};

VELARIX_TEST_MAIN(TestMarketStatisticsWidget)
#include "tst_marketstatisticswidget.moc"
