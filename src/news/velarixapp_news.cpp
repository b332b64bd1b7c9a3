// The live news table: full load, polling, merge and announcement.

#include "velarixapp.h"

#include "ui_velarixapp.h"

#include "net/apiclient.h"
#include "news/customnotification.h"
#include "news/soundreminder.h"
#include "news/speechmanager.h"
#include "news/newsrules.h"
#include "news/newstable.h"

#include <QHeaderView>

#include <QTimer>

namespace {

constexpr int kFullLoadLimit = 200;
constexpr int kPollLimit = 50;
// A catch-up walks at most this many pages of the full listing (10,000 items).
constexpr int kCatchUpMaxPages = 50;

const QString kGreenDot = QStringLiteral("API: <span style='color: green;'>●</span>");

// The item of list with the latest publish time; the first one on a tie, so a list that
// is newest first gives its item 0.
const NewsData &newestOf(const QList<NewsData> &list)
{
    int best = 0;
    for (int i = 1; i < list.size(); ++i) {
        if (list.at(i).publishTime > list.at(best).publishTime)
            best = i;
    }
    return list.at(best);
}

} // namespace

void VelarixApp::loadNews()
{
    if (!ui)
        return;
    if (!apiClient) {
        ui->statusLabel->setText(QStringLiteral("API客户端未初始化"));
        return;
    }
    // A full load replaces whatever a catch-up was collecting.
    dropCatchUp();
    ui->statusLabel->setText(QStringLiteral("正在刷新数据..."));
    ui->progressBar->show();
    initialLoaded = false;
    apiClient->getNews(1, kFullLoadLimit, QString());
    if (!refreshTimer->isActive())
        refreshTimer->start(effectiveRefreshInterval(config.refreshInterval) * 1000);
}

void VelarixApp::onRefreshButtonClicked()
{
    loadNews();
    if (!refreshTimer->isActive())
        refreshTimer->start(effectiveRefreshInterval(config.refreshInterval) * 1000);
}

void VelarixApp::onRefreshIntervalChanged(int interval)
{
    config.refreshInterval = effectiveRefreshInterval(interval);
    refreshTimer->setInterval(config.refreshInterval * 1000);
}

void VelarixApp::onRefreshTimer()
{
    if (!authManager || !authManager->isAuthenticated())
        return;
    if (catchingUp) {
        if (!catchUpAbandoned)
            return; // the catch-up's own requests are still closing the gap
        // Given up: the mark was not moved, so this poll asks for the gap again.
        dropCatchUp();
    }
    if (initialLoaded && !lastNewsId.isEmpty()) {
        if (!ui)
            return;
        if (!apiClient) {
            ui->statusLabel->setText(QStringLiteral("API客户端未初始化"));
            return;
        }
        ui->statusLabel->setText(QStringLiteral("正在检查新数据..."));
        ui->progressBar->show();
        requestNewerNews();
        return;
    }
    loadNews();
}

void VelarixApp::requestNewerNews()
{
    if (lastNewsTime.isValid())
        apiClient->getNewsAfterTime(lastNewsTime, kPollLimit);
    else
        apiClient->getNewsAfterId(lastNewsId, kPollLimit);
}

void VelarixApp::onNewsReceived(const QList<NewsData> &newsList, int totalCount)
{
    Q_UNUSED(totalCount)
    if (!ui)
        return;
    if (catchingUp) {
        if (catchUpAbandoned) {
            // The page of a catch-up given up: it would replace the table with a slice
            // of the listing.
            dropCatchUp();
            ui->progressBar->hide();
            return;
        }
        continueCatchUp(newsList);
        return;
    }
    ui->progressBar->hide();
    ui->statusLabel->setText(QStringLiteral("已加载 %1 条新闻").arg(newsList.size()));
    ui->connectionLabel->setText(kGreenDot);
    announceNewNews(newsList);
    populateNewsTable(newsList);
}

void VelarixApp::populateNewsTable(const QList<NewsData> &newsList)
{
    QTableWidget *table = ui->newsTableWidget;
    newstable::fill(table, newsList, config.darkMode);
    newsIds.clear();
    for (const NewsData &item : newsList)
        newsIds.insert(item.id);
    totalNewsCount = newsList.size();
    keywordNewsCount = newsrules::countKeywordItems(newsList);
    updateNewsCountLabel(0);
    if (!newsList.isEmpty()) {
        lastNewsId = newsList.first().id;
        lastNewsTime = newsList.first().publishTime;
        initialLoaded = true;
        if (config.showNewsDetails) {
            table->selectRow(0);
            showNewsDetails(newsList.first());
        }
    }
    table->viewport()->update();
}

