// The theme-stocks and abnormal-move dialogs the page opens.

#include "stockanalysiswidget.h"
#include "ui_stockanalysiswidget.h"

#include "app/configmanager.h"
#include "net/stockapiclient.h"
#include "stock/dynamicanalysisdialog.h"
#include "stock/themestocksdialog.h"

#include <QMessageBox>

namespace {

// The code an answer names, "" when it names none (an empty list).
template <typename List>
QString answeredCode(const List &items)
{
    for (const auto &item : items)
        if (!item.stockCode.isEmpty())
            return item.stockCode;
    return QString();
}

} // namespace

void StockAnalysisWidget::watchExtraFailures()
{
    if (!extraFailureConnection)
        extraFailureConnection = connect(stockApiClient, &StockApiClient::queryError, this,
                                         &StockAnalysisWidget::onExtraRequestFailed);
}

// Runs after the page's own handling of the failure has set the status line.
void StockAnalysisWidget::onExtraRequestFailed(const QString &error, const QString &requestType)
{
    if (requestType == QLatin1String("themeStocks")) {
        themeShowPending = false;
    } else if (requestType == QLatin1String("dynamicAnalysis")) {
        dynamicShowPending = false;
    } else if (requestType == QLatin1String("checkBlacklist")) {
        userInitiatedBlacklistCheck = false;
    } else if (requestType == QLatin1String("addToBlacklist") || requestType == QLatin1String("removeFromBlacklist")) {
        const bool add = requestType == QLatin1String("addToBlacklist");
        setBlacklistStatus(add ? QStringLiteral("添加黑名单失败") : QStringLiteral("移除黑名单失败"), "#e74c3c");
        tellOnPage(QMessageBox::Warning, QStringLiteral("失败"), error);
    }
}

void StockAnalysisWidget::onThemeButtonClicked()
{
    if (themeStocksDialog && themeStocksDialog->isVisible()) {
        themeShowPending = false;
        themeStocksDialog->close();
        return;
    }
    if (currentStockCode.isEmpty()) {
        ui->statusLabel->setText(QStringLiteral("请先选择股票再查询主题信息"));
        return;
    }
    ui->statusLabel->setText(QStringLiteral("正在查询主题信息..."));
    themeShowPending = true;
    askThemeStocks();
}

void StockAnalysisWidget::askThemeStocks()
{
    watchExtraFailures();
    stockApiClient->getThemeStocks(currentStockCode);
}

void StockAnalysisWidget::onThemeStocksReceived(QList<ThemeStockInfo> themes)
{
    const QString code = answeredCode(themes);
    if (!code.isEmpty() && code != currentStockCode) {
        // Asked for a stock that has left the screen: a press still waiting asks for this one.
        if (themeShowPending && !currentStockCode.isEmpty())
            askThemeStocks();
        return;
    }
    const bool visible = themeStocksDialog && themeStocksDialog->isVisible();
    // A dialog the user hid stays hidden: only a press shows it.
    if (!visible && !themeShowPending)
        return;
    themeShowPending = false;
    ui->statusLabel->setText(QStringLiteral("查询到 %1 个主题信息").arg(themes.size()));
    if (!themeStocksDialog) {
        themeStocksDialog = new ThemeStocksDialog(currentStockCode, currentStockName,
                                                  ConfigManager::instance()->getThemeDialogPosition(), this);
        connect(themeStocksDialog, &QObject::destroyed, this, [this] { themeStocksDialog = nullptr; });
    }
    themeStocksDialog->setStockInfo(currentStockCode, currentStockName);
    themeStocksDialog->setThemes(themes);
    if (!visible)
        themeStocksDialog->show();
}

void StockAnalysisWidget::onSearchStockButtonClicked()
{
    if (dynamicAnalysisDialog && dynamicAnalysisDialog->isVisible()) {
        dynamicShowPending = false;
        dynamicAnalysisDialog->close();
        return;
    }
    if (currentStockCode.isEmpty()) {
        ui->statusLabel->setText(QStringLiteral("请先选择股票再查询异动解析"));
        return;
    }
    ui->statusLabel->setText(QStringLiteral("正在查询异动解析..."));
    dynamicShowPending = true;
    askDynamicAnalysis();
}

void StockAnalysisWidget::askDynamicAnalysis()
{
    watchExtraFailures();
    stockApiClient->getDynamicAnalysis(currentStockCode, QString());
}

void StockAnalysisWidget::onDynamicAnalysisReceived(QList<DynamicAnalysisRecord> items)
{
    const QString code = answeredCode(items);
    if (!code.isEmpty() && code != currentStockCode) {
        if (dynamicShowPending && !currentStockCode.isEmpty())
            askDynamicAnalysis();
        return;
    }
    const bool visible = dynamicAnalysisDialog && dynamicAnalysisDialog->isVisible();
    if (!visible && !dynamicShowPending)
        return;
    dynamicShowPending = false;
    DynamicAnalysisRecord note;
    if (items.isEmpty()) {
        note.stockCode = currentStockCode;
        note.stockName = currentStockName;
    } else {
        note = items.first();
    }
    if (!dynamicAnalysisDialog) {
        dynamicAnalysisDialog = new DynamicAnalysisDialog(this);
        connect(dynamicAnalysisDialog, &QObject::destroyed, this, [this] { dynamicAnalysisDialog = nullptr; });
    }
    dynamicAnalysisDialog->setAnalysisData(note);
    if (items.isEmpty())
        ui->statusLabel->setText(QStringLiteral("暂无异动解析数据"));
    if (visible)
        return;
    dynamicAnalysisDialog->show();
    if (!items.isEmpty())
        ui->statusLabel->setText(QStringLiteral("已更新异动解析"));
}
