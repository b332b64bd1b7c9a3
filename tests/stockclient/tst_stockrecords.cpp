#include "net/stockrecords.h"
#include "net/textcutrules.h"
#include "basetestsupport.h"
#include "parsedjson.h"

#include <QJsonDocument>

#include <functional>

using namespace stockjson;

namespace {

// One JSON value from its text; "<missing>" stands for a key the object lacks.
ParsedJson value(const QString &json)
{
    if (json == "<missing>")
        return ParsedJson(QJsonValue(QJsonValue::Undefined));
    return ParsedJson(QJsonDocument::fromJson(("[" + json + "]").toUtf8()).array().at(0));
}

ParsedJson object(const char *json)
{
    ParsedJson parsed{QByteArray(json)};
    Q_ASSERT(parsed.value().isObject());
    return parsed;
}

// The text field a reader makes of an object that holds it under its key.
using FieldOf = std::function<QString(const jsonreader::Value &)>;

// Every text field of every stock record, by record and JSON key, with the reader that fills it.
const QMap<QString, FieldOf> &everyTextField()
{
    static const QMap<QString, FieldOf> fields{
        {"basic stock_code", [](const jsonreader::Value &o) { return basicInfoFromJson(o).stockCode; }},
        {"basic stock_name", [](const jsonreader::Value &o) { return basicInfoFromJson(o).stockName; }},
        {"basic region", [](const jsonreader::Value &o) { return basicInfoFromJson(o).region; }},
        {"basic industry", [](const jsonreader::Value &o) { return basicInfoFromJson(o).industry; }},
        {"basic description", [](const jsonreader::Value &o) { return basicInfoFromJson(o).description; }},
        {"basic business", [](const jsonreader::Value &o) { return basicInfoFromJson(o).business; }},
        {"basic market_cap", [](const jsonreader::Value &o) { return basicInfoFromJson(o).marketCap; }},
        {"basic net_profit", [](const jsonreader::Value &o) { return basicInfoFromJson(o).netProfit; }},
        {"basic report_quarter", [](const jsonreader::Value &o) { return basicInfoFromJson(o).reportQuarter; }},
        {"basic float_shares", [](const jsonreader::Value &o) { return basicInfoFromJson(o).floatShares; }},
        {"basic yoy_growth", [](const jsonreader::Value &o) { return basicInfoFromJson(o).yoyGrowth; }},
        {"opening stock_code", [](const jsonreader::Value &o) { return comprehensiveInfoFromJson(ParsedJson(QJsonObject{{"opening_data", o.toQtObject()}})).basicInfo.stockCode; }},
        {"opening limit_up_price", [](const jsonreader::Value &o) { return comprehensiveInfoFromJson(ParsedJson(QJsonObject{{"opening_data", o.toQtObject()}})).basicInfo.limitUpPrice; }},
        {"opening limit_down_price", [](const jsonreader::Value &o) { return comprehensiveInfoFromJson(ParsedJson(QJsonObject{{"opening_data", o.toQtObject()}})).basicInfo.limitDownPrice; }},
        {"opening opening_turnover", [](const jsonreader::Value &o) { return comprehensiveInfoFromJson(ParsedJson(QJsonObject{{"opening_data", o.toQtObject()}})).basicInfo.openingTurnover; }},
        {"opening opening_amount", [](const jsonreader::Value &o) { return comprehensiveInfoFromJson(ParsedJson(QJsonObject{{"opening_data", o.toQtObject()}})).basicInfo.openingAmount; }},
        {"opening opening_gain", [](const jsonreader::Value &o) { return comprehensiveInfoFromJson(ParsedJson(QJsonObject{{"opening_data", o.toQtObject()}})).basicInfo.openingGain; }},
        {"opening auction_volume_ratio", [](const jsonreader::Value &o) { return comprehensiveInfoFromJson(ParsedJson(QJsonObject{{"opening_data", o.toQtObject()}})).basicInfo.auctionVolumeRatio; }},
        {"opening actual_date", [](const jsonreader::Value &o) { return comprehensiveInfoFromJson(ParsedJson(QJsonObject{{"opening_data", o.toQtObject()}})).basicInfo.actualDate; }},
        {"comprehensive query_time", [](const jsonreader::Value &o) { return comprehensiveInfoFromJson(o).queryTime; }},
        {"limit stats stock_code", [](const jsonreader::Value &o) { return limitStatsFromJson(o).stockCode; }},
        {"limit stats recent_limit_up_date", [](const jsonreader::Value &o) { return limitStatsFromJson(o).recentLimitUpDate; }},
        {"limit stats recent_limit_break_date", [](const jsonreader::Value &o) { return limitStatsFromJson(o).recentLimitBreakDate; }},
        {"limit stats start_date", [](const jsonreader::Value &o) { return limitStatsFromJson(o).startDate; }},
        {"limit stats end_date", [](const jsonreader::Value &o) { return limitStatsFromJson(o).endDate; }},
        {"limit stats ma5_consecutive_days", [](const jsonreader::Value &o) { return limitStatsFromJson(o).ma5ConsecutiveDays; }},
        {"limit stats increase_5d", [](const jsonreader::Value &o) { return limitStatsFromJson(o).increase5d; }},
        {"limit stats pre_rise", [](const jsonreader::Value &o) { return limitStatsFromJson(o).preRise; }},
        {"limit stats rsi", [](const jsonreader::Value &o) { return limitStatsFromJson(o).rsi; }},
        {"limit stats price_trend", [](const jsonreader::Value &o) { return limitStatsFromJson(o).priceTrend; }},
        {"limit stats trend_signals", [](const jsonreader::Value &o) { return limitStatsFromJson(o).trendSignals; }},
        {"detail trade_date", [](const jsonreader::Value &o) { return limitUpDetailFromJson(o).tradeDate; }},
        {"detail stock_code", [](const jsonreader::Value &o) { return limitUpDetailFromJson(o).stockCode; }},
        {"detail stock_name", [](const jsonreader::Value &o) { return limitUpDetailFromJson(o).stockName; }},
        {"detail market", [](const jsonreader::Value &o) { return limitUpDetailFromJson(o).market; }},
        {"detail days_times", [](const jsonreader::Value &o) { return limitUpDetailFromJson(o).daysTimes; }},
        {"detail first_limit_time", [](const jsonreader::Value &o) { return limitUpDetailFromJson(o).firstLimitTime; }},
        {"detail last_limit_time", [](const jsonreader::Value &o) { return limitUpDetailFromJson(o).lastLimitTime; }},
        {"detail current_price", [](const jsonreader::Value &o) { return limitUpDetailFromJson(o).currentPrice; }},
        {"detail price_change_rate", [](const jsonreader::Value &o) { return limitUpDetailFromJson(o).priceChangeRate; }},
        {"detail turnover_rate", [](const jsonreader::Value &o) { return limitUpDetailFromJson(o).turnoverRate; }},
        {"detail trading_amount", [](const jsonreader::Value &o) { return limitUpDetailFromJson(o).tradingAmount; }},
        {"detail seal_amount", [](const jsonreader::Value &o) { return limitUpDetailFromJson(o).sealAmount; }},
        {"detail circulation_value", [](const jsonreader::Value &o) { return limitUpDetailFromJson(o).circulationValue; }},
        {"detail total_value", [](const jsonreader::Value &o) { return limitUpDetailFromJson(o).totalValue; }},
        {"detail created_at", [](const jsonreader::Value &o) { return limitUpDetailFromJson(o).createdAt; }},
        {"detail updated_at", [](const jsonreader::Value &o) { return limitUpDetailFromJson(o).updatedAt; }},
        {"market trading_date", [](const jsonreader::Value &o) { return marketStatisticsFromJson(ParsedJson(QJsonObject{{"market_stats", o.toQtObject()}})).tradingDate; }},
        {"market update_time", [](const jsonreader::Value &o) { return marketStatisticsFromJson(ParsedJson(QJsonObject{{"market_stats", o.toQtObject()}})).updateTime; }},
        {"top board trading_date", [](const jsonreader::Value &o) { return topBoardFromJson(o).tradingDate; }},
        {"top board stock_code", [](const jsonreader::Value &o) { return topBoardFromJson(o).stockCode; }},
        {"top board stock_name", [](const jsonreader::Value &o) { return topBoardFromJson(o).stockName; }},
        {"software name", [](const jsonreader::Value &o) { return softwareVersionFromJson(o).name; }},
        {"software version", [](const jsonreader::Value &o) { return softwareVersionFromJson(o).version; }},
        {"software offset_address", [](const jsonreader::Value &o) { return softwareVersionFromJson(o).offsetAddress; }},
        {"software description", [](const jsonreader::Value &o) { return softwareVersionFromJson(o).description; }},
        {"theme stock_code", [](const jsonreader::Value &o) { return themeStockFromJson(o).stockCode; }},
        {"theme stock_name", [](const jsonreader::Value &o) { return themeStockFromJson(o).stockName; }},
        {"theme sector_code", [](const jsonreader::Value &o) { return themeStockFromJson(o).sectorCode; }},
        {"theme sector_name", [](const jsonreader::Value &o) { return themeStockFromJson(o).sectorName; }},
        {"theme desc", [](const jsonreader::Value &o) { return themeStockFromJson(o).desc; }},
        {"note trade_date", [](const jsonreader::Value &o) { return dynamicAnalysisFromJson(o).tradeDate; }},
        {"note stock_code", [](const jsonreader::Value &o) { return dynamicAnalysisFromJson(o).stockCode; }},
        {"note stock_name", [](const jsonreader::Value &o) { return dynamicAnalysisFromJson(o).stockName; }},
        {"note title", [](const jsonreader::Value &o) { return dynamicAnalysisFromJson(o).title; }},
        {"note publish_time", [](const jsonreader::Value &o) { return dynamicAnalysisFromJson(o).publishTime; }},
        {"note content", [](const jsonreader::Value &o) { return dynamicAnalysisFromJson(o).content; }},
        {"note source_url", [](const jsonreader::Value &o) { return dynamicAnalysisFromJson(o).sourceUrl; }},
    };
    return fields;
}

} // namespace

