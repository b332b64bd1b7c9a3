// Taking the search page out, starting a search, and slots with nothing to do.

#include "velarixapp.h"

#include "ui_velarixapp.h"

#include "net/apiclient.h"

#include <QMessageBox>

void VelarixApp::removeSearchResultsTab()
{
    if (!ui)
        return;
    const int index = ui->mainTabWidget->indexOf(ui->searchPage);
    if (index >= 0)
        ui->mainTabWidget->removeTab(index);
}

void VelarixApp::onSearchStockNameRequested(const QString &stockName)
{
    if (!apiClient) {
        QMessageBox::warning(this, QStringLiteral("搜索失败"), QStringLiteral("API客户端未初始化"));
        return;
    }
    if (!ui)
        return;
    showSearchResultsTab();
    ui->statusLabel->setText(QStringLiteral("正在搜索: ") + stockName);
    ui->progressBar->show();
    // Only the newest search's answer fills the page; an older one that comes late is dropped.
    searchRequest = apiClient->searchNews(stockName);
}

void VelarixApp::onSearchTextChanged(const QString &) {}
void VelarixApp::onStockAnalysisTabChanged() {}
void VelarixApp::onStockCodeChanged(const QString &) {}
