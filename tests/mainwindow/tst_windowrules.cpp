// Where the main window may stand: its size and frame inside the screen's available area.

#include "news/windowrules.h"
#include "basetestsupport.h"

Q_DECLARE_METATYPE(QMargins)

using namespace windowrules;

class TestWindowRules : public QObject {
    Q_OBJECT
private slots:
    void fittedClientSize_data()
    {
        QTest::addColumn<QSize>("wanted");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QSize>("area");
        QTest::addColumn<QSize>("expected");
        const QMargins titleBar(1, 20, 1, 5);
        QTest::newRow("fits: as wanted") << QSize(750, 700) << titleBar << QSize(1600, 1000) << QSize(750, 700);
        QTest::newRow("exactly fits with its frame") << QSize(750, 975) << titleBar << QSize(1600, 1000) << QSize(750, 975);
        QTest::newRow("980 high on a 1000 px screen") << QSize(750, 980) << titleBar << QSize(1600, 1000) << QSize(750, 975);
        QTest::newRow("a panel takes 40 px") << QSize(750, 980) << titleBar << QSize(1600, 960) << QSize(750, 935);
        QTest::newRow("too wide") << QSize(1700, 600) << titleBar << QSize(1600, 1000) << QSize(1598, 600);
        QTest::newRow("no frame known") << QSize(750, 980) << QMargins() << QSize(800, 600) << QSize(750, 600);
        QTest::newRow("a frame larger than the area") << QSize(750, 980) << QMargins(0, 700, 0, 0) << QSize(800, 600)
                                                      << QSize(750, 1);
    }
    void fittedClientSize()
    {
        QFETCH(QSize, wanted);
        QFETCH(QMargins, frame);
        QFETCH(QSize, area);
        QTEST(windowrules::fittedClientSize(wanted, frame, area), "expected");
    }

    void fittedFrame_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("expected");
        const QRect screen(0, 0, 1600, 1000);
        const QRect abovePanel(0, 0, 1600, 960);
        QTest::newRow("inside: unchanged") << QRect(100, 50, 752, 900) << screen << QRect(100, 50, 752, 900);
        QTest::newRow("touching the bottom edge") << QRect(0, 0, 752, 1000) << screen << QRect(0, 0, 752, 1000);
        QTest::newRow("5 px too tall") << QRect(0, 0, 752, 1005) << screen << QRect(0, 0, 752, 1000);
        QTest::newRow("behind a bottom panel") << QRect(0, 0, 752, 1000) << abovePanel << QRect(0, 0, 752, 960);
        QTest::newRow("bottom below the area: pulled up") << QRect(200, 300, 752, 800) << screen << QRect(200, 200, 752, 800);
        QTest::newRow("right beyond the area: pulled left") << QRect(1000, 0, 752, 500) << screen << QRect(848, 0, 752, 500);
        QTest::newRow("larger both ways") << QRect(-10, -10, 2000, 1200) << screen << QRect(-10, -10, 1600, 1000);
        QTest::newRow("only off at the top: left there") << QRect(-2, -2, 754, 500) << screen << QRect(-2, -2, 754, 500);
        QTest::newRow("a second screen to the right") << QRect(1700, 100, 752, 1005) << QRect(1600, 0, 1280, 1024)
                                                        << QRect(1700, 19, 752, 1005);
        QTest::newRow("a top panel: not pulled above it") << QRect(0, 40, 752, 1000) << QRect(0, 30, 1600, 970)
                                                          << QRect(0, 30, 752, 970);
        QTest::newRow("no area: unchanged") << QRect(0, 0, 752, 1005) << QRect() << QRect(0, 0, 752, 1005);
    }
    void fittedFrame()
    {
        QFETCH(QRect, frame);
        QFETCH(QRect, area);
        QTEST(windowrules::fittedFrame(frame, area), "expected");
    }
};

VELARIX_BASE_TEST_MAIN(TestWindowRules)
#include "tst_windowrules.moc"
