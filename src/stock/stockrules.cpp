#include "stockrules.h"

namespace stockrules {

bool isQueriedCode(const QString &code)
{
    return code.startsWith(QLatin1Char('6')) || code.startsWith(QLatin1Char('0')) ||
           code.startsWith(QLatin1Char('3')) || code.startsWith(QLatin1String("92"));
}

QString answerCode(const QString &code)
{
    QString digits;
    for (const QChar c : code)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    return digits;
}

bool sameStock(const QString &replyCode, const QString &shownCode)
{
    const QString shown = answerCode(shownCode);
    return !shown.isEmpty() && answerCode(replyCode) == shown;
}

QString linkageModeName(int mode)
{
    switch (mode) {
    case NoLinkage: return QStringLiteral("不联动");
    case TdxToThs: return QStringLiteral("通➜同 (通达信 ➜ 同花顺)");
    case ThsToTdx: return QStringLiteral("同➜通 (同花顺 ➜ 通达信)");
    case TdxToTdx: return QStringLiteral("通➜通 (通达信 ➜ 其他通达信)");
    default: return QStringLiteral("未知模式");
    }
}

QString linkageTarget(int mode, const QString &software)
{
    const bool tdx = software == QLatin1String("tdx");
    const bool ths = software == QLatin1String("ths");
    if (mode == TdxToThs && tdx)
        return QStringLiteral("ths");
    if (mode == ThsToTdx && ths)
        return QStringLiteral("tdx");
    if (mode == TdxToTdx && tdx)
        return QStringLiteral("tdx");
    return QString();
}

QString softwareName(const QString &software)
{
    return software == QLatin1String("tdx") ? QStringLiteral("通达信") : QStringLiteral("同花顺");
}

QString normalizedSoftware(const QString &software)
{
    return software == QLatin1String("ths") ? software : QStringLiteral("tdx");
}

QString switchButtonText(const QString &software)
{
    if (software == QLatin1String("tdx"))
        return QStringLiteral("通");
    if (software == QLatin1String("ths"))
        return QStringLiteral("同");
    return QStringLiteral("切");
}

QString switchButtonToolTip(const QString &software)
{
    if (software == QLatin1String("tdx"))
        return QStringLiteral("当前: 通达信\n点击切换到同花顺并开启自动刷新");
    if (software == QLatin1String("ths"))
        return QStringLiteral("当前: 同花顺\n点击切换到通达信并开启自动刷新");
    return QStringLiteral("点击切换联动软件并开启自动刷新");
}

Qt::Key hotkeyKey(const QString &name)
{
    if (name.size() == 3 && name.startsWith(QLatin1Char('F'))) {
        bool ok = false;
        const int n = name.midRef(1).toInt(&ok);
        if (ok && n >= 13 && n <= 24 && name.at(1).isDigit())
            return Qt::Key(Qt::Key_F13 + (n - 13));
    }
    if (name == QLatin1String("Tab"))
        return Qt::Key_Tab;
    if (name == QLatin1String("Tilde"))
        return Qt::Key_AsciiTilde;
    if (name == QLatin1String("HomePage"))
        return Qt::Key_Home;
    if (name == QLatin1String("Search"))
        return Qt::Key_Search;
    if (name == QLatin1String("LauchMail")) // spelled so by the settings dialog
        return Qt::Key_LaunchMail;
    if (name == QLatin1String("Launch"))
        return Qt::Key_Launch0;
    return Qt::Key_Tab;
}

bool isComprehensiveRequest(const QString &requestType)
{
    return requestType.isEmpty() || requestType == QLatin1String("comprehensiveInfo");
}

bool isDetailAnswer(const QString &error)
{
    return error.contains(QLatin1String("NOT FOUND"));
}

QString foreignReplyStatus(const QString &what, const QString &namedCode)
{
    QString status = what + QStringLiteral(": 回复不属于当前股票");
    if (!namedCode.isEmpty())
        status += QStringLiteral(" (%1)").arg(cutText(namedCode, 20));
    return status;
}

QString cutText(const QString &text, int maxChars)
{
    return text.size() > maxChars ? text.left(maxChars) + QStringLiteral("...") : text;
}

QueryErrorOutcome queryErrorOutcome(const QString &error, const QString &requestType, const QString &code)
{
    QueryErrorOutcome outcome;
    if (requestType == QLatin1String("limitUpDetailInfo")) {
        const QString shown = isDetailAnswer(error) ? QStringLiteral("查无记录") : cutText(error, 50);
        outcome.status = QStringLiteral("涨停详情查询: ") + shown;
        return outcome;
    }
    const bool noData = error.contains(QLatin1String("NOT FOUND")) || error.contains(QStringLiteral("无数据")) ||
                        error.contains(QLatin1String("ETF"));
    // Only the comprehensive query speaks for the panels; a side request's "no data" is its own.
    if (noData && isComprehensiveRequest(requestType)) {
        outcome.status = QStringLiteral("%1无数据").arg(code.isEmpty() ? QStringLiteral("该股票") : code);
        outcome.resetPanels = true;
        return outcome;
    }
    outcome.status = QStringLiteral("查询失败: ") + cutText(error, 100);
    return outcome;
}

QString redBadgeStyle()
{
    return QStringLiteral("QLabel {color: white;background-color: qlineargradient(spread:pad, x1:0, y1:0, x2:1, y2:0, "
                          "stop:0 #d63031, stop:1 #e17055);font-weight: bold;padding: 2px 4px;border-radius: 8px;}");
}

QString greenBadgeStyle()
{
    return QStringLiteral("QLabel {color: white;background-color: qlineargradient(spread:pad, x1:0, y1:0, x2:1, y2:0, "
                          "stop:0 #007a00, stop:1 #00cec9);font-weight: bold;padding: 2px 4px;border-radius: 8px;}");
}

QString darkBadgeStyle()
{
    return QStringLiteral(
        "QLabel {color: white;background-color: #16213e;font-weight: bold;padding: 2px 4px;border-radius: 8px;}");
}

QString purpleBadgeStyle()
{
    return QStringLiteral("QLabel { background-color: #790a79; color: white; padding: 0px 2px;border-radius: 8px; "
                          "qproperty-alignment: AlignCenter;}");
}

QString solidGreenBadgeStyle()
{
    return QStringLiteral("QLabel { background-color: #007a00; color: white; padding: 0px 2px;border-radius: 8px; "
                          "qproperty-alignment: AlignCenter;}");
}

QString inlineBadge(int width, const QString &value, const QString &tail, const QString &background,
                    const QString &prefix)
{
    return QStringLiteral("<b><span style='background-color: %1; color: white; display: inline-block; padding: 0px 2px; "
                          "border-radius: 8px; width: %2px; text-align: center;'>%3%4%5</span></b>")
        .arg(background)
        .arg(width)
        .arg(prefix.toHtmlEscaped(), value.toHtmlEscaped(), tail.toHtmlEscaped());
}

const QStringList &basicInfoFontLabels()
{
    static const QStringList names{"industryLabel",       "businessLabel",     "marketCapLabel",
                                   "marketCapValueLabel", "netProfitLabel",    "netProfitValueLabel",
                                   "floatSharesLabel",    "floatSharesValueLabel", "yoyLabel",
                                   "yoyValueLabel"};
    return names;
}

const QStringList &historyStatsFontLabels()
{
    static const QStringList names{
        "firstBoardCountLabel",        "firstBoardCountValueLabel",       "firstBoardBreakoutLabel",
        "firstBoardBreakoutValueLabel", "twoConsecutiveBoardLabel",       "twoConsecutiveBoardValueLabel",
        "highestConsecutiveLabel",     "highestConsecutiveValueLabel",    "recentLimitUpLabel",
        "recentLimitUpValueLabel",     "recentBreakoutLabel",             "recentBreakoutValueLabel",
        "consecutiveBreakoutLabel",    "consecutiveBreakoutValueLabel",   "thirtyDayGainLabel",
        "thirtyDayGainValueLabel",     "firstBoardClosingRateLabel",      "firstBoardClosingRateValueLabel",
        "ma5ConsecutiveDaysLabel",     "ma5ConsecutiveDaysValueLabel",    "increase5dLabel",
        "increase5dValueLabel",        "preRiseLabel",                    "preRiseValueLabel",
        "rsiLabel",                    "rsiValueLabel",                   "priceTrendLabel",
        "priceTrendValueLabel",        "trendSignalsLabel"};
    return names;
}

const QStringList &openingMarketFontLabels()
{
    static const QStringList names{"openingTurnoverLabel",   "openingTurnoverValueLabel",   "openingAmountLabel",
                                   "openingAmountValueLabel", "openingGainLabel",          "openingGainValueLabel",
                                   "auctionVolumeRatioLabel", "auctionVolumeRatioValueLabel", "limitupPriceLabel",
                                   "limitupPriceValueLabel", "marketActivityLabel",         "ma5StatusLabel"};
    return names;
}

const QStringList &resetTextLabels()
{
    static const QStringList names{
        "marketCapValueLabel",          "netProfitValueLabel",          "floatSharesValueLabel",
        "yoyValueLabel",                "preRiseValueLabel",            "rsiValueLabel",
        "firstBoardCountValueLabel",    "firstBoardBreakoutValueLabel", "twoConsecutiveBoardValueLabel",
        "highestConsecutiveValueLabel", "recentLimitUpValueLabel",      "recentBreakoutValueLabel",
        "consecutiveBreakoutValueLabel", "thirtyDayGainValueLabel",     "firstBoardClosingRateValueLabel",
        "ma5ConsecutiveDaysValueLabel", "increase5dValueLabel",         "trendSignalsLabel",
        "priceTrendValueLabel",         "openingTurnoverValueLabel",    "openingAmountValueLabel",
        "openingGainValueLabel",        "auctionVolumeRatioValueLabel", "ma5StatusLabel",
        "limitupPriceValueLabel"};
    return names;
}

const QStringList &resetStyleWidgets()
{
    static const QStringList names{
        "firstBoardCountValueLabel",     "firstBoardBreakoutValueLabel", "twoConsecutiveBoardValueLabel",
        "highestConsecutiveValueLabel",  "consecutiveBreakoutValueLabel", "thirtyDayGainValueLabel",
        "firstBoardClosingRateValueLabel", "ma5ConsecutiveDaysValueLabel", "increase5dValueLabel",
        "ma5StatusLabel",                "recentLimitUpValueLabel",      "recentBreakoutValueLabel",
        "trendSignalsLabel",             "priceTrendValueLabel",         "preRiseValueLabel",
        "rsiValueLabel",                 "marketActivityProgressBar"};
    return names;
}

QString autoRefreshIndicatorStyle(bool on)
{
    return on ? QStringLiteral("QLabel {    background-color: #4CAF50;    border-radius: 6px;    border: 1px solid #2E7D32;}")
              : QStringLiteral("QLabel {    background-color: transparent;    border-radius: 6px;    border: 1px solid "
                               "transparent;}");
}

QString toolButtonStyle(const char *hoverBackground, const char *hoverBorder, const char *pressedBackground)
{
    return QStringLiteral("QPushButton { padding: 4px; border: 1px solid #c0c0c0; border-radius: 4px; "
                          "background-color: transparent; }"
                          "QPushButton:hover { background-color: %1; border-color: %2; color: #2c3e50; }"
                          "QPushButton:pressed { background-color: %3; color: #2c3e50; }")
        .arg(QLatin1String(hoverBackground), QLatin1String(hoverBorder), QLatin1String(pressedBackground));
}

QString blacklistButtonStyle()
{
    return toolButtonStyle("#e8f4f8", "#3498db", "#d0e8f0");
}

} // namespace stockrules
