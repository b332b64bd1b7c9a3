// The stock page's panels and its limit-up detail pop-up against the stand-in service: what an
// answer shows (markup as text, ages by the clock, badges that belong to the stock on screen),
// and the detail query that is asked once per stock and date.

#include "../stockclient/stockclienttestutil.h"
#include "app/clock.h"
#include "fakeplatform.h"
#include "net/stockapiconfig.h"
#include "news/customnotification.h"
#include "stock/stockanalysiswidget.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScreen>
#include <QTextDocument>
#include <QTimer>

using testsupport::waitFor;

namespace {

const QDateTime kNow(QDate(2026, 6, 15), QTime(10, 30)); // a Monday
constexpr uint32_t kTdxPid = 4242;
constexpr uint64_t kModuleBase = 0x10000000;
constexpr uint64_t kCodeOffset = 0x100;

struct Answer {
    QString code = QStringLiteral("600868");
    QString name = QStringLiteral("梅雁吉祥");
    QString business = QStringLiteral("水力发电及电力销售");
    QString region = QStringLiteral("广东");
    QString marketCap = QStringLiteral("62.19");
    QString limitUpDate = QStringLiteral("2026-06-12");
    QString trend = QStringLiteral("上升趋势");
    QString signalList = QStringLiteral(R"(["多头排列"])");
    QString actualDate = QStringLiteral("2026-06-15");
    QString activity = QStringLiteral("88.9");
    QString quarter = QStringLiteral("三季报");
    QJsonObject basicChanges{};  // keys of "basic_info" sent otherwise
    QJsonObject statsChanges{};  // keys of "limit_stats" sent otherwise
};

void change(QJsonObject &part, const QJsonObject &changes)
{
    for (auto it = changes.begin(); it != changes.end(); ++it)
        part.insert(it.key(), it.value());
}

std::string comprehensiveJson(const Answer &a)
{
    QJsonObject basic{{"stock_code", a.code}, {"stock_name", a.name},     {"region", a.region},
                            {"industry", "电力"},    {"business", a.business}, {"market_cap", a.marketCap},
                            {"net_profit", "0.36"},  {"report_quarter", a.quarter}, {"float_shares", "18.98"},
                            {"yoy_growth", "35.61"}};
    QJsonObject stats{{"stock_code", a.code},          {"first_limit_up", 3},
                            {"first_limit_break", 2},        {"two_consecutive_limit", 2},
                            {"max_consecutive_limit", 4},    {"recent_limit_up_date", a.limitUpDate},
                            {"recent_limit_break_date", ""}, {"consecutive_break_count", 1},
                            {"thirty_day_gain", "46.27"},    {"first_limit_closing_rate", "66.7"},
                            {"ma5_price", "3.10"},           {"above_ma5", "1"},
                            {"ma5_consecutive_days", "5"},   {"increase_5d", "15.42"},
                            {"pre_rise", "2.31"},            {"rsi", "68.5"},
                            {"price_trend", a.trend},        {"trend_signals", a.signalList}};
    change(basic, a.basicChanges);
    change(stats, a.statsChanges);
    const QJsonObject opening{{"stock_code", a.code},        {"open_price", "3.43"},
                              {"limit_up_price", "3.61"},    {"opening_turnover", "0.52"},
                              {"opening_amount", "3200000"}, {"opening_gain", "4.62"},
                              {"auction_volume_ratio", "6.30"}, {"market_activity", a.activity},
                              {"actual_date", a.actualDate}};
    const QJsonObject reply{{"success", true},
                            {"data", QJsonObject{{"basic_info", basic}, {"limit_stats", stats}, {"opening_data", opening},
                                                 {"query_time", "2026-06-15 10:30:00"}}}};
    return QJsonDocument(reply).toJson(QJsonDocument::Compact).toStdString();
}

std::string detailJson(const QString &code, const QString &name, const QString &tradeDate)
{
    const QJsonObject d{{"trade_date", tradeDate},  {"stock_code", code},          {"stock_name", name},
                        {"days_times", "6/4"},      {"first_limit_time", "093512"}, {"last_limit_time", "141208"},
                        {"consecutive_days", 4},    {"open_times", 2},             {"current_price", "3.61"},
                        {"price_change_rate", "10.03"}, {"turnover_rate", "16.89"}, {"trading_amount", "498000000"},
                        {"seal_amount", "174300000"}, {"circulation_value", "6851780000"}, {"total_value", "6219000000"}};
    return QJsonDocument(QJsonObject{{"success", true}, {"data", d}}).toJson(QJsonDocument::Compact).toStdString();
}

QString shown(const QLabel *label)
{
    if (label->textFormat() == Qt::PlainText)
        return label->text();
    QTextDocument doc;
    doc.setHtml(label->text());
    return doc.toPlainText();
}

} // namespace

