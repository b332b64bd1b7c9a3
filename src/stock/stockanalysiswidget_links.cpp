// The finance site buttons and the stock-name link.

#include "stockanalysiswidget.h"
#include "ui_stockanalysiswidget.h"

void StockAnalysisWidget::updateSiteButtonTooltips()
{
}

void StockAnalysisWidget::onStockNameLinkClicked(const QString &)
{
}

void StockAnalysisWidget::onClsButtonClicked()
{
}

void StockAnalysisWidget::onLhbButtonClicked()
{
}

void StockAnalysisWidget::onEastmoneyButtonClicked()
{
}

void StockAnalysisWidget::onTaogubaButtonClicked()
{
}

void StockAnalysisWidget::onJiucaiButtonClicked()
{
}

void StockAnalysisWidget::onAigupiaoButtonClicked()
{
}

void StockAnalysisWidget::onSinaButtonClicked()
{
}

void StockAnalysisWidget::onXueqiuButtonClicked()
{
}
