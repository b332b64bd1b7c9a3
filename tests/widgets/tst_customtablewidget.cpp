// The news table's own tooltip: placement rules and the tool-tip event handling.

#include "news/customtablewidget.h"
#include "news/customtooltipwidget.h"
#include "testsupport.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QScreen>
#include <QVBoxLayout>

class TestCustomTableWidget : public QObject {
    Q_OBJECT

    QWidget *m_window = nullptr;
    CustomTableWidget *m_table = nullptr;

    QPoint cellCentre(int row, int col) const
    {
        return m_table->viewport()->mapToGlobal(m_table->visualItemRect(m_table->item(row, col)).center());
    }
    void sendToolTip(const QPoint &global)
    {
        QHelpEvent ev(QEvent::ToolTip, m_table->viewport()->mapFromGlobal(global), global);
        QApplication::sendEvent(m_table->viewport(), &ev);
    }
    CustomTooltipWidget *tip() const { return m_table->tooltipWindow(); }

private slots:
    void width_data()
    {
        QTest::addColumn<int>("x0");
        QTest::addColumn<int>("windowRight");
        QTest::addColumn<int>("width");
        QTest::newRow("wide window") << 100 << 1099 << 989;
        QTest::newRow("room of exactly 160") << 100 << 260 << 150;
        QTest::newRow("room under 160") << 100 << 250 << 150;
        QTest::newRow("row right of the window") << 900 << 800 << 150;
    }
    void width()
    {
        QFETCH(int, x0);
        QFETCH(int, windowRight);
        QFETCH(int, width);
        QCOMPARE(tooltipplacement::width(x0, windowRight), width);
    }

    void position_data()
    {
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<int>("height");
        QTest::addColumn<QPoint>("expected");
        // Work area 0,0 1920x1040: last row 1039.
        QTest::newRow("fits below") << QPoint(500, 300) << 100 << QPoint(40, 315);
        QTest::newRow("exactly the room below") << QPoint(500, 924) << 100 << QPoint(40, 939);
        QTest::newRow("opens above, 5 px over the pointer") << QPoint(500, 1000) << 100 << QPoint(40, 895);
        QTest::newRow("fits neither, more room above") << QPoint(500, 700) << 900 << QPoint(40, 5);
        QTest::newRow("fits neither, more room below") << QPoint(500, 300) << 900 << QPoint(40, 315);
    }
    void position()
    {
        QFETCH(QPoint, pointer);
        QFETCH(int, height);
        QFETCH(QPoint, expected);
        QCOMPARE(tooltipplacement::position(40, pointer, height, QRect(0, 0, 1920, 1040)), expected);
    }

