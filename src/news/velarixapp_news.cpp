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
// A catch-up walks at most this many pages of the full listing, and keeps at most this
// many items, whatever the server sends.
constexpr int kCatchUpMaxPages = 50;
constexpr int kCatchUpMaxItems = 10000;
// Rows a catch-up merges in one event: thousands of rows at once would stall the window.
constexpr int kMergeChunk = 1000;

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

// Freeing the records of a large catch-up (up to 10,000 of them, and as many trimmed rows)
// takes milliseconds of its own: it happens in an event of its own instead of lengthening
// the one that merged them.
template <class T>
void freeLater(QObject *context, T &&value)
{
    QTimer::singleShot(0, context, [held = std::forward<T>(value)] {});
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
    // A full load supersedes a poll or a catch-up still on its way.
    dropCatchUp();
    pollRequest = 0;
    ui->statusLabel->setText(QStringLiteral("正在刷新数据..."));
    ui->progressBar->show();
    initialLoaded = false;
    fullLoadRequest = apiClient->getNews(1, kFullLoadLimit, QString());
    if (!refreshTimer->isActive())
        refreshTimer->start(effectiveRefreshInterval(config.refreshInterval) * 1000);
}

void VelarixApp::onRefreshButtonClicked()
{
    // Signed out, a refresh could only fail: it leads to the sign-in instead.
    if (authManager && !signedIn()) {
        startLoginFlow();
        return;
    }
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
    if (!signedIn())
        return;
    if (catchingUp)
        return; // the catch-up's own requests are closing the gap; a failure ends it
    // One request at a time: a tick while the last one is out sends nothing. That one ends
    // by its answer or by its own time-out, which is then said.
    if (pollRequest != 0 || fullLoadRequest != 0)
        return;
    // A failure stays said while the tick asks again, until an answer comes.
    const QString failure = ui && !newsFailureText.isEmpty() && ui->statusLabel->text() == newsFailureText
                                ? newsFailureText
                                : QString();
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
    } else {
        loadNews();
    }
    if (!failure.isEmpty() && (pollRequest != 0 || fullLoadRequest != 0))
        ui->statusLabel->setText(failure);
}

void VelarixApp::requestNewerNews()
{
    if (lastNewsTime.isValid())
        pollRequest = apiClient->getNewsAfterTime(lastNewsTime, kPollLimit);
    else
        pollRequest = apiClient->getNewsAfterId(lastNewsId, kPollLimit);
}

QList<quint64 *> VelarixApp::ownRequests()
{
    return {&fullLoadRequest,  &pollRequest, &catchUpRequest, &searchRequest, &interactivePlatformRequest,
            &selectedNewsRequest, &healthRequest};
}

bool VelarixApp::isLiveTableRequest(quint64 id) const
{
    return id != 0 && (id == pollRequest || id == fullLoadRequest || id == catchUpRequest);
}

bool VelarixApp::takeReply(quint64 &request)
{
    const quint64 id = apiClient->requestId();
    if (id == 0 || id != request)
        return false;
    request = 0;
    return true;
}

void VelarixApp::routeNewsPage(const QList<NewsData> &newsList, int totalCount)
{
    if (takeReply(fullLoadRequest))
        onNewsReceived(newsList, totalCount);
    else if (takeReply(catchUpRequest))
        continueCatchUp(newsList);
}

void VelarixApp::routeNewerNews(const QList<NewsData> &newsList)
{
    if (takeReply(pollRequest))
        onIncrementalNewsReceived(newsList);
}

void VelarixApp::routeFailure(const QString &message, bool network)
{
    const quint64 id = apiClient->requestId();
    const bool newsRoad = isLiveTableRequest(id);
    if (id != 0) {
        bool own = false;
        for (quint64 *request : ownRequests())
            own = takeReply(*request) || own;
        // Another owner's request (the keyword manager's), or one already superseded: its
        // owner reports it, and nothing shown here changes.
        if (!own)
            return;
        if (catchingUp && catchUpRequest == 0 && !catchUpMerging)
            dropCatchUp(); // its page failed; the mark was not moved, the next poll asks again
    }
    if (network)
        onNetworkError(message);
    else
        onApiError(message);
    if (newsRoad && ui)
        newsFailureText = ui->statusLabel->text();
}

void VelarixApp::showLoaded(const QString &text)
{
    if (!ui)
        return;
    ui->statusLabel->setStyleSheet(QString());
    ui->statusLabel->setText(text);
    ui->connectionLabel->setText(kGreenDot);
    newsFailureText.clear();
}

