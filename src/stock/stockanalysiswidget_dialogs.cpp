// The theme-stocks and abnormal-move dialogs the page opens.

#include "stockanalysiswidget.h"
#include "ui_stockanalysiswidget.h"

void StockAnalysisWidget::onThemeButtonClicked()
{
}

void StockAnalysisWidget::onThemeStocksReceived(QList<ThemeStockInfo>)
{
}

void StockAnalysisWidget::onSearchStockButtonClicked()
{
}

void StockAnalysisWidget::onDynamicAnalysisReceived(QList<DynamicAnalysisRecord>)
{
}
