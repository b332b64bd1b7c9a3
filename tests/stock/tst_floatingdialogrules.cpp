// Where the floating stock dialogs stand, the theme tag rows and the board colour.

#include "stock/floatingdialogrules.h"
#include "basetestsupport.h"

using namespace floatingdialogrules;

class TestFloatingDialogRules : public QObject {
    Q_OBJECT
private slots:
    // A work area that does not start at the screen origin: a second screen to the right
    // of a 1920-pixel one, under a 40-pixel top panel.
    void preset_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<int>("preset");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("pos");
        const QRect primary(0, 0, 1920, 1040);
        const QRect offset(1920, 40, 1600, 960);
        QTest::newRow("right on primary") << primary << 2 << QSize(600, 500) << QPoint(1270, 270);
        QTest::newRow("left on primary") << primary << 0 << QSize(600, 500) << QPoint(50, 270);
        QTest::newRow("centre on primary") << primary << 1 << QSize(600, 500) << QPoint(660, 270);
        QTest::newRow("left offset") << offset << 0 << QSize(600, 500) << QPoint(1970, 270);
        QTest::newRow("centre offset") << offset << 1 << QSize(600, 500) << QPoint(2420, 270);
        QTest::newRow("right offset") << offset << 2 << QSize(600, 500) << QPoint(2870, 270);
        QTest::newRow("unknown preset at the left edge") << offset << 5 << QSize(600, 500) << QPoint(1920, 270);
        QTest::newRow("taller than the area stays below the panel") << offset << 1 << QSize(600, 1000) << QPoint(2420, 40);
        QTest::newRow("wider than the area keeps its left edge") << offset << 2 << QSize(1700, 500) << QPoint(1920, 270);
    }
    void preset()
    {
        QFETCH(QRect, area);
        QFETCH(int, preset);
        QFETCH(QSize, size);
        QFETCH(QPoint, pos);
        QCOMPARE(presetPosition(preset, area, size), pos);
    }

    void custom_data()
    {
        QTest::addColumn<QPoint>("stored");
        QTest::addColumn<bool>("counts");
        QTest::addColumn<QPoint>("placed");
        const QPoint unused(-1, -1);
        QTest::newRow("inside") << QPoint(2000, 100) << true << QPoint(2000, 100);
        QTest::newRow("origin is none") << QPoint(0, 0) << false << unused;
        QTest::newRow("negative x is none") << QPoint(-5, 100) << false << unused;
        QTest::newRow("beyond right and bottom") << QPoint(5000, 3000) << true << QPoint(2920, 500);
        QTest::newRow("left of and above the area") << QPoint(10, 10) << true << QPoint(1920, 40);
    }
    void custom()
    {
        QFETCH(QPoint, stored);
        QFETCH(bool, counts);
        QFETCH(QPoint, placed);
        QCOMPARE(isCustomPosition(stored), counts);
        if (counts)
            QCOMPARE(clampedPosition(stored, QRect(1920, 40, 1600, 960), QSize(600, 500)), placed);
    }

    void centred()
    {
        QCOMPARE(centredPosition(QRect(1920, 40, 1600, 960), QSize(601, 501)), QPoint(2419, 269));
    }

    void entry_data()
    {
        QTest::addColumn<QRect>("owner");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("entry");
        QTest::newRow("raised to 600, centred on the owner")
            << QRect(660, 20, 600, 1000) << QRect(0, 0, 1920, 1040) << QRect(660, 170, 600, 700);
        QTest::newRow("sticks out at the right")
            << QRect(1700, 100, 600, 600) << QRect(0, 0, 1920, 1040) << QRect(1320, 190, 600, 420);
        QTest::newRow("capped by a small area")
            << QRect(1920, 40, 1000, 2000) << QRect(1920, 40, 700, 500) << QRect(2000, 120, 620, 420);
    }
    void entry()
    {
        QFETCH(QRect, owner);
        QFETCH(QRect, area);
        QFETCH(QRect, entry);
        QCOMPARE(entryGeometry(owner, area), entry);
    }

    void tagRows_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<int>>("rowSizes");
        // Width 600 gives a limit of 540; four characters at 16 pixels take 84 + 10.
        QTest::newRow("five of four characters fit, the sixth wraps")
            << QStringList{"人工智能", "机器视觉", "算力租赁", "数据要素", "信创概念", "华为概念"} << QList<int>{5, 1};
        QTest::newRow("a name too wide for a row still gets one")
            << QStringList{"超长的板块名称超长的板块名称超长的板块名称超长的板块名称超长的板块名称超长", "短"} << QList<int>{1, 1};
        QTest::newRow("none") << QStringList{} << QList<int>{};
    }
    void tagRows()
    {
        QFETCH(QStringList, names);
        QFETCH(QList<int>, rowSizes);
        const QList<QStringList> rows = floatingdialogrules::tagRows(names, 16, 540);
        QList<int> sizes;
        QStringList flat;
        for (const QStringList &r : rows) {
            sizes << r.size();
            flat << r;
        }
        QCOMPARE(sizes, rowSizes);
        QCOMPARE(flat, names);
    }

    void distinctNames()
    {
        const QList<ThemeStockInfo> themes{{"", "", "1", "人工智能", "a"}, {"", "", "2", "", "b"},
                                           {"", "", "3", "人工智能", "c"}, {"", "", "4", "算力", "d"}};
        QCOMPARE(distinctSectorNames(themes), (QStringList{"人工智能", "算力"}));
    }

    void boardColor_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("color");
        QTest::newRow("00") << "002888" << "main";
        QTest::newRow("60") << "600519" << "main";
        QTest::newRow("30") << "300750" << "gem";
        QTest::newRow("68") << "688981" << "star";
        QTest::newRow("92") << "920001" << "bj";
        QTest::newRow("other") << "830799" << "#ffa502";
        QTest::newRow("empty") << "" << "#ffa502";
    }
    void boardColor()
    {
        QFETCH(QString, code);
        QFETCH(QString, color);
        QCOMPARE(floatingdialogrules::boardColor(code, {"main", "gem", "star", "bj"}), color);
    }
};

VELARIX_BASE_TEST_MAIN(TestFloatingDialogRules)
#include "tst_floatingdialogrules.moc"
