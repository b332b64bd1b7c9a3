#include "stockpanelrules.h"

#include "app/configmanager.h"
#include "net/jsonreader.h"
#include "stock/stockrules.h"

#include <QLocale>
#include <QStringList>

#include <cmath>

namespace stockpanelrules {

namespace {

const QString kDashes = QStringLiteral("<b>--</b>");
const QString kOtherBoard = QStringLiteral("#ffa502");

QString esc(const QString &text)
{
    return text.toHtmlEscaped();
}

QString bold(const QString &content)
{
    return QStringLiteral("<b>%1</b>").arg(content);
}

QString coloured(const char *colour, const QString &content)
{
    return QStringLiteral("<b><span style='color: %1;'>%2</span></b>").arg(QLatin1String(colour), content);
}

using stockrules::kInlineGreen;
using stockrules::kInlinePurple;

// The badge filled with the server text as received, with an optional sign and its unit.
QString valueBadge(const char *background, int width, const QString &sign, const QString &text, const QString &tail)
{
    return stockrules::inlineBadge(width, text, tail, QLatin1String(background), sign);
}

Look look(const QString &text, Badge badge)
{
    return Look{text, badge, QString()};
}

Look custom(const QString &text, const QString &style)
{
    return Look{text, Badge::Custom, style};
}

} // namespace

// ---- Reading ----------------------------------------------------------------------------

double number(const QString &text)
{
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

int wholeNumber(const QString &text)
{
    bool ok = false;
    const int v = QLocale::c().toInt(text.trimmed(), &ok);
    return ok ? v : 0;
}

QString numberText(double value)
{
    return QString::number(value, 'g', 6);
}

// ---- Board colour and name link ---------------------------------------------------------

BoardColors boardColorsFromSettings()
{
    const ConfigManager *settings = ConfigManager::instance();
    return {settings->getMainBoardColor(), settings->getGemColor(), settings->getStarMarketColor(),
            settings->getBeijingExchangeColor()};
}

QString boardColor(const QString &code, const BoardColors &colors)
{
    if (code.startsWith(QLatin1String("00")) || code.startsWith(QLatin1String("60")))
        return colors.mainBoard;
    if (code.startsWith(QLatin1String("30")))
        return colors.gem;
    if (code.startsWith(QLatin1String("68")))
        return colors.star;
    if (code.startsWith(QLatin1String("92")))
        return colors.beijing;
    return kOtherBoard;
}

QString boardColor(const QString &code)
{
    return boardColor(code, boardColorsFromSettings());
}

// ---- Basic data -------------------------------------------------------------------------

QString businessText(const QString &business)
{
    if (business.isEmpty())
        return QStringLiteral("--");
    if (business.size() > 20)
        return business.left(17) + QStringLiteral("...");
    return business;
}

QString netProfitCaption(const QString &reportQuarter)
{
    return QStringLiteral("净利润") + reportQuarter;
}

QString marketCapText(const QString &text, int badgeWidth)
{
    if (text.isEmpty())
        return kDashes;
    if (number(text) < 50)
        return valueBadge(kInlinePurple, badgeWidth, QString(), text, QStringLiteral("亿"));
    return bold(esc(text)) + QStringLiteral("亿");
}

QString netProfitText(const QString &text, int badgeWidth)
{
    if (text.isEmpty())
        return kDashes;
    const double v = number(text);
    if (v < 0)
        return valueBadge(kInlineGreen, badgeWidth, QString(), text, QStringLiteral("亿"));
    if (v >= 1.0)
        return valueBadge(kInlinePurple, badgeWidth, QString(), text, QStringLiteral("亿"));
    return coloured("red", esc(text) + QStringLiteral("亿"));
}

QString floatSharesText(const QString &text, int badgeWidth)
{
    if (text.isEmpty())
        return kDashes;
    const double v = number(text);
    if (v < 1.5)
        return valueBadge(kInlineGreen, badgeWidth, QString(), text, QStringLiteral(" 亿"));
    if (v < 8.0)
        return valueBadge(kInlinePurple, badgeWidth, QString(), text, QStringLiteral(" 亿"));
    return bold(esc(text)) + QStringLiteral(" 亿");
}

QString yoyGrowthText(const QString &text, int badgeWidth)
{
    if (text.isEmpty() || text == QLatin1String("0"))
        return QStringLiteral("<b>0%</b>");
    const double v = number(text);
    if (v >= 30)
        return valueBadge(kInlinePurple, badgeWidth, QStringLiteral("+"), text, QStringLiteral("%"));
    if (v < -30)
        return valueBadge(kInlineGreen, badgeWidth, QString(), text, QStringLiteral("%"));
    if (v > 0)
        return coloured("red", QStringLiteral("+") + esc(text) + QStringLiteral("%"));
    if (v < 0)
        return coloured("green", esc(text) + QStringLiteral("%"));
    return bold(esc(text) + QStringLiteral("%"));
}

bool shouldSpeakName(const QString &code, const QString &lastDisplayedCode, const QString &name, bool speechOn)
{
    return speechOn && code != lastDisplayedCode && !name.isEmpty() && name != QLatin1String("--");
}

// ---- Opening auction --------------------------------------------------------------------

bool isToday(const QDateTime &now, const QString &actualDate)
{
    const QDate date = QDate::fromString(actualDate, QStringLiteral("yyyy-MM-dd"));
    return date.isValid() && date == now.date();
}

bool isOpeningStale(const QDateTime &now, const QString &actualDate)
{
    const bool weekday = now.date().dayOfWeek() <= 5;
    return weekday && now.time() >= QTime(9, 10) && !isToday(now, actualDate);
}

QString openingGainColor(const QString &gain, bool stale)
{
    const double v = stale ? 0.0 : number(gain);
    return QLatin1String(v > 0 ? kInlinePurple : kInlineGreen);
}

QString openingTurnoverText(const QString &text, bool stale, int badgeWidth)
{
    if (stale || text.isEmpty())
        return kDashes;
    if (number(text) > 1.0)
        return valueBadge(kInlinePurple, badgeWidth, QString(), text, QStringLiteral("%"));
    return bold(esc(text) + QStringLiteral("%"));
}

QString openingGainText(const QString &text, bool stale, int badgeWidth)
{
    if (stale || text.isEmpty())
        return kDashes;
    const double v = number(text);
    if (v >= 3.0)
        return valueBadge(kInlinePurple, badgeWidth, QStringLiteral("+"), text, QStringLiteral("%"));
    if (v < 0)
        return valueBadge(kInlineGreen, badgeWidth, QString(), text, QStringLiteral("%"));
    if (v > 0)
        return coloured("red", QStringLiteral("+") + esc(text) + QStringLiteral("%"));
    return bold(esc(text) + QStringLiteral("%"));
}

QString openingAmountText(const QString &amount, bool stale, const QString &gainColor)
{
    if (stale || amount.isEmpty())
        return kDashes;
    const double a = number(amount);
    return formatAmount(a, a >= 5000000.0, gainColor);
}

QString auctionVolumeRatioText(const QString &ratio, const QString &amount, bool stale, const QString &gainColor)
{
    if (stale || ratio.isEmpty())
        return kDashes;
    if (number(ratio) > 2.0 && number(amount) > 2000000.0)
        return QStringLiteral("<b><span style='background-color: %1; color: white; display: inline-block; padding: 0px 2px; "
                              "border-radius: 8px; text-align: center;'>%2 倍</span></b>")
            .arg(gainColor, esc(ratio));
    return bold(esc(ratio)) + QStringLiteral(" 倍");
}

QString openAndLimitUpPriceText(double openPrice, const QString &limitUpPrice, const QString &gain, bool stale)
{
    if (stale)
        return kDashes;
    const QString limitSpan = QStringLiteral("<span style='background-color: #790a79; color: white; display: inline-block; "
                                             "padding: 2px 4px; border-radius: 3px; text-align: center;'>%1</span>")
                                  .arg(esc(limitUpPrice));
    const QString open = numberText(openPrice);
    if (std::fabs(number(gain)) > 0.0001)
        return QStringLiteral("<b><span style='background-color: %1; color: white; display: inline-block; padding: 0px 2px; "
                              "border-radius: 8px; text-align: center;'>%2</span>/%3</b>")
            .arg(openingGainColor(gain, false), open, limitSpan);
    return QStringLiteral("<b><span style='color: white; display: inline-block; padding: 0px 2px; border-radius: 8px; "
                          "text-align: center;'>%1</span>/%2</b>")
        .arg(open, limitSpan);
}

Look ma5StatusLook(const Ma5Input &in, bool today, bool stale)
{
    const bool openAbove = in.openPrice >= in.ma5Price && in.ma5Price > 0.01;
    const bool openBelow = in.ma5Price > in.openPrice && in.openPrice > 0.01;
    if (today) {
        if (openAbove)
            return look(in.above ? QStringLiteral("<b>开盘连续%1天站上五日线</b>").arg(in.consecutiveDays + 1)
                                 : QStringLiteral("<b>开盘上穿五日线</b>"),
                        Badge::Red);
        if (openBelow)
            return look(in.above ? QStringLiteral("<b>开盘下破五日线</b>")
                                 : QStringLiteral("<b>开盘连续%1天跌破五日线</b>").arg(in.consecutiveDays + 1),
                        Badge::Green);
        return look(QString(), Badge::None);
    }
    if (stale)
        return look(QString(), Badge::None);
    if (openAbove)
        return look(QStringLiteral("<b>开盘在五日线之上</b>"), Badge::Purple);
    if (openBelow)
        return look(QStringLiteral("<b>开盘在五日线之下</b>"), Badge::SolidGreen);
    return look(QString(), Badge::None);
}

int marketActivityValue(double activity)
{
    if (!std::isfinite(activity))
        return 0;
    return int(std::trunc(qBound(-1e9, activity, 1e9)));
}

QString marketActivityStyle(double activity)
{
    if (!(activity > 0))
        return QString();
    const char *chunk = activity >= 80 ? "#4CAF50" : activity >= 50 ? "#FF9800" : "#F44336";
    return QStringLiteral("QProgressBar { border: 1px solid #555; border-radius: 3px; text-align: center; "
                          "background-color: #5a5a5a; } QProgressBar::chunk { background-color: %1; }")
        .arg(QLatin1String(chunk));
}

QString formatAmount(double value, bool highlight, const QString &color)
{
    if (value == 0)
        return QStringLiteral("<b>0</b>");
    double divisor = 100000000.0;
    QString unit = QStringLiteral("亿");
    if (value < 1000000.0) {
        divisor = 10000.0;
        unit = QStringLiteral("万");
    } else if (value < 10000000.0) {
        divisor = 1000000.0;
        unit = QStringLiteral("百万");
    } else if (value < 100000000.0) {
        divisor = 10000000.0;
        unit = QStringLiteral("千万");
    }
    const QString figure = QString::number(value / divisor, 'f', 2);
    if (!highlight)
        return bold(figure) + QLatin1Char(' ') + unit;
    const QString gap = unit == QStringLiteral("万") ? QString() : QStringLiteral(" ");
    return QStringLiteral("<b><span style='background-color: %1; color: white; display: inline-block; padding: 0px 2px; "
                          "border-radius: 8px;%2text-align: center;'>%3 %4</span></b>")
        .arg(color, gap, figure, unit);
}

// ---- Limit-up statistics ----------------------------------------------------------------

Look firstLimitUpLook(int count)
{
    return look(bold(QString::number(count)), count < 2 ? Badge::Green : count >= 3 ? Badge::Purple : Badge::Red);
}

Look firstLimitBreakLook(int count)
{
    return look(bold(QString::number(count)), count > 3 ? Badge::Green : Badge::None);
}

Look twoConsecutiveLimitLook(int count, int firstLimitUp)
{
    const Badge badge = count == 0 ? Badge::Green : firstLimitUp >= 2 ? Badge::Purple : Badge::None;
    return look(bold(QString::number(count)), badge);
}

Look maxConsecutiveLimitLook(int count)
{
    return look(bold(QString::number(count) + QStringLiteral("板")),
                count < 2 ? Badge::Green : count > 2 ? Badge::Purple : Badge::None);
}

Look consecutiveBreakLook(int count)
{
    return look(bold(QString::number(count)), count >= 3 ? Badge::Green : Badge::None);
}

std::optional<int> daysFromToday(const QString &date, const QDate &today)
{
    const QDate day = QDate::fromString(date, QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid() || !today.isValid())
        return std::nullopt;
    return int(today.daysTo(day));
}

namespace {

struct AgeWords {
    const char *today;
    const char *yesterday;
    const char *dayBefore;
    const char *daysAgo;
    Badge recent;
};

// The age texts of both labels; which badge goes with an age differs and is the caller's.
std::optional<Look> ageText(const QString &date, const QDate &today, const AgeWords &words, int &d)
{
    if (date.isEmpty())
        return look(kDashes, Badge::None);
    const std::optional<int> days = daysFromToday(date, today);
    // An unreadable date, or one still to come, is shown as received and carries no badge of
    // an earlier stock.
    if (!days || *days > 0)
        return look(bold(esc(date)), Badge::None);
    d = *days;
    if (d == 0)
        return look(bold(QString::fromUtf8(words.today)), words.recent);
    if (d == -1)
        return look(bold(QString::fromUtf8(words.yesterday)), words.recent);
    if (d == -2)
        return look(bold(QString::fromUtf8(words.dayBefore)), words.recent);
    if (d >= -30)
        return std::nullopt;
    return look(bold(esc(date.mid(2))), Badge::None);
}

} // namespace

Look recentLimitUpLook(const QString &date, const QDate &today)
{
    int d = 0;
    const AgeWords words{"今日涨停", "昨日涨停", "前天涨停", "%1天前涨停", Badge::Red};
    if (std::optional<Look> fixed = ageText(date, today, words, d)) {
        if (d <= -120)
            fixed->badge = Badge::SolidGreen;
        return *fixed;
    }
    return look(bold(QString::fromUtf8(words.daysAgo).arg(-d)), d >= -3 ? Badge::Red : Badge::Purple);
}

Look recentBreakLook(const QString &date, const QDate &today)
{
    int d = 0;
    const AgeWords words{"今日炸板", "昨日炸板", "前天炸板", "%1天前炸板", Badge::Green};
    if (std::optional<Look> fixed = ageText(date, today, words, d))
        return *fixed;
    return look(bold(QString::fromUtf8(words.daysAgo).arg(-d)),
                d >= -3 ? Badge::Green : d >= -10 ? Badge::Purple : Badge::None);
}

Look thirtyDayGainLook(double gain)
{
    const QString text = bold(numberText(gain) + QStringLiteral("%"));
    if (gain >= 30)
        return look(text, Badge::Purple);
    if (gain > 5)
        return custom(text, QStringLiteral("QLabel { background-color: #ab2e00; color: white;qproperty-alignment: AlignCenter; }"));
    return look(text, Badge::SolidGreen);
}

Look firstLimitClosingRateLook(double rate)
{
    const char *background = rate > 75 ? "#790a79" : rate > 65 ? "#bf2800" : rate >= 55 ? "#993400" : "#007a00";
    return custom(bold(numberText(rate) + QStringLiteral("%")),
                  QStringLiteral("QLabel { background-color: %1; color: white; border: 1px solid #555; border-radius: 8px; "
                                 "padding: 2px 4px; }")
                      .arg(QLatin1String(background)));
}

QString ma5DaysCaption(bool above)
{
    return above ? QStringLiteral("站上5日线") : QStringLiteral("跌破5日线");
}

Look ma5DaysLook(const QString &days, bool above)
{
    const QString text = bold(esc(days) + QStringLiteral("天"));
    if (!above)
        return look(text, Badge::SolidGreen);
    if (wholeNumber(days) > 1)
        return look(text, Badge::Purple);
    return custom(text, QStringLiteral("QLabel { background-color: #ff6b6b; color: white;qproperty-alignment: AlignCenter; }"));
}

Look shortGainLook(const QString &text, double greenLimit)
{
    const double v = number(text);
    const QString figure = numberText(v);
    if (v < greenLimit)
        return look(bold(figure + QStringLiteral("%")), Badge::SolidGreen);
    if (v >= 3)
        return look(bold(figure + QStringLiteral("%")), Badge::Purple);
    if (v > 0)
        return look(coloured("red", QStringLiteral("+") + figure + QStringLiteral("%")), Badge::None);
    if (v < 0)
        return look(coloured("green", figure + QStringLiteral("%")), Badge::None);
    return look(bold(figure + QStringLiteral("%")), Badge::None);
}

Look rsiLook(const QString &text)
{
    const double v = number(text);
    return look(bold(numberText(v)), v < 35 ? Badge::SolidGreen : v >= 70 ? Badge::Purple : Badge::None);
}

Look priceTrendLook(const QString &trend)
{
    const QString text = trend.isEmpty() ? QStringLiteral("--") : trend;
    const Badge badge = text.startsWith(QStringLiteral("上")) ? Badge::Red
                        : text.startsWith(QStringLiteral("下")) ? Badge::Green
                                                                 : Badge::Dark;
    return look(text, badge);
}

namespace {

bool containsAny(const QString &text, const char *const *words)
{
    for (; *words; ++words)
        if (text.contains(QString::fromUtf8(*words)))
            return true;
    return false;
}

} // namespace

bool isBullishSignal(const QString &text)
{
    static const char *const words[] = {"多头排列", "站上", "突破", "上涨", "上升", "多头",
                                        "金叉",     "支撑", "反弹", "涨停", "强势", "向上", nullptr};
    return containsAny(text, words);
}

bool isBearishSignal(const QString &text)
{
    static const char *const words[] = {"空头排列", "跌破", "下跌", "下降", "空头", "死叉",
                                        "阻力",     "回调", "跌停", "弱势", "向下", nullptr};
    return containsAny(text, words);
}

QString formatTrendSignals(const QString &json)
{
    const jsonreader::Document doc(json.toUtf8());
    const jsonreader::Value signalList = doc.root();
    if (!signalList.isArray() || signalList.size() == 0)
        return QStringLiteral("<span style='color: #ffd700; font-weight: bold; background-color: rgba(255, 215, 0, 0.1); "
                              "padding: 4px 8px; border-radius: 4px;'>--</span>");
    QStringList spans;
    for (const jsonreader::Value element : signalList.elements()) {
        const QString text = stockjson::readText(element);
        if (text.isEmpty())
            continue;
        const char *colour = isBullishSignal(text) ? "#ff4757" : isBearishSignal(text) ? "#26de81" : "#ffd700";
        spans << QStringLiteral("<span style='color: %1; font-weight: bold;'>%2</span>").arg(QLatin1String(colour), esc(text));
    }
    return spans.join(QLatin1Char(' '));
}

Look trendSignalsLook(const QString &json)
{
    if (json.isEmpty())
        return look(QString(), Badge::Keep);
    return look(formatTrendSignals(json), Badge::Dark);
}

// ---- Limit-up detail --------------------------------------------------------------------

namespace {

// Hour and minute of an HHMMSS text; 0 and 0 when it is shorter.
void hourMinute(const QString &time, int &hour, int &minute)
{
    hour = minute = 0;
    if (time.size() < 6)
        return;
    hour = wholeNumber(time.left(2));
    minute = wholeNumber(time.mid(2, 2));
}

} // namespace

QString classifyLimitBoard(const LimitUpDetailInfo &info)
{
    int firstHour, firstMinute, lastHour, lastMinute;
    hourMinute(info.firstLimitTime, firstHour, firstMinute);
    hourMinute(info.lastLimitTime, lastHour, lastMinute);
    const int span = (lastHour * 60 + lastMinute) - (firstHour * 60 + firstMinute);
    const double seal = number(info.sealAmount) / 10000000.0;
    if (info.openTimes == 0)
        return lastHour < 14 ? QStringLiteral("首封板") : QStringLiteral("投机板");
    const bool afternoonAfterMorning = lastHour >= 12 && firstHour < 12;
    const bool reopenedInAfternoon = lastHour >= 12 && firstHour >= 12 && info.openTimes > 0 && span > 3;
    if (afternoonAfterMorning || reopenedInAfternoon || info.openTimes >= 5 || seal < 3.0)
        return QStringLiteral("烂板");
    return info.openTimes < 0 ? QStringLiteral("未知") : QStringLiteral("回封板");
}

QString limitBoardColor(const QString &kind)
{
    if (kind == QStringLiteral("投机板") || kind == QStringLiteral("回封板"))
        return QStringLiteral("#27ae60");
    if (kind == QStringLiteral("首封板"))
        return QStringLiteral("#e74c3c");
    return QStringLiteral("#ff7300");
}

QString sealAmountColor(const QString &formattedAmount)
{
    struct Unit {
        const char *word;
        double toTenMillions;
    };
    // Longer words first: "千万" and "百万" end in "万".
    static const Unit units[] = {{"亿", 10.0}, {"千万", 1.0}, {"百万", 0.1}, {"万", 0.0001}};
    // A figure without a unit word is in yuan, as formatLargeNumber leaves amounts below 10,000.
    double scale = 1e-7;
    QString figure = formattedAmount.trimmed();
    for (const Unit &unit : units) {
        const QString word = QString::fromUtf8(unit.word);
        if (figure.endsWith(word)) {
            figure.chop(word.size());
            scale = unit.toTenMillions;
            break;
        }
    }
    bool ok = false;
    const double v = QLocale::c().toDouble(figure, &ok);
    return ok && v * scale >= 5.0 ? QStringLiteral("#e74c3c") : QStringLiteral("#27ae60");
}

QString formatDaysBoards(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("未知");
    const QStringList parts = text.split(QLatin1Char('/'));
    if (parts.size() != 2)
        return text;
    bool okDays = false, okBoards = false;
    const int days = QLocale::c().toInt(parts[0].trimmed(), &okDays);
    const int boards = QLocale::c().toInt(parts[1].trimmed(), &okBoards);
    if (!okDays || !okBoards)
        return text;
    return QStringLiteral("%1天%2板").arg(days).arg(boards);
}

QString formatLimitTime(const QString &text)
{
    if (text.size() < 6)
        return QStringLiteral("未知");
    bool okHour = false, okMinute = false;
    const int hour = QLocale::c().toInt(text.left(2), &okHour);
    const int minute = QLocale::c().toInt(text.mid(2, 2), &okMinute);
    if (!okHour || !okMinute)
        return text;
    return QStringLiteral("%1%2:%3")
        .arg(hour >= 12 ? QStringLiteral("下午") : QStringLiteral("上午"))
        .arg(hour > 12 ? hour - 12 : hour, 2, 10, QLatin1Char('0'))
        .arg(minute, 2, 10, QLatin1Char('0'));
}

QString formatLargeNumber(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("0");
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(v))
        return text;
    struct Band {
        double from;
        const char *unit;
    };
    static const Band bands[] = {{100000000.0, "亿"}, {10000000.0, "千万"}, {1000000.0, "百万"}, {10000.0, "万"}};
    for (const Band &band : bands)
        if (v >= band.from)
            return QString::number(v / band.from, 'f', 2) + QString::fromUtf8(band.unit);
    return QString::number(v, 'f', 2);
}

QString limitUpDetailHtml(const LimitUpDetailInfo &info, const QString &boardColor, int pointSize)
{
    const QString size = QString::number(pointSize);
    const QString kind = classifyLimitBoard(info);
    const QString seal = formatLargeNumber(info.sealAmount);
    const QString lastTime = formatLimitTime(info.lastLimitTime);

    QString consecutive = QString::number(info.consecutiveDays);
    if (info.consecutiveDays == 1)
        consecutive = QStringLiteral("首板");
    else if (info.consecutiveDays > 1)
        consecutive = QStringLiteral("%1板").arg(info.consecutiveDays);

    const QString openColour = info.openTimes > 1   ? QStringLiteral("#27ae60")
                               : info.openTimes == 0 ? QStringLiteral("#e74c3c")
                                                     : QStringLiteral("#ecf0f1");
    const QString lastColour = lastTime.contains(QStringLiteral("下午"))   ? QStringLiteral("#27ae60")
                               : lastTime.contains(QStringLiteral("上午")) ? QStringLiteral("#e74c3c")
                                                                           : QStringLiteral("#ecf0f1");

    struct Row {
        const char *caption;
        QString value;
        QString colour;
        bool bold;
    };
    const QString yellow = QStringLiteral("#fecd07");
    const QString red = QStringLiteral("#e74c3c");
    const Row rows[] = {
        {"交易日期:", info.tradeDate, yellow, false},
        {"涨停类型:", kind, limitBoardColor(kind), true},
        {"封单金额:", seal, sealAmountColor(seal), true},
        {"几天几板:", formatDaysBoards(info.daysTimes), red, true},
        {"连续天数:", consecutive, info.consecutiveDays > 1 ? red : QStringLiteral("#ecf0f1"), true},
        {"开板次数:", QString::number(info.openTimes), openColour, true},
        {"首次涨停:", formatLimitTime(info.firstLimitTime), yellow, false},
        {"最后涨停:", lastTime, lastColour, true},
        {"涨停价格:", info.currentPrice, red, true},
        {"涨跌幅:", info.priceChangeRate + QStringLiteral("%"), red, true},
        {"换手率:", info.turnoverRate + QStringLiteral("%"), yellow, false},
        {"成交额:", formatLargeNumber(info.tradingAmount), yellow, false},
        {"流通市值:", formatLargeNumber(info.circulationValue), yellow, false},
        {"总市值:", formatLargeNumber(info.totalValue), yellow, false},
    };

    QString html = QStringLiteral("<h2 style='margin: 0 0 12px 0; color: #ecf0f1; font-size: %1pt; text-align: center; "
                                  "line-height: 1.2;'><b style='color: %2;'>%3 %4</b> 涨停详情</h2>")
                       .arg(size, boardColor, esc(info.stockName), esc(info.stockCode));
    html += QStringLiteral("<table style='border-collapse: collapse; width: 100%;' width='100%'>");
    const QString cell = QStringLiteral("padding: 6px 12px; font-size: %1pt;").arg(size);
    for (const Row &row : rows) {
        const QString value = row.bold ? bold(esc(row.value)) : esc(row.value);
        html += QStringLiteral("<tr><td style='%1 color: #bdc3c7;'><b>%2</b></td><td style='%1 color: %3;'>%4</td></tr>")
                    .arg(cell, QString::fromUtf8(row.caption), row.colour, value);
    }
    html += QStringLiteral("</table>");
    return html;
}

namespace {

constexpr int kPopupGap = 10;

// The popup beside the anchor on one side at height y, lifted off the area's bottom and kept
// inside the area.
QPoint besideAnchor(const QRect &anchor, const QSize &popup, const QRect &available, bool right, int y)
{
    int x = right ? anchor.left() + anchor.width() + kPopupGap : anchor.left() - popup.width() - kPopupGap;
    // Touching the area's last row counts as leaving it.
    if (y + popup.height() > available.bottom())
        y = available.bottom() - popup.height() - kPopupGap;
    // Neither side of the anchor has room, or the anchor is above the area: stay inside it.
    x = qMax(available.left(), qMin(x, available.right() - popup.width() + 1));
    y = qMax(available.top(), y);
    return {x, y};
}

} // namespace

QPoint popupPosition(const QRect &anchor, const QSize &popup, const QRect &available, const QRect &keepClear)
{
    // Touching the area's last column counts as leaving it.
    const bool right = anchor.left() + anchor.width() + kPopupGap + popup.width() <= available.right();
    const QPoint first = besideAnchor(anchor, popup, available, right, anchor.top());
    if (keepClear.isEmpty() || !QRect(first, popup).intersects(keepClear))
        return first;
    const int above = keepClear.top() - kPopupGap - popup.height();
    const int below = keepClear.bottom() + 1 + kPopupGap;
    // The other side lifted or below would be clear only where one of these is.
    const QPoint candidates[] = {
        besideAnchor(anchor, popup, available, right, above),
        besideAnchor(anchor, popup, available, !right, anchor.top()),
        besideAnchor(anchor, popup, available, right, below),
    };
    for (const QPoint &p : candidates) {
        if (!QRect(p, popup).intersects(keepClear))
            return p;
    }
    return first;
}

// ---- Compact window ---------------------------------------------------------------------

Qt::Edges resizeEdgesAt(const QPoint &p, const QSize &window)
{
    Qt::Edges edges;
    if (p.x() <= kResizeBand)
        edges |= Qt::LeftEdge;
    if (p.x() >= window.width() - kResizeBand)
        edges |= Qt::RightEdge;
    if (p.y() <= kResizeBand)
        edges |= Qt::TopEdge;
    if (p.y() >= window.height() - kResizeBand)
        edges |= Qt::BottomEdge;
    return edges;
}

std::optional<QRect> resizedGeometry(const QRect &start, Qt::Edges edges, const QPoint &delta, const QSize &minimum)
{
    QRect r = start;
    if (edges & Qt::LeftEdge)
        r.setLeft(start.left() + delta.x());
    if (edges & Qt::RightEdge)
        r.setRight(start.right() + delta.x());
    if (edges & Qt::TopEdge)
        r.setTop(start.top() + delta.y());
    if (edges & Qt::BottomEdge)
        r.setBottom(start.bottom() + delta.y());
    if (r.width() < minimum.width() || r.height() < minimum.height())
        return std::nullopt;
    return r;
}

} // namespace stockpanelrules
