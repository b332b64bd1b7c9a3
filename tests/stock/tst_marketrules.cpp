#include "stock/marketrules.h"
#include "basetestsupport.h"



using namespace marketrules;

namespace {

TopBoardInfo entry(double change, qint64 bid, qint64 ask)
{
    TopBoardInfo e;
    e.priceChange = change;
    e.bidVolume = bid;
    e.askVolume = ask;
    return e;
}

} // namespace

class TestMarketRules : public QObject {
    Q_OBJECT
private slots:
    void percentAndColour_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("colour");
        QTest::newRow("zero is red") << 0.0 << "0.00%" << "#FF0000";
        QTest::newRow("negative half") << -0.5 << "-0.50%" << "#00AA00";
        QTest::newRow("rounds to two") << 33.3 << "33.30%" << "#FF0000";
        QTest::newRow("tiny negative") << -0.001 << "-0.00%" << "#00AA00";
    }
    void percentAndColour()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QFETCH(QString, colour);
        QCOMPARE(percentText(value), text);
        QCOMPARE(valueColor(value), colour);
    }

    void valueStyleTakesTheGivenSize()
    {
        QCOMPARE(valueStyle(-1, 17), QString("color: #00AA00; font-weight: bold; font-size: 17pt;"));
    }

    void promotionRateBands_data()
    {
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("colour");
        QTest::newRow("70.01") << 70.01 << "#790a79";
        QTest::newRow("70") << 70.0 << "#bf2800";
        QTest::newRow("50.01") << 50.01 << "#bf2800";
        QTest::newRow("50") << 50.0 << "#FF4500";
        QTest::newRow("33") << 33.0 << "#FF4500";
        QTest::newRow("32.99") << 32.99 << "#007a00";
    }
    void promotionRateBands()
    {
        QFETCH(double, rate);
        QFETCH(QString, colour);
        QCOMPARE(promotionRateColor(rate), colour);
        QVERIFY(promotionRateStyle(rate).contains("background-color: " + colour + ";"));
    }

    void sealingBands_data()
    {
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("barValue");
        QTest::addColumn<QString>("chunk");
        QTest::newRow("75") << 75.0 << 75 << "#4CAF50";
        QTest::newRow("74.99") << 74.99 << 74 << "#FF9800";
        QTest::newRow("65") << 65.0 << 65 << "#FF9800";
        QTest::newRow("64.99") << 64.99 << 64 << "#F44336";
        // Outside the bar's range the bar would keep its previous value.
        QTest::newRow("above 100") << 130.5 << 100 << "#4CAF50";
        QTest::newRow("negative") << -3.0 << 0 << "#F44336";
    }
    void sealingBands()
    {
        QFETCH(double, rate);
        QFETCH(int, barValue);
        QFETCH(QString, chunk);
        QCOMPARE(sealingBarValue(rate), barValue);
        QCOMPARE(sealingChunkColor(rate), chunk);
        QVERIFY(sealingBarStyle(rate).endsWith("QProgressBar::chunk { background-color: " + chunk + "; }"));
    }

    void updateTime_data()
    {
        QTest::addColumn<QString>("updateTime");
        QTest::addColumn<QString>("text");
        QTest::newRow("iso") << "2024-05-10T14:35:20" << "更新时间: 14:35:20";
        QTest::newRow("T and eight more") << "xxTab:cd:efgh" << "更新时间: ab:cd:ef";
        QTest::newRow("short") << "14:35" << "更新时间: 14:35";
        QTest::newRow("empty") << "" << "更新时间: --";
    }
    void updateTime()
    {
        QFETCH(QString, updateTime);
        QFETCH(QString, text);
        QCOMPARE(updateTimeText(updateTime), text);
    }

    void olderThanShown_data()
    {
        QTest::addColumn<QString>("candidate");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("older");
        QTest::newRow("earlier, service form") << "2026-12-16 10:00:00" << "2026-12-16 10:00:05" << true;
        QTest::newRow("earlier, iso") << "2026-12-16T09:59:59" << "2026-12-16 10:00:00" << true;
        QTest::newRow("same") << "2026-12-16 10:00:00" << "2026-12-16 10:00:00" << false;
        QTest::newRow("later") << "2026-12-17 09:30:00" << "2026-12-16 15:00:00" << false;
        QTest::newRow("unreadable candidate") << "soon" << "2026-12-16 10:00:00" << false;
        QTest::newRow("nothing shown") << "2026-12-16 10:00:00" << "" << false;
        QTest::newRow("shown stamp in the future") << "2026-12-16 10:00:00" << "2099-01-01 00:00:00" << false;
        QTest::newRow("shown stamp within the hour") << "2026-12-16 10:00:00" << "2026-12-16 10:50:00" << true;
    }
    void olderThanShown()
    {
        QFETCH(QString, candidate);
        QFETCH(QString, shown);
        QFETCH(bool, older);
        QCOMPARE(isOlderThanShown(candidate, shown, QDateTime(QDate(2026, 12, 16), QTime(10, 0, 10))), older);
    }

    void rankingStale_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("tradingDate");
        QTest::addColumn<bool>("stale");
        const QDate monday(2026, 12, 14);
        QTest::newRow("monday 09:10, friday's rows") << QDateTime(monday, QTime(9, 10)) << "2026-12-11" << true;
        QTest::newRow("monday 09:09:59") << QDateTime(monday, QTime(9, 9, 59)) << "2026-12-11" << false;
        QTest::newRow("saturday") << QDateTime(QDate(2026, 12, 19), QTime(11, 0)) << "2026-12-18" << false;
        QTest::newRow("today's rows") << QDateTime(monday, QTime(14, 0)) << "2026-12-14" << false;
        QTest::newRow("unreadable date") << QDateTime(monday, QTime(14, 0)) << "14/12/2026" << true;
    }
    void rankingStale()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, tradingDate);
        QFETCH(bool, stale);
        QCOMPARE(isRankingStale(now, tradingDate), stale);
    }

    void rows_data()
    {
        QTest::addColumn<double>("change");
        QTest::addColumn<qint64>("bid");
        QTest::addColumn<qint64>("ask");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("lightBackgroundRed");
        QTest::newRow("limit-up at 9.8") << 9.8 << qint64(100) << qint64(0) << "涨停" << 255;
        QTest::newRow("ask beyond 32 bits is not zero") << 10.02 << qint64(0) << (qint64(1) << 32) << "10.02%" << 255;
        QTest::newRow("limit-down") << -9.8 << qint64(0) << qint64(5) << "跌停" << 200;
        QTest::newRow("normal fall") << -3.5 << qint64(10) << qint64(10) << "-3.50%" << 255;
    }
    void rows()
    {
        QFETCH(double, change);
        QFETCH(qint64, bid);
        QFETCH(qint64, ask);
        QFETCH(QString, text);
        QFETCH(int, lightBackgroundRed);
        const TopBoardInfo e = entry(change, bid, ask);
        QCOMPARE(priceChangeText(e), text);
        QCOMPARE(rowColors(e, false).background.r, lightBackgroundRed);
    }

    void rowColoursByKindAndLook()
    {
        QCOMPARE(rowColors(entry(10, 1, 0), true).background, (Rgb{80, 20, 20}));
        QCOMPARE(rowColors(entry(-10, 0, 1), true).text, (Rgb{100, 255, 100}));
        QCOMPARE(rowColors(entry(10.02, 1, 7), false).background, (Rgb{255, 255, 255}));
        QCOMPARE(rowColors(entry(10.02, 1, 7), false).text, (Rgb{255, 0, 0}));
        QCOMPARE(rowColors(entry(-1, 1, 7), true).background, (Rgb{45, 45, 48}));
        QCOMPARE(changeColor(0, true), (Rgb{255, 100, 100}));
        QCOMPARE(changeColor(-0.01, false), (Rgb{0, 170, 0}));
    }

    void volumesAreWhole()
    {
        TopBoardInfo e = entry(10, 5368709120LL, 0);
        QCOMPARE(volumeText(e), QString("买一量: 5368709120\n卖一量: 0"));
    }

    void intervalsAndSizes()
    {
        QCOMPARE(refreshIntervalSeconds(5), 10);
        QCOMPARE(refreshIntervalSeconds(10), 10);
        QCOMPARE(refreshIntervalSeconds(45), 45);
        QCOMPARE(fontPointSize(0, 12), 12);
        QCOMPARE(fontPointSize(-3, 11), 11);
        QCOMPARE(fontPointSize(18, 12), 18);
    }

    void darkLook()
    {
        QVERIFY(isDarkWindow({43, 43, 43}));
        QVERIFY(!isDarkWindow({240, 240, 240}));
        QVERIFY(isDarkWindow({127, 127, 127}));
        QVERIFY(!isDarkWindow({128, 128, 128}));
    }

    void staleMark()
    {
        QCOMPARE(staleText("2026-12-16 10:00:05", "网络错误 [500]: x"),
                 QString("⚠ 数据未更新，显示的是 10:00:05 的数据；更新失败：网络错误 [500]: x"));
        QCOMPARE(staleText("", "超时"), QString("⚠ 市场统计获取失败：超时"));
    }
};

VELARIX_BASE_TEST_MAIN(TestMarketRules)
#include "tst_marketrules.moc"
