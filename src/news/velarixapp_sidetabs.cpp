// The interactive-platform, selected-news and search pages: loading, rows, clicks,
// double-click speech, tab changes and the keyword manager.

#include "velarixapp.h"

#include "ui_velarixapp.h"

#include "net/apiclient.h"
#include "news/customtablewidget.h"
#include "news/keywordmanagerdialog.h"
#include "news/sortabletablewidgetitem.h"
#include "news/speechmanager.h"
#include "news/newsrules.h"
#include "news/newstable.h"
#include "stock/marketstatisticswidget.h"

#include <QCursor>
#include <QHeaderView>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>

namespace {

constexpr int kSideTableLimit = 100;
using newstable::SideTable;

void setupSplitter(QSplitter *splitter)
{
    splitter->setSizes({200, 800});
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setChildrenCollapsible(false);
}

// Brings a page whose reply has just filled it to the front. Switching tabs reloads
// these pages; doing so here would fetch the same list a second time.
void showFilledPage(QTabWidget *tabs, QWidget *page)
{
    const QSignalBlocker quiet(tabs);
    tabs->setCurrentWidget(page);
}

} // namespace

// ---- set-up ----

void VelarixApp::setupSearchTab()
{
    QTableWidget *table = ui->searchResultsTableWidget;
    newstable::setupSideTable(table, SideTable::Search);
    newstable::setupDetailsBrowser(ui->searchDetailsTextEdit);
    setupSplitter(ui->searchRightSplitter);
    connect(table, &QTableWidget::cellClicked, this, &VelarixApp::onSearchResultItemClicked);
    connect(table, &QTableWidget::cellDoubleClicked, this, &VelarixApp::onSearchResultItemDoubleClicked);
    connect(ui->searchDetailsTextEdit, &QTextBrowser::anchorClicked, this, &VelarixApp::onDetailsLinkClicked);
}

void VelarixApp::setupInteractivePlatformTab()
{
    QTableWidget *table = ui->interactivePlatformTableWidget;
    newstable::setupSideTable(table, SideTable::InteractivePlatform);
    newstable::setupDetailsBrowser(ui->interactivePlatformDetailsTextEdit);
    setupSplitter(ui->interactivePlatformSplitter);
    connect(table, &QTableWidget::cellClicked, this, &VelarixApp::onInteractivePlatformItemClicked);
    connect(table, &QTableWidget::cellDoubleClicked, this, &VelarixApp::onInteractivePlatformItemDoubleClicked);
    connect(ui->interactivePlatformDetailsTextEdit, &QTextBrowser::anchorClicked, this,
            &VelarixApp::onDetailsLinkClicked);
}

void VelarixApp::setupSelectedNewsTab()
{
    QTableWidget *table = ui->selectedNewsTableWidget;
    newstable::setupSideTable(table, SideTable::SelectedNews);
    newstable::setupDetailsBrowser(ui->selectedNewsDetailsTextEdit);
    setupSplitter(ui->selectedNewsSplitter);
    connect(table, &QTableWidget::cellClicked, this, &VelarixApp::onSelectedNewsItemClicked);
    connect(table, &QTableWidget::cellDoubleClicked, this, &VelarixApp::onSelectedNewsItemDoubleClicked);
    connect(ui->selectedNewsDetailsTextEdit, &QTextBrowser::anchorClicked, this, &VelarixApp::onDetailsLinkClicked);
}

// ---- loading ----

void VelarixApp::onRefreshInteractivePlatformClicked()
{
    if (!apiClient) {
        QMessageBox::warning(this, QStringLiteral("刷新失败"), QStringLiteral("API客户端未初始化"));
        return;
    }
    if (ui) {
        ui->statusLabel->setText(QStringLiteral("正在刷新互动平台新闻..."));
        ui->progressBar->show();
    }
    interactivePlatformRequest = apiClient->getInteractivePlatformNews(1, kSideTableLimit);
}

void VelarixApp::onRefreshSelectedNewsClicked()
{
    if (!apiClient) {
        QMessageBox::warning(this, QStringLiteral("刷新失败"), QStringLiteral("API客户端未初始化"));
        return;
    }
    if (ui) {
        ui->statusLabel->setText(QStringLiteral("正在刷新自选新闻..."));
        ui->progressBar->show();
    }
    selectedNewsRequest = apiClient->getSelectedNews(1, kSideTableLimit);
}

void VelarixApp::onInteractivePlatformNewsReceived(const QList<NewsData> &newsList, int totalCount)
{
    Q_UNUSED(totalCount)
    interactivePlatformNews = newsList;
    if (!ui)
        return;
    QTableWidget *table = ui->interactivePlatformTableWidget;
    newstable::fillSideTable(table, newsList, SideTable::InteractivePlatform, config.darkMode);
    ui->interactivePlatformCountLineEdit->setText(QString::number(newsList.size()));
    if (!newsList.isEmpty() && config.showNewsDetails) {
        showInteractivePlatformDetails(newsList.first());
        table->selectRow(0);
    }
    showFilledPage(ui->mainTabWidget, ui->interactivePlatformPage);
    showLoaded(QStringLiteral("互动平台新闻已更新 (%1 条)").arg(newsList.size()));
    ui->progressBar->hide();
}

void VelarixApp::onSelectedNewsReceived(const QList<NewsData> &newsList, int totalCount)
{
    Q_UNUSED(totalCount)
    selectedNews = newsList;
    if (!ui)
        return;
    QTableWidget *table = ui->selectedNewsTableWidget;
    newstable::fillSideTable(table, newsList, SideTable::SelectedNews, config.darkMode);
    ui->selectedNewsCountLineEdit->setText(QString::number(newsList.size()));
    if (!newsList.isEmpty() && config.showNewsDetails) {
        showSelectedNewsDetails(newsList.first());
        table->selectRow(0);
    }
    showFilledPage(ui->mainTabWidget, ui->selectedNewsPage);
    showLoaded(QStringLiteral("自选新闻已更新 (%1 条)").arg(newsList.size()));
    ui->progressBar->hide();
}

