#include "devserver.h"

#include <httplib.h>

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QStringList>

#include <map>
#include <mutex>
#include <vector>

// Stock service: stock data, limit-up details, market statistics, themes, abnormal-move notes,
// the trading-program versions, and each user's linkage configuration and blacklist.
// Figures that the client only shows travel as JSON strings; counts and market rates as numbers.

namespace {

struct Sector {
    const char *code;
    const char *name;
    const char *desc;
};

struct FixtureStock {
    const char *code;
    const char *name;
    const char *region;
    const char *industry;
    const char *business;
    double marketCap;    // 亿
    double netProfit;    // 亿
    double floatShares;  // 亿股
    double yoyGrowth;    // %
    double prevClose;
    int firstLimitUp;
    int firstLimitBreak;
    int twoConsecutive;
    int maxConsecutive;
    int limitDaysAgo;    // trading days since the last limit-up; -1 none in the window
    double thirtyDayGain;
    double openingGain;  // %
    double auctionRatio;
    double activity;     // 0..100
    std::vector<Sector> sectors;
};

const std::vector<FixtureStock> &fixtureStocks()
{
    static const std::vector<FixtureStock> stocks = {
        {"600519", "贵州茅台", "贵州", "白酒", "茅台酒及系列酒的生产与销售", 21345.67, 608.24, 12.56, 15.04, 1688.00,
         0, 0, 0, 0, -1, 3.42, 0.35, 0.82, 41.5,
         {{"BK0896", "白酒", "高端白酒龙头，品牌力与提价能力突出"}, {"BK0815", "消费龙头", "大消费板块核心资产"}}},
        {"601318", "中国平安", "广东", "保险", "人身保险、财产保险、银行及资产管理等综合金融服务", 9012.33, 856.65, 108.33, 6.82, 49.36,
         0, 0, 0, 0, -1, -2.15, -0.41, 0.64, 35.2,
         {{"BK0474", "保险", "国内综合金融集团，寿险与财险双轮驱动"}}},
        {"600036", "招商银行", "广东", "银行", "公司及零售银行业务、同业业务", 8765.10, 1466.73, 206.29, 1.22, 34.75,
         0, 0, 0, 0, -1, 1.08, 0.12, 0.71, 30.4,
         {{"BK0475", "银行", "零售银行标杆，财富管理业务领先"}, {"BK0611", "高股息", "分红稳定的高股息蓝筹"}}},
        {"603259", "药明康德", "江苏", "医疗服务", "小分子药物发现、研发及生产的一体化服务平台", 1598.44, 94.50, 25.97, -3.85, 55.10,
         2, 1, 1, 2, 6, 18.60, 2.15, 1.95, 66.8,
         {{"BK1044", "CRO", "医药研发外包龙头"}, {"BK0727", "创新药", "受益于创新药研发投入增长"}}},
        {"600868", "梅雁吉祥", "广东", "电力", "水力发电及电力销售", 62.19, 0.36, 18.98, 35.61, 3.28,
         3, 2, 2, 4, 1, 46.27, 4.62, 6.30, 88.9,
         {{"BK0428", "电力", "小水电资产"}, {"BK1052", "低价股", "股价低于5元，游资活跃"}}},
        {"601127", "赛力斯", "重庆", "汽车整车", "新能源汽车及核心三电系统的研发、制造与销售", 1893.52, 59.46, 15.09, 354.80, 125.60,
         1, 0, 0, 1, 12, 9.84, 1.12, 1.40, 72.3,
         {{"BK1029", "华为汽车", "与华为联合打造问界系列车型"}, {"BK0900", "新能源车", "新能源整车制造"}}},
        {"688981", "中芯国际", "上海", "半导体", "集成电路晶圆代工及配套服务", 7125.80, 36.99, 19.84, -23.30, 89.52,
         1, 1, 0, 1, 9, 12.31, 1.85, 1.62, 77.7,
         {{"BK1036", "半导体", "国内晶圆代工龙头"}, {"BK1137", "国产替代", "先进制程国产化核心标的"}}},
        {"688111", "金山办公", "北京", "软件开发", "办公软件产品及服务", 1363.27, 13.18, 4.62, 17.15, 295.00,
         0, 0, 0, 0, -1, -4.02, -0.62, 0.55, 28.6,
         {{"BK1134", "AI应用", "办公场景人工智能助手落地"}, {"BK0737", "信创", "国产办公软件替代"}}},
        {"000001", "平安银行", "广东", "银行", "商业银行业务", 2201.87, 445.08, 194.05, -4.23, 11.34,
         0, 0, 0, 0, -1, 0.88, 0.09, 0.69, 26.1,
         {{"BK0475", "银行", "股份制商业银行，零售转型"}}},
        {"000858", "五粮液", "四川", "白酒", "浓香型白酒的生产与销售", 5104.96, 302.11, 38.82, 11.86, 131.50,
         0, 0, 0, 0, -1, 2.67, 0.41, 0.77, 38.0,
         {{"BK0896", "白酒", "浓香型白酒龙头"}}},
        {"002594", "比亚迪", "广东", "汽车整车", "新能源汽车、动力电池及电子产品", 8013.45, 300.41, 11.63, 80.72, 275.30,
         0, 0, 0, 0, -1, 5.56, 0.88, 1.12, 61.9,
         {{"BK0900", "新能源车", "全球新能源汽车销量领先"}, {"BK0574", "锂电池", "刀片电池自研自产"}}},
        {"002888", "惠威科技", "广东", "消费电子", "音响扬声器及音频系统的研发与销售", 31.76, 0.12, 0.83, 86.40, 19.86,
         5, 1, 3, 5, 0, 95.33, 6.85, 8.42, 97.4,
         {{"BK1134", "AI眼镜", "智能穿戴音频模组供应"}, {"BK0636", "消费电子", "高端音响品牌"}}},
        {"000625", "长安汽车", "重庆", "汽车整车", "乘用车及商用车的研发、制造与销售", 1311.02, 113.27, 82.09, 35.67, 13.22,
         1, 0, 0, 1, 15, 4.19, 0.53, 1.05, 55.2,
         {{"BK1029", "华为汽车", "阿维塔与华为深度合作"}, {"BK0900", "新能源车", "深蓝、启源新能源品牌"}}},
        {"002230", "科大讯飞", "安徽", "软件开发", "智能语音及人工智能核心技术研究和产业化", 1198.60, 6.57, 22.05, -79.06, 51.80,
         1, 2, 0, 1, 20, 7.72, -1.25, 0.93, 58.4,
         {{"BK1134", "AI应用", "讯飞星火大模型"}, {"BK0735", "智慧教育", "教育产品营收占比提升"}}},
        {"300750", "宁德时代", "福建", "电池", "动力电池及储能电池系统的研发、生产与销售", 11234.56, 441.21, 39.41, 15.01, 256.80,
         0, 0, 0, 0, -1, 6.14, 0.95, 1.20, 64.7,
         {{"BK0574", "锂电池", "全球动力电池装机量第一"}, {"BK0989", "储能", "储能电池出货量领先"}}},
        {"300059", "东方财富", "上海", "证券", "互联网金融信息服务及证券业务", 3602.38, 81.93, 133.25, -11.61, 23.05,
         2, 0, 1, 2, 3, 21.48, 3.26, 2.85, 83.6,
         {{"BK0473", "券商", "互联网券商龙头"}, {"BK0808", "互联金融", "金融信息服务平台"}}},
        {"300308", "中际旭创", "山东", "通信设备", "高速光通信模块的研发与制造", 1752.19, 21.74, 10.72, 137.93, 158.40,
         2, 1, 1, 2, 4, 25.90, 2.48, 2.10, 80.0,
         {{"BK1135", "CPO", "800G光模块出货领先"}, {"BK1132", "算力", "数据中心光互联"}}},
        {"301236", "软通动力", "北京", "IT服务", "软件与数字技术服务", 508.72, 1.43, 5.87, -66.72, 53.20,
         3, 1, 1, 3, 2, 38.15, 5.10, 3.77, 91.2,
         {{"BK0734", "华为鸿蒙", "鸿蒙生态核心服务商"}, {"BK0737", "信创", "信创整机与软件"}}},
        {"920002", "万达轴承", "江苏", "通用设备", "汽车轴承及工业轴承的研发与制造", 42.33, 0.68, 0.35, 22.40, 63.10,
         2, 1, 1, 2, 5, 31.25, 1.92, 1.88, 70.5,
         {{"BK1161", "北交所", "北证专精特新企业"}, {"BK0545", "机器人", "人形机器人轴承"}}},
        {"920118", "太湖远大", "浙江", "化工", "电线电缆用高分子材料的研发与生产", 25.84, 0.51, 0.29, 8.75, 31.42,
         0, 0, 0, 0, -1, -6.38, -1.80, 0.47, 18.3,
         {{"BK1161", "北交所", "北证上市新材料企业"}}},
    };
    return stocks;
}

const FixtureStock *findStock(const QString &code)
{
    for (const FixtureStock &s : fixtureStocks())
        if (code == QLatin1String(s.code))
            return &s;
    return nullptr;
}

QString money(double v, int decimals = 2) { return QString::number(v, 'f', decimals); }

// Board price limit: 20% on the growth and star boards, 30% in Beijing, 10% elsewhere.
double limitRatio(const QString &code)
{
    if (code.startsWith("30") || code.startsWith("68"))
        return 0.20;
    if (code.startsWith("92"))
        return 0.30;
    return 0.10;
}

QString marketOf(const QString &code)
{
    if (code.startsWith("68"))
        return "科创板";
    if (code.startsWith("30"))
        return "创业板";
    if (code.startsWith("92"))
        return "北交所";
    return code.startsWith("6") ? "沪市主板" : "深市主板";
}

// The latest weekday on or before the given date (by default today in the service's zone),
// then n weekdays further back.
QDate tradingDay(int daysBack, QDate from = QDate())
{
    QDate d = from.isValid() ? from : devjson::serviceNow().date();
    while (d.dayOfWeek() > 5)
        d = d.addDays(-1);
    for (int i = 0; i < daysBack; ++i) {
        d = d.addDays(-1);
        while (d.dayOfWeek() > 5)
            d = d.addDays(-1);
    }
    return d;
}

QDate requestDate(const httplib::Request &req)
{
    const QDate d = QDate::fromString(devjson::str(req.get_param_value("date")), "yyyy-MM-dd");
    return d.isValid() ? tradingDay(0, d) : tradingDay(0);
}

// Now as the service's plain time text, in its own zone.
QString serviceClock() { return devjson::serviceNow().toString("yyyy-MM-dd HH:mm:ss"); }

// A time of a trading day in the service's zone (a local time could fall into a DST gap).
QString rfc2822(const QDate &day, const QTime &time)
{
    return QLocale::c().toString(QDateTime(day, time, Qt::OffsetFromUTC, 8 * 3600), "ddd, dd MMM yyyy HH:mm:ss") + " +0800";
}

QJsonObject basicInfoJson(const FixtureStock &s)
{
    return {{"stock_code", s.code},
            {"stock_name", s.name},
            {"region", s.region},
            {"industry", s.industry},
            {"description", QString("%1，主营%2。").arg(QString::fromUtf8(s.name), QString::fromUtf8(s.business))},
            {"business", s.business},
            {"market_cap", money(s.marketCap)},
            {"net_profit", money(s.netProfit)},
            {"report_quarter", "三季报"},
            {"float_shares", money(s.floatShares)},
            {"yoy_growth", money(s.yoyGrowth)}};
}

QJsonObject limitStatsJson(const FixtureStock &s, const QDate &day)
{
    const double ma5 = s.prevClose * (1.0 - s.thirtyDayGain / 400.0);
    const bool above = s.prevClose >= ma5;
    QJsonObject o{{"stock_code", s.code},
                  {"first_limit_up", s.firstLimitUp},
                  {"first_limit_break", s.firstLimitBreak},
                  {"two_consecutive_limit", s.twoConsecutive},
                  {"max_consecutive_limit", s.maxConsecutive},
                  {"recent_limit_up_date", s.limitDaysAgo >= 0 ? tradingDay(s.limitDaysAgo, day).toString("yyyy-MM-dd") : ""},
                  {"recent_limit_break_date", s.firstLimitBreak > 0 ? tradingDay(s.limitDaysAgo + 3, day).toString("yyyy-MM-dd") : ""},
                  {"consecutive_break_count", s.firstLimitBreak > 1 ? 1 : 0},
                  {"thirty_day_gain", money(s.thirtyDayGain)},
                  {"first_limit_closing_rate", s.firstLimitUp > 0 ? money(100.0 * (s.firstLimitUp - s.firstLimitBreak / 2.0) / s.firstLimitUp, 1) : "0"},
                  {"start_date", tradingDay(29, day).toString("yyyy-MM-dd")},
                  {"end_date", day.toString("yyyy-MM-dd")},
                  {"ma5_price", money(ma5)},
                  {"above_ma5", above ? "1" : "0"},
                  {"ma5_consecutive_days", QString::number(above ? 1 + int(s.thirtyDayGain) % 6 : 1 + int(-s.thirtyDayGain) % 4)},
                  {"increase_5d", money(s.thirtyDayGain / 3.0)},
                  {"pre_rise", money(s.openingGain / 2.0)},
                  {"rsi", money(50.0 + s.thirtyDayGain / 2.5, 1)}};
    if (s.thirtyDayGain > 15) {
        o.insert("price_trend", "上升趋势");
        o.insert("trend_signals", R"(["多头排列","站上5日线","放量突破"])");
    } else if (s.thirtyDayGain < 0) {
        o.insert("price_trend", "下降趋势");
        o.insert("trend_signals", R"(["空头排列","跌破5日线"])");
    } else {
        o.insert("price_trend", "震荡整理");
        o.insert("trend_signals", R"(["缩量整理"])");
    }
    return o;
}

QJsonValue openingDataJson(const FixtureStock &s, const QDate &day)
{
    // The Beijing stocks have no auction data in this fixture: the service answers null.
    if (QString(s.code).startsWith("92") && s.firstLimitUp == 0)
        return QJsonValue::Null;
    const double open = s.prevClose * (1.0 + s.openingGain / 100.0);
    const double amount = s.floatShares * 1e8 * open * s.auctionRatio / 20000.0;
    return QJsonObject{{"stock_code", s.code},
                       {"open_price", money(open)},
                       {"limit_up_price", money(s.prevClose * (1.0 + limitRatio(s.code)))},
                       {"limit_down_price", money(s.prevClose * (1.0 - limitRatio(s.code)))},
                       {"opening_turnover", money(amount / (s.floatShares * 1e8 * open) * 100.0, 3)},
                       {"opening_amount", money(amount, 0)},
                       {"opening_gain", money(s.openingGain)},
                       {"auction_volume_ratio", money(s.auctionRatio)},
                       {"market_activity", money(s.activity, 1)},
                       {"actual_date", day.toString("yyyy-MM-dd")}};
}

QJsonObject limitUpDetailJson(const FixtureStock &s, const QDate &day, int seq)
{
    const double price = s.prevClose;
    const double amount = s.floatShares * 1e8 * price * 0.08;
    const int days = s.maxConsecutive + 2;
    return {{"trade_date", day.toString("yyyy-MM-dd")},
            {"seq", seq},
            {"stock_code", s.code},
            {"stock_name", s.name},
            {"market", marketOf(s.code)},
            {"days_times", QString("%1/%2").arg(days).arg(s.maxConsecutive)},
            {"first_limit_time", s.firstLimitBreak > 0 ? "093512" : "092500"},
            {"last_limit_time", s.firstLimitBreak > 0 ? "141208" : "092500"},
            {"consecutive_days", s.maxConsecutive},
            {"open_times", s.firstLimitBreak},
            {"current_price", money(price)},
            {"price_change_rate", money(limitRatio(s.code) * 100.0)},
            {"turnover_rate", money(8.0 + s.activity / 10.0)},
            {"trading_amount", money(amount, 0)},
            {"seal_amount", money(amount * 0.35, 0)},
            {"circulation_value", money(s.floatShares * 1e8 * price, 0)},
            {"total_value", money(s.marketCap * 1e8, 0)},
            {"created_at", QString(day.toString("yyyy-MM-dd") + " 15:05:12")},
            {"updated_at", QString(day.toString("yyyy-MM-dd") + " 15:30:00")}};
}

QJsonObject dynamicNote(const FixtureStock &s, const QDate &day)
{
    const QString name = QString::fromUtf8(s.name);
    const QString sector = QString::fromUtf8(s.sectors.front().name);
    // Growth and star-board notes name the board move, the others the industry.
    const bool boardMove = QString(s.code).startsWith("30") || QString(s.code).startsWith("68");
    const QString content =
        QString("%1\r\n今日走势：%2今日%3，成交额显著放大。"
                "异动原因揭秘：%5%4板块近期政策催化密集，资金持续流入。"
                "公司原因：1、公司公告新签重大订单，业绩确定性增强。2、机构调研频繁，市场关注度提升。"
                "后市分析：短线涨幅较大，注意追高风险。"
                "（免责声明：以上内容仅供参考，不构成投资建议）")
            .arg(QString::fromUtf8(s.code), name,
                 s.limitDaysAgo == 0 ? QStringLiteral("涨停") : QStringLiteral("大幅上涨"), sector,
                 boardMove ? QStringLiteral("板块异动原因：") : QStringLiteral("行业原因："));
    return {{"trade_date", rfc2822(day, QTime(0, 0))},
            {"stock_code", s.code},
            {"stock_name", s.name},
            {"title", QString("%1异动：%2概念走强，股价%3").arg(name, sector, s.limitDaysAgo == 0 ? "封板" : "拉升")},
            {"publish_time", rfc2822(day, QTime(10, 5, 0))},
            {"content", content},
            {"source_url", QString("https://example.com/notes/%1/%2").arg(QString::fromUtf8(s.code), day.toString("yyyyMMdd"))}};
}

const char *const kReasonTexts[] = {"未说明原因", "业绩巨亏爆雷", "题材被证伪", "股东减持", "财务造假立案调查",
                                     "ST风险", "股票被监管", "股性差庄股", "限售股巨额解禁", "自定义原因"};

struct BlacklistEntry {
    QString name;
    int reasonType = 0;
    QString customReason;
    QString createdAt;
};

struct StockState {
    std::map<int, QJsonObject> configs;                               // user id → linkage configuration
    std::map<int, std::map<QString, BlacklistEntry>> blacklists;      // user id → code → entry
    std::map<QString, std::vector<QJsonObject>> savedNotes;           // code → notes saved by users, newest first
    QJsonArray demoTdx, demoThs;                                      // versions of the demo trading programs
};

const char *const kDemoVersion = "演示版";

QJsonObject versionEntry(const QString &name, const QString &version, const QString &offset, const QString &desc)
{
    return {{"name", name}, {"version", version}, {"offset_address", offset}, {"description", desc}};
}

QJsonObject defaultConfig()
{
    return {{"current_software", "tdx"}, {"tdx_version", ""}, {"ths_version", ""}, {"tdx_offset_addr", ""}, {"ths_offset_addr", ""}};
}

void ok(httplib::Response &res, const QJsonValue &data)
{
    devjson::send(res, 200, QJsonObject{{"success", true}, {"data", data}});
}

void fail(httplib::Response &res, int status, const QString &error)
{
    devjson::send(res, status, QJsonObject{{"success", false}, {"error", error}});
}

QString param(const httplib::Request &req, const char *key)
{
    return devjson::str(req.get_param_value(key)).trimmed();
}

} // namespace