class TestStockPanels : public QObject {
    Q_OBJECT

    DevServer server;
    platform::FakeProcessAccess processes;
    platform::FakeWindowSystem windows;
    std::unique_ptr<StockAnalysisWidget> page;

    template <typename T>
    T *child(const char *name) const
    {
        T *w = page->findChild<T *>(QString::fromLatin1(name));
        if (!w)
            qWarning("no %s", name);
        return w;
    }
    QLabel *label(const char *name) const { return child<QLabel>(name); }
    QWidget *popup() const { return child<QWidget>("limitUpPopup"); }

    // The trading program shows the stock; the page's next poll reads it, asks the stand-in
    // service and shows its answer.
    bool show(const Answer &a)
    {
        server.scriptReply("GET", "/stockhelper/stock/comprehensive", {200, comprehensiveJson(a)});
        const QByteArray code = a.code.toLatin1();
        processes.poke(kTdxPid, kModuleBase + kCodeOffset, std::vector<uint8_t>(code.begin(), code.end()));
        page->onStockCodeChanged();
        const QString done = QStringLiteral("已更新 %1 综合信息").arg(a.code);
        if (waitFor([&] { return label("statusLabel")->text() == done; }, 3000))
            return true;
        qWarning() << "status:" << label("statusLabel")->text();
        return false;
    }

    // The pointer comes to rest on the recent limit-up value.
    void hover(bool on)
    {
        QLabel *value = label("recentLimitUpValueLabel");
        value->setAttribute(Qt::WA_UnderMouse, on);
        QEvent event(on ? QEvent::Enter : QEvent::Leave);
        QCoreApplication::sendEvent(value, &event);
    }

    size_t detailRequests() const { return server.requestsTo("/stockhelper/limit_up_stock").size(); }

private slots:
    void initTestCase()
    {
        registerStockMetaTypes();
        QVERIFY(server.start(0));
        stocktest::pointSettingsAt(server, QString());
        processes.addProcess(kTdxPid, "tdxw64.exe", "/opt/tdx/tdxw64.exe");
        processes.addModule(kTdxPid, "Viewthem64.dll", kModuleBase, 0x1000);
        StockApiConfig::instance()->setTdxOffsetAddr(QString::number(kCodeOffset, 16));
    }

    void init()
    {
        Clock::setSource([] { return kNow; });
        server.clearScripts();
        server.clearRequests();
        ConfigManager::instance()->setAutoRefresh(false); // the page starts still; the test switches it on
        page = std::make_unique<StockAnalysisWidget>(processes, windows);
        page->resize(420, 560);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        child<QCheckBox>("autoRefreshCheckBox")->setChecked(true); // follows the fake TDX
    }

    void cleanup()
    {
        page.reset();
        Clock::setSource({});
    }

    void markupInAnAnswerShowsAsText()
    {
        Answer a;
        a.name = QStringLiteral("<b>梅雁</b>&<img src=x>");
        a.business = QStringLiteral("<script>x</script>发电");
        a.region = QStringLiteral("<i>广东</i>");
        a.marketCap = QStringLiteral("<u>9</u>");
        a.trend = QStringLiteral("<h1>上升</h1>");
        a.signalList = QStringLiteral(R"(["<a href='x'>金叉</a>"])");
        a.quarter = QStringLiteral("<b>三季报</b><img src=x>");
        QVERIFY(show(a));
        QCOMPARE(shown(label("netProfitLabel")), QStringLiteral("净利润<b>三季报</b><img src=x>"));
        QCOMPARE(shown(label("companyNameLabel")), a.name + QStringLiteral(" 600868"));
        QCOMPARE(shown(label("businessLabel")), a.business);
        QCOMPARE(shown(label("regionLabel")), a.region);
        QCOMPARE(shown(label("marketCapValueLabel")), QStringLiteral("<u>9</u>亿"));
        QCOMPARE(shown(label("priceTrendValueLabel")), a.trend);
        QCOMPARE(shown(label("trendSignalsLabel")), QStringLiteral("<a href='x'>金叉</a>"));
    }

