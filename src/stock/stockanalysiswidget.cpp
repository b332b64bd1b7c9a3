#include "stockanalysiswidget.h"

#include <QLabel>
#include <QVBoxLayout>

StockAnalysisWidget::StockAnalysisWidget(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("--"), this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
}

void StockAnalysisWidget::applyFontSettings()
{
}
