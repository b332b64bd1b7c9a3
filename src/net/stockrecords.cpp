#include "stockrecords.h"

#include "net/textcutrules.h"

#include <QJsonDocument>
#include <QLocale>

#include <cmath>
#include <limits>

void registerStockMetaTypes()
{
    static const bool done = [] {
        qRegisterMetaType<StockInfo>("StockInfo");
        qRegisterMetaType<LimitStats>("LimitStats");
        qRegisterMetaType<ComprehensiveStockInfo>("ComprehensiveStockInfo");
        qRegisterMetaType<LimitUpDetailInfo>("LimitUpDetailInfo");
        qRegisterMetaType<TopBoardInfo>("TopBoardInfo");
        qRegisterMetaType<MarketStatisticsData>("MarketStatisticsData");
        qRegisterMetaType<SoftwareVersion>("SoftwareVersion");
        qRegisterMetaType<SoftwareList>("SoftwareList");
        qRegisterMetaType<ThemeStockInfo>("ThemeStockInfo");
        qRegisterMetaType<DynamicAnalysisRecord>("DynamicAnalysisRecord");
        qRegisterMetaType<QList<ThemeStockInfo>>("QList<ThemeStockInfo>");
        qRegisterMetaType<QList<DynamicAnalysisRecord>>("QList<DynamicAnalysisRecord>");
        return true;
    }();
    (void)done;
}

namespace stockjson {

namespace {

// A whole number that fits [lo, hi]; doubles carry integers exactly up to 2^53.
bool wholeInRange(const jsonreader::Value &v, double lo, double hi, double *out)
{
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    if (!std::isfinite(d) || std::trunc(d) != d || d < lo || d > hi)
        return false;
    *out = d;
    return true;
}

QString numberText(double d)
{
    if (!std::isfinite(d))
        return QString();
    // Plain digits where they stay short, the exponent form beyond (as JavaScript writes
    // numbers); shortest digits that read back as the same number either way.
    const double size = std::fabs(d);
    const bool plain = size == 0 || (size >= 1e-6 && size < 1e21);
    return QString::number(d, plain ? 'f' : 'g', QLocale::FloatingPointShortest);
}

// Some replies drop the quotes around a figure: its digits are still the text meant.
template <typename Value>
QString textOf(const Value &v)
{
    if (v.isString())
        return v.toString();
    return v.isDouble() ? numberText(v.toDouble()) : QString();
}

} // namespace

QString readText(const jsonreader::Value &v)
{
    return textOf(v);
}

QString readText(const QJsonValue &v)
{
    return textOf(v);
}

QString readText(const jsonreader::Value &v, int maxLength)
{
    return textcut::cut(v.isString() ? v.toStringForCut(maxLength) : readText(v), maxLength);
}

QString readTrendSignals(const jsonreader::Value &v)
{
    const QString text = readText(v);
    if (text.size() <= kMaxLongTextLength)
        return text;
    const jsonreader::Document doc(text.toUtf8());
    if (!doc.root().isArray())
        return textcut::cut(text, kMaxLongTextLength);
    QJsonArray kept;
    for (const jsonreader::Value e : doc.root().elements()) {
        if (kept.size() >= kMaxTrendSignals)
            break;
        kept.append(readText(e, kMaxShortTextLength));
    }
    return QString::fromUtf8(QJsonDocument(kept).toJson(QJsonDocument::Compact));
}

int readInt(const jsonreader::Value &v)
{
    double d = 0;
    if (!wholeInRange(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), &d))
        return 0;
    return int(d);
}

qint64 readInt64(const jsonreader::Value &v)
{
    // 2^63 itself is not representable as qint64; the largest double below it is.
    double d = 0;
    if (!wholeInRange(v, -9223372036854775808.0, 9223372036854774784.0, &d))
        return 0;
    return qint64(d);
}

double readNumber(const jsonreader::Value &v)
{
    return v.isDouble() ? v.toDouble() : 0.0;
}

double readTextNumber(const jsonreader::Value &v)
{
    bool ok = false;
    // QString::toDouble reads the C locale whatever the system locale is.
    const double d = readText(v).toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0.0;
}

int readTextInteger(const jsonreader::Value &v)
{
    bool ok = false;
    const int n = readText(v).trimmed().toInt(&ok, 10);
    return ok ? n : 0;
}

