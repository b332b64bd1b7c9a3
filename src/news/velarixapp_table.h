#pragma once

// Filling and merging the live news table; free functions so the cost of a tick can be
// measured without the window.

#include "net/newsdata.h"

#include <QList>
#include <QSet>
#include <QString>

class QTableWidget;

namespace newstable {

// Headers, selection and sorting of the live news table.
void setupTable(QTableWidget *table);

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