void VelarixApp::onNewsReceived(const QList<NewsData> &newsList, int totalCount)
{
    Q_UNUSED(totalCount)
    if (!ui)
        return;
    ui->progressBar->hide();
    showLoaded(QStringLiteral("已加载 %1 条新闻").arg(newsList.size()));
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
    if (newsList.isEmpty()) {
        showLoaded(QStringLiteral("没有新数据"));
        return;
    }
    if (newsList.size() >= kPollLimit && initialLoaded) {
        // A full reply may hide more items behind it (after an outage or a sleep): close
        // the gap before moving the mark, so no item is skipped.
        catchingUp = true;
        catchUpPage = 1;
        catchUpItems = newsList;
        catchUpItemIds.clear();
        for (const NewsData &item : newsList)
            catchUpItemIds.insert(item.id);
        catchUpKnownIds = newsIds;
        ui->progressBar->show();
        catchUpRequest = apiClient->getNews(catchUpPage, kFullLoadLimit, QString());
        return;
    }
    const bool added = mergeIncrementalNews(newsList);
    showLoaded(added ? QStringLiteral("新增 %1 条新闻").arg(lastAddedCount) : QStringLiteral("没有新数据"));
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
    for (const NewsData &item : page) {
        if (catchUpKnownIds.contains(item.id)) {
            reachedKnown = true;
            continue;
        }
        if (catchUpItems.size() >= kCatchUpMaxItems)
            break;
        if (!catchUpItemIds.contains(item.id)) {
            catchUpItemIds.insert(item.id);
            catchUpItems.append(item);
        }
    }
    if (!reachedKnown && catchUpPage < kCatchUpMaxPages && catchUpItems.size() < kCatchUpMaxItems) {
        ++catchUpPage;
        catchUpRequest = apiClient->getNews(catchUpPage, kFullLoadLimit, QString());
        return;
    }
    finishCatchUp();
}

void VelarixApp::dropCatchUp()
{
    catchingUp = false;
    catchUpMerging = false;
    catchUpRequest = 0;
    catchUpItems.clear();
    catchUpItemIds.clear();
    catchUpKnownIds.clear();
}

void VelarixApp::finishCatchUp()
{
    freeLater(this, std::move(catchUpItemIds));
    catchUpItemIds.clear();
    // The merged batch may mix the poll reply and pages: put the newest first so the mark
    // lands on it.
    if (!catchUpItems.isEmpty()) {
        const NewsData newest = newestOf(catchUpItems);
        for (int i = 0; i < catchUpItems.size(); ++i) {
            if (catchUpItems.at(i).id == newest.id) {
                catchUpItems.move(i, 0);
                break;
            }
        }
    }
    catchUpMerging = true;
    catchUpMerged = 0;
    catchUpAdded = 0;
    mergeCatchUpChunk();
}

void VelarixApp::mergeCatchUpChunk()
{
    if (!catchingUp || !catchUpMerging)
        return; // a full load took its place
    if (catchUpMerged < catchUpItems.size()) {
        const QList<NewsData> chunk = catchUpItems.mid(catchUpMerged, kMergeChunk);
        catchUpMerged += chunk.size();
        catchUpAdded += mergeIntoTable(chunk);
        QTimer::singleShot(0, this, &VelarixApp::mergeCatchUpChunk);
        return;
    }
    // All rows are in; the count, the mark and the announcement of the whole batch take an
    // event of their own.
    QList<NewsData> items;
    items.swap(catchUpItems);
    const int added = catchUpAdded;
    dropCatchUp();
    ui->progressBar->hide();
    lastAddedCount = added;
    if (added > 0)
        finishMerge(items, added);
    showLoaded(added > 0 ? QStringLiteral("新增 %1 条新闻").arg(added) : QStringLiteral("没有新数据"));
    freeLater(this, std::move(items));
}

bool VelarixApp::mergeIncrementalNews(const QList<NewsData> &newsList)
{
    if (newsList.isEmpty() || !ui)
        return false;
    const int added = mergeIntoTable(newsList);
    lastAddedCount = added;
    if (added == 0)
        return false;
    finishMerge(newsList, added);
    return true;
}

int VelarixApp::mergeIntoTable(const QList<NewsData> &newsList)
{
    if (newsList.isEmpty() || !ui)
        return 0;
    QTableWidget *table = ui->newsTableWidget;
    const QList<NewsData> fresh = newstable::merge(table, newsList, config.darkMode, newsIds);
    if (fresh.isEmpty())
        return 0;
    keywordNewsCount += newsrules::countKeywordItems(fresh);
    trimNewsTable();
    totalNewsCount = table->rowCount();
    return fresh.size();
}

void VelarixApp::finishMerge(const QList<NewsData> &newsList, int added)
{
    updateNewsCountLabel(added);
    const NewsData &newest = newestOf(newsList);
    lastNewsId = newest.id;
    lastNewsTime = newest.publishTime;
    announceNewNews(newsList);
}

void VelarixApp::trimNewsTable()
{
    QVector<NewsData> dropped = newstable::trimOldest(ui->newsTableWidget, newstable::kMaxLiveRows);
    for (const NewsData &item : qAsConst(dropped)) {
        newsIds.remove(item.id);
        keywordNewsCount -= item.hasKeywords ? 1 : 0;
    }
    freeLater(this, std::move(dropped));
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
    // A batch is announced as a whole: the pop-up is one widget that would show only the last
    // of its texts, and speech keeps only the newest few that wait.
    QStringList speech;
    const QString *popupText = nullptr;
    for (const newsrules::Announcement &a : plan) {
        if (a.playSound && soundReminder)
            soundReminder->playSound(QStringLiteral(":/media/tip.wav"));
        if (a.showPopup)
            popupText = &a.popupText;
        if (a.speak)
            speech << a.speechText;
    }
    if (popupText && customNotification)
        customNotification->showNotification(QString(), *popupText, newsrules::kPopupDurationMs);
    if (!speech.isEmpty() && speechManager)
        speechManager->speakAll(speech, newsrules::kSpeechMaxAgeSecs);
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
