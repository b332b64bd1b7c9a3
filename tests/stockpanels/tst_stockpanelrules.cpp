// The stock page's panel rules: board colours, value badges and their bounds, amounts, ages of
// dates, trend signals, the limit-up detail texts, pop-up placement and the compact window's bands.

#include "app/configmanager.h"
#include "stock/stockpanelrules.h"
#include "testsupport.h"

#include <QTextBlock>
#include <QTextDocument>

using namespace stockpanelrules;

Q_DECLARE_METATYPE(std::optional<QRect>)

namespace {

constexpr int kWidth = 40;

QString badgeName(Badge b)
{
    switch (b) {
    case Badge::Keep: return QStringLiteral("keep");
    case Badge::None: return QStringLiteral("none");
    case Badge::Red: return QStringLiteral("red");
    case Badge::Green: return QStringLiteral("green");
    case Badge::Dark: return QStringLiteral("dark");
    case Badge::Purple: return QStringLiteral("purple");
    case Badge::SolidGreen: return QStringLiteral("solidgreen");
    case Badge::Custom: return QStringLiteral("custom");
    }
    return QString();
}

// What a value's rich text looks like, in the words of the rules: an inline badge, a coloured
// span or plain bold text.
QString kindOf(const QString &html)
{
    if (html.contains(QLatin1String("background-color: #790a79")))
        return QStringLiteral("purple badge");
    if (html.contains(QLatin1String("background-color: #007a00")))
        return QStringLiteral("green badge");
    if (html.contains(QLatin1String("color: red;")))
        return QStringLiteral("red");
    if (html.contains(QLatin1String("color: green;")))
        return QStringLiteral("green");
    return QStringLiteral("plain");
}

QString kindOf(const Look &look)
{
    if (look.badge != Badge::Custom)
        return badgeName(look.badge);
    const int at = look.style.indexOf(QLatin1String("background-color: "));
    return look.style.mid(at + 18, 7);
}

// One threshold rule by name; the result is the kind of look it gives.
QString applyRule(const QString &rule, const QString &a, const QString &b)
{
    const int n = a.toInt();
    if (rule == "marketCap") return kindOf(marketCapText(a, kWidth));
    if (rule == "netProfit") return kindOf(netProfitText(a, kWidth));
    if (rule == "floatShares") return kindOf(floatSharesText(a, kWidth));
    if (rule == "yoy") return kindOf(yoyGrowthText(a, kWidth));
    if (rule == "openingTurnover") return kindOf(openingTurnoverText(a, false, kWidth));
    if (rule == "openingGain") return kindOf(openingGainText(a, false, kWidth));
    if (rule == "ratio") return auctionVolumeRatioText(a, b, false, "#790a79").contains("#790a79") ? "badge" : "plain";
    if (rule == "amountHighlight") return openingAmountText(a, false, "#790a79").contains("#790a79") ? "badge" : "plain";
    if (rule == "firstLimitUp") return kindOf(firstLimitUpLook(n));
    if (rule == "firstLimitBreak") return kindOf(firstLimitBreakLook(n));
    if (rule == "twoConsecutive") return kindOf(twoConsecutiveLimitLook(n, b.toInt()));
    if (rule == "maxConsecutive") return kindOf(maxConsecutiveLimitLook(n));
    if (rule == "consecutiveBreak") return kindOf(consecutiveBreakLook(n));
    if (rule == "thirtyDayGain") return kindOf(thirtyDayGainLook(a.toDouble()));
    if (rule == "closingRate") return kindOf(firstLimitClosingRateLook(a.toDouble()));
    if (rule == "ma5Days") return kindOf(ma5DaysLook(a, b == "above"));
    if (rule == "increase5d") return kindOf(shortGainLook(a, kIncrease5dGreenLimit)) + "/" + kindOf(shortGainLook(a, kIncrease5dGreenLimit).text);
    if (rule == "preRise") return kindOf(shortGainLook(a, kPreRiseGreenLimit)) + "/" + kindOf(shortGainLook(a, kPreRiseGreenLimit).text);
    if (rule == "rsi") return kindOf(rsiLook(a));
    if (rule == "priceTrend") return kindOf(priceTrendLook(a));
    if (rule == "activity") {
        const QString style = marketActivityStyle(a.toDouble());
        return style.isEmpty() ? QStringLiteral("cleared") : style.mid(style.indexOf("chunk { background-color: ") + 26, 7);
    }
    return QStringLiteral("no such rule");
}

// What a reader sees of a rich text.
QString shownText(const QString &html)
{
    QTextDocument doc;
    doc.setHtml(html);
    return doc.toPlainText();
}

LimitUpDetailInfo detail(const QString &first, const QString &last, int opens, const QString &seal)
{
    LimitUpDetailInfo d;
    d.firstLimitTime = first;
    d.lastLimitTime = last;
    d.openTimes = opens;
    d.sealAmount = seal;
    return d;
}

} // namespace

