// The page's fonts, badge styles and the reset of its values.

#include "stockanalysiswidget.h"
#include "ui_stockanalysiswidget.h"

#include "app/configmanager.h"
#include "app/thememanager.h"
#include "stock/stockrules.h"

#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>

namespace {

void setPointSize(QWidget *page, const QStringList &names, int pointSize)
{
    for (const QString &name : names) {
        if (auto *label = page->findChild<QLabel *>(name)) {
            QFont font;
            font.setPointSize(pointSize);
            label->setFont(font);
        }
    }
}

QFont nameFont()
{
    QFont font;
    font.setPointSize(ConfigManager::instance()->getStockCodeNameFontSize());
    font.setWeight(QFont::Bold);
    return font;
}

} // namespace

void StockAnalysisWidget::initBadgeStyles()
{
    redBadgeStyle = stockrules::redBadgeStyle();
    greenBadgeStyle = stockrules::greenBadgeStyle();
    darkBadgeStyle = stockrules::darkBadgeStyle();
    purpleBadgeStyle = stockrules::purpleBadgeStyle();
    solidGreenBadgeStyle = stockrules::solidGreenBadgeStyle();
}

void StockAnalysisWidget::applyFontSettings()
{
    ConfigManager *config = ConfigManager::instance();
    setPointSize(this, stockrules::basicInfoFontLabels(), config->getBasicInfoFontSize());
    ui->companyNameLabel->setFont(nameFont());
    setPointSize(this, stockrules::historyStatsFontLabels(), config->getHistoryStatsFontSize());
    setPointSize(this, stockrules::openingMarketFontLabels(), config->getOpeningMarketFontSize());
}

void StockAnalysisWidget::resetDisplay()
{
    ui->companyNameLabel->setText(QStringLiteral("--"));
    ui->companyNameLabel->setTextFormat(Qt::PlainText);
    ui->companyNameLabel->setFont(nameFont());
    ui->regionLabel->clear();
    // White only on the dark theme: on the light one it would vanish into the background.
    const QString captionStyle = ThemeManager::instance()->currentTheme() == 1 ? QStringLiteral("color: white;") : QString();
    for (QLabel *label : {ui->industryLabel, ui->businessLabel}) {
        label->setText(QStringLiteral("--"));
        label->setStyleSheet(captionStyle);
    }
    for (const QString &name : stockrules::resetTextLabels())
        if (auto *label = findChild<QLabel *>(name))
            label->setText(QStringLiteral("--"));
    ui->marketActivityProgressBar->setValue(0);
    for (const QString &name : stockrules::resetStyleWidgets())
        if (auto *widget = findChild<QWidget *>(name))
            widget->setStyleSheet(QString());
}

int StockAnalysisWidget::badgeWidth() const
{
    return QFontMetrics(font()).horizontalAdvance(QStringLiteral("88888"));
}