jsonreader::Value objectOf(const jsonreader::Value &v)
{
    return v.isObject() ? v : jsonreader::Value();
}

jsonreader::Value arrayOf(const jsonreader::Value &v)
{
    return v.isArray() ? v : jsonreader::Value();
}

// One record per array element; an element that is not an object reads as an empty record.
template <typename Record>
QList<Record> recordsOf(const jsonreader::Value &array, Record (*read)(const jsonreader::Value &))
{
    QList<Record> out;
    for (const jsonreader::Value e : array.elements())
        out.append(read(objectOf(e)));
    return out;
}

StockInfo basicInfoFromJson(const jsonreader::Value &o)
{
    StockInfo s;
    s.stockCode = readText(o.value("stock_code"), kMaxShortTextLength);
    s.stockName = readText(o.value("stock_name"), kMaxShortTextLength);
    s.region = readText(o.value("region"), kMaxShortTextLength);
    s.industry = readText(o.value("industry"), kMaxShortTextLength);
    s.description = readText(o.value("description"), kMaxLongTextLength);
    s.business = readText(o.value("business"), kMaxLongTextLength);
    s.marketCap = readText(o.value("market_cap"), kMaxShortTextLength);
    s.netProfit = readText(o.value("net_profit"), kMaxShortTextLength);
    s.reportQuarter = readText(o.value("report_quarter"), kMaxShortTextLength);
    s.floatShares = readText(o.value("float_shares"), kMaxShortTextLength);
    s.yoyGrowth = readText(o.value("yoy_growth"), kMaxShortTextLength);
    return s;
}

void applyOpeningData(StockInfo &s, const jsonreader::Value &openingData)
{
    if (openingData.isUndefined() || openingData.isNull()) {
        s.limitUpPrice.clear();
        s.limitDownPrice.clear();
        s.openingTurnover.clear();
        s.openingAmount.clear();
        s.openingGain.clear();
        s.auctionVolumeRatio.clear();
        s.actualDate.clear();
        s.openPrice = 0;
        s.marketActivity = 0;
        return;
    }
    const jsonreader::Value o = objectOf(openingData);
    // Opening figures without a code still belong to the stock of the answer.
    const QString code = readText(o.value("stock_code"), kMaxShortTextLength);
    if (!code.isEmpty())
        s.stockCode = code;
    s.openingTurnover = readText(o.value("opening_turnover"), kMaxShortTextLength);
    s.openingAmount = readText(o.value("opening_amount"), kMaxShortTextLength);
    s.openingGain = readText(o.value("opening_gain"), kMaxShortTextLength);
    s.auctionVolumeRatio = readText(o.value("auction_volume_ratio"), kMaxShortTextLength);
    s.marketActivity = readTextNumber(o.value("market_activity"));
    s.actualDate = readText(o.value("actual_date"), kMaxShortTextLength);
    s.limitUpPrice = readText(o.value("limit_up_price"), kMaxShortTextLength);
    s.limitDownPrice = readText(o.value("limit_down_price"), kMaxShortTextLength);
    s.openPrice = readTextNumber(o.value("open_price"));
}

LimitStats limitStatsFromJson(const jsonreader::Value &o)
{
    LimitStats l;
    l.stockCode = readText(o.value("stock_code"), kMaxShortTextLength);
    l.firstLimitUp = readInt(o.value("first_limit_up"));
    l.firstLimitBreak = readInt(o.value("first_limit_break"));
    l.twoConsecutiveLimit = readInt(o.value("two_consecutive_limit"));
    l.maxConsecutiveLimit = readInt(o.value("max_consecutive_limit"));
    l.recentLimitUpDate = readText(o.value("recent_limit_up_date"), kMaxShortTextLength);
    l.recentLimitBreakDate = readText(o.value("recent_limit_break_date"), kMaxShortTextLength);
    l.consecutiveBreakCount = readInt(o.value("consecutive_break_count"));
    l.thirtyDayGain = readTextNumber(o.value("thirty_day_gain"));
    l.firstLimitClosingRate = readTextNumber(o.value("first_limit_closing_rate"));
    l.startDate = readText(o.value("start_date"), kMaxShortTextLength);
    l.endDate = readText(o.value("end_date"), kMaxShortTextLength);
    l.ma5Price = readTextNumber(o.value("ma5_price"));
    l.aboveMa5 = readTextInteger(o.value("above_ma5"));
    l.ma5ConsecutiveDays = readText(o.value("ma5_consecutive_days"), kMaxShortTextLength);
    l.increase5d = readText(o.value("increase_5d"), kMaxShortTextLength);
    l.preRise = readText(o.value("pre_rise"), kMaxShortTextLength);
    l.rsi = readText(o.value("rsi"), kMaxShortTextLength);
    l.priceTrend = readText(o.value("price_trend"), kMaxShortTextLength);
    l.trendSignals = readTrendSignals(o.value("trend_signals"));
    return l;
}

