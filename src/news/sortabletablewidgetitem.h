#pragma once

#include <QTableWidgetItem>

// A table item that orders by its Qt::UserRole value when both items carry one, so the
// time column sorts by the real publish time and not by the "hh:mm:ss" text.
class SortableTableWidgetItem : public QTableWidgetItem {
public:
    using QTableWidgetItem::QTableWidgetItem;

    bool operator<(const QTableWidgetItem &other) const override;
};