void registerStockRoutes(DevServer &server)
{
    auto state = std::make_shared<StockState>();
    {
        std::lock_guard<std::recursive_mutex> lock(server.stateMutex());
        const int demo = server.demoUser().id;
        state->configs[demo] = {{"current_software", "tdx"}, {"tdx_version", "V7.65"}, {"ths_version", "9.30.72"},
                                {"tdx_offset_addr", "1D6C2A0"}, {"ths_offset_addr", "0217A4C8"}};
        state->blacklists[demo]["600868"] = {"梅雁吉祥", 7, "", "2026-12-01 14:22:05"};
        server.groupState("stock") = state;
    }
    DevServer *srv = &server;
    httplib::Server &http = server.http();

    // Signed-in user of a request, or a 401 reply.
    auto requireUser = [srv](const httplib::Request &req, httplib::Response &res) -> int {
        const auto user = srv->userForRequest(req);
        if (!user) {
            fail(res, 401, "未登录或会话已过期");
            return 0;
        }
        return user->id;
    };

    http.Get("/stockhelper/stock/comprehensive", [](const httplib::Request &req, httplib::Response &res) {
        const QString code = param(req, "code");
        if (code.isEmpty())
            return fail(res, 400, "缺少股票代码");
        const FixtureStock *s = findStock(code);
        if (!s)
            return fail(res, 404, QString("股票 %1 无数据").arg(code));
        const QDate day = requestDate(req);
        ok(res, QJsonObject{{"basic_info", basicInfoJson(*s)},
                            {"limit_stats", limitStatsJson(*s, day)},
                            {"opening_data", openingDataJson(*s, day)},
                            {"query_time", serviceClock()}});
    });

    http.Get("/stockhelper/limit_up_stock", [](const httplib::Request &req, httplib::Response &res) {
        const QString code = param(req, "code");
        if (code.isEmpty())
            return fail(res, 400, "缺少股票代码");
        const FixtureStock *s = findStock(code);
        if (!s || s->limitDaysAgo < 0)
            return fail(res, 404, QString("LIMIT UP RECORD NOT FOUND: %1").arg(code));
        const QDate last = tradingDay(s->limitDaysAgo);
        const QString date = param(req, "date");
        if (!date.isEmpty() && date != last.toString("yyyy-MM-dd"))
            return fail(res, 404, QString("LIMIT UP RECORD NOT FOUND: %1 %2").arg(code, date));
        int seq = 1;
        for (const FixtureStock &other : fixtureStocks()) {
            if (&other == s)
                break;
            seq += other.limitDaysAgo >= 0 ? 1 : 0;
        }
        ok(res, limitUpDetailJson(*s, last, seq));
    });

    http.Get("/stockhelper/market/statistics", [](const httplib::Request &req, httplib::Response &res) {
        const QDate day = requestDate(req);
        const int shift = day.day() % 7; // the figures move a little from day to day
        const QJsonObject stats{{"trading_date", day.toString("yyyy-MM-dd")},
                                {"update_time", day == tradingDay(0) ? serviceClock()
                                                                     : QString(day.toString("yyyy-MM-dd") + " 15:00:00")},
                                {"rise_count", 3186 + 37 * shift},
                                {"fall_count", 1874 - 29 * shift},
                                {"limit_up_count", 68 + shift},
                                {"limit_down_count", 7 + shift % 3},
                                {"consecutive_board_count", 14 + shift % 4},
                                {"broken_board_count", 21 - shift},
                                {"yesterday_board_count", 59},
                                {"board_promotion_rate", 23.73},
                                {"board_open_premium_rate", 2.86},
                                {"first_board_open_premium_rate", 1.94},
                                {"board_premium_rate", 4.15},
                                {"first_board_premium_rate", 3.02},
                                {"sealing_rate", 76.4},
                                {"dow_jones_change", 0.38},
                                {"nasdaq_change", -0.72},
                                {"hsi_change", 1.15},
                                {"hstech_change", 1.86},
                                {"a50_change", 0.44},
                                {"bse50_change", -1.27},
                                {"shanghai_change", 0.52},
                                {"cyb_change", 1.33}};
        QJsonArray top;
        int ranking = 1;
        for (const char *code : {"002888", "600868", "301236"}) {
            const FixtureStock *s = findStock(code);
            top.append(QJsonObject{{"trading_date", day.toString("yyyy-MM-dd")},
                                   {"stock_code", s->code},
                                   {"stock_name", s->name},
                                   {"board_count", s->maxConsecutive},
                                   {"opening_change", s->openingGain},
                                   {"price_change", limitRatio(s->code) * 100.0},
                                   {"low_change", s->openingGain - 1.5},
                                   {"high_change", limitRatio(s->code) * 100.0},
                                   // the leader's bid volume needs more than 32 bits
                                   {"bid_volume", ranking == 1 ? 5368709120.0 : 18500000.0 / ranking},
                                   {"ask_volume", ranking == 1 ? 0.0 : 2150.0 * ranking},
                                   {"ranking", ranking}});
            ++ranking;
        }
        ok(res, QJsonObject{{"market_stats", stats}, {"top_boards", top}});
    });

    http.Get("/stockhelper/theme_stocks", [](const httplib::Request &req, httplib::Response &res) {
        const QString code = param(req, "code");
        if (code.isEmpty())
            return fail(res, 400, "缺少股票代码");
        QJsonArray themes;
        if (const FixtureStock *s = findStock(code))
            for (const Sector &sec : s->sectors)
                themes.append(QJsonObject{{"stock_code", s->code}, {"stock_name", s->name}, {"sector_code", sec.code},
                                          {"sector_name", sec.name}, {"desc", sec.desc}});
        ok(res, themes);
    });

    http.Get("/newsapi/dynamic_analysis", [srv, state](const httplib::Request &req, httplib::Response &res) {
        const QString code = param(req, "stock_code");
        if (code.isEmpty())
            return fail(res, 400, "缺少股票代码");
        const QString date = param(req, "trade_date");
        QJsonArray notes;
        {
            std::lock_guard<std::recursive_mutex> lock(srv->stateMutex());
            for (const QJsonObject &n : state->savedNotes[code])
                if (date.isEmpty() || n.value("trade_date").toString() == date)
                    notes.append(n);
        }
        const FixtureStock *s = findStock(code);
        if (s && s->thirtyDayGain > 5) {
            for (int back : {0, 3}) {
                const QDate day = tradingDay(std::max(0, s->limitDaysAgo) + back);
                if (date.isEmpty() || date == day.toString("yyyy-MM-dd"))
                    notes.append(dynamicNote(*s, day));
            }
        }
        ok(res, notes);
    });

    http.Post("/newsapi/dynamic_analysis/save", [srv, state, requireUser](const httplib::Request &req, httplib::Response &res) {
        if (!requireUser(req, res))
            return;
        const QJsonObject b = devjson::body(req);
        QJsonObject note;
        for (const char *key : {"trade_date", "stock_code", "stock_name", "title", "publish_time", "content", "source_url"})
            note.insert(key, b.value(key).toString());
        if (note.value("stock_code").toString().isEmpty())
            return fail(res, 400, "股票代码不能为空");
        if (note.value("title").toString().trimmed().isEmpty() || note.value("content").toString().trimmed().isEmpty())
            return fail(res, 400, "标题和内容不能为空");
        {
            std::lock_guard<std::recursive_mutex> lock(srv->stateMutex());
            auto &list = state->savedNotes[note.value("stock_code").toString()];
            list.insert(list.begin(), note);
        }
        devjson::send(res, 200, QJsonObject{{"success", true}});
    });

    http.Get("/stockhelper/software_list", [srv, state](const httplib::Request &, httplib::Response &res) {
        const auto entry = versionEntry;
        QJsonArray tdx{entry("通达信金融终端", "V7.63", "1D5B9E0", "2024年版"),
                             entry("通达信金融终端", "V7.64", "1D6A1F8", "2025年上半年版"),
                             entry("通达信金融终端", "V7.65", "1D6C2A0", "2025年下半年版，推荐"),
                             entry("通达信专业研究版", "V8.02", "2A04C10", "64位版本")};
        QJsonArray ths{entry("同花顺", "9.20.40", "01F3A5C8", "2024年版"),
                             entry("同花顺", "9.30.72", "0217A4C8", "当前版本，推荐"),
                             entry("同花顺远航版", "1.10.03", "02A8F310", "测试版")};
        {
            std::lock_guard<std::recursive_mutex> lock(srv->stateMutex());
            for (const QJsonValue &v : state->demoTdx)
                tdx.append(v);
            for (const QJsonValue &v : state->demoThs)
                ths.append(v);
        }
        ok(res, QJsonObject{{"tdx", tdx}, {"ths", ths}});
    });

    http.Get("/stockhelper/config", [srv, state, requireUser](const httplib::Request &req, httplib::Response &res) {
        const int user = requireUser(req, res);
        if (!user)
            return;
        std::lock_guard<std::recursive_mutex> lock(srv->stateMutex());
        auto it = state->configs.find(user);
        ok(res, it == state->configs.end() ? defaultConfig() : it->second);
    });

    http.Post("/stockhelper/config", [srv, state, requireUser](const httplib::Request &req, httplib::Response &res) {
        const int user = requireUser(req, res);
        if (!user)
            return;
        const QJsonObject b = devjson::body(req);
        const QString software = b.value("current_software").toString();
        if (software != "tdx" && software != "ths")
            return fail(res, 400, "current_software 必须为 tdx 或 ths");
        QJsonObject config;
        for (const char *key : {"current_software", "tdx_version", "ths_version", "tdx_offset_addr", "ths_offset_addr"})
            config.insert(key, b.value(key).toString());
        {
            std::lock_guard<std::recursive_mutex> lock(srv->stateMutex());
            state->configs[user] = config;
        }
        devjson::send(res, 200, QJsonObject{{"success", true}, {"message", "配置已保存"}, {"data", config}});
    });

    http.Get(R"(/stockhelper/blacklist/check/(.+))", [srv, state, requireUser](const httplib::Request &req, httplib::Response &res) {
        const int user = requireUser(req, res);
        if (!user)
            return;
        const QString code = devjson::str(req.matches[1]);
        std::lock_guard<std::recursive_mutex> lock(srv->stateMutex());
        const auto &list = state->blacklists[user];
        auto it = list.find(code);
        QJsonObject data{{"stock_code", code}, {"in_blacklist", it != list.end()}};
        if (it != list.end()) {
            data.insert("stock_name", it->second.name);
            data.insert("reason_type", it->second.reasonType);
            data.insert("reason_text", kReasonTexts[it->second.reasonType]);
            data.insert("custom_reason", it->second.customReason);
            data.insert("created_at", it->second.createdAt);
        }
        ok(res, data);
    });

    http.Post("/stockhelper/blacklist", [srv, state, requireUser](const httplib::Request &req, httplib::Response &res) {
        const int user = requireUser(req, res);
        if (!user)
            return;
        const QJsonObject b = devjson::body(req);
        const QString code = b.value("stock_code").toString().trimmed();
        if (code.isEmpty())
            return fail(res, 400, "股票代码不能为空");
        const QJsonValue type = b.value("reason_type");
        if (!type.isDouble() || type.toInt(-1) < 0 || type.toInt(-1) > 9)
            return fail(res, 400, "reason_type 必须为 0 到 9 的整数");
        const QString name = b.value("stock_name").toString();
        std::lock_guard<std::recursive_mutex> lock(srv->stateMutex());
        auto &list = state->blacklists[user];
        if (list.count(code))
            return fail(res, 409, QString("股票 %1 已在黑名单中").arg(code));
        list[code] = {name, type.toInt(), b.value("custom_reason").toString(), serviceClock()};
        devjson::send(res, 200, QJsonObject{{"success", true}, {"message", QString("已将 %1(%2) 加入黑名单").arg(name, code)}});
    });

    http.Delete(R"(/stockhelper/blacklist/(.+))", [srv, state, requireUser](const httplib::Request &req, httplib::Response &res) {
        const int user = requireUser(req, res);
        if (!user)
            return;
        const QString code = devjson::str(req.matches[1]);
        std::lock_guard<std::recursive_mutex> lock(srv->stateMutex());
        auto &list = state->blacklists[user];
        if (!list.erase(code))
            return fail(res, 404, QString("股票 %1 不在黑名单中").arg(code));
        devjson::send(res, 200, QJsonObject{{"success", true}, {"message", QString("已将 %1 移出黑名单").arg(code)}});
    });
}

void addDemoTradingVersions(DevServer &server, const std::string &tdxOffset, const std::string &thsOffset)
{
    std::lock_guard<std::recursive_mutex> lock(server.stateMutex());
    auto state = std::static_pointer_cast<StockState>(server.groupState("stock"));
    QJsonObject &config = state->configs[server.demoUser().id];
    if (!tdxOffset.empty()) {
        const QString offset = devjson::str(tdxOffset).toUpper();
        state->demoTdx = {versionEntry("通达信金融终端", kDemoVersion, offset, "本机的演示程序 tdxw.exe")};
        config["tdx_version"] = kDemoVersion;
        config["tdx_offset_addr"] = offset;
    }
    if (!thsOffset.empty()) {
        const QString offset = devjson::str(thsOffset).toUpper();
        state->demoThs = {versionEntry("同花顺", kDemoVersion, offset, "本机的演示程序 hexin.exe")};
        config["ths_version"] = kDemoVersion;
        config["ths_offset_addr"] = offset;
    }
}