void VelarixApp::onNewsSearchResult(const QList<NewsData> &newsList, int totalCount)
{
    Q_UNUSED(totalCount)
    searchResults = newsList;
    if (!ui)
        return;
    ui->progressBar->hide();
    showLoaded(QStringLiteral("搜索完成，找到 %1 条结果").arg(newsList.size()));
    ui->connectionLabel->setText(QStringLiteral("API: <span style='color: green;'>●</span>"));
    QTableWidget *table = ui->searchResultsTableWidget;
    newstable::fillSideTable(table, newsList, SideTable::Search, config.darkMode);
    if (!newsList.isEmpty() && config.showNewsDetails) {
        showSearchResultDetails(newsList.first());
        table->selectRow(0);
    }
    showSearchResultsTab();
}

void VelarixApp::showSearchResultsTab()
{
    if (!ui)
        return;
    if (ui->mainTabWidget->indexOf(ui->searchPage) < 0)
        ui->mainTabWidget->addTab(ui->searchPage, QStringLiteral("搜索结果"));
    ui->mainTabWidget->setCurrentWidget(ui->searchPage);
}

void VelarixApp::leaveSearchPage()
{
    // The live page first: taking out the current search page would make its
    // neighbour current for a moment, and that page would load itself for nothing.
    ui->mainTabWidget->setCurrentIndex(0);
    removeSearchResultsTab();
}

void VelarixApp::onClearSearchClicked()
{
    searchResults.clear();
    if (!ui)
        return;
    ui->searchResultsTableWidget->clearContents();
    ui->searchResultsTableWidget->setRowCount(0);
    ui->searchDetailsTextEdit->clear();
    shownCards.remove(ui->searchDetailsTextEdit);
    leaveSearchPage();
}

void VelarixApp::onNewSearchClicked()
{
    if (!ui)
        return;
    leaveSearchPage();
    ui->searchLineEdit->clear();
    ui->searchLineEdit->setFocus();
}

void VelarixApp::onTabChanged(int index)
{
    if (!ui || index <= 0)
        return;
    QWidget *page = ui->mainTabWidget->widget(index);
    if (page == ui->interactivePlatformPage)
        onRefreshInteractivePlatformClicked();
    else if (page == ui->selectedNewsPage)
        onRefreshSelectedNewsClicked();
    else if (page == ui->marketStatisticsPage && marketStatisticsWidget)
        marketStatisticsWidget->onRefreshTimerTimeout();
}

// ---- clicks on rows of the four news tables ----

namespace {

// The record of the clicked row itself, wherever the sort has put it.
bool recordOfRow(const QTableWidget *table, int row, NewsData *news)
{
    if (!table || !table->item(row, 0))
        return false;
    *news = newstable::recordAt(table, row);
    return true;
}

// A single click shows the details when they are on, otherwise the title as tool tip.
template <class ShowDetails>
void rowClicked(CustomTableWidget *table, int row, bool detailsOn, ShowDetails showDetails)
{
    NewsData news;
    if (!recordOfRow(table, row, &news))
        return;
    if (detailsOn)
        showDetails(news);
    else
        table->showTooltip(news.title, QCursor::pos());
}

void speakRow(const QTableWidget *table, int row, bool speechOn, SpeechManager *speech)
{
    NewsData news;
    if (speechOn && speech && recordOfRow(table, row, &news))
        speech->speak(news.title, newsrules::kSpeechMaxAgeSecs);
}

} // namespace

void VelarixApp::onNewsItemClicked(int row, int)
{
    if (ui)
        rowClicked(ui->newsTableWidget, row, config.showNewsDetails, [this](const NewsData &n) { showNewsDetails(n); });
}

void VelarixApp::onInteractivePlatformItemClicked(int row, int)
{
    if (ui)
        rowClicked(ui->interactivePlatformTableWidget, row, config.showNewsDetails,
                   [this](const NewsData &n) { showInteractivePlatformDetails(n); });
}

void VelarixApp::onSelectedNewsItemClicked(int row, int)
{
    if (ui)
        rowClicked(ui->selectedNewsTableWidget, row, config.showNewsDetails,
                   [this](const NewsData &n) { showSelectedNewsDetails(n); });
}

void VelarixApp::onSearchResultItemClicked(int row, int)
{
    if (ui)
        rowClicked(ui->searchResultsTableWidget, row, config.showNewsDetails,
                   [this](const NewsData &n) { showSearchResultDetails(n); });
}

void VelarixApp::onNewsItemDoubleClicked(int row, int)
{
    if (ui)
        speakRow(ui->newsTableWidget, row, config.tts, speechManager);
}

void VelarixApp::onInteractivePlatformItemDoubleClicked(int row, int)
{
    if (ui)
        speakRow(ui->interactivePlatformTableWidget, row, config.tts, speechManager);
}

void VelarixApp::onSelectedNewsItemDoubleClicked(int row, int)
{
    if (ui)
        speakRow(ui->selectedNewsTableWidget, row, config.tts, speechManager);
}

void VelarixApp::onSearchResultItemDoubleClicked(int row, int)
{
    if (ui)
        speakRow(ui->searchResultsTableWidget, row, config.tts, speechManager);
}

// ---- keyword manager ----

void VelarixApp::onKeywordManagerClicked()
{
    KeywordManagerDialog dialog(apiClient, this);
    dialog.exec();
}

void VelarixApp::onManageSelectedKeywordsClicked()
{
    onKeywordManagerClicked();
}