ComprehensiveStockInfo comprehensiveInfoFromJson(const jsonreader::Value &data)
{
    ComprehensiveStockInfo c;
    c.basicInfo = basicInfoFromJson(objectOf(data.value("basic_info")));
    c.limitStats = limitStatsFromJson(objectOf(data.value("limit_stats")));
    applyOpeningData(c.basicInfo, data.value("opening_data"));
    c.queryTime = readText(data.value("query_time"), kMaxShortTextLength);
    return c;
}

LimitUpDetailInfo limitUpDetailFromJson(const jsonreader::Value &o)
{
    LimitUpDetailInfo d;
    d.tradeDate = readText(o.value("trade_date"), kMaxShortTextLength);
    d.seq = readInt(o.value("seq"));
    d.stockCode = readText(o.value("stock_code"), kMaxShortTextLength);
    d.stockName = readText(o.value("stock_name"), kMaxShortTextLength);
    d.market = readText(o.value("market"), kMaxShortTextLength);
    d.daysTimes = readText(o.value("days_times"), kMaxShortTextLength);
    d.firstLimitTime = readText(o.value("first_limit_time"), kMaxShortTextLength);
    d.lastLimitTime = readText(o.value("last_limit_time"), kMaxShortTextLength);
    d.consecutiveDays = readInt(o.value("consecutive_days"));
    d.openTimes = readInt(o.value("open_times"));
    d.currentPrice = readText(o.value("current_price"), kMaxShortTextLength);
    d.priceChangeRate = readText(o.value("price_change_rate"), kMaxShortTextLength);
    d.turnoverRate = readText(o.value("turnover_rate"), kMaxShortTextLength);
    d.tradingAmount = readText(o.value("trading_amount"), kMaxShortTextLength);
    d.sealAmount = readText(o.value("seal_amount"), kMaxShortTextLength);
    d.circulationValue = readText(o.value("circulation_value"), kMaxShortTextLength);
    d.totalValue = readText(o.value("total_value"), kMaxShortTextLength);
    d.createdAt = readText(o.value("created_at"), kMaxShortTextLength);
    d.updatedAt = readText(o.value("updated_at"), kMaxShortTextLength);
    return d;
}

TopBoardInfo topBoardFromJson(const jsonreader::Value &o)
{
    TopBoardInfo t;
    t.tradingDate = readText(o.value("trading_date"), kMaxShortTextLength);
    t.stockCode = readText(o.value("stock_code"), kMaxShortTextLength);
    t.stockName = readText(o.value("stock_name"), kMaxShortTextLength);
    t.boardCount = readInt(o.value("board_count"));
    t.openingChange = readNumber(o.value("opening_change"));
    t.priceChange = readNumber(o.value("price_change"));
    t.lowChange = readNumber(o.value("low_change"));
    t.highChange = readNumber(o.value("high_change"));
    t.bidVolume = readInt64(o.value("bid_volume"));
    t.askVolume = readInt64(o.value("ask_volume"));
    t.ranking = readInt(o.value("ranking"));
    return t;
}

