// The basic-data, opening-auction and limit-up statistics panels.

#include "stockanalysiswidget.h"
#include "ui_stockanalysiswidget.h"

#include "app/clock.h"
#include "app/configmanager.h"
#include "net/authmanager.h"
#include "net/stockapiclient.h"
#include "news/speechmanager.h"
#include "stock/dynamicanalysisdialog.h"
#include "stock/stocklinkrules.h"
#include "stock/stockpanelrules.h"
#include "stock/themestocksdialog.h"

#include <QLabel>
#include <QProgressBar>

using namespace stockpanelrules;

namespace {

constexpr int kSpokenNameMaxAgeSecs = 3;

void prepareNameLabel(QLabel *label, int pointSize)
{
    label->setOpenExternalLinks(false);
    QFont font;
    font.setPointSize(pointSize);
    font.setWeight(QFont::Bold);
    label->setFont(font);
    label->setTextFormat(Qt::RichText);
}

// Server texts shown as they are, never read as markup.
void setPlainText(QLabel *label, const QString &text, const QString &style)
{
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setStyleSheet(style);
}

} // namespace

QString StockAnalysisWidget::boardColor(const QString &code) const
{
    return stockpanelrules::boardColor(code);
}

void StockAnalysisWidget::applyLook(QLabel *label, const Look &look)
{
    label->setText(look.text);
    switch (look.badge) {
    case Badge::Keep: return;
    case Badge::None: label->setStyleSheet(QString()); return;
    case Badge::Red: label->setStyleSheet(redBadgeStyle); return;
    case Badge::Green: label->setStyleSheet(greenBadgeStyle); return;
    case Badge::Dark: label->setStyleSheet(darkBadgeStyle); return;
    case Badge::Purple: label->setStyleSheet(purpleBadgeStyle); return;
    case Badge::SolidGreen: label->setStyleSheet(solidGreenBadgeStyle); return;
    case Badge::Custom: label->setStyleSheet(look.style); return;
    }
}

void StockAnalysisWidget::refreshOpenStockDialogs(const QString &code)
{
    if (themeStocksDialog && themeStocksDialog->isVisible())
        askThemeStocks(code);
    if (dynamicAnalysisDialog && dynamicAnalysisDialog->isVisible())
        askDynamicAnalysis(code);
}

void StockAnalysisWidget::updateStockNameLabel(const QString &code)
{
    const int size = ConfigManager::instance()->getStockCodeNameFontSize();
    prepareNameLabel(ui->companyNameLabel, size);
    ui->companyNameLabel->setText(stocklinkrules::stockNameLink(QString(), code, boardColor(code), size));
    refreshOpenStockDialogs(code);
}

void StockAnalysisWidget::updateBasicInfo(const StockInfo &info)
{
    const int size = ConfigManager::instance()->getStockCodeNameFontSize();
    prepareNameLabel(ui->companyNameLabel, size);
    ui->companyNameLabel->setText(stocklinkrules::stockNameLink(info.stockName, info.stockCode, boardColor(info.stockCode), size));

    const QString amber = QStringLiteral("color: #ffa502;font-weight: bold;");
    setPlainText(ui->regionLabel, info.region,
                 QStringLiteral("color: #ff6b6b; font-weight: bold; font-size: %1pt;").arg(size));
    setPlainText(ui->industryLabel, info.industry, amber);
    setPlainText(ui->businessLabel, businessText(info.business), amber);
    // The quarter is the server's text: shown as it is, never read as markup.
    ui->netProfitLabel->setTextFormat(Qt::PlainText);
    ui->netProfitLabel->setText(netProfitCaption(info.reportQuarter));

    const int width = badgeWidth();
    ui->marketCapValueLabel->setText(marketCapText(info.marketCap, width));
    ui->netProfitValueLabel->setText(netProfitText(info.netProfit, width));
    ui->floatSharesValueLabel->setText(floatSharesText(info.floatShares, width));
    ui->yoyValueLabel->setText(yoyGrowthText(info.yoyGrowth, width));

    currentStockName = info.stockName;
    currentStockCode = info.stockCode;

    if (authManager && authManager->isAuthenticated())
        ask(blacklistCheckRequest, info.stockCode, [this, code = info.stockCode] {
            return stockApiClient->checkBlacklist(code);
        });

    if (speechManager && shouldSpeakName(info.stockCode, lastDisplayedCode, info.stockName,
                                         ConfigManager::instance()->getEnableSepakStock()))
        speechManager->speak(info.stockName, kSpokenNameMaxAgeSecs);

    refreshOpenStockDialogs(info.stockCode);
}

