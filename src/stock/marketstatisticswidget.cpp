#include "marketstatisticswidget.h"

#include <QLabel>
#include <QVBoxLayout>

MarketStatisticsWidget::MarketStatisticsWidget(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    placeholderLabel = new QLabel(QStringLiteral("--"), this);
    placeholderLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(placeholderLabel);
}

void MarketStatisticsWidget::applyFontSettings()
{
}

void MarketStatisticsWidget::onRefreshTimerTimeout()
{
    // No stock-service client on this page yet.
    qWarning("API客户端未设置，无法刷新市场统计");
}
