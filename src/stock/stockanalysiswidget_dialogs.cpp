// The theme-stocks and abnormal-move dialogs the page opens.

#include "stockanalysiswidget.h"
#include "ui_stockanalysiswidget.h"

#include "app/configmanager.h"
#include "net/stockapiclient.h"
#include "stock/dynamicanalysisdialog.h"
#include "stock/stockrules.h"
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

// Whether the reply being handled, of road's request, is about the stock on screen. One that
// is not (the stock changed meanwhile, or the reply names another) ends a press's wait with a
// status and never asks again. A direct call stands for the stock on screen.
bool StockAnalysisWidget::isAboutShownStock(PendingRequest &road, const QString &namedCode, bool &pressWaiting,
                                            const QString &what)
{
    const bool fromClient = isFromClient();
    const QString asked = fromClient ? road.code : currentStockCode;
    if (fromClient)
        road.id = 0;
    if (!currentStockCode.isEmpty() && asked == currentStockCode &&
        (namedCode.isEmpty() || stockrules::sameStock(namedCode, currentStockCode)))
        return true;
    if (fromClient && pressWaiting) {
        pressWaiting = false;
        ui->statusLabel->setText(stockrules::foreignReplyStatus(what, namedCode));
    }
    return false;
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
    askThemeStocks(currentStockCode);
}

void StockAnalysisWidget::askThemeStocks(const QString &code)
{
    ask(themeRequest, code, [this, code] { return stockApiClient->getThemeStocks(code); });
}

void StockAnalysisWidget::onThemeStocksReceived(QList<ThemeStockInfo> themes)
{
    if (!isReplyOf(themeRequest))
        return; // a superseded request
    if (!isAboutShownStock(themeRequest, answeredCode(themes), themeShowPending, QStringLiteral("主题信息查询")))
        return;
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
    askDynamicAnalysis(currentStockCode);
}

void StockAnalysisWidget::askDynamicAnalysis(const QString &code)
{
    ask(noteRequest, code, [this, code] { return stockApiClient->getDynamicAnalysis(code, QString()); });
}

void StockAnalysisWidget::onDynamicAnalysisReceived(QList<DynamicAnalysisRecord> items)
{
    if (!isReplyOf(noteRequest))
        return;
    if (!isAboutShownStock(noteRequest, answeredCode(items), dynamicShowPending, QStringLiteral("异动解析查询")))
        return;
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
        note.stockCode = currentStockCode; // "sh600519" names the stock on screen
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
