// The limit-up detail pop-up over the recent limit-up value.

#include "stockanalysiswidget.h"
#include "ui_stockanalysiswidget.h"

void StockAnalysisWidget::createLimitUpPopup()
{
}

void StockAnalysisWidget::onLimitUpDetailInfoReceived(LimitUpDetailInfo)
{
}

void StockAnalysisWidget::onRecentLimitUpLabelEntered()
{
}

void StockAnalysisWidget::onRecentLimitUpLabelLeft()
{
}