class TestStockRecords : public QObject {
    Q_OBJECT
private slots:
    void textRule_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("expected");
        QTest::newRow("string") << R"("贵州茅台")" << "贵州茅台";
        QTest::newRow("string kept with blanks") << R"(" 12.5 ")" << " 12.5 ";
        QTest::newRow("whole number as its digits") << "100" << "100";
        QTest::newRow("negative whole number") << "-42" << "-42";
        QTest::newRow("minus zero") << "-0" << "0";
        QTest::newRow("whole number written with a fraction") << "5.0" << "5";
        QTest::newRow("fraction") << "12.5" << "12.5";
        QTest::newRow("fraction without exact binary form") << "0.1" << "0.1";
        QTest::newRow("shortest digits that read back") << "1688.2" << "1688.2";
        QTest::newRow("long fraction") << "0.3333333333333333" << "0.3333333333333333";
        QTest::newRow("exponent of a whole number") << "1.5e3" << "1500";
        QTest::newRow("large whole number") << "123456789012" << "123456789012";
        QTest::newRow("beyond 2^53") << "12345678901234567890" << "12345678901234567000";
        QTest::newRow("1e21 in exponent form") << "1e21" << "1e+21";
        QTest::newRow("small fraction") << "0.000001" << "0.000001";
        QTest::newRow("smaller fraction in exponent form") << "1e-7" << "1e-07";
        QTest::newRow("bool") << "true" << "";
        QTest::newRow("null") << "null" << "";
        QTest::newRow("missing") << "<missing>" << "";
        QTest::newRow("object") << "{}" << "";
    }
    void textRule()
    {
        QFETCH(QString, json);
        QFETCH(QString, expected);
        QCOMPARE(readText(value(json)), expected);
    }

    // A figure sent without its quotes keeps its digits in whichever record it lands.
    void numbersInEveryTextField_data()
    {
        QTest::addColumn<QString>("field");
        for (auto it = everyTextField().cbegin(); it != everyTextField().cend(); ++it)
            QTest::newRow(qPrintable(it.key())) << it.key();
    }
    void numbersInEveryTextField()
    {
        QFETCH(QString, field);
        const FieldOf read = everyTextField().value(field);
        const QString key = field.section(' ', -1);
        QCOMPARE(read(ParsedJson(QJsonObject{{key, 7}})), QStringLiteral("7"));
        QCOMPARE(read(ParsedJson(QJsonObject{{key, -12.5}})), QStringLiteral("-12.5"));
        QCOMPARE(read(ParsedJson(QJsonObject{{key, "12.50"}})), QStringLiteral("12.50"));
        QCOMPARE(read(ParsedJson(QJsonObject{{key, true}})), QString());
        QCOMPARE(read(ParsedJson(QJsonObject{{key, QJsonValue::Null}})), QString());
    }

    void intRule_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<int>("expected");
        QTest::newRow("whole number") << "2" << 2;
        QTest::newRow("negative") << "-7" << -7;
        QTest::newRow("int max") << "2147483647" << 2147483647;
        QTest::newRow("int min") << "-2147483648" << int(-2147483648LL);
        QTest::newRow("beyond int max") << "2147483648" << 0;
        QTest::newRow("beyond int min") << "-2147483649" << 0;
        QTest::newRow("fraction") << "2.5" << 0;
        QTest::newRow("numeric string") << R"("2")" << 0;
        QTest::newRow("null") << "null" << 0;
        QTest::newRow("missing") << "<missing>" << 0;
        QTest::newRow("huge") << "1e300" << 0;
    }
    void intRule()
    {
        QFETCH(QString, json);
        QFETCH(int, expected);
        QCOMPARE(readInt(value(json)), expected);
    }

    void int64Rule_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("small") << "1250" << qint64(1250);
        QTest::newRow("beyond 32 bits") << "8589934592" << qint64(8589934592LL);
        QTest::newRow("2^53") << "9007199254740992" << qint64(9007199254740992LL);
        QTest::newRow("negative beyond 32 bits") << "-3000000000" << qint64(-3000000000LL);
        QTest::newRow("beyond 64 bits") << "1e19" << qint64(0);
        QTest::newRow("fraction") << "12.5" << qint64(0);
        QTest::newRow("string") << R"("8589934592")" << qint64(0);
        QTest::newRow("null") << "null" << qint64(0);
        QTest::newRow("missing") << "<missing>" << qint64(0);
    }
    void int64Rule()
    {
        QFETCH(QString, json);
        QFETCH(qint64, expected);
        QCOMPARE(readInt64(value(json)), expected);
    }

    void numberRule_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<double>("expected");
        QTest::newRow("fraction") << "75.5" << 75.5;
        QTest::newRow("negative") << "-1.25" << -1.25;
        QTest::newRow("whole") << "3" << 3.0;
        QTest::newRow("numeric string") << R"("75")" << 0.0;
        QTest::newRow("null") << "null" << 0.0;
        QTest::newRow("missing") << "<missing>" << 0.0;
        QTest::newRow("large") << "1e12" << 1e12;
    }
    void numberRule()
    {
        QFETCH(QString, json);
        QFETCH(double, expected);
        QCOMPARE(readNumber(value(json)), expected);
    }

    void textNumberRule_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<double>("expected");
        QTest::newRow("decimal string") << R"("12.5")" << 12.5;
        QTest::newRow("negative string") << R"("-3.75")" << -3.75;
        QTest::newRow("blanks around") << R"("  8.25 ")" << 8.25;
        QTest::newRow("exponent") << R"("1.5e3")" << 1500.0;
        QTest::newRow("large string") << R"("123456789012.5")" << 123456789012.5;
        QTest::newRow("decimal comma is not C locale") << R"("12,5")" << 0.0;
        QTest::newRow("JSON number") << "12.5" << 12.5;
        QTest::newRow("JSON number without exact binary form") << "0.1" << 0.1;
        QTest::newRow("letters") << R"("abc")" << 0.0;
        QTest::newRow("trailing letters") << R"("12.5%")" << 0.0;
        QTest::newRow("not a number text") << R"("nan")" << 0.0;
        QTest::newRow("infinity text") << R"("inf")" << 0.0;
        QTest::newRow("empty") << R"("")" << 0.0;
        QTest::newRow("null") << "null" << 0.0;
        QTest::newRow("missing") << "<missing>" << 0.0;
    }
    void textNumberRule()
    {
        QFETCH(QString, json);
        QFETCH(double, expected);
        QCOMPARE(readTextNumber(value(json)), expected);
    }

    void textNumberIgnoresTheSystemLocale()
    {
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const double d = readTextNumber(value(R"("12.5")"));
        QLocale::setDefault(saved);
        QCOMPARE(d, 12.5);
    }

    void textIntegerRule_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<int>("expected");
        QTest::newRow("one") << R"("1")" << 1;
        QTest::newRow("negative") << R"("-4")" << -4;
        QTest::newRow("fraction text") << R"("1.0")" << 0;
        QTest::newRow("JSON number") << "1" << 1;
        QTest::newRow("JSON fraction") << "1.5" << 0;
        QTest::newRow("letters") << R"("yes")" << 0;
        QTest::newRow("beyond int") << R"("99999999999")" << 0;
        QTest::newRow("empty") << R"("")" << 0;
        QTest::newRow("null") << "null" << 0;
        QTest::newRow("missing") << "<missing>" << 0;
    }
    void textIntegerRule()
    {
        QFETCH(QString, json);
        QFETCH(int, expected);
        QCOMPARE(readTextInteger(value(json)), expected);
    }

    void comprehensiveReadsEveryPart()
    {
        const ComprehensiveStockInfo c = comprehensiveInfoFromJson(object(R"({
            "basic_info": {"stock_code": "600519", "stock_name": "贵州茅台", "region": "贵州", "industry": "白酒",
                           "description": "d", "business": "茅台酒生产销售", "market_cap": "21345.67",
                           "net_profit": "416.96", "report_quarter": "三季报", "float_shares": "12.56", "yoy_growth": "15.2"},
            "limit_stats": {"stock_code": "600519", "first_limit_up": 3, "first_limit_break": 1, "two_consecutive_limit": 2,
                            "max_consecutive_limit": 4, "recent_limit_up_date": "2026-12-10", "consecutive_break_count": 1,
                            "thirty_day_gain": "12.5", "first_limit_closing_rate": "66.7", "ma5_price": "1688.20",
                            "above_ma5": "1", "ma5_consecutive_days": "3", "rsi": "61.2", "trend_signals": "[]"},
            "opening_data": {"stock_code": "600519", "open_price": "1701.00", "market_activity": "79.9",
                             "limit_up_price": "1871.10", "limit_down_price": "1530.90", "opening_amount": "5000000",
                             "actual_date": "2026-12-18"},
            "query_time": "2026-12-18 09:31:02"})"));
        QCOMPARE(c.basicInfo.stockCode, QString("600519"));
        QCOMPARE(c.basicInfo.stockName, QString("贵州茅台"));
        QCOMPARE(c.basicInfo.marketCap, QString("21345.67"));
        QCOMPARE(c.basicInfo.reportQuarter, QString("三季报"));
        QCOMPARE(c.basicInfo.openPrice, 1701.0);
        QCOMPARE(c.basicInfo.marketActivity, 79.9);
        QCOMPARE(c.basicInfo.limitDownPrice, QString("1530.90"));
        QCOMPARE(c.basicInfo.actualDate, QString("2026-12-18"));
        QCOMPARE(c.limitStats.maxConsecutiveLimit, 4);
        QCOMPARE(c.limitStats.thirtyDayGain, 12.5);
        QCOMPARE(c.limitStats.ma5Price, 1688.2);
        QCOMPARE(c.limitStats.aboveMa5, 1);
        QCOMPARE(c.limitStats.trendSignals, QString("[]"));
        QCOMPARE(c.queryTime, QString("2026-12-18 09:31:02"));
    }

    void openingData_data()
    {
        QTest::addColumn<QString>("opening");       // JSON of "opening_data", or "<missing>"
        QTest::addColumn<QString>("stockCode");
        QTest::addColumn<QString>("limitUpPrice");
        QTest::addColumn<double>("openPrice");
        QTest::newRow("null keeps the basic code") << "null" << "000001" << "" << 0.0;
        QTest::newRow("missing keeps the basic code") << "<missing>" << "000001" << "" << 0.0;
        QTest::newRow("empty object keeps the basic code") << "{}" << "000001" << "" << 0.0;
        QTest::newRow("not an object keeps the basic code") << "42" << "000001" << "" << 0.0;
        QTest::newRow("with a code") << R"({"stock_code":"000002","limit_up_price":"12.10","open_price":"11.02"})"
                                      << "000002" << "12.10" << 11.02;
        QTest::newRow("figures as numbers") << R"({"stock_code":600519,"limit_up_price":12.1,"open_price":11.02})"
                                            << "600519" << "12.1" << 11.02;
        QTest::newRow("code as a bool keeps the basic code") << R"({"stock_code":true})" << "000001" << "" << 0.0;
    }
    void openingData()
    {
        QFETCH(QString, opening);
        QFETCH(QString, stockCode);
        QFETCH(QString, limitUpPrice);
        QFETCH(double, openPrice);
        QJsonObject data{{"basic_info", QJsonObject{{"stock_code", "000001"}, {"stock_name", "平安银行"}}}};
        if (opening != "<missing>")
            data.insert("opening_data", QJsonDocument::fromJson(("[" + opening + "]").toUtf8()).array().at(0));
        const StockInfo s = comprehensiveInfoFromJson(ParsedJson(data)).basicInfo;
        QCOMPARE(s.stockCode, stockCode);
        QCOMPARE(s.stockName, QString("平安银行"));
        QCOMPARE(s.limitUpPrice, limitUpPrice);
        QCOMPARE(s.openPrice, openPrice);
        QCOMPARE(s.marketActivity, 0.0);
    }

    void comprehensiveWithoutDataParts()
    {
        const ComprehensiveStockInfo c = comprehensiveInfoFromJson(object(R"({"basic_info": [], "limit_stats": "x"})"));
        QVERIFY(c.basicInfo.stockCode.isEmpty());
        QCOMPARE(c.limitStats.firstLimitUp, 0);
        QVERIFY(c.queryTime.isEmpty());
    }

    void marketStatisticsWithTopBoards()
    {
        const MarketStatisticsData m = marketStatisticsFromJson(object(R"({
            "market_stats": {"trading_date": "2026-12-18", "rise_count": 3120, "fall_count": 1890, "limit_up_count": 68,
                             "sealing_rate": 75.5, "board_promotion_rate": "40", "cyb_change": -1.25},
            "top_boards": [
                {"stock_code": "002888", "stock_name": "惠威科技", "board_count": 5, "price_change": 10.01,
                 "bid_volume": 8589934592, "ask_volume": 1200, "ranking": 1},
                7,
                {"stock_code": "600868", "stock_name": "梅雁吉祥", "board_count": 4, "ranking": 2}
            ]})"));
        QCOMPARE(m.tradingDate, QString("2026-12-18"));
        QCOMPARE(m.riseCount, 3120);
        QCOMPARE(m.sealingRate, 75.5);
        QCOMPARE(m.boardPromotionRate, 0.0); // a rate sent as text is not a rate
        QCOMPARE(m.cybChange, -1.25);
        QCOMPARE(m.topBoards.size(), 3);
        QCOMPARE(m.topBoards[0].stockName, QString("惠威科技"));
        QCOMPARE(m.topBoards[0].bidVolume, qint64(8589934592LL));
        QCOMPARE(m.topBoards[0].askVolume, qint64(1200));
        QVERIFY(m.topBoards[1].stockCode.isEmpty());
        QCOMPARE(m.topBoards[1].boardCount, 0);
        QCOMPARE(m.topBoards[1].bidVolume, qint64(0));
        QCOMPARE(m.topBoards[2].ranking, 2);
    }

    void topBoardsNotAnArray()
    {
        QVERIFY(marketStatisticsFromJson(object(R"({"top_boards": {"a": 1}})")).topBoards.isEmpty());
        QVERIFY(marketStatisticsFromJson(ParsedJson(QJsonObject())).topBoards.isEmpty());
    }

    void softwareListWithoutThs()
    {
        const SoftwareList l = softwareListFromJson(object(R"({"tdx": [
            {"name": "通达信", "version": "7.65", "offset_address": "1A2B3C", "description": "x"},
            {"name": "通达信", "version": "7.66", "offset_address": "0x1A2B40"}]})"));
        QCOMPARE(l.tdx.size(), 2);
        QCOMPARE(l.tdx[0].offsetAddress, QString("1A2B3C"));
        QCOMPARE(l.tdx[1].version, QString("7.66"));
        QCOMPARE(l.tdx[1].offsetAddress, QString("0x1A2B40"));
        QVERIFY(l.ths.isEmpty());
    }

    void arraysKeepOrderAndNonObjects()
    {
        const QList<ThemeStockInfo> themes = themeStocksFromJson(value(R"([{"sector_name":"白酒"}, "x", {"sector_name":"消费"}])"));
        QCOMPARE(themes.size(), 3);
        QCOMPARE(themes[0].sectorName, QString("白酒"));
        QVERIFY(themes[1].sectorName.isEmpty());
        QCOMPARE(themes[2].sectorName, QString("消费"));
        QVERIFY(dynamicAnalysisListFromJson(value("{}")).isEmpty());
        QVERIFY(themeStocksFromJson(value("null")).isEmpty());
    }

    void cutRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("bound");
        QTest::addColumn<QString>("expected");
        QTest::newRow("shorter") << "贵州茅台" << 5 << "贵州茅台";
        QTest::newRow("at the bound") << "贵州茅台" << 4 << "贵州茅台";
        QTest::newRow("longer") << "贵州茅台股份" << 4 << "贵州茅台…";
        QTest::newRow("surrogate pair kept whole") << QString("a") + QString::fromUtf8("😀") + "b" << 2 << "a…";
        QTest::newRow("empty") << "" << 0 << "";
    }
    void cutRule()
    {
        QFETCH(QString, text);
        QFETCH(int, bound);
        QFETCH(QString, expected);
        QCOMPARE(textcut::cut(text, bound), expected);
    }

    // Every text a page or dialog shows is cut when read, however long the reply made it.
    void longTextsAreCut_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("bound");
        const int shortText = kMaxShortTextLength;
        const int longText = kMaxLongTextLength;
        QTest::newRow("name") << "basic stock_name" << "stock_name" << shortText;
        QTest::newRow("region") << "basic region" << "region" << shortText;
        QTest::newRow("industry") << "basic industry" << "industry" << shortText;
        QTest::newRow("business") << "basic business" << "business" << longText;
        QTest::newRow("description") << "basic description" << "description" << longText;
        QTest::newRow("quarter") << "basic report_quarter" << "report_quarter" << shortText;
        QTest::newRow("market cap") << "basic market_cap" << "market_cap" << shortText;
        QTest::newRow("trend") << "limit stats price_trend" << "price_trend" << shortText;
        QTest::newRow("rsi") << "limit stats rsi" << "rsi" << shortText;
        QTest::newRow("sector name") << "theme sector_name" << "sector_name" << shortText;
        QTest::newRow("sector description") << "theme desc" << "desc" << longText;
        QTest::newRow("theme stock name") << "theme stock_name" << "stock_name" << shortText;
        QTest::newRow("note title") << "note title" << "title" << kMaxNoteTitleLength;
        QTest::newRow("note content") << "note content" << "content" << kMaxNoteContentLength;
        QTest::newRow("limit-up detail name") << "detail stock_name" << "stock_name" << shortText;
        QTest::newRow("top board name") << "top board stock_name" << "stock_name" << shortText;
        QTest::newRow("software description") << "software description" << "description" << longText;
    }
    void longTextsAreCut()
    {
        QFETCH(QString, field);
        QFETCH(QString, key);
        QFETCH(int, bound);
        const FieldOf read = everyTextField().value(field);
        QVERIFY(read);
        const QString text = QString(bound + 1000, QChar(0x6da8));
        const QString got = read(ParsedJson(QJsonObject{{key, text}}));
        QCOMPARE(got.size(), bound + 1);
        QCOMPARE(got, text.left(bound) + QString::fromUtf8("…"));
        QCOMPARE(read(ParsedJson(QJsonObject{{key, text.left(bound)}})), text.left(bound));
    }

    void trendSignalsKeepTheirForm()
    {
        const QString shortList = R"(["站上5日线","放量突破"])";
        QCOMPARE(limitStatsFromJson(ParsedJson(QJsonObject{{"trend_signals", shortList}})).trendSignals, shortList);
        QJsonArray many;
        for (int i = 0; i < 2000; ++i)
            many.append(QString(1000, QChar(0x6da8)));
        const QString longList = QString::fromUtf8(QJsonDocument(many).toJson(QJsonDocument::Compact));
        const QString read = limitStatsFromJson(ParsedJson(QJsonObject{{"trend_signals", longList}})).trendSignals;
        const QJsonArray kept = QJsonDocument::fromJson(read.toUtf8()).array();
        QCOMPARE(kept.size(), kMaxTrendSignals);
        for (const QJsonValue &v : kept)
            QCOMPARE(v.toString().size(), kMaxShortTextLength + 1);
        // Not a list: cut as a plain text.
        const QString plain(kMaxLongTextLength * 3, QChar('x'));
        QCOMPARE(limitStatsFromJson(ParsedJson(QJsonObject{{"trend_signals", plain}})).trendSignals.size(), kMaxLongTextLength + 1);
    }

    void noteLinksAreDroppedNotCut()
    {
        const QString link = "https://example.com/" + QString(kMaxUrlLength, QChar('a'));
        QVERIFY(dynamicAnalysisFromJson(ParsedJson(QJsonObject{{"source_url", link}})).sourceUrl.isEmpty());
        const QString fits = link.left(kMaxUrlLength);
        QCOMPARE(dynamicAnalysisFromJson(ParsedJson(QJsonObject{{"source_url", fits}})).sourceUrl, fits);
    }

    void dynamicAnalysisRoundTrip()
    {
        DynamicAnalysisRecord r;
        r.tradeDate = "2026-12-18";
        r.stockCode = "300750";
        r.stockName = "宁德时代";
        r.title = "异动：放量上涨";
        r.publishTime = "Fri, 18 Dec 2026 10:05:00 +0800";
        r.content = "今日走势：大涨。";
        r.sourceUrl = "manual";
        const QJsonObject o = dynamicAnalysisToJson(r);
        QCOMPARE(o.size(), 7);
        const DynamicAnalysisRecord back = dynamicAnalysisFromJson(ParsedJson(o));
        QCOMPARE(back.title, r.title);
        QCOMPARE(back.publishTime, r.publishTime);
        QCOMPARE(back.sourceUrl, r.sourceUrl);
        QCOMPARE(back.tradeDate, r.tradeDate);
    }

    void blacklistMessage_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("expected");
        QTest::newRow("success without message") << R"({"success":true})" << "操作完成";
        QTest::newRow("success with message") << R"({"success":true,"message":"已添加"})" << "已添加";
        QTest::newRow("success ignores error") << R"({"success":true,"message":"已添加","error":"x"})" << "已添加";
        QTest::newRow("failure with both") << R"({"success":false,"message":"m","error":"已存在"})" << "已存在";
        QTest::newRow("failure, message only") << R"({"success":false,"message":"m"})" << "m";
        QTest::newRow("failure, neither") << R"({"success":false})" << "操作完成";
        QTest::newRow("failure, empty error") << R"({"success":false,"message":"m","error":""})" << "";
        QTest::newRow("message not a string") << R"({"success":true,"message":5})" << "操作完成";
    }
    void blacklistMessage()
    {
        QFETCH(QString, reply);
        QFETCH(QString, expected);
        const ParsedJson o(reply.toUtf8());
        QCOMPARE(stockjson::blacklistMessage(o, o.value().value("success").toBool()), expected);
    }

    void metatypesRegistered()
    {
        registerStockMetaTypes();
        QVERIFY(QMetaType::type("MarketStatisticsData") != QMetaType::UnknownType);
        QVERIFY(QMetaType::type("QList<DynamicAnalysisRecord>") != QMetaType::UnknownType);
        QVERIFY(QMetaType::type("QList<ThemeStockInfo>") != QMetaType::UnknownType);
        QVERIFY(QMetaType::type("SoftwareList") != QMetaType::UnknownType);
    }
};

VELARIX_BASE_TEST_MAIN(TestStockRecords)
#include "tst_stockrecords.moc"
