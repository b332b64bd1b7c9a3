#pragma once

// Plain value records of the stock service and the rules by which their JSON is read.
// The readers never fail: a missing or mistyped value reads as the rule's empty result.

#include "net/jsonreader.h"

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>

struct StockInfo {
    QString stockCode;
    QString stockName;
    QString region;
    QString industry;
    QString description;
    QString business;
    double openPrice = 0;
    QString marketCap;
    QString netProfit;
    QString reportQuarter;
    QString floatShares;
    QString yoyGrowth;
    QString limitUpPrice;
    QString limitDownPrice;
    QString openingTurnover;
    QString openingAmount;
    QString openingGain;
    QString auctionVolumeRatio;
    double marketActivity = 0;
    QString actualDate;
};

struct LimitStats {
    QString stockCode;
    int firstLimitUp = 0;
    int firstLimitBreak = 0;
    int twoConsecutiveLimit = 0;
    int maxConsecutiveLimit = 0;
    QString recentLimitUpDate;
    QString recentLimitBreakDate;
    int consecutiveBreakCount = 0;
    double thirtyDayGain = 0;
    double firstLimitClosingRate = 0;
    QString startDate;
    QString endDate;
    double ma5Price = 0;
    int aboveMa5 = 0;
    QString ma5ConsecutiveDays;
    QString increase5d;
    QString preRise;
    QString rsi;
    QString priceTrend;
    QString trendSignals;
};

struct ComprehensiveStockInfo {
    StockInfo basicInfo;
    LimitStats limitStats;
    QString queryTime;
};

struct LimitUpDetailInfo {
    QString tradeDate;
    int seq = 0;
    QString stockCode;
    QString stockName;
    QString market;
    QString daysTimes;
    QString firstLimitTime;
    QString lastLimitTime;
    int consecutiveDays = 0;
    int openTimes = 0;
    QString currentPrice;
    QString priceChangeRate;
    QString turnoverRate;
    QString tradingAmount;
    QString sealAmount;
    QString circulationValue;
    QString totalValue;
    QString createdAt;
    QString updatedAt;
};

struct TopBoardInfo {
    QString tradingDate;
    QString stockCode;
    QString stockName;
    int boardCount = 0;
    double openingChange = 0;
    double priceChange = 0;
    double lowChange = 0;
    double highChange = 0;
    qint64 bidVolume = 0;
    qint64 askVolume = 0;
    int ranking = 0;
};

struct MarketStatisticsData {
    QString tradingDate;
    QString updateTime;
    int riseCount = 0;
    int fallCount = 0;
    int limitUpCount = 0;
    int limitDownCount = 0;
    int consecutiveBoardCount = 0;
    int brokenBoardCount = 0;
    int yesterdayBoardCount = 0;
    double boardPromotionRate = 0;
    double boardOpenPremiumRate = 0;
    double firstBoardOpenPremiumRate = 0;
    double boardPremiumRate = 0;
    double firstBoardPremiumRate = 0;
    double sealingRate = 0;
    double dowJonesChange = 0;
    double nasdaqChange = 0;
    double hsiChange = 0;
    double hstechChange = 0;
    double a50Change = 0;
    double bse50Change = 0;
    double shanghaiChange = 0;
    double cybChange = 0;
    QList<TopBoardInfo> topBoards;
};

struct SoftwareVersion {
    QString name;
    QString version;
    QString offsetAddress; // hexadecimal text, as the server sends it
    QString description;
};

struct SoftwareList {
    QList<SoftwareVersion> tdx;
    QList<SoftwareVersion> ths;
};

struct ThemeStockInfo {
    QString stockCode;
    QString stockName;
    QString sectorCode;
    QString sectorName;
    QString desc;
};

struct DynamicAnalysisRecord {
    QString tradeDate;
    QString stockCode;
    QString stockName;
    QString title;
    QString publishTime;
    QString content;
    QString sourceUrl;
};

