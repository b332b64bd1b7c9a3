// Side tabs, search and detail panels.

#include "velarixapp.h"

#include "ui_velarixapp.h"

#include "net/apiclient.h"
#include "stock/marketstatisticswidget.h"

#include <QMessageBox>

void VelarixApp::setupSearchTab()
{
}

void VelarixApp::setupInteractivePlatformTab()
{
}

void VelarixApp::setupSelectedNewsTab()
{
}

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
    currentSearchText = stockName;
    if (ui->mainTabWidget->indexOf(ui->searchPage) < 0)
        ui->mainTabWidget->addTab(ui->searchPage, QStringLiteral("搜索结果"));
    ui->mainTabWidget->setCurrentWidget(ui->searchPage);
    ui->statusLabel->setText(QStringLiteral("正在搜索: ") + stockName);
    ui->progressBar->show();
    apiClient->searchNews(stockName);
}

void VelarixApp::onTabChanged(int index)
{
    if (ui && marketStatisticsWidget && ui->mainTabWidget->widget(index) == ui->marketStatisticsPage)
        marketStatisticsWidget->onRefreshTimerTimeout();
}

void VelarixApp::showNewsDetails(const NewsData &news)
{
    Q_UNUSED(news)
}

void VelarixApp::onKeywordManagerClicked() {}
void VelarixApp::onManageSelectedKeywordsClicked() { onKeywordManagerClicked(); }
void VelarixApp::onNewsItemClicked(int, int) {}
void VelarixApp::onNewsItemDoubleClicked(int, int) {}
void VelarixApp::onClearSearchClicked() {}
void VelarixApp::onNewSearchClicked() {}
void VelarixApp::onSearchResultItemClicked(int, int) {}
void VelarixApp::onSearchResultItemDoubleClicked(int, int) {}
void VelarixApp::onInteractivePlatformItemClicked(int, int) {}
void VelarixApp::onInteractivePlatformItemDoubleClicked(int, int) {}
void VelarixApp::onRefreshInteractivePlatformClicked() {}
void VelarixApp::onSelectedNewsItemClicked(int, int) {}
void VelarixApp::onSelectedNewsItemDoubleClicked(int, int) {}
void VelarixApp::onRefreshSelectedNewsClicked() {}

void VelarixApp::onNewsSearchResult(const QList<NewsData> &newsList, int totalCount)
{
    Q_UNUSED(newsList)
    Q_UNUSED(totalCount)
    if (ui)
        ui->progressBar->hide();
}

void VelarixApp::onInteractivePlatformNewsReceived(const QList<NewsData> &, int) {}
void VelarixApp::onSelectedNewsReceived(const QList<NewsData> &, int) {}
void VelarixApp::onDetailsLinkClicked(const QUrl &) {}

void VelarixApp::onSearchTextChanged(const QString &) {}
void VelarixApp::onStockAnalysisTabChanged() {}
void VelarixApp::onStockCodeChanged(const QString &) {}
void VelarixApp::onSessionExpired() {}