MarketStatisticsData marketStatisticsFromJson(const jsonreader::Value &data)
{
    MarketStatisticsData m;
    const jsonreader::Value s = objectOf(data.value("market_stats"));
    m.tradingDate = readText(s.value("trading_date"), kMaxShortTextLength);
    m.updateTime = readText(s.value("update_time"), kMaxShortTextLength);
    m.riseCount = readInt(s.value("rise_count"));
    m.fallCount = readInt(s.value("fall_count"));
    m.limitUpCount = readInt(s.value("limit_up_count"));
    m.limitDownCount = readInt(s.value("limit_down_count"));
    m.consecutiveBoardCount = readInt(s.value("consecutive_board_count"));
    m.brokenBoardCount = readInt(s.value("broken_board_count"));
    m.yesterdayBoardCount = readInt(s.value("yesterday_board_count"));
    m.boardPromotionRate = readNumber(s.value("board_promotion_rate"));
    m.boardOpenPremiumRate = readNumber(s.value("board_open_premium_rate"));
    m.firstBoardOpenPremiumRate = readNumber(s.value("first_board_open_premium_rate"));
    m.boardPremiumRate = readNumber(s.value("board_premium_rate"));
    m.firstBoardPremiumRate = readNumber(s.value("first_board_premium_rate"));
    m.sealingRate = readNumber(s.value("sealing_rate"));
    m.dowJonesChange = readNumber(s.value("dow_jones_change"));
    m.nasdaqChange = readNumber(s.value("nasdaq_change"));
    m.hsiChange = readNumber(s.value("hsi_change"));
    m.hstechChange = readNumber(s.value("hstech_change"));
    m.a50Change = readNumber(s.value("a50_change"));
    m.bse50Change = readNumber(s.value("bse50_change"));
    m.shanghaiChange = readNumber(s.value("shanghai_change"));
    m.cybChange = readNumber(s.value("cyb_change"));
    m.topBoards = recordsOf(data.value("top_boards"), topBoardFromJson);
    return m;
}

SoftwareVersion softwareVersionFromJson(const jsonreader::Value &o)
{
    SoftwareVersion v;
    v.name = readText(o.value("name"), kMaxShortTextLength);
    v.version = readText(o.value("version"), kMaxShortTextLength);
    v.offsetAddress = readText(o.value("offset_address"), kMaxShortTextLength);
    v.description = readText(o.value("description"), kMaxLongTextLength);
    return v;
}

SoftwareList softwareListFromJson(const jsonreader::Value &data)
{
    SoftwareList l;
    l.tdx = recordsOf(data.value("tdx"), softwareVersionFromJson);
    l.ths = recordsOf(data.value("ths"), softwareVersionFromJson);
    return l;
}

ThemeStockInfo themeStockFromJson(const jsonreader::Value &o)
{
    ThemeStockInfo t;
    t.stockCode = readText(o.value("stock_code"), kMaxShortTextLength);
    t.stockName = readText(o.value("stock_name"), kMaxShortTextLength);
    t.sectorCode = readText(o.value("sector_code"), kMaxShortTextLength);
    t.sectorName = readText(o.value("sector_name"), kMaxShortTextLength);
    t.desc = readText(o.value("desc"), kMaxLongTextLength);
    return t;
}

QList<ThemeStockInfo> themeStocksFromJson(const jsonreader::Value &data)
{
    return recordsOf(data, themeStockFromJson);
}

DynamicAnalysisRecord dynamicAnalysisFromJson(const jsonreader::Value &o)
{
    DynamicAnalysisRecord r;
    r.tradeDate = readText(o.value("trade_date"), kMaxShortTextLength);
    r.stockCode = readText(o.value("stock_code"), kMaxShortTextLength);
    r.stockName = readText(o.value("stock_name"), kMaxShortTextLength);
    r.title = readText(o.value("title"), kMaxNoteTitleLength);
    r.publishTime = readText(o.value("publish_time"), kMaxShortTextLength);
    r.content = readText(o.value("content"), kMaxNoteContentLength);
    r.sourceUrl = readText(o.value("source_url"));
    // A cut link would lead somewhere else: a longer one is dropped.
    if (r.sourceUrl.size() > kMaxUrlLength)
        r.sourceUrl.clear();
    return r;
}

QList<DynamicAnalysisRecord> dynamicAnalysisListFromJson(const jsonreader::Value &data)
{
    return recordsOf(data, dynamicAnalysisFromJson);
}

QJsonObject dynamicAnalysisToJson(const DynamicAnalysisRecord &r)
{
    QJsonObject o;
    o.insert("stock_code", r.stockCode);
    o.insert("stock_name", r.stockName);
    o.insert("trade_date", r.tradeDate);
    o.insert("title", r.title);
    o.insert("publish_time", r.publishTime);
    o.insert("content", r.content);
    o.insert("source_url", r.sourceUrl);
    return o;
}

QString blacklistMessage(const jsonreader::Value &reply, bool success)
{
    const jsonreader::Value message = reply.value("message");
    QString text = message.isString() ? message.toString() : QStringLiteral("操作完成");
    const jsonreader::Value error = reply.value("error");
    if (!success && error.isString())
        text = error.toString();
    return text;
}

} // namespace stockjson