    void valuesOfAnAnswer()
    {
        QVERIFY(show(Answer()));
        QCOMPARE(shown(label("netProfitLabel")), QStringLiteral("净利润三季报"));
        QCOMPARE(shown(label("recentLimitUpValueLabel")), QStringLiteral("3天前涨停"));
        QVERIFY(!label("recentLimitUpValueLabel")->styleSheet().isEmpty());
        QCOMPARE(shown(label("openingAmountValueLabel")), QStringLiteral("3.20 百万"));
        QCOMPARE(shown(label("auctionVolumeRatioValueLabel")), QStringLiteral("6.30 倍"));
        QCOMPARE(shown(label("ma5StatusLabel")), QStringLiteral("开盘连续6天站上五日线"));
        QCOMPARE(child<QProgressBar>("marketActivityProgressBar")->value(), 88);
    }

    // A figure the service sends as a JSON number instead of a string shows its digits.
    void figuresSentAsNumbers_data()
    {
        QTest::addColumn<QString>("basic");  // changes to "basic_info", JSON
        QTest::addColumn<QString>("stats");  // changes to "limit_stats", JSON
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QString>("expected"); // the labels' texts joined by a blank
        const QStringList ma5{"ma5ConsecutiveDaysLabel", "ma5ConsecutiveDaysValueLabel"};
        QTest::newRow("days below the 5-day line") << "{}" << R"({"ma5_consecutive_days":7,"above_ma5":0})" << ma5
                                                   << "跌破5日线 7天";
        QTest::newRow("days above the 5-day line") << "{}" << R"({"ma5_consecutive_days":12,"above_ma5":1})" << ma5
                                                   << "站上5日线 12天";
        QTest::newRow("market value") << R"({"market_cap":62.19})" << "{}" << QStringList{"marketCapValueLabel"}
                                      << "62.19亿";
        QTest::newRow("region") << R"({"region":44})" << "{}" << QStringList{"regionLabel"} << "44";
        QTest::newRow("RSI") << "{}" << R"({"rsi":68.5})" << QStringList{"rsiValueLabel"} << "68.5";
        QTest::newRow("thirty-day gain") << "{}" << R"({"thirty_day_gain":46.27})"
                                         << QStringList{"thirtyDayGainValueLabel"} << "46.27%";
    }
    void figuresSentAsNumbers()
    {
        QFETCH(QString, basic);
        QFETCH(QString, stats);
        QFETCH(QStringList, labels);
        QFETCH(QString, expected);
        Answer a;
        a.basicChanges = QJsonDocument::fromJson(basic.toUtf8()).object();
        a.statsChanges = QJsonDocument::fromJson(stats.toUtf8()).object();
        QVERIFY(show(a));
        QStringList texts;
        for (const QString &name : labels)
            texts << shown(label(qPrintable(name)));
        QCOMPARE(texts.join(' '), expected);
    }

    // Badges and values belong to the stock on screen, never to the one before it.
    void nothingOfThePreviousStockStays_data()
    {
        QTest::addColumn<QString>("limitUpDate");
        QTest::addColumn<QString>("text");
        QTest::newRow("unreadable date") << "2026/06/12" << "2026/06/12";
        QTest::newRow("date still to come") << "2026-06-16" << "2026-06-16";
    }
    void nothingOfThePreviousStockStays()
    {
        QFETCH(QString, limitUpDate);
        QFETCH(QString, text);
        QVERIFY(show(Answer()));
        Answer next;
        next.code = QStringLiteral("000001");
        next.limitUpDate = limitUpDate;
        next.activity = QStringLiteral("150");
        QVERIFY(show(next));
        QCOMPARE(shown(label("recentLimitUpValueLabel")), text);
        QCOMPARE(label("recentLimitUpValueLabel")->styleSheet(), QString());
        QCOMPARE(child<QProgressBar>("marketActivityProgressBar")->value(), 100);
    }

    void openingFiguresOfAnEarlierDay()
    {
        Answer a;
        a.actualDate = QStringLiteral("2026-06-12");
        QVERIFY(show(a));
        for (const char *name : {"openingTurnoverValueLabel", "openingGainValueLabel", "openingAmountValueLabel",
                                 "auctionVolumeRatioValueLabel", "limitupPriceValueLabel"})
            QCOMPARE(shown(label(name)), QStringLiteral("--"));
        QCOMPARE(shown(label("ma5StatusLabel")), QString());
        QCOMPARE(child<QProgressBar>("marketActivityProgressBar")->value(), 88);
    }

