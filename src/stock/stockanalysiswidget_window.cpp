// Compact mode and the page's behaviour as a window of its own.

#include "stockanalysiswidget.h"
#include "ui_stockanalysiswidget.h"

bool StockAnalysisWidget::eventFilter(QObject *watched, QEvent *event)
{
    return QWidget::eventFilter(watched, event);
}

void StockAnalysisWidget::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
}

void StockAnalysisWidget::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
}

void StockAnalysisWidget::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
}

void StockAnalysisWidget::onCompactModeToggled()
{
}