class TestStockPanelRules : public QObject {
    Q_OBJECT
private slots:
    void numbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("decimal") << "12.50" << 12.5;
        QTest::newRow("negative") << "-0.5" << -0.5;
        QTest::newRow("blanks around") << " 7 " << 7.0;
        QTest::newRow("not a number") << "abc" << 0.0;
        QTest::newRow("comma decimal is not C locale") << "1,5" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("nan") << "nan" << 0.0;
        QTest::newRow("infinity") << "inf" << 0.0;
    }
    void numbers()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(number(text), value);
    }

    void boardColors_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("colour");
        QTest::newRow("60 main board") << "600519" << "M";
        QTest::newRow("00 main board") << "000001" << "M";
        QTest::newRow("30 growth board") << "300750" << "G";
        QTest::newRow("68 star market") << "688981" << "S";
        QTest::newRow("92 Beijing") << "920002" << "B";
        QTest::newRow("83 other") << "830799" << "#ffa502";
        QTest::newRow("43 other") << "430047" << "#ffa502";
        QTest::newRow("51 fund") << "510300" << "#ffa502";
        QTest::newRow("empty") << "" << "#ffa502";
        QTest::newRow("one digit only") << "6" << "#ffa502";
    }
    void boardColors()
    {
        QFETCH(QString, code);
        QFETCH(QString, colour);
        QCOMPARE(boardColor(code, BoardColors{"M", "G", "S", "B"}), colour);
    }

    // The page reads the colours at each call, so a colour saved in the settings applies at once.
    void boardColorFollowsSettings()
    {
        ConfigManager *settings = ConfigManager::instance();
        QCOMPARE(boardColor("600519"), QStringLiteral("orange"));
        QCOMPARE(boardColor("300750"), QStringLiteral("cyan"));
        settings->setGemColor("#123456");
        QCOMPARE(boardColor("300750"), QStringLiteral("#123456"));
        settings->setGemColor("cyan");
    }

    void businessCut_data()
    {
        QTest::addColumn<QString>("business");
        QTest::addColumn<QString>("shown");
        const QString twenty = QString(20, QChar(0x4E00));
        QTest::newRow("empty") << "" << "--";
        QTest::newRow("20 characters whole") << twenty << twenty;
        QTest::newRow("21 characters cut to 17") << twenty + "X" << QString(17, QChar(0x4E00)) + "...";
    }
    void businessCut()
    {
        QFETCH(QString, business);
        QFETCH(QString, shown);
        QCOMPARE(businessText(business), shown);
    }

    // Each threshold at, just under and just over its bound.
    void thresholds_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<QString>("kind");
        auto row = [](const char *name, const char *rule, const char *a, const char *b, const char *kind) {
            QTest::newRow(name) << rule << a << b << kind;
        };
        row("market cap 49.99", "marketCap", "49.99", "", "purple badge");
        row("market cap 50", "marketCap", "50", "", "plain");
        row("market cap 50.01", "marketCap", "50.01", "", "plain");
        row("market cap text", "marketCap", "n/a", "", "purple badge");
        row("net profit -0.01", "netProfit", "-0.01", "", "green badge");
        row("net profit 0", "netProfit", "0", "", "red");
        row("net profit 0.99", "netProfit", "0.99", "", "red");
        row("net profit 1", "netProfit", "1", "", "purple badge");
        row("float shares 1.49", "floatShares", "1.49", "", "green badge");
        row("float shares 1.5", "floatShares", "1.5", "", "purple badge");
        row("float shares 7.99", "floatShares", "7.99", "", "purple badge");
        row("float shares 8", "floatShares", "8", "", "plain");
        row("yoy 29.99", "yoy", "29.99", "", "red");
        row("yoy 30", "yoy", "30", "", "purple badge");
        row("yoy -30", "yoy", "-30", "", "green");
        row("yoy -30.1", "yoy", "-30.1", "", "green badge");
        row("yoy 0.00", "yoy", "0.00", "", "plain");
        row("yoy 0.01", "yoy", "0.01", "", "red");
        row("yoy -0.01", "yoy", "-0.01", "", "green");
        row("opening turnover 1", "openingTurnover", "1", "", "plain");
        row("opening turnover 1.01", "openingTurnover", "1.01", "", "purple badge");
        row("opening gain 2.99", "openingGain", "2.99", "", "red");
        row("opening gain 3", "openingGain", "3", "", "purple badge");
        row("opening gain 0", "openingGain", "0", "", "plain");
        row("opening gain -0.01", "openingGain", "-0.01", "", "green badge");
        row("ratio 2 never", "ratio", "2", "9000000", "plain");
        row("ratio 2.01 and 2.5 million", "ratio", "2.01", "2500000", "badge");
        row("ratio 6 and 2 million", "ratio", "6", "2000000", "plain");
        row("ratio 6 and 1.5 million", "ratio", "6", "1500000", "plain");
        row("amount 4990000", "amountHighlight", "4990000", "", "plain");
        row("amount 5000000", "amountHighlight", "5000000", "", "badge");
        row("first limit-up 1", "firstLimitUp", "1", "", "green");
        row("first limit-up 2", "firstLimitUp", "2", "", "red");
        row("first limit-up 3", "firstLimitUp", "3", "", "purple");
        row("first break 3", "firstLimitBreak", "3", "", "none");
        row("first break 4", "firstLimitBreak", "4", "", "green");
        row("two in a row 0", "twoConsecutive", "0", "5", "green");
        row("two in a row 1, one first", "twoConsecutive", "1", "1", "none");
        row("two in a row 1, two first", "twoConsecutive", "1", "2", "purple");
        row("highest run 1", "maxConsecutive", "1", "", "green");
        row("highest run 2", "maxConsecutive", "2", "", "none");
        row("highest run 3", "maxConsecutive", "3", "", "purple");
        row("break run 2", "consecutiveBreak", "2", "", "none");
        row("break run 3", "consecutiveBreak", "3", "", "green");
        row("30-day gain 5", "thirtyDayGain", "5", "", "solidgreen");
        row("30-day gain 5.01", "thirtyDayGain", "5.01", "", "#ab2e00");
        row("30-day gain 29.99", "thirtyDayGain", "29.99", "", "#ab2e00");
        row("30-day gain 30", "thirtyDayGain", "30", "", "purple");
        row("closing rate 75.01", "closingRate", "75.01", "", "#790a79");
        row("closing rate 75", "closingRate", "75", "", "#bf2800");
        row("closing rate 65", "closingRate", "65", "", "#993400");
        row("closing rate 55", "closingRate", "55", "", "#993400");
        row("closing rate 54.9", "closingRate", "54.9", "", "#007a00");
        row("5-day line above 1 day", "ma5Days", "1", "above", "#ff6b6b");
        row("5-day line above 2 days", "ma5Days", "2", "above", "purple");
        row("5-day line below", "ma5Days", "9", "below", "solidgreen");
        row("5-day gain -5", "increase5d", "-5", "", "none/green");
        row("5-day gain -5.01", "increase5d", "-5.01", "", "solidgreen/plain");
        row("5-day gain 2.99", "increase5d", "2.99", "", "none/red");
        row("5-day gain 3", "increase5d", "3", "", "purple/plain");
        row("5-day gain empty", "increase5d", "", "", "none/plain");
        row("previous day -1.5", "preRise", "-1.5", "", "none/green");
        row("previous day -1.51", "preRise", "-1.51", "", "solidgreen/plain");
        row("RSI 34.9", "rsi", "34.9", "", "solidgreen");
        row("RSI 35", "rsi", "35", "", "none");
        row("RSI 69.9", "rsi", "69.9", "", "none");
        row("RSI 70", "rsi", "70", "", "purple");
        row("RSI empty", "rsi", "", "", "solidgreen");
        row("trend up", "priceTrend", "上升趋势", "", "red");
        row("trend down", "priceTrend", "下降趋势", "", "green");
        row("trend other", "priceTrend", "震荡", "", "dark");
        row("activity 79.9", "activity", "79.9", "", "#FF9800");
        row("activity 80", "activity", "80", "", "#4CAF50");
        row("activity 49.9", "activity", "49.9", "", "#F44336");
        row("activity 50", "activity", "50", "", "#FF9800");
        row("activity 0", "activity", "0", "", "cleared");
    }
    void thresholds()
    {
        QFETCH(QString, rule);
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(QString, kind);
        QCOMPARE(applyRule(rule, a, b), kind);
    }

    void valueTexts_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("expected");
        QTest::newRow("market cap badge")
            << marketCapText("49.9", 40)
            << "<b><span style='background-color: #790a79; color: white; display: inline-block; padding: 0px 2px; "
               "border-radius: 8px; width: 40px; text-align: center;'>49.9亿</span></b>";
        QTest::newRow("market cap plain") << marketCapText("62.19", 40) << "<b>62.19</b>亿";
        QTest::newRow("empty market cap") << marketCapText("", 40) << "<b>--</b>";
        QTest::newRow("float shares plain") << floatSharesText("12.56", 40) << "<b>12.56</b> 亿";
        QTest::newRow("growth 0") << yoyGrowthText("0", 40) << "<b>0%</b>";
        QTest::newRow("growth empty") << yoyGrowthText("", 40) << "<b>0%</b>";
        QTest::newRow("growth 0.00 well formed") << yoyGrowthText("0.00", 40) << "<b>0.00%</b>";
        QTest::newRow("growth up") << yoyGrowthText("15.04", 40) << "<b><span style='color: red;'>+15.04%</span></b>";
        QTest::newRow("growth markup as text") << netProfitText("<i>0.5</i>", 40)
                                               << "<b><span style='color: red;'>&lt;i&gt;0.5&lt;/i&gt;亿</span></b>";
        QTest::newRow("stale gain") << openingGainText("5", true, 40) << "<b>--</b>";
        QTest::newRow("ratio badge")
            << auctionVolumeRatioText("6", "2500000", false, "#790a79")
            << "<b><span style='background-color: #790a79; color: white; display: inline-block; padding: 0px 2px; "
               "border-radius: 8px; text-align: center;'>6 倍</span></b>";
        QTest::newRow("price with gain")
            << openAndLimitUpPriceText(1694.0, "1856.80", "0.35", false)
            << "<b><span style='background-color: #790a79; color: white; display: inline-block; padding: 0px 2px; "
               "border-radius: 8px; text-align: center;'>1694</span>/<span style='background-color: #790a79; color: white; "
               "display: inline-block; padding: 2px 4px; border-radius: 3px; text-align: center;'>1856.80</span></b>";
        QTest::newRow("price stale") << openAndLimitUpPriceText(1694.0, "1856.80", "0.35", true) << "<b>--</b>";
        QTest::newRow("5.20 written 5.2") << shortGainLook("5.20", kIncrease5dGreenLimit).text << "<b>5.2%</b>";
        QTest::newRow("trend as plain text") << priceTrendLook("<b>上升</b>").text << "<b>上升</b>";
        QTest::newRow("empty trend") << priceTrendLook("").text << "--";
    }
    void valueTexts()
    {
        QFETCH(QString, html);
        QFETCH(QString, expected);
        QCOMPARE(html, expected);
    }

    void amounts_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("highlight");
        QTest::addColumn<QString>("expected");
        const QString badge = "<b><span style='background-color: #abc; color: white; display: inline-block; padding: 0px 2px; "
                              "border-radius: 8px; text-align: center;'>%1</span></b>";
        QTest::newRow("zero") << 0.0 << true << "<b>0</b>";
        QTest::newRow("999999 in wan") << 999999.0 << false << "<b>100.00</b> 万";
        QTest::newRow("1000000 in baiwan") << 1000000.0 << false << "<b>1.00</b> 百万";
        QTest::newRow("4990000") << 4990000.0 << false << "<b>4.99</b> 百万";
        QTest::newRow("5000000 highlighted") << 5000000.0 << true << badge.arg("5.00 百万");
        QTest::newRow("9999999 in baiwan") << 9999999.0 << false << "<b>10.00</b> 百万";
        QTest::newRow("10000000 in qianwan") << 10000000.0 << false << "<b>1.00</b> 千万";
        QTest::newRow("99999999 in qianwan") << 99999999.0 << false << "<b>10.00</b> 千万";
        QTest::newRow("100000000 in yi") << 100000000.0 << true << badge.arg("1.00 亿");
        QTest::newRow("negative in wan") << -20000.0 << false << "<b>-2.00</b> 万";
        QTest::newRow("wan badge has its own spacing")
            << 120000.0 << true
            << "<b><span style='background-color: #abc; color: white; display: inline-block; padding: 0px 2px; "
               "border-radius: 8px;text-align: center;'>12.00 万</span></b>";
    }
    void amounts()
    {
        QFETCH(double, value);
        QFETCH(bool, highlight);
        QFETCH(QString, expected);
        QCOMPARE(formatAmount(value, highlight, "#abc"), expected);
    }

    void amountOfText()
    {
        // A text that is not a number counts as 0.
        QCOMPARE(openingAmountText("n/a", false, "#abc"), QStringLiteral("<b>0</b>"));
        QCOMPARE(openingAmountText("", false, "#abc"), QStringLiteral("<b>--</b>"));
    }

    void staleness_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("actualDate");
        QTest::addColumn<bool>("stale");
        const QDate monday(2026, 3, 2);
        QTest::newRow("Monday 09:05, Friday's figures") << QDateTime(monday, QTime(9, 5)) << "2026-02-27" << false;
        QTest::newRow("Monday 09:10, Friday's figures") << QDateTime(monday, QTime(9, 10)) << "2026-02-27" << true;
        QTest::newRow("Monday 09:10, today's figures") << QDateTime(monday, QTime(9, 10)) << "2026-03-02" << false;
        QTest::newRow("Saturday noon") << QDateTime(QDate(2026, 3, 7), QTime(12, 0)) << "2026-03-06" << false;
        QTest::newRow("weekday, empty date") << QDateTime(monday, QTime(10, 0)) << "" << true;
        QTest::newRow("weekday, unreadable date") << QDateTime(monday, QTime(10, 0)) << "2026/03/02" << true;
    }
    void staleness()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, actualDate);
        QFETCH(bool, stale);
        QCOMPARE(isOpeningStale(now, actualDate), stale);
    }

    void ma5Status_data()
    {
        QTest::addColumn<double>("open");
        QTest::addColumn<double>("ma5");
        QTest::addColumn<bool>("above");
        QTest::addColumn<bool>("today");
        QTest::addColumn<bool>("stale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("badge");
        QTest::newRow("today, still above") << 10.0 << 9.0 << true << true << false << "<b>开盘连续4天站上五日线</b>" << "red";
        QTest::newRow("today, crossing up") << 10.0 << 9.0 << false << true << false << "<b>开盘上穿五日线</b>" << "red";
        QTest::newRow("today, breaking down") << 8.0 << 9.0 << true << true << false << "<b>开盘下破五日线</b>" << "green";
        QTest::newRow("today, still below") << 8.0 << 9.0 << false << true << false << "<b>开盘连续4天跌破五日线</b>" << "green";
        QTest::newRow("today, no 5-day line") << 8.0 << 0.0 << true << true << false << "" << "none";
        QTest::newRow("before 09:10, above") << 10.0 << 9.0 << false << false << false << "<b>开盘在五日线之上</b>" << "purple";
        QTest::newRow("before 09:10, below") << 8.0 << 9.0 << true << false << false << "<b>开盘在五日线之下</b>" << "solidgreen";
        QTest::newRow("stale") << 10.0 << 9.0 << true << false << true << "" << "none";
    }
    void ma5Status()
    {
        QFETCH(double, open);
        QFETCH(double, ma5);
        QFETCH(bool, above);
        QFETCH(bool, today);
        QFETCH(bool, stale);
        QFETCH(QString, text);
        QFETCH(QString, badge);
        const Look look = ma5StatusLook(Ma5Input{open, ma5, above, 3}, today, stale);
        QCOMPARE(look.text, text);
        QCOMPARE(badgeName(look.badge), badge);
    }

    void ages_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("limitUp");
        QTest::addColumn<QString>("limitUpBadge");
        QTest::addColumn<QString>("breakBadge");
        const QDate today(2026, 6, 15);
        QTest::newRow("today") << today << "2026-06-15" << "<b>今日涨停</b>" << "red" << "green";
        QTest::newRow("yesterday") << today << "2026-06-14" << "<b>昨日涨停</b>" << "red" << "green";
        QTest::newRow("two days") << today << "2026-06-13" << "<b>前天涨停</b>" << "red" << "green";
        QTest::newRow("three days") << today << "2026-06-12" << "<b>3天前涨停</b>" << "red" << "green";
        QTest::newRow("four days") << today << "2026-06-11" << "<b>4天前涨停</b>" << "purple" << "purple";
        QTest::newRow("ten days") << today << "2026-06-05" << "<b>10天前涨停</b>" << "purple" << "purple";
        QTest::newRow("eleven days") << today << "2026-06-04" << "<b>11天前涨停</b>" << "purple" << "none";
        QTest::newRow("across a month") << QDate(2026, 3, 1) << "2026-02-26" << "<b>3天前涨停</b>" << "red" << "green";
        QTest::newRow("across a year") << QDate(2026, 1, 1) << "2025-12-31" << "<b>昨日涨停</b>" << "red" << "green";
        QTest::newRow("30 days") << today << "2026-05-16" << "<b>30天前涨停</b>" << "purple" << "none";
        QTest::newRow("31 days shortened") << today << "2026-05-15" << "<b>26-05-15</b>" << "none" << "none";
        QTest::newRow("119 days") << today << "2026-02-16" << "<b>26-02-16</b>" << "none" << "none";
        QTest::newRow("120 days") << today << "2026-02-15" << "<b>26-02-15</b>" << "solidgreen" << "none";
        QTest::newRow("200 days") << today << "2025-11-27" << "<b>25-11-27</b>" << "solidgreen" << "none";
        QTest::newRow("future") << today << "2026-06-16" << "<b>2026-06-16</b>" << "none" << "none";
        QTest::newRow("unreadable clears the badge") << today << "2024/05/06" << "<b>2024/05/06</b>" << "none" << "none";
        QTest::newRow("unreadable markup") << today << "<i>x</i>" << "<b>&lt;i&gt;x&lt;/i&gt;</b>" << "none" << "none";
        QTest::newRow("empty") << today << "" << "<b>--</b>" << "none" << "none";
    }
    void ages()
    {
        QFETCH(QDate, today);
        QFETCH(QString, date);
        QFETCH(QString, limitUp);
        QFETCH(QString, limitUpBadge);
        QFETCH(QString, breakBadge);
        const Look up = recentLimitUpLook(date, today);
        QCOMPARE(up.text, limitUp);
        QCOMPARE(badgeName(up.badge), limitUpBadge);
        const Look broken = recentBreakLook(date, today);
        QCOMPARE(broken.text, QString(limitUp).replace(QStringLiteral("涨停"), QStringLiteral("炸板")));
        QCOMPARE(badgeName(broken.badge), breakBadge);
    }

    void trendSignals_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("expected");
        const QString dashes = "<span style='color: #ffd700; font-weight: bold; background-color: rgba(255, 215, 0, 0.1); "
                               "padding: 4px 8px; border-radius: 4px;'>--</span>";
        QTest::newRow("both lists count as bullish")
            << R"(["跌破支撑","死叉","缩量"])"
            << "<span style='color: #ff4757; font-weight: bold;'>跌破支撑</span> "
               "<span style='color: #26de81; font-weight: bold;'>死叉</span> "
               "<span style='color: #ffd700; font-weight: bold;'>缩量</span>";
        QTest::newRow("a number shows its digits")
            << R"([5,"金叉"])"
            << "<span style='color: #ffd700; font-weight: bold;'>5</span> "
               "<span style='color: #ff4757; font-weight: bold;'>金叉</span>";
        QTest::newRow("bool and null are skipped")
            << R"([true,null,"金叉"])" << "<span style='color: #ff4757; font-weight: bold;'>金叉</span>";
        QTest::newRow("markup shown as text")
            << R"(["<img src=x onerror=y>"])" << "<span style='color: #ffd700; font-weight: bold;'>&lt;img src=x onerror=y&gt;</span>";
        QTest::newRow("object") << R"({"a":"金叉"})" << dashes;
        QTest::newRow("empty array") << "[]" << dashes;
        QTest::newRow("not JSON") << "金叉" << dashes;
        QTest::newRow("only empty texts") << R"(["",""])" << "";
    }
    void trendSignals()
    {
        QFETCH(QString, json);
        QFETCH(QString, expected);
        QCOMPARE(formatTrendSignals(json), expected);
    }

    void emptySignalsKeepStyle()
    {
        const Look look = trendSignalsLook(QString());
        QCOMPARE(look.text, QString());
        QCOMPARE(look.badge, Badge::Keep);
        QCOMPARE(trendSignalsLook("[]").badge, Badge::Dark);
    }

    void boardKinds_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<int>("opens");
        QTest::addColumn<QString>("seal");
        QTest::addColumn<QString>("kind");
        QTest::newRow("sealed, last 13:59") << "093000" << "135900" << 0 << "1000" << "首封板";
        QTest::newRow("sealed, last 14:00") << "093000" << "140000" << 0 << "1000" << "投机板";
        QTest::newRow("reopened in the morning") << "093100" << "100500" << 1 << "50000000" << "回封板";
        QTest::newRow("reopened after noon") << "093100" << "130500" << 1 << "50000000" << "烂板";
        QTest::newRow("afternoon, 3 minutes") << "130000" << "130300" << 1 << "50000000" << "回封板";
        QTest::newRow("afternoon, 4 minutes") << "130000" << "130400" << 1 << "50000000" << "烂板";
        QTest::newRow("five openings") << "093100" << "100500" << 5 << "50000000" << "烂板";
        QTest::newRow("seal below 30 million") << "093100" << "100500" << 1 << "29999999" << "烂板";
        QTest::newRow("seal 30 million") << "093100" << "100500" << 1 << "30000000" << "回封板";
        QTest::newRow("negative openings") << "093100" << "100500" << -1 << "50000000" << "未知";
        QTest::newRow("short times") << "0931" << "1005" << 1 << "50000000" << "回封板";
    }
    void boardKinds()
    {
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(int, opens);
        QFETCH(QString, seal);
        QFETCH(QString, kind);
        QCOMPARE(classifyLimitBoard(detail(first, last, opens, seal)), kind);
    }

    void detailTexts_data()
    {
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("expected");
        QTest::newRow("time morning") << formatLimitTime("093000") << "上午09:30";
        QTest::newRow("time afternoon") << formatLimitTime("130500") << "下午01:05";
        QTest::newRow("time noon") << formatLimitTime("120000") << "下午12:00";
        QTest::newRow("time five digits") << formatLimitTime("93000") << "未知";
        QTest::newRow("time not digits") << formatLimitTime("ab3000") << "ab3000";
        QTest::newRow("days/boards") << formatDaysBoards("5/3") << "5天3板";
        QTest::newRow("days/boards x") << formatDaysBoards("5/x") << "5/x";
        QTest::newRow("days/boards no slash") << formatDaysBoards("53") << "53";
        QTest::newRow("days/boards three parts") << formatDaysBoards("5/3/1") << "5/3/1";
        QTest::newRow("days/boards empty") << formatDaysBoards("") << "未知";
        QTest::newRow("large 123456789") << formatLargeNumber("123456789") << "1.23亿";
        QTest::newRow("large 10000000") << formatLargeNumber("10000000") << "1.00千万";
        QTest::newRow("large 1000000") << formatLargeNumber("1000000") << "1.00百万";
        QTest::newRow("large 10000") << formatLargeNumber("10000") << "1.00万";
        QTest::newRow("large 9999") << formatLargeNumber("9999") << "9999.00";
        QTest::newRow("large negative") << formatLargeNumber("-50000") << "-50000.00";
        QTest::newRow("large empty") << formatLargeNumber("") << "0";
        QTest::newRow("large text") << formatLargeNumber("n/a") << "n/a";
        QTest::newRow("kind colour 首封板") << limitBoardColor("首封板") << "#e74c3c";
        QTest::newRow("kind colour 投机板") << limitBoardColor("投机板") << "#27ae60";
        QTest::newRow("kind colour 回封板") << limitBoardColor("回封板") << "#27ae60";
        QTest::newRow("kind colour 烂板") << limitBoardColor("烂板") << "#ff7300";
        QTest::newRow("seal 1.23 yi") << sealAmountColor("1.23亿") << "#e74c3c";
        QTest::newRow("seal 4.99 qianwan") << sealAmountColor("4.99千万") << "#27ae60";
        QTest::newRow("seal 5.00 qianwan") << sealAmountColor("5.00千万") << "#e74c3c";
        QTest::newRow("seal 9.99 baiwan") << sealAmountColor("9.99百万") << "#27ae60";
        QTest::newRow("seal 999 wan") << sealAmountColor("999.00万") << "#27ae60";
        QTest::newRow("seal 9999 yuan") << sealAmountColor("9999.00") << "#27ae60";
        QTest::newRow("seal text") << sealAmountColor("n/a") << "#27ae60";
    }
    void detailTexts()
    {
        QFETCH(QString, result);
        QFETCH(QString, expected);
        QCOMPARE(result, expected);
    }

    void detailHtmlEscapesServerText()
    {
        LimitUpDetailInfo d = detail("093000", "133000", 0, "123456789");
        d.stockName = "<script>x</script>";
        d.stockCode = "600868";
        d.tradeDate = "<b>2026-06-15</b>";
        d.daysTimes = "<i>3</i>";
        d.currentPrice = "3.61<br>";
        d.consecutiveDays = 3;
        const QString html = limitUpDetailHtml(d, "orange", 12);
        QVERIFY(!html.contains("<script>"));
        const QString shown = shownText(html);
        QVERIFY2(shown.contains("<script>x</script> 600868 涨停详情"), qPrintable(shown));
        QVERIFY(shown.contains("<b>2026-06-15</b>"));
        QVERIFY(shown.contains("<i>3</i>"));
        QVERIFY(shown.contains("3.61<br>"));
        QVERIFY(shown.contains("3板"));
        QVERIFY(shown.contains("1.23亿"));
        QVERIFY(shown.contains("首封板"));
        QVERIFY(html.contains("font-size: 12pt"));
    }

    void popupPlacement_data()
    {
        QTest::addColumn<QRect>("anchor");
        QTest::addColumn<QSize>("popup");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QPoint>("position");
        const QRect screen(0, 0, 1600, 1000);
        QTest::newRow("room on the right") << QRect(100, 200, 80, 20) << QSize(300, 400) << screen << QPoint(190, 200);
        QTest::newRow("just fits on the right") << QRect(1209, 200, 80, 20) << QSize(300, 400) << screen << QPoint(1299, 200);
        QTest::newRow("touching the edge flips left") << QRect(1210, 200, 80, 20) << QSize(300, 400) << screen << QPoint(900, 200);
        QTest::newRow("near the bottom is lifted") << QRect(100, 800, 80, 20) << QSize(300, 400) << screen << QPoint(190, 589);
        QTest::newRow("just fits at the bottom") << QRect(100, 599, 80, 20) << QSize(300, 400) << screen << QPoint(190, 599);
        QTest::newRow("touching the bottom is lifted") << QRect(100, 600, 80, 20) << QSize(300, 400) << screen << QPoint(190, 589);
        QTest::newRow("corner flips and lifts") << QRect(1500, 900, 80, 20) << QSize(300, 400) << screen << QPoint(1190, 589);
        QTest::newRow("no room either side stays inside") << QRect(100, 200, 1400, 20) << QSize(300, 400) << screen << QPoint(0, 200);
        QTest::newRow("taller than the area") << QRect(100, 200, 80, 20) << QSize(300, 1200) << screen << QPoint(190, 0);
        QTest::newRow("second screen, right edge")
            << QRect(3000, 100, 80, 20) << QSize(300, 400) << QRect(1600, 0, 1600, 1000) << QPoint(2690, 100);
        QTest::newRow("second screen, no room either side")
            << QRect(1700, 100, 1300, 20) << QSize(300, 400) << QRect(1600, 0, 1600, 1000) << QPoint(1600, 100);
    }
    void popupPlacement()
    {
        QFETCH(QRect, anchor);
        QFETCH(QSize, popup);
        QFETCH(QRect, available);
        QFETCH(QPoint, position);
        QCOMPARE(popupPosition(anchor, popup, available), position);
    }

    // The detail pop-up keeps clear of the news pop-up on screen.
    void popupKeepsClearOfTheNewsPopup_data()
    {
        QTest::addColumn<QRect>("anchor");
        QTest::addColumn<QSize>("popup");
        QTest::addColumn<QRect>("news");
        QTest::addColumn<QPoint>("position");
        QTest::newRow("no news pop-up") << QRect(100, 200, 80, 20) << QSize(300, 400) << QRect() << QPoint(190, 200);
        QTest::newRow("news pop-up elsewhere")
            << QRect(100, 200, 80, 20) << QSize(300, 400) << QRect(1000, 900, 600, 80) << QPoint(190, 200);
        QTest::newRow("touching it is clear")
            << QRect(100, 200, 80, 20) << QSize(300, 400) << QRect(490, 200, 300, 100) << QPoint(190, 200);
        QTest::newRow("lifted above it on the same side")
            << QRect(100, 500, 80, 20) << QSize(300, 400) << QRect(100, 850, 640, 100) << QPoint(190, 440);
        // The page's right column, the news pop-up at the bottom right of the work area.
        QTest::newRow("bottom right news pop-up")
            << QRect(645, 400, 85, 40) << QSize(340, 590) << QRect(940, 905, 640, 75) << QPoint(740, 305);
        QTest::newRow("no room above: the other side")
            << QRect(645, 100, 85, 40) << QSize(340, 900) << QRect(940, 880, 640, 100) << QPoint(295, 89);
        QTest::newRow("a news pop-up across the top: below it")
            << QRect(100, 50, 80, 20) << QSize(300, 400) << QRect(0, 20, 1600, 100) << QPoint(190, 130);
        QTest::newRow("nowhere clear: the first place")
            << QRect(100, 200, 80, 20) << QSize(300, 400) << QRect(0, 0, 1600, 1000) << QPoint(190, 200);
    }
    void popupKeepsClearOfTheNewsPopup()
    {
        QFETCH(QRect, anchor);
        QFETCH(QSize, popup);
        QFETCH(QRect, news);
        QFETCH(QPoint, position);
        const QRect screen(0, 0, 1600, 1000);
        const QPoint p = popupPosition(anchor, popup, screen, news);
        QCOMPARE(p, position);
        QVERIFY(screen.contains(QRect(p, popup)) || popup.height() > screen.height());
    }

    void resizeBands_data()
    {
        QTest::addColumn<QPoint>("p");
        QTest::addColumn<int>("edges");
        const QSize window(300, 500);
        QTest::newRow("x 8 is left") << QPoint(8, 200) << int(Qt::LeftEdge);
        QTest::newRow("x 9 is inside") << QPoint(9, 200) << 0;
        QTest::newRow("x 292 is right") << QPoint(292, 200) << int(Qt::RightEdge);
        QTest::newRow("x 291 is inside") << QPoint(291, 200) << 0;
        QTest::newRow("y 8 is top") << QPoint(150, 8) << int(Qt::TopEdge);
        QTest::newRow("y 9 is inside") << QPoint(150, 9) << 0;
        QTest::newRow("y 492 is bottom") << QPoint(150, 492) << int(Qt::BottomEdge);
        QTest::newRow("y 491 is inside") << QPoint(150, 491) << 0;
        QTest::newRow("top-left corner") << QPoint(0, 0) << int(Qt::TopEdge | Qt::LeftEdge);
        QTest::newRow("bottom-right corner") << QPoint(299, 499) << int(Qt::BottomEdge | Qt::RightEdge);
    }
    void resizeBands()
    {
        QFETCH(QPoint, p);
        QFETCH(int, edges);
        QCOMPARE(int(resizeEdgesAt(p, QSize(300, 500))), edges);
    }

    void resizing_data()
    {
        QTest::addColumn<int>("edges");
        QTest::addColumn<QPoint>("delta");
        QTest::addColumn<std::optional<QRect>>("result");
        const QRect start(100, 100, 400, 600);
        QTest::newRow("left") << int(Qt::LeftEdge) << QPoint(-20, 7) << std::optional<QRect>(QRect(80, 100, 420, 600));
        QTest::newRow("right") << int(Qt::RightEdge) << QPoint(30, 7) << std::optional<QRect>(QRect(100, 100, 430, 600));
        QTest::newRow("top") << int(Qt::TopEdge) << QPoint(7, -10) << std::optional<QRect>(QRect(100, 90, 400, 610));
        QTest::newRow("bottom") << int(Qt::BottomEdge) << QPoint(7, 40) << std::optional<QRect>(QRect(100, 100, 400, 640));
        QTest::newRow("bottom-right corner") << int(Qt::BottomEdge | Qt::RightEdge) << QPoint(10, 20)
                                             << std::optional<QRect>(QRect(100, 100, 410, 620));
        QTest::newRow("top-left corner") << int(Qt::TopEdge | Qt::LeftEdge) << QPoint(10, 20)
                                         << std::optional<QRect>(QRect(110, 120, 390, 580));
        QTest::newRow("down to the minimum width") << int(Qt::RightEdge) << QPoint(-100, 0)
                                                   << std::optional<QRect>(QRect(100, 100, 300, 600));
        QTest::newRow("below the minimum width") << int(Qt::RightEdge) << QPoint(-101, 0) << std::optional<QRect>();
        QTest::newRow("below the minimum height") << int(Qt::TopEdge) << QPoint(0, 351) << std::optional<QRect>();
    }
    void resizing()
    {
        QFETCH(int, edges);
        QFETCH(QPoint, delta);
        QFETCH(std::optional<QRect>, result);
        QCOMPARE(resizedGeometry(QRect(100, 100, 400, 600), Qt::Edges(edges), delta, QSize(300, 250)), result);
    }

    void speakingTheName_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("on");
        QTest::addColumn<bool>("speak");
        QTest::newRow("new code") << "600519" << "000001" << "贵州茅台" << true << true;
        QTest::newRow("same code again") << "600519" << "600519" << "贵州茅台" << true << false;
        QTest::newRow("name --") << "600519" << "" << "--" << true << false;
        QTest::newRow("no name") << "600519" << "" << "" << true << false;
        QTest::newRow("speech off") << "600519" << "" << "贵州茅台" << false << false;
    }
    void speakingTheName()
    {
        QFETCH(QString, code);
        QFETCH(QString, last);
        QFETCH(QString, name);
        QFETCH(bool, on);
        QFETCH(bool, speak);
        QCOMPARE(shouldSpeakName(code, last, name, on), speak);
    }
};

VELARIX_TEST_MAIN(TestStockPanelRules)
#include "tst_stockpanelrules.moc"
