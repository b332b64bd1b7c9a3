#pragma once

// Filling and merging the news tables; free functions so the window and the benchmark
// build and feed their tables the same way.

#include "net/newsdata.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QVector>

class QTableWidget;
class QTextBrowser;
class QTableWidgetItem;

namespace newstable {

// Far above a trading day of news; past it the oldest rows go.
constexpr int kMaxLiveRows = 20000;

// Columns, headers, selection and sorting of the live news table: sorted by publish
// time, newest first. The table orders its rows itself (a header click sorts once; new
// rows go straight to their place), so adding rows never re-sorts or measures the rest.
void setupTable(QTableWidget *table);

// Wrapping and link handling of a detail card's browser: its links go to the owner, which
// opens only web pages.
void setupDetailsBrowser(QTextBrowser *browser);

// The colours of a title cell whose news matched a keyword.
void colourMatched(QTableWidgetItem *item, bool darkMode);

// The title cell of the live and interactive-platform tables: the cut title, the whole one as
// tool tip, and the keyword colours; it orders matched news first, newest first.
QTableWidgetItem *titleItem(const NewsData &news, bool darkMode);

// Puts the two items of one news row (time, title) into row of table. sortColumn is the
// column Qt's own sorting is sorting by right now, or -1 while it is off.
void setNewsRow(QTableWidget *table, int row, const NewsData &news, bool darkMode, int sortColumn);

// Replaces the table's rows by list, then orders them by the header's sort indicator.
void fill(QTableWidget *table, const QList<NewsData> &list, bool darkMode);

// The ids of the records held by the rows' column-0 items.
QSet<QString> ids(const QTableWidget *table);

// Adds the fresh items of incoming (those whose id is not in knownIds, the ids the table
// holds), each at its place by the header's sort indicator, in blocks; the rows already
// there keep their items. The added ids join knownIds. Returns the added items.
QList<NewsData> merge(QTableWidget *table, const QList<NewsData> &incoming, bool darkMode, QSet<QString> &knownIds);

// Removes the oldest rows (by publish time) beyond maxRows; returns their records.
QVector<NewsData> trimOldest(QTableWidget *table, int maxRows);

// Gives the keyword rows of a table built by this unit the colours of the look.
void recolour(QTableWidget *table, bool darkMode);

// The record of a row's column-0 item; a default record when the row has none.
NewsData recordAt(const QTableWidget *table, int row);

// The interactive-platform, selected-news and search tables.
enum class SideTable { InteractivePlatform, SelectedNews, Search };

// Columns, widths and fixed row heights of a side table; nothing is measured per fill.
void setupSideTable(QTableWidget *table, SideTable kind);

// Replaces a side table's rows by list; the sort places them once all cells are in.
void fillSideTable(QTableWidget *table, const QList<NewsData> &list, SideTable kind, bool darkMode);

} // namespace newstable
