// The blacklist button and its check, add and remove answers.

#include "stockanalysiswidget.h"
#include "ui_stockanalysiswidget.h"

void StockAnalysisWidget::onBlacklistButtonClicked()
{
}

void StockAnalysisWidget::onCheckBlacklistFinished(bool, QJsonObject)
{
}

void StockAnalysisWidget::onAddToBlacklistFinished(bool, QString)
{
}

void StockAnalysisWidget::onRemoveFromBlacklistFinished(bool, QString)
{
}

void StockAnalysisWidget::updateBlacklistDisplay()
{
}