Q_DECLARE_METATYPE(StockInfo)
Q_DECLARE_METATYPE(LimitStats)
Q_DECLARE_METATYPE(ComprehensiveStockInfo)
Q_DECLARE_METATYPE(LimitUpDetailInfo)
Q_DECLARE_METATYPE(TopBoardInfo)
Q_DECLARE_METATYPE(MarketStatisticsData)
Q_DECLARE_METATYPE(SoftwareVersion)
Q_DECLARE_METATYPE(SoftwareList)
Q_DECLARE_METATYPE(ThemeStockInfo)
Q_DECLARE_METATYPE(DynamicAnalysisRecord)
Q_DECLARE_METATYPE(QList<ThemeStockInfo>)
Q_DECLARE_METATYPE(QList<DynamicAnalysisRecord>)

// Registers every record (and the two list results) with the meta-type system; idempotent.
void registerStockMetaTypes();

namespace stockjson {

// Texts longer than these are cut when read ("…" marks the cut), as the news reader cuts
// its titles: however long a reply's texts, a panel label or a list entry stays small.
constexpr int kMaxShortTextLength = 100;      // names, codes, dates, figures, quarter, trend
constexpr int kMaxLongTextLength = 2000;      // business, descriptions, theme descriptions
constexpr int kMaxUrlLength = 2048;           // a longer note link is dropped, not cut
constexpr int kMaxNoteTitleLength = 500;
constexpr int kMaxNoteContentLength = 100000; // generous: the note dialog shows less
constexpr int kMaxTrendSignals = 50;          // entries kept of the trend-signal list

// Reading rules, one per kind of field.
// A JSON string as it is, a JSON number as its digits (whole numbers in decimal, others in
// the shortest text that reads back the same), else "".
QString readText(const jsonreader::Value &v);
QString readText(const QJsonValue &v);                 // the same, of a value handed on in Qt's types
QString readText(const jsonreader::Value &v, int maxLength); // the same, cut to maxLength
// The trend signals: a JSON array of texts written as one string. A long one keeps its form,
// at most kMaxTrendSignals entries of at most kMaxShortTextLength characters each.
QString readTrendSignals(const jsonreader::Value &v);
int readInt(const jsonreader::Value &v);               // a whole JSON number within 32 bits, else 0
qint64 readInt64(const jsonreader::Value &v);          // a whole JSON number within 64 bits, else 0
double readNumber(const jsonreader::Value &v);         // a JSON number, else 0
double readTextNumber(const jsonreader::Value &v);     // the text rule's text as a C-locale decimal, else 0
int readTextInteger(const jsonreader::Value &v);       // the text rule's text as a base-10 integer, else 0

// An object or array in place of a value; anything else reads as empty.
jsonreader::Value objectOf(const jsonreader::Value &v);
jsonreader::Value arrayOf(const jsonreader::Value &v);

// Record readers: each takes the JSON that the reply places the record in.
StockInfo basicInfoFromJson(const jsonreader::Value &basicInfo);
void applyOpeningData(StockInfo &info, const jsonreader::Value &openingData); // null or missing clears the opening figures
LimitStats limitStatsFromJson(const jsonreader::Value &o);
ComprehensiveStockInfo comprehensiveInfoFromJson(const jsonreader::Value &data);
LimitUpDetailInfo limitUpDetailFromJson(const jsonreader::Value &o);
TopBoardInfo topBoardFromJson(const jsonreader::Value &o);
MarketStatisticsData marketStatisticsFromJson(const jsonreader::Value &data);
SoftwareVersion softwareVersionFromJson(const jsonreader::Value &o);
SoftwareList softwareListFromJson(const jsonreader::Value &data);
ThemeStockInfo themeStockFromJson(const jsonreader::Value &o);
QList<ThemeStockInfo> themeStocksFromJson(const jsonreader::Value &data);
DynamicAnalysisRecord dynamicAnalysisFromJson(const jsonreader::Value &o);
QList<DynamicAnalysisRecord> dynamicAnalysisListFromJson(const jsonreader::Value &data);
QJsonObject dynamicAnalysisToJson(const DynamicAnalysisRecord &r);

// Message of a blacklist change reply: "message" (default "操作完成"), replaced by "error" on failure.
QString blacklistMessage(const jsonreader::Value &reply, bool success);

} // namespace stockjson