void StockAnalysisWidget::updateOpeningData(const ComprehensiveStockInfo &info)
{
    const StockInfo &b = info.basicInfo;
    const LimitStats &s = info.limitStats;
    const QDateTime now = Clock::now();
    const bool stale = isOpeningStale(now, b.actualDate);
    const int width = badgeWidth();
    const QString gainColor = openingGainColor(b.openingGain, stale);

    ui->openingTurnoverValueLabel->setText(openingTurnoverText(b.openingTurnover, stale, width));
    ui->openingGainValueLabel->setText(openingGainText(b.openingGain, stale, width));
    ui->openingAmountValueLabel->setText(openingAmountText(b.openingAmount, stale, gainColor));
    ui->auctionVolumeRatioValueLabel->setText(auctionVolumeRatioText(b.auctionVolumeRatio, b.openingAmount, stale, gainColor));
    ui->limitupPriceValueLabel->setText(openAndLimitUpPriceText(b.openPrice, b.limitUpPrice, b.openingGain, stale));

    const Ma5Input ma5{b.openPrice, s.ma5Price, s.aboveMa5 != 0, wholeNumber(s.ma5ConsecutiveDays)};
    applyLook(ui->ma5StatusLabel, ma5StatusLook(ma5, isToday(now, b.actualDate), stale));

    // A value outside the bar's range would be ignored and leave the previous stock's.
    QProgressBar *bar = ui->marketActivityProgressBar;
    bar->setValue(qBound(bar->minimum(), marketActivityValue(b.marketActivity), bar->maximum()));
    bar->setStyleSheet(marketActivityStyle(b.marketActivity));
}

void StockAnalysisWidget::onLimitStatsReceived(LimitStats stats)
{
    applyLook(ui->firstBoardCountValueLabel, firstLimitUpLook(stats.firstLimitUp));
    applyLook(ui->firstBoardBreakoutValueLabel, firstLimitBreakLook(stats.firstLimitBreak));
    applyLook(ui->twoConsecutiveBoardValueLabel, twoConsecutiveLimitLook(stats.twoConsecutiveLimit, stats.firstLimitUp));
    applyLook(ui->highestConsecutiveValueLabel, maxConsecutiveLimitLook(stats.maxConsecutiveLimit));
    applyLook(ui->consecutiveBreakoutValueLabel, consecutiveBreakLook(stats.consecutiveBreakCount));

    const QDate today = Clock::now().date();
    applyLook(ui->recentLimitUpValueLabel, recentLimitUpLook(stats.recentLimitUpDate, today));
    applyLook(ui->recentBreakoutValueLabel, recentBreakLook(stats.recentLimitBreakDate, today));

    applyLook(ui->thirtyDayGainValueLabel, thirtyDayGainLook(stats.thirtyDayGain));
    applyLook(ui->firstBoardClosingRateValueLabel, firstLimitClosingRateLook(stats.firstLimitClosingRate));

    const bool above = stats.aboveMa5 != 0;
    ui->ma5ConsecutiveDaysLabel->setText(ma5DaysCaption(above));
    applyLook(ui->ma5ConsecutiveDaysValueLabel, ma5DaysLook(stats.ma5ConsecutiveDays, above));
    applyLook(ui->increase5dValueLabel, shortGainLook(stats.increase5d, kIncrease5dGreenLimit));
    applyLook(ui->preRiseValueLabel, shortGainLook(stats.preRise, kPreRiseGreenLimit));
    applyLook(ui->rsiValueLabel, rsiLook(stats.rsi));
    ui->priceTrendValueLabel->setTextFormat(Qt::PlainText);
    applyLook(ui->priceTrendValueLabel, priceTrendLook(stats.priceTrend));
    applyLook(ui->trendSignalsLabel, trendSignalsLook(stats.trendSignals));

    noteLimitUpTradeDate(stats.recentLimitUpDate);
    if (ui->recentLimitUpValueLabel->underMouse())
        askLimitUpDetail();
}