void VelarixApp::onIncrementalNewsReceived(const QList<NewsData> &newsList)
{
    if (!ui)
        return;
    ui->progressBar->hide();
    ui->connectionLabel->setText(kGreenDot);
    if (newsList.isEmpty()) {
        ui->statusLabel->setText(QStringLiteral("没有新数据"));
        return;
    }
    if (newsList.size() >= kPollLimit && initialLoaded) {
        // A full reply may hide more items behind it (after an outage or a sleep): close
        // the gap before moving the mark, so no item is skipped.
        catchingUp = true;
        catchUpPage = 1;
        catchUpItems = newsList;
        catchUpKnownIds = newsIds;
        ui->progressBar->show();
        apiClient->getNews(catchUpPage, kFullLoadLimit, QString());
        return;
    }
    const bool added = mergeIncrementalNews(newsList);
    if (added && config.showNewsDetails && ui->newsTableWidget->rowCount() > 0) {
        if (ui->newsTableWidget->item(0, 0)) {
            showNewsDetails(newstable::recordAt(ui->newsTableWidget, 0));
            ui->newsTableWidget->selectRow(0);
        }
    }
}

void VelarixApp::continueCatchUp(const QList<NewsData> &page)
{
    bool reachedKnown = page.size() < kFullLoadLimit;
    QSet<QString> collected;
    for (const NewsData &item : qAsConst(catchUpItems))
        collected.insert(item.id);
    for (const NewsData &item : page) {
        if (catchUpKnownIds.contains(item.id)) {
            reachedKnown = true;
            continue;
        }
        if (!collected.contains(item.id)) {
            collected.insert(item.id);
            catchUpItems.append(item);
        }
    }
    if (!reachedKnown && catchUpPage < kCatchUpMaxPages) {
        ++catchUpPage;
        apiClient->getNews(catchUpPage, kFullLoadLimit, QString());
        return;
    }
    finishCatchUp();
}

void VelarixApp::dropCatchUp()
{
    catchingUp = false;
    catchUpAbandoned = false;
    catchUpItems.clear();
    catchUpKnownIds.clear();
}

void VelarixApp::finishCatchUp()
{
    QList<NewsData> items;
    items.swap(catchUpItems);
    dropCatchUp();
    ui->progressBar->hide();
    if (items.isEmpty())
        return;
    // The merged batch may mix the poll reply and pages: put the newest first so the mark
    // lands on it.
    const NewsData newest = newestOf(items);
    for (int i = 0; i < items.size(); ++i) {
        if (items.at(i).id == newest.id) {
            items.move(i, 0);
            break;
        }
    }
    mergeIncrementalNews(items);
}

bool VelarixApp::mergeIncrementalNews(const QList<NewsData> &newsList)
{
    if (newsList.isEmpty() || !ui)
        return false;
    QTableWidget *table = ui->newsTableWidget;
    const QList<NewsData> fresh = newstable::merge(table, newsList, config.darkMode, newsIds);
    if (fresh.isEmpty())
        return false;

    totalNewsCount = table->rowCount();
    keywordNewsCount += newsrules::countKeywordItems(fresh);
    updateNewsCountLabel(fresh.size());

    const NewsData &newest = newestOf(newsList);
    lastNewsId = newest.id;
    lastNewsTime = newest.publishTime;

    announceNewNews(newsList);
    return true;
}

void VelarixApp::updateNewsCountLabel(int added)
{
    QString text = QStringLiteral("新闻: %1 (关键词: %2)").arg(totalNewsCount).arg(keywordNewsCount);
    if (added > 0)
        text += QStringLiteral(" [+%1]").arg(added);
    ui->newsCountLabel->setText(text);
}

void VelarixApp::onLatestNewsReceived(const QList<NewsData> &newsList)
{
    if (newsList.isEmpty())
        return;
    if (ui)
        ui->connectionLabel->setText(kGreenDot);
    announceNewNews(newsList);
}

void VelarixApp::announceNewNews(const QList<NewsData> &newsList)
{
    newsrules::AnnounceSwitches switches;
    switches.sound = config.enableSound;
    switches.notification = config.enableNotification && customNotification;
    switches.speech = config.tts && speechManager;
    const QList<newsrules::Announcement> plan = newsrules::planAnnouncements(newsList, announcedIds, switches);
    for (const newsrules::Announcement &a : plan) {
        if (a.playSound && soundReminder)
            soundReminder->playSound(QStringLiteral(":/media/tip.wav"));
        if (a.showPopup && customNotification)
            customNotification->showNotification(QString(), a.popupText, newsrules::kPopupDurationMs);
        if (a.speak && speechManager)
            speechManager->speak(a.speechText, newsrules::kSpeechMaxAgeSecs);
    }
}

void VelarixApp::setNewsTableRow(int row, const NewsData &news)
{
    QTableWidget *table = ui->newsTableWidget;
    newstable::setNewsRow(table, row, news, config.darkMode,
                          table->isSortingEnabled() ? table->horizontalHeader()->sortIndicatorSection() : -1);
}

void VelarixApp::onSearchButtonClicked()
{
    if (!ui)
        return;
    const QString text = ui->searchLineEdit->text().trimmed();
    if (text.isEmpty())
        loadNews();
    else
        onSearchStockNameRequested(text);
}