    void init()
    {
        if (QByteArray(QTest::currentTestFunction()) == "width" || QByteArray(QTest::currentTestFunction()) == "position")
            return;
        m_window = new QWidget;
        m_window->resize(700, 400);
        auto *layout = new QVBoxLayout(m_window);
        layout->setContentsMargins(30, 10, 10, 10);
        m_table = new CustomTableWidget(m_window);
        layout->addWidget(m_table);
        m_table->setColumnCount(2);
        m_table->setRowCount(3);
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 2; ++c)
                m_table->setItem(r, c, new QTableWidgetItem(QStringLiteral("r%1c%2").arg(r).arg(c)));
        }
        m_table->item(0, 1)->setToolTip(QStringLiteral("第一条新闻的完整标题"));
        m_table->item(1, 1)->setToolTip(QStringLiteral("<b>bold</b><br><br><br><br>still one line & plain"));
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }
    void cleanup()
    {
        delete m_window;
        m_window = nullptr;
        m_table = nullptr;
    }

    void toolTipEventShowsTheStyledWindowAtTheRowStart()
    {
        QVERIFY(!tip()->isVisible());
        const QPoint at = cellCentre(0, 1);
        sendToolTip(at);
        QVERIFY(tip()->isVisible());
        QCOMPARE(tip()->text(), QStringLiteral("第一条新闻的完整标题"));
        const int x0 = m_table->viewport()->mapToGlobal(m_table->visualItemRect(m_table->item(0, 0)).topLeft()).x();
        QCOMPARE(tip()->x(), x0);
        QCOMPARE(tip()->width(), qMax(m_window->frameGeometry().right() - x0 - 10, 150));
        QCOMPARE(tip()->y(), at.y() + 15);
        QVERIFY(tip()->isWindow());
    }

    void markupIsMeasuredAndShownAsPlainText()
    {
        // The reference line is Latin as well: a CJK font may make Chinese lines taller.
        const QString markup = m_table->item(1, 1)->toolTip();
        m_table->item(1, 1)->setToolTip(QStringLiteral("one line of plain text"));
        sendToolTip(cellCentre(1, 1));
        const int plainHeight = tip()->height();
        tip()->hide();
        m_table->item(1, 1)->setToolTip(markup);
        sendToolTip(cellCentre(1, 1));
        QCOMPARE(tip()->text(), QStringLiteral("<b>bold</b><br><br><br><br>still one line & plain"));
        QCOMPARE(tip()->textFormat(), Qt::PlainText);
        QCOMPARE(tip()->height(), plainHeight);
    }

    void placesWithoutTipHideIt_data()
    {
        QTest::addColumn<bool>("emptyArea");
        QTest::newRow("item without a tool tip") << false;
        QTest::newRow("empty area below the rows") << true;
    }
    void placesWithoutTipHideIt()
    {
        QFETCH(bool, emptyArea);
        sendToolTip(cellCentre(0, 1));
        QVERIFY(tip()->isVisible());
        const QPoint target = emptyArea ? m_table->viewport()->mapToGlobal(
                                              QPoint(20, m_table->viewport()->height() - 5))
                                        : cellCentre(2, 0);
        QVERIFY(emptyArea == !m_table->itemAt(m_table->viewport()->mapFromGlobal(target)));
        sendToolTip(target);
        QVERIFY(!tip()->isVisible());
    }

    void directCallOutsideEveryItemChangesNothing()
    {
        m_table->showTooltip(QStringLiteral("headline"), cellCentre(0, 0));
        QVERIFY(tip()->isVisible());
        const QRect before = tip()->geometry();
        m_table->showTooltip(QStringLiteral("other"),
                             m_table->viewport()->mapToGlobal(QPoint(20, m_table->viewport()->height() - 5)));
        QVERIFY(tip()->isVisible());
        QCOMPARE(tip()->text(), QStringLiteral("headline"));
        QCOMPARE(tip()->geometry(), before);
    }

    void leavingHidesAfterAShortDelayUnlessATipFollows()
    {
        sendToolTip(cellCentre(0, 1));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(m_table, &leave);
        QVERIFY(tip()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!tip()->isVisible(), 3000); // short: far below a native tip's 10 s

        sendToolTip(cellCentre(0, 1));
        QApplication::sendEvent(m_table, &leave);
        sendToolTip(cellCentre(0, 1));
        QTest::qWait(200);
        QVERIFY(tip()->isVisible());
    }

    void narrowRoomGivesTheMinimumWidthPastTheWindow()
    {
        m_window->layout()->setContentsMargins(300, 10, 10, 10);
        m_table->setMinimumSize(50, 50);
        m_window->setFixedSize(450, 300);
        QTRY_VERIFY(m_window->frameGeometry().right() - cellCentre(0, 0).x() < 160);
        m_table->showTooltip(QStringLiteral("一条很长很长的新闻标题，需要换行显示才能看完"), cellCentre(0, 0));
        QCOMPARE(tip()->width(), 150);
        QVERIFY(tip()->geometry().right() > m_window->frameGeometry().right());
        QVERIFY(tip()->wordWrap());
    }
};

VELARIX_TEST_MAIN(TestCustomTableWidget)
#include "tst_customtablewidget.moc"
