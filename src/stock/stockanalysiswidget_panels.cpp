// The basic-data, opening-auction and limit-up panels.

#include "stockanalysiswidget.h"
#include "ui_stockanalysiswidget.h"

void StockAnalysisWidget::updateBasicInfo(const StockInfo &info)
{
    currentStockName = info.stockName;
    updateStockNameLabel(info.stockName.isEmpty() ? info.stockCode : info.stockName);
}

void StockAnalysisWidget::updateOpeningData(const ComprehensiveStockInfo &)
{
}

void StockAnalysisWidget::updateStockNameLabel(const QString &text)
{
    ui->companyNameLabel->setTextFormat(Qt::PlainText);
    ui->companyNameLabel->setText(text);
}

void StockAnalysisWidget::onLimitStatsReceived(LimitStats)
{
}
