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
constexpr int kRowHeight = 30;

enum class SideTable { InteractivePlatform, SelectedNews, Search };

void setupSplitter(QSplitter *splitter)
{
    splitter->setSizes({200, 800});
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setChildrenCollapsible(false);
}

void setupSideTable(QTableWidget *table, const QString &thirdColumn)
{
    table->setColumnCount(thirdColumn.isEmpty() ? 2 : 3);
    QStringList headers{QStringLiteral("时间"), QStringLiteral("标题")};
    if (!thirdColumn.isEmpty())
        headers << thirdColumn;
    table->setHorizontalHeaderLabels(headers);
    table->setAlternatingRowColors(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSortingEnabled(true);
    table->horizontalHeader()->setSortIndicator(0, Qt::DescendingOrder);
    table->verticalHeader()->setVisible(false);
    table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    table->verticalHeader()->setMinimumSectionSize(kRowHeight);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
}

// The title cell of the selected-news and search tables.
QTableWidgetItem *trimmedTitleItem(const NewsData &news)
{
    const QString title = news.title.trimmed();
    auto *item = new QTableWidgetItem(
        title.isEmpty() ? QStringLiteral("(无标题)") : newsrules::cutText(title, newsrules::kTableTitleLength));
    item->setToolTip(news.title.isEmpty() ? QStringLiteral("无标题") : news.title);
    return item;
}

QTableWidgetItem *centred(QTableWidgetItem *item)
{
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

// One row of a side table. The time cell carries the record and orders by the publish
// time itself: its "MM-dd" text would put January before December.
void setSideRow(QTableWidget *table, int row, const NewsData &news, SideTable kind, bool dark)
{
    auto *timeItem = new SortableTableWidgetItem(VelarixApp::formatNewsTime(news.publishTime));
    timeItem->setData(Qt::UserRole, news.publishTime);
    timeItem->setData(Qt::UserRole + 1, QVariant::fromValue(news));
    table->setItem(row, 0, kind == SideTable::InteractivePlatform ? timeItem : centred(timeItem));

    switch (kind) {
    case SideTable::InteractivePlatform:
        table->setItem(row, 1, newstable::titleItem(news, dark));
        break;
    case SideTable::SelectedNews:
        table->setItem(row, 1, trimmedTitleItem(news));
        table->setItem(row, 2, centred(new QTableWidgetItem(news.hasKeywords && !news.matchedKeywords.isEmpty()
                                                                 ? news.matchedKeywords.join(QStringLiteral(", "))
                                                                 : QStringLiteral("无"))));
        break;
    case SideTable::Search: {
        QTableWidgetItem *title = trimmedTitleItem(news);
        if (news.hasKeywords)
            newstable::colourMatched(title, dark);
        table->setItem(row, 1, title);
        table->setItem(row, 2, centred(new QTableWidgetItem(news.hasKeywords ? QStringLiteral("是") : QStringLiteral("否"))));
        break;
    }
    }
}

// Replaces the rows by list; the sort places them once all cells are in.
void fillSideTable(QTableWidget *table, const QList<NewsData> &list, SideTable kind, bool dark)
{
    table->setSortingEnabled(false);
    table->clearContents();
    table->setRowCount(0);
    for (int i = 0; i < list.size(); ++i) {
        table->insertRow(i);
        setSideRow(table, i, list.at(i), kind, dark);
    }
    table->setSortingEnabled(true);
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
    setupSideTable(table, QStringLiteral("关键词"));
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    table->setColumnWidth(0, 70);
    table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Fixed);
    table->setColumnWidth(2, 60);
    newstable::setupDetailsBrowser(ui->searchDetailsTextEdit);
    setupSplitter(ui->searchRightSplitter);
    connect(table, &QTableWidget::cellClicked, this, &VelarixApp::onSearchResultItemClicked);
    connect(table, &QTableWidget::cellDoubleClicked, this, &VelarixApp::onSearchResultItemDoubleClicked);
    connect(ui->searchDetailsTextEdit, &QTextBrowser::anchorClicked, this, &VelarixApp::onDetailsLinkClicked);
}

void VelarixApp::setupInteractivePlatformTab()
{
    QTableWidget *table = ui->interactivePlatformTableWidget;
    setupSideTable(table, QString());
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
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
    setupSideTable(table, QStringLiteral("自选关键词"));
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Fixed);
    table->setColumnWidth(2, 100);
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
    apiClient->getInteractivePlatformNews(1, kSideTableLimit);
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
    apiClient->getSelectedNews(1, kSideTableLimit);
}

void VelarixApp::onInteractivePlatformNewsReceived(const QList<NewsData> &newsList, int totalCount)
{
    Q_UNUSED(totalCount)
    interactivePlatformNews = newsList;
    if (!ui)
        return;
    QTableWidget *table = ui->interactivePlatformTableWidget;
    fillSideTable(table, newsList, SideTable::InteractivePlatform, config.darkMode);
    ui->interactivePlatformCountLineEdit->setText(QString::number(newsList.size()));
    if (!newsList.isEmpty() && config.showNewsDetails) {
        showInteractivePlatformDetails(newsList.first());
        table->selectRow(0);
    }
    showFilledPage(ui->mainTabWidget, ui->interactivePlatformPage);
    ui->statusLabel->setText(QStringLiteral("互动平台新闻已更新 (%1 条)").arg(newsList.size()));
    ui->progressBar->hide();
}

void VelarixApp::onSelectedNewsReceived(const QList<NewsData> &newsList, int totalCount)
{
    Q_UNUSED(totalCount)
    selectedNews = newsList;
    if (!ui)
        return;
    QTableWidget *table = ui->selectedNewsTableWidget;
    fillSideTable(table, newsList, SideTable::SelectedNews, config.darkMode);
    table->resizeColumnsToContents();
    table->setColumnWidth(2, 100);
    ui->selectedNewsCountLineEdit->setText(QString::number(newsList.size()));
    if (!newsList.isEmpty() && config.showNewsDetails) {
        showSelectedNewsDetails(newsList.first());
        table->selectRow(0);
    }
    showFilledPage(ui->mainTabWidget, ui->selectedNewsPage);
    ui->statusLabel->setText(QStringLiteral("自选新闻已更新 (%1 条)").arg(newsList.size()));
    ui->progressBar->hide();
}

void VelarixApp::onNewsSearchResult(const QList<NewsData> &newsList, int totalCount)
{
    Q_UNUSED(totalCount)
    searchResults = newsList;
    if (!ui)
        return;
    ui->progressBar->hide();
    ui->statusLabel->setText(QStringLiteral("搜索完成，找到 %1 条结果").arg(newsList.size()));
    ui->connectionLabel->setText(QStringLiteral("API: <span style='color: green;'>●</span>"));
    QTableWidget *table = ui->searchResultsTableWidget;
    fillSideTable(table, newsList, SideTable::Search, config.darkMode);
    table->resizeColumnsToContents();
    table->setColumnWidth(0, 70);
    table->setColumnWidth(2, 60);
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
