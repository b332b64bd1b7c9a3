#include "newstable.h"

#include "news/sortabletablewidgetitem.h"
#include "news/newsrules.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QTextBrowser>

namespace newstable {

void setupTable(QTableWidget *table)
{
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    table->setAlternatingRowColors(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSortingEnabled(true);
    // Every row is one line of text, so all rows are as high as one line. Sizing rows to
    // their contents measured every row again on each change: seconds per tick once the
    // table held a day of news.
    QHeaderView *rows = table->verticalHeader();
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(table->fontMetrics().height() + 8);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setVisible(false);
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
    auto *timeItem = new SortableTableWidgetItem(news.publishTime.toString(QStringLiteral("hh:mm:ss")));
    timeItem->setData(Qt::UserRole, news.publishTime);
    timeItem->setData(Qt::UserRole + 1, QVariant::fromValue(news));

    QTableWidgetItem *title = titleItem(news, darkMode);
    // With sorting on, setting the sort column's item moves the row to its place: that
    // item goes in last, so the other one still lands in the right row.
    if (sortColumn == 0) {
        table->setItem(row, 1, title);
        table->setItem(row, 0, timeItem);
    } else {
        table->setItem(row, 0, timeItem);
        table->setItem(row, 1, title);
    }
}

void fill(QTableWidget *table, const QList<NewsData> &list, bool darkMode)
{
    table->setSortingEnabled(false);
    table->setUpdatesEnabled(false);
    table->clearContents();
    table->setRowCount(0);
    table->setRowCount(list.size());
    for (int i = 0; i < list.size(); ++i)
        setNewsRow(table, i, list.at(i), darkMode, -1);
    table->clearSelection();
    table->setUpdatesEnabled(true);
    table->setSortingEnabled(true);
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
    // Only the fresh rows are built, each placed by the sort as its sort-column item goes
    // in; rebuilding and re-sorting every row made each tick cost as much as the whole
    // table, which grows all day.
    const bool sorting = table->isSortingEnabled();
    const int sortColumn = table->horizontalHeader()->sortIndicatorSection();
    table->setUpdatesEnabled(false);
    for (int i = fresh.size() - 1; i >= 0; --i) {
        table->insertRow(0);
        setNewsRow(table, 0, fresh.at(i), darkMode, sorting ? sortColumn : -1);
    }
    table->clearSelection();
    table->setUpdatesEnabled(true);
    return fresh;
}

NewsData recordAt(const QTableWidget *table, int row)
{
    if (const QTableWidgetItem *item = table->item(row, 0))
        return item->data(Qt::UserRole + 1).value<NewsData>();
    return NewsData();
}

} // namespace newstable
