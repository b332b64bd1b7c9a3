#include "newstable.h"

#include "news/sortabletablewidgetitem.h"
#include "news/newsrules.h"

#include <QHeaderView>
#include <QStyle>
#include <QTableWidget>
#include <QTextBrowser>

#include <algorithm>
#include <vector>

namespace newstable {

namespace {

constexpr int kSideRowHeight = 30;
constexpr int kCellPadding = 16;

// Every row is as high as its text: sizing rows to their contents measured every row
// again on each change, seconds per tick once the table held a day of news.
void fixRowHeight(QTableWidget *table, int height)
{
    QHeaderView *rows = table->verticalHeader();
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(height);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setVisible(false);
}

// A column as wide as sample in the table's font, measured once.
void fixColumnWidth(QTableWidget *table, int column, const QString &sample)
{
    table->horizontalHeader()->setSectionResizeMode(column, QHeaderView::Fixed);
    table->setColumnWidth(column, table->fontMetrics().horizontalAdvance(sample) + kCellPadding);
}

// Whether row a stands before row b in the order (column, order); rows without an item
// go last.
bool before(const QTableWidgetItem *a, const QTableWidgetItem *b, Qt::SortOrder order)
{
    if (!b)
        return a != nullptr;
    if (!a)
        return false;
    return order == Qt::AscendingOrder ? *a < *b : *b < *a;
}

// The first row that the new item stands before (binary search; the rows are in order),
// so it goes in after the rows that tie with it.
int placeOf(const QTableWidget *table, const QTableWidgetItem *item, int column, Qt::SortOrder order)
{
    int low = 0;
    int high = table->rowCount();
    while (low < high) {
        const int mid = low + (high - low) / 2;
        if (!before(item, table->item(mid, column), order))
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

struct NewRow {
    QTableWidgetItem *time = nullptr;
    QTableWidgetItem *title = nullptr;
    qint64 timeKey = 0; // publish time in ms, for the common order by time
    int place = 0;
    const QTableWidgetItem *key(int column) const { return column == 0 ? time : title; }
};

qint64 timeKeyOf(const QTableWidgetItem *item)
{
    return item->data(Qt::UserRole).toDateTime().toMSecsSinceEpoch();
}

// The time keys of the table's rows, read once for all the rows a merge places; a row
// whose time item is missing has none.
struct RowKeys {
    std::vector<qint64> keys;
    std::vector<bool> present;
};

RowKeys rowKeys(const QTableWidget *table)
{
    RowKeys out;
    const int rows = table->rowCount();
    out.keys.resize(size_t(rows));
    out.present.resize(size_t(rows));
    for (int row = 0; row < rows; ++row) {
        if (const QTableWidgetItem *item = table->item(row, 0)) {
            out.keys[size_t(row)] = timeKeyOf(item);
            out.present[size_t(row)] = true;
        }
    }
    return out;
}

// placeOf for the order by time, on plain numbers; rows whose time item is missing or
// unreadable fall back to the items' own order.
int placeByTime(const RowKeys &table, const NewRow &row, Qt::SortOrder order)
{
    const auto stands = [order](qint64 mine, qint64 theirs) {
        return order == Qt::AscendingOrder ? mine < theirs : theirs < mine;
    };
    int low = 0;
    int high = int(table.keys.size());
    while (low < high) {
        const int mid = low + (high - low) / 2;
        const bool beforeMid = table.present[size_t(mid)] ? stands(row.timeKey, table.keys[size_t(mid)]) : true;
        if (!beforeMid)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

// "hh:mm:ss" of a valid time, else empty: QDateTime::toString parses its format anew for
// every row, the bulk of a large merge.
QString clockText(const QDateTime &time)
{
    if (!time.isValid())
        return QString();
    const QTime t = time.time();
    const int parts[] = {t.hour(), t.minute(), t.second()};
    QString text(8, QLatin1Char(':'));
    for (int i = 0; i < 3; ++i) {
        text[i * 3] = QLatin1Char(char('0' + parts[i] / 10));
        text[i * 3 + 1] = QLatin1Char(char('0' + parts[i] % 10));
    }
    return text;
}

QTableWidgetItem *timeItem(const NewsData &news)
{
    auto *item = new SortableTableWidgetItem(clockText(news.publishTime));
    item->setData(Qt::UserRole, news.publishTime);
    item->setData(Qt::UserRole + 1, QVariant::fromValue(news));
    return item;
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
    auto *time = new SortableTableWidgetItem(newsrules::formatNewsTime(news.publishTime));
    time->setData(Qt::UserRole, news.publishTime);
    time->setData(Qt::UserRole + 1, QVariant::fromValue(news));
    table->setItem(row, 0, kind == SideTable::InteractivePlatform ? time : centred(time));

    switch (kind) {
    case SideTable::InteractivePlatform:
        table->setItem(row, 1, titleItem(news, dark));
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
            colourMatched(title, dark);
        table->setItem(row, 1, title);
        table->setItem(row, 2, centred(new QTableWidgetItem(news.hasKeywords ? QStringLiteral("是") : QStringLiteral("否"))));
        break;
    }
    }
}

} // namespace

void setupTable(QTableWidget *table)
{
    table->setColumnCount(2);
    table->setHorizontalHeaderLabels({QStringLiteral("时间"), QStringLiteral("标题")});
    QHeaderView *header = table->horizontalHeader();
    // Fixed from the font: sizing to contents measured up to 1,000 rows on every tick.
    fixColumnWidth(table, 0, QStringLiteral("00:00:00"));
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    table->setAlternatingRowColors(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Qt's own sorting re-sorts or scans the whole column for every item that goes in;
    // the table keeps its order itself instead, and a header click sorts once.
    table->setSortingEnabled(false);
    header->setSortIndicatorShown(true);
    header->setSectionsClickable(true);
    header->setSortIndicator(0, Qt::DescendingOrder);
    QObject::connect(header, &QHeaderView::sortIndicatorChanged, table,
                     [table](int column, Qt::SortOrder order) { table->sortItems(column, order); });
    fixRowHeight(table, table->fontMetrics().height() + 8);
}

void setupDetailsBrowser(QTextBrowser *browser)
{
    browser->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    browser->setLineWrapMode(QTextEdit::WidgetWidth);
    browser->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    browser->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    browser->setOpenLinks(false);
    browser->setOpenExternalLinks(false);
}

void colourMatched(QTableWidgetItem *item, bool darkMode)
{
    if (darkMode) {
        item->setBackground(QColor(0xCE, 0x5C, 0x00));
        item->setForeground(QColor(0xFF, 0xFF, 0xFF));
    } else {
        item->setBackground(QColor(255, 255, 200));
        item->setForeground(QColor(222, 4, 34));
    }
}

QTableWidgetItem *titleItem(const NewsData &news, bool darkMode)
{
    auto *item = new SortableTableWidgetItem(newsrules::cutText(news.title, newsrules::kTableTitleLength));
    item->setData(Qt::UserRole, news.hasKeywords ? QVariant(qint64(news.publishTime.toSecsSinceEpoch()))
                                                 : QVariant(qint64(0)));
    // The table's own tooltip window shows it as plain text.
    item->setToolTip(news.title);
    if (news.hasKeywords)
        colourMatched(item, darkMode);
    return item;
}

void setNewsRow(QTableWidget *table, int row, const NewsData &news, bool darkMode, int sortColumn)
{
    QTableWidgetItem *time = timeItem(news);
    QTableWidgetItem *title = titleItem(news, darkMode);
    // With Qt's sorting on, setting the sort column's item moves the row to its place:
    // that item goes in last, so the other one still lands in the right row.
    if (sortColumn == 0) {
        table->setItem(row, 1, title);
        table->setItem(row, 0, time);
    } else {
        table->setItem(row, 0, time);
        table->setItem(row, 1, title);
    }
}

void fill(QTableWidget *table, const QList<NewsData> &list, bool darkMode)
{
    // Switching Qt's sorting off also hides the sort indicator: only a table that uses it
    // has it switched.
    const bool sorting = table->isSortingEnabled();
    if (sorting)
        table->setSortingEnabled(false);
    table->setUpdatesEnabled(false);
    table->clearContents();
    table->setRowCount(0);
    table->setRowCount(list.size());
    for (int i = 0; i < list.size(); ++i)
        setNewsRow(table, i, list.at(i), darkMode, -1);
    table->clearSelection();
    const QHeaderView *header = table->horizontalHeader();
    if (sorting)
        table->setSortingEnabled(true);
    else if (header->isSortIndicatorShown())
        table->sortItems(header->sortIndicatorSection(), header->sortIndicatorOrder());
    table->setUpdatesEnabled(true);
}

QSet<QString> ids(const QTableWidget *table)
{
    QSet<QString> out;
    out.reserve(table->rowCount());
    for (int row = 0; row < table->rowCount(); ++row) {
        if (const QTableWidgetItem *item = table->item(row, 0))
            out.insert(item->data(Qt::UserRole + 1).value<NewsData>().id);
    }
    return out;
}

QList<NewsData> merge(QTableWidget *table, const QList<NewsData> &incoming, bool darkMode, QSet<QString> &knownIds)
{
    if (incoming.isEmpty())
        return {};
    const QList<NewsData> fresh = newsrules::freshItems(knownIds, incoming);
    if (fresh.isEmpty())
        return fresh;
    for (const NewsData &item : fresh)
        knownIds.insert(item.id);

    const QHeaderView *header = table->horizontalHeader();
    const bool qtSorting = table->isSortingEnabled();
    const bool ordered = !qtSorting && header->isSortIndicatorShown() && header->sortIndicatorSection() >= 0
                         && header->sortIndicatorSection() < table->columnCount();
    const int column = header->sortIndicatorSection();
    const Qt::SortOrder order = header->sortIndicatorOrder();

    // By time only valid times take the plain-number path: an invalid one sorts by Qt's rules.
    bool byTime = ordered && column == 0;
    std::vector<NewRow> rows;
    rows.reserve(size_t(fresh.size()));
    for (const NewsData &news : fresh) {
        NewRow r;
        r.time = timeItem(news);
        r.title = titleItem(news, darkMode);
        r.timeKey = news.publishTime.toMSecsSinceEpoch();
        byTime = byTime && news.publishTime.isValid();
        rows.push_back(r);
    }
    for (int row = 0; byTime && row < table->rowCount(); row += qMax(1, table->rowCount() - 1)) {
        const QTableWidgetItem *item = table->item(row, 0);
        byTime = item && item->data(Qt::UserRole).toDateTime().isValid();
    }
    // Placed against the rows already there; unordered tables take them on top. News
    // newer than the top row (nearly always all of them) need no search.
    const bool newestFirst = byTime && order == Qt::DescendingOrder && table->rowCount() > 0;
    const qint64 topKey = newestFirst ? timeKeyOf(table->item(0, 0)) : 0;
    RowKeys keys;
    bool keysRead = false;
    for (NewRow &r : rows) {
        if (!ordered) {
            r.place = 0;
        } else if (newestFirst && r.timeKey > topKey) {
            r.place = 0;
        } else if (byTime) {
            if (!keysRead) {
                keys = rowKeys(table);
                keysRead = true;
            }
            r.place = placeByTime(keys, r, order);
        } else {
            r.place = placeOf(table, r.key(column), column, order);
        }
    }
    if (byTime) {
        std::stable_sort(rows.begin(), rows.end(), [order](const NewRow &a, const NewRow &b) {
            if (a.place != b.place)
                return a.place < b.place;
            return order == Qt::AscendingOrder ? a.timeKey < b.timeKey : b.timeKey < a.timeKey;
        });
    } else if (ordered) {
        std::stable_sort(rows.begin(), rows.end(), [column, order](const NewRow &a, const NewRow &b) {
            return a.place != b.place ? a.place < b.place : before(a.key(column), b.key(column), order);
        });
    }

    table->setUpdatesEnabled(false);
    if (qtSorting)
        table->setSortingEnabled(false);
    // One block per place, the last place first, so the earlier places stay where they are.
    size_t end = rows.size();
    while (end > 0) {
        size_t start = end - 1;
        while (start > 0 && rows[start - 1].place == rows[end - 1].place)
            --start;
        const int place = rows[start].place;
        table->model()->insertRows(place, int(end - start));
        for (size_t i = start; i < end; ++i) {
            const int row = place + int(i - start);
            table->setItem(row, 0, rows[i].time);
            table->setItem(row, 1, rows[i].title);
        }
        end = start;
    }
    if (qtSorting)
        table->setSortingEnabled(true);
    table->clearSelection();
    table->setUpdatesEnabled(true);
    return fresh;
}

QVector<NewsData> trimOldest(QTableWidget *table, int maxRows)
{
    const int excess = table->rowCount() - maxRows;
    if (excess <= 0)
        return {};
    QHeaderView *header = table->horizontalHeader();
    const int column = header->sortIndicatorSection();
    const Qt::SortOrder order = header->sortIndicatorOrder();
    const bool byTime = !table->isSortingEnabled() && header->isSortIndicatorShown() && column == 0;
    if (!byTime)
        table->sortItems(0, Qt::DescendingOrder); // rare: the user sorts by another column
    const bool oldestLast = !byTime || order == Qt::DescendingOrder;
    const int first = oldestLast ? maxRows : 0;
    // One block for all of them: a large catch-up into a full table trims 10,000 rows.
    QVector<NewsData> removed;
    removed.reserve(excess);
    for (int row = first; row < first + excess; ++row)
        removed.append(recordAt(table, row));
    table->setUpdatesEnabled(false);
    table->model()->removeRows(first, excess);
    if (!byTime)
        table->sortItems(column, order);
    table->setUpdatesEnabled(true);
    return removed;
}

void recolour(QTableWidget *table, bool darkMode)
{
    table->setUpdatesEnabled(false);
    for (int row = 0; row < table->rowCount(); ++row) {
        QTableWidgetItem *title = table->item(row, 1);
        if (title && recordAt(table, row).hasKeywords)
            colourMatched(title, darkMode);
    }
    table->setUpdatesEnabled(true);
}

NewsData recordAt(const QTableWidget *table, int row)
{
    if (const QTableWidgetItem *item = table->item(row, 0))
        return item->data(Qt::UserRole + 1).value<NewsData>();
    return NewsData();
}

void setupSideTable(QTableWidget *table, SideTable kind)
{
    QStringList headers{QStringLiteral("时间"), QStringLiteral("标题")};
    if (kind == SideTable::SelectedNews)
        headers << QStringLiteral("自选关键词");
    else if (kind == SideTable::Search)
        headers << QStringLiteral("关键词");
    table->setColumnCount(headers.size());
    table->setHorizontalHeaderLabels(headers);
    table->setAlternatingRowColors(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSortingEnabled(true);
    table->horizontalHeader()->setSortIndicator(0, Qt::DescendingOrder);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // The time cell holds two short lines ("MM-dd", "hh:mm"), with the cell's margins
    // (a line that does not fit makes the one above it end in "…").
    const int margins = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameVMargin, nullptr, table) + 1) + 6;
    const int twoLines = 2 * table->fontMetrics().lineSpacing() + margins;
    fixRowHeight(table, qMax(kSideRowHeight, twoLines));
    switch (kind) {
    case SideTable::InteractivePlatform:
        fixColumnWidth(table, 0, QStringLiteral("00-00"));
        break;
    case SideTable::SelectedNews:
        fixColumnWidth(table, 0, QStringLiteral("00-00"));
        table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Fixed);
        table->setColumnWidth(2, 100);
        break;
    case SideTable::Search:
        table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
        table->setColumnWidth(0, 70);
        table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Fixed);
        table->setColumnWidth(2, 60);
        break;
    }
}

void fillSideTable(QTableWidget *table, const QList<NewsData> &list, SideTable kind, bool darkMode)
{
    table->setUpdatesEnabled(false);
    table->setSortingEnabled(false);
    table->clearContents();
    table->setRowCount(list.size());
    for (int i = 0; i < list.size(); ++i)
        setSideRow(table, i, list.at(i), kind, darkMode);
    table->setSortingEnabled(true);
    table->setUpdatesEnabled(true);
}

} // namespace newstable
