// The live news table: merging a poll into a sorted table.

#include "news/newstable.h"
#include "testsupport.h"

#include <QHeaderView>
#include <QTableWidget>

namespace {

const QDateTime kBase(QDate(2026, 3, 2), QTime(9, 30, 0));

NewsData news(const QString &id, int minute, bool keyword = false)
{
    NewsData n;
    n.id = id;
    n.title = QStringLiteral("title ") + id;
    n.publishTime = kBase.addSecs(minute * 60);
    n.hasKeywords = keyword;
    return n;
}

QStringList rowIds(const QTableWidget &table)
{
    QStringList out;
    for (int row = 0; row < table.rowCount(); ++row) {
        const NewsData n = newstable::recordAt(&table, row);
        // Both cells of a row must belong to the same record.
        if (table.item(row, 1)->toolTip() != n.title)
            out << QStringLiteral("mismatch@%1").arg(row);
        else
            out << n.id;
    }
    return out;
}

} // namespace

class TestNewsTable : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        registerNewsMetaTypes();
        table.reset(new QTableWidget(0, 2));
        newstable::setupTable(table.get());
    }

    void mergePlacesNewRowsBySort_data()
    {
        QTest::addColumn<int>("sortColumn");
        QTest::addColumn<QStringList>("expected");
        // Time column newest first (the default).
        QTest::newRow("by time") << 0 << QStringList{"n2", "old3", "n1", "old2", "old1"};
        // Title column: keyword rows by time, the rest tied at 0 below them.
        QTest::newRow("by title") << 1 << QStringList{"n2", "old2"};
    }
    void mergePlacesNewRowsBySort()
    {
        QFETCH(int, sortColumn);
        QFETCH(QStringList, expected);
        newstable::fill(table.get(), {news("old3", 30), news("old2", 20, true), news("old1", 10)}, false);
        table->sortByColumn(sortColumn, Qt::DescendingOrder);
        QTableWidgetItem *oldItem = table->item(0, 0);

        QSet<QString> known = newstable::ids(table.get());
        const QList<NewsData> fresh
            = newstable::merge(table.get(), {news("n2", 40, true), news("old3", 30), news("n1", 25)}, false, known);
        QCOMPARE(known, newstable::ids(table.get()));
        QCOMPARE(fresh.size(), 2);
        QCOMPARE(table->rowCount(), 5);
        const QStringList ids = rowIds(*table);
        QVERIFY2(!ids.join(',').contains("mismatch"), qPrintable(ids.join(',')));
        QCOMPARE(ids.mid(0, expected.size()).join(","), expected.join(","));
        // The rows already there keep their items.
        bool kept = false;
        for (int row = 0; row < table->rowCount(); ++row)
            kept = kept || table->item(row, 0) == oldItem;
        QVERIFY(kept);
    }

    void mergeWithNothingNewLeavesTheTable()
    {
        newstable::fill(table.get(), {news("a", 2), news("b", 1)}, false);
        QTableWidgetItem *top = table->item(0, 0);
        QSet<QString> ids = newstable::ids(table.get());
        QCOMPARE(ids, (QSet<QString>{"a", "b"}));
        QVERIFY(newstable::merge(table.get(), {news("b", 1), news("a", 2)}, false, ids).isEmpty());
        QVERIFY(newstable::merge(table.get(), {}, false, ids).isEmpty());
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(table->item(0, 0), top);
    }

    void rowsCarryRecordTimeAndColours()
    {
        newstable::fill(table.get(), {news("k", 5, true), news("p", 4)}, true);
        const QTableWidgetItem *time = table->item(0, 0);
        QCOMPARE(time->text(), QStringLiteral("09:35:00"));
        QCOMPARE(time->data(Qt::UserRole).toDateTime(), kBase.addSecs(300));
        QCOMPARE(table->item(0, 1)->background().color(), QColor("#CE5C00"));
        QCOMPARE(table->item(0, 1)->data(Qt::UserRole).toLongLong(), kBase.addSecs(300).toSecsSinceEpoch());
        QCOMPARE(table->item(1, 1)->data(Qt::UserRole).toLongLong(), 0);
        QCOMPARE(table->item(1, 1)->background().style(), Qt::NoBrush);

        newstable::fill(table.get(), {news("k", 5, true)}, false);
        QCOMPARE(table->item(0, 1)->background().color(), QColor(255, 255, 200));
        QCOMPARE(table->item(0, 1)->foreground().color(), QColor(222, 4, 34));
    }

    void longTitlesAreCutInTheCellOnly()
    {
        NewsData n = news("long", 1);
        n.title = QString(51, QChar(0x80A1));
        newstable::fill(table.get(), {n}, false);
        QCOMPARE(table->item(0, 1)->text(), QString(50, QChar(0x80A1)) + "...");
        QCOMPARE(table->item(0, 1)->toolTip(), n.title);
        n.title = QString(50, QChar(0x80A1));
        newstable::fill(table.get(), {n}, false);
        QCOMPARE(table->item(0, 1)->text(), n.title);
    }

    // The window's table sorts by publish time, newest first, whatever the reply's order;
    // a header click sorts by that column once, and new rows then follow that order.
    void setUpTableOrdersByTimeNewestFirst()
    {
        QCOMPARE(table->columnCount(), 2);
        QCOMPARE(table->horizontalHeader()->sortIndicatorSection(), 0);
        QCOMPARE(table->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
        newstable::fill(table.get(), {news("b", 2), news("c", 3), news("a", 1)}, false);
        QCOMPARE(rowIds(*table), (QStringList{"c", "b", "a"}));

        table->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
        QCOMPARE(rowIds(*table), (QStringList{"a", "b", "c"}));
        QSet<QString> known = newstable::ids(table.get());
        newstable::merge(table.get(), {news("d", 4), news("ab", 1)}, false, known);
        QCOMPARE(rowIds(*table), (QStringList{"a", "ab", "b", "c", "d"}));
    }

    void oldestRowsGoPastTheBound_data()
    {
        QTest::addColumn<int>("sortColumn");
        QTest::addColumn<int>("order");
        QTest::newRow("by time, newest first") << 0 << int(Qt::DescendingOrder);
        QTest::newRow("by time, oldest first") << 0 << int(Qt::AscendingOrder);
        QTest::newRow("by title") << 1 << int(Qt::DescendingOrder);
    }
    void oldestRowsGoPastTheBound()
    {
        QFETCH(int, sortColumn);
        QFETCH(int, order);
        QList<NewsData> list;
        for (int i = 0; i < 8; ++i)
            list << news(QStringLiteral("r%1").arg(i), i, i % 3 == 0);
        newstable::fill(table.get(), list, false);
        table->horizontalHeader()->setSortIndicator(sortColumn, Qt::SortOrder(order));
        const QStringList shownBefore = rowIds(*table);

        const QVector<NewsData> removed = newstable::trimOldest(table.get(), 5);
        QStringList removedIds;
        for (const NewsData &n : removed)
            removedIds << n.id;
        removedIds.sort();
        QCOMPARE(removedIds, (QStringList{"r0", "r1", "r2"}));
        QCOMPARE(table->rowCount(), 5);
        // The rows that stay keep the order the user chose.
        QStringList kept = shownBefore;
        for (const QString &id : removedIds)
            kept.removeAll(id);
        if (sortColumn == 0)
            QCOMPARE(rowIds(*table), kept);
        QCOMPARE(table->horizontalHeader()->sortIndicatorSection(), sortColumn);
        QVERIFY(newstable::trimOldest(table.get(), 5).isEmpty());
    }

    void recolourFollowsTheLook()
    {
        newstable::fill(table.get(), {news("k", 2, true), news("p", 1)}, false);
        newstable::recolour(table.get(), true);
        QCOMPARE(table->item(0, 1)->background().color(), QColor("#CE5C00"));
        QCOMPARE(table->item(0, 1)->foreground().color(), QColor("#FFFFFF"));
        QCOMPARE(table->item(1, 1)->background().style(), Qt::NoBrush);
        newstable::recolour(table.get(), false);
        QCOMPARE(table->item(0, 1)->background().color(), QColor(255, 255, 200));
    }

private:
    std::unique_ptr<QTableWidget> table;
};

VELARIX_TEST_MAIN(TestNewsTable)
#include "tst_newstable.moc"