    void hoverAsksOnceThenShowsTheDetail()
    {
        QVERIFY(show(Answer()));
        server.scriptReply("GET", "/stockhelper/limit_up_stock", {200, detailJson("600868", "梅雁吉祥", "2026-06-12"), "application/json", 150});
        hover(true);
        hover(true); // a second rest while the answer is out asks nothing more
        QVERIFY(waitFor([&] { return popup()->isVisible(); }, 3000));
        QCOMPARE(detailRequests(), size_t(1));
        const RecordedRequest asked = *server.lastRequestTo("/stockhelper/limit_up_stock");
        QCOMPARE(asked.queryValue("code"), std::string("600868"));
        QCOMPARE(asked.queryValue("date"), std::string("2026-06-12"));
        const QString text = shown(child<QLabel>("limitUpPopupLabel"));
        QVERIFY2(text.contains(QStringLiteral("梅雁吉祥 600868 涨停详情")) && text.contains(QStringLiteral("1.74亿")), qPrintable(text));

        // Leaving hides it half a second later; the next rest shows it from what was kept.
        hover(false);
        QVERIFY(popup()->isVisible());
        QVERIFY(waitFor([&] { return !popup()->isVisible(); }, 1500));
        hover(true);
        QVERIFY(popup()->isVisible());
        QCOMPARE(detailRequests(), size_t(1));
    }

    // A news pop-up that comes up over the open detail, or moves onto it, pushes the detail aside.
    void laterNewsPopupMovesTheDetailOutOfItsWay()
    {
        Answer a;
        a.code = QStringLiteral("002888");
        QVERIFY(show(a));
        // The window's one news pop-up lives all day, shown or not.
        CustomNotification note;
        server.scriptReply("GET", "/stockhelper/limit_up_stock", {200, detailJson("002888", "惠威科技", "2026-06-12")});
        hover(true);
        QVERIFY(waitFor([&] { return popup()->isVisible(); }, 3000));
        const QRect before = popup()->frameGeometry();

        note.resize(qMin(before.width(), 300), qMin(before.height(), 120));
        note.move(before.topLeft());
        note.show();
        QVERIFY2(waitFor([&] { return !popup()->frameGeometry().intersects(note.frameGeometry()); }, 2000),
                 qPrintable(QStringLiteral("detail %1,%2 news %3,%4")
                                .arg(popup()->x()).arg(popup()->y()).arg(note.x()).arg(note.y())));

        note.move(popup()->frameGeometry().topLeft());
        QVERIFY(waitFor([&] { return !popup()->frameGeometry().intersects(note.frameGeometry()); }, 2000));
        hover(false);
    }

    // A service that answers another day than asked is not asked again after every answer.
    void answerForAnotherDayAsksNoMore()
    {
        QVERIFY(show(Answer()));
        for (int i = 0; i < 5; ++i)
            server.scriptReply("GET", "/stockhelper/limit_up_stock", {200, detailJson("600868", "梅雁吉祥", "2026-06-11")});
        hover(true);
        QVERIFY(waitFor([&] { return popup()->isVisible(); }, 3000));
        QTest::qWait(200);
        hover(false);
        hover(true);
        QTest::qWait(200);
        QCOMPARE(detailRequests(), size_t(1));
        QVERIFY(shown(child<QLabel>("limitUpPopupLabel")).contains(QStringLiteral("2026-06-11")));

        // Another stock is asked for its own detail, and this one again when it comes back.
        Answer other;
        other.code = QStringLiteral("000001");
        QVERIFY(show(other));
        hover(true);
        QVERIFY(waitFor([&] { return detailRequests() == 2; }, 3000));
        QVERIFY(show(Answer()));
        hover(true);
        QVERIFY(waitFor([&] { return detailRequests() == 3; }, 3000));
        QTest::qWait(200);
        QCOMPARE(detailRequests(), size_t(3));
    }

    void detailNotFound()
    {
        QVERIFY(show(Answer()));
        server.scriptReply("GET", "/stockhelper/limit_up_stock",
                           {404, R"({"success":false,"error":"LIMIT UP RECORD NOT FOUND: 600868 2026-06-12"})"});
        hover(true);
        QVERIFY(waitFor([&] { return label("statusLabel")->text() == QStringLiteral("涨停详情查询: 查无记录"); }, 3000));
        hover(false);
        hover(true);
        QTest::qWait(100);
        QCOMPARE(detailRequests(), size_t(1));
        QVERIFY(!popup()->isVisible());
        QCOMPARE(label("recentLimitUpValueLabel")->toolTip(), QStringLiteral("暂无涨停详情数据"));
    }

