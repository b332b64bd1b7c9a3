#include "sortabletablewidgetitem.h"

#include <QDateTime>
#include <QVariant>

bool SortableTableWidgetItem::operator<(const QTableWidgetItem &other) const
{
    const QVariant mine = data(Qt::UserRole);
    const QVariant theirs = other.data(Qt::UserRole);
    if (!mine.isValid() || !theirs.isValid())
        return QTableWidgetItem::operator<(other);

    if (mine.userType() == QMetaType::QDateTime && theirs.userType() == QMetaType::QDateTime)
        return mine.toDateTime() < theirs.toDateTime();

    bool okMine = false;
    bool okTheirs = false;
    const qlonglong a = mine.toLongLong(&okMine);
    const qlonglong b = theirs.toLongLong(&okTheirs);
    if (okMine && okTheirs)
        return a < b;

    // Mixed or unrelated types: fall back to Qt's own ordering of the values' texts.
    return mine.toString() < theirs.toString();
}
