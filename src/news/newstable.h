#pragma once

// Filling and merging the live news table; free functions so the cost of a tick can be
// measured without the window.

#include "net/newsdata.h"

#include <QList>
#include <QSet>
#include <QString>

class QTableWidget;
class QTextBrowser;
class QTableWidgetItem;

namespace newstable {

// Headers, selection and sorting of the live news table.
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
// column the table is sorting by right now, or -1 while its sorting is off.
void setNewsRow(QTableWidget *table, int row, const NewsData &news, bool darkMode, int sortColumn);

// Replaces the table's rows by list, in list order, then lets the sort place them.
void fill(QTableWidget *table, const QList<NewsData> &list, bool darkMode);

// The ids of the records held by the rows' column-0 items.
QSet<QString> ids(const QTableWidget *table);

// Adds the fresh items of incoming (those whose id is not in knownIds, the ids the table
// holds) and lets the sort place them; the rows already there keep their items. The added
// ids join knownIds. Returns the added items.
QList<NewsData> merge(QTableWidget *table, const QList<NewsData> &incoming, bool darkMode, QSet<QString> &knownIds);

// The record of a row's column-0 item; a default record when the row has none.
NewsData recordAt(const QTableWidget *table, int row);

} // namespace newstable