    // A failure on the way says nothing about the record: a later hover asks again, though not
    // more than once in a few seconds. The service's "no record" is its answer and stays.
    void detailAskedAgainAfterAFailureOnTheWay_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("askedAgain");
        QTest::newRow("server error") << 500 << R"({"success":false,"error":"Internal Server Error"})" << true;
        QTest::newRow("bad gateway, no body") << 502 << "" << true;
        QTest::newRow("no connection") << 0 << "" << true;
        QTest::newRow("no record") << 404 << R"({"success":false,"error":"LIMIT UP RECORD NOT FOUND"})" << false;
    }
    void detailAskedAgainAfterAFailureOnTheWay()
    {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(bool, askedAgain);
        QDateTime now = kNow;
        Clock::setSource([&now] { return now; });
        QVERIFY(show(Answer()));
        const QString serverUrl = ConfigManager::instance()->getServerUrl();
        if (status == 0)
            ConfigManager::instance()->setServerUrl(QStringLiteral("http://127.0.0.1:1")); // nobody listens
        else
            server.scriptReply("GET", "/stockhelper/limit_up_stock", {status, body.toStdString()});
        hover(true);
        QVERIFY(waitFor([&] { return label("statusLabel")->text().startsWith(QStringLiteral("涨停详情查询: ")); }, 3000));
        ConfigManager::instance()->setServerUrl(serverUrl);
        server.scriptReply("GET", "/stockhelper/limit_up_stock", {200, detailJson("600868", "梅雁吉祥", "2026-06-12")});
        const size_t before = detailRequests();
        // At once: not yet.
        hover(false);
        hover(true);
        QTest::qWait(100);
        QCOMPARE(detailRequests(), before);
        QCOMPARE(label("recentLimitUpValueLabel")->toolTip(), QStringLiteral("暂无涨停详情数据"));
        // Some seconds later the next hover asks once (after a failure on the way) and shows it.
        now = now.addSecs(6);
        hover(false);
        hover(true);
        if (askedAgain) {
            QVERIFY(waitFor([&] { return popup()->isVisible(); }, 3000));
            QCOMPARE(detailRequests(), before + 1);
            hover(false);
            now = now.addSecs(60);
            hover(true);
            QTest::qWait(100);
        } else {
            QTest::qWait(100);
            QVERIFY(!popup()->isVisible());
        }
        QCOMPARE(detailRequests(), before + (askedAgain ? 1 : 0));
    }

    void popupTextIsEscaped()
    {
        QVERIFY(show(Answer()));
        server.scriptReply("GET", "/stockhelper/limit_up_stock", {200, detailJson("600868", "<img src=x>梅雁", "<b>2026-06-12</b>")});
        hover(true);
        QVERIFY(waitFor([&] { return popup()->isVisible(); }, 3000));
        const QString text = shown(child<QLabel>("limitUpPopupLabel"));
        QVERIFY2(text.contains(QStringLiteral("<img src=x>梅雁 600868")) && text.contains(QStringLiteral("<b>2026-06-12</b>")),
                 qPrintable(text));
    }

    // Outside compact mode the page handles no mouse event: each goes on to its parent.
    void mouseEventsGoOnOutsideCompactMode_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("press") << int(QEvent::MouseButtonPress);
        QTest::newRow("move") << int(QEvent::MouseMove);
        QTest::newRow("release") << int(QEvent::MouseButtonRelease);
    }
    void mouseEventsGoOnOutsideCompactMode()
    {
        QFETCH(int, type);
        const QPoint at(150, 300);
        QMouseEvent event(QEvent::Type(type), at, page->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(page.get(), &event);
        QVERIFY(!event.isAccepted());
    }

    void popupStaysOnTheScreen()
    {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        page->move(area.right() - page->width() + 1, area.bottom() - page->height() + 1);
        QVERIFY(show(Answer()));
        server.scriptReply("GET", "/stockhelper/limit_up_stock", {200, detailJson("600868", "梅雁吉祥", "2026-06-12")});
        hover(true);
        QVERIFY(waitFor([&] { return popup()->isVisible(); }, 3000));
        QVERIFY2(area.contains(popup()->geometry()),
                 qPrintable(QString("%1,%2 %3x%4").arg(popup()->x()).arg(popup()->y()).arg(popup()->width()).arg(popup()->height())));
        QVERIFY(popup()->geometry().right() < label("recentLimitUpValueLabel")->mapToGlobal(QPoint(0, 0)).x());
    }
};

VELARIX_TEST_MAIN(TestStockPanels)
#include "tst_stockpanels.moc"
