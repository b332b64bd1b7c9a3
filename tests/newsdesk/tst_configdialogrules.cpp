// The settings dialog's looks as rules: its opening size and the text of its colour buttons.

#include "news/configdialogrules.h"
#include "basetestsupport.h"

using namespace configdialogrules;

class TestConfigDialogRules : public QObject {
    Q_OBJECT

private slots:
    void openingSize_data()
    {
        QTest::addColumn<QSize>("preferred");
        QTest::addColumn<int>("tabsWidth");
        QTest::addColumn<QSize>("available");
        QTest::addColumn<QSize>("size");
        const QSize preferred(500, 600);
        const QSize screen(1600, 1000);
        QTest::newRow("tabs need more") << preferred << 640 << screen << QSize(640, 600);
        QTest::newRow("tabs fit the preferred width") << preferred << 420 << screen << QSize(500, 600);
        QTest::newRow("exactly the preferred width") << preferred << 500 << screen << QSize(500, 600);
        QTest::newRow("wider than the screen: the screen") << preferred << 1800 << screen << QSize(1600, 600);
        QTest::newRow("low screen keeps the height inside") << preferred << 640 << QSize(800, 480) << QSize(640, 480);
        QTest::newRow("narrow screen under the preferred width") << preferred << 640 << QSize(400, 1000)
                                                                 << QSize(400, 600);
        QTest::newRow("no screen known") << preferred << 900 << QSize() << QSize(900, 600);
    }
    void openingSize()
    {
        QFETCH(QSize, preferred);
        QFETCH(int, tabsWidth);
        QFETCH(QSize, available);
        QFETCH(QSize, size);
        QCOMPARE(dialogSize(preferred, tabsWidth, available), size);
    }

    void buttonText_data()
    {
        QTest::addColumn<QString>("background");
        QTest::addColumn<QString>("text");
        // The light colours of the pickers' lists and the stored defaults take dark text.
        QTest::newRow("lime") << "#00ff00" << "black";
        QTest::newRow("orange") << "#ffa500" << "black";
        QTest::newRow("name default") << "#aaff00" << "black";
        QTest::newRow("description default") << "#ffaa00" << "black";
        QTest::newRow("yellow") << "#ffff00" << "black";
        QTest::newRow("pink") << "#ffc0cb" << "black";
        QTest::newRow("white") << "#ffffff" << "black";
        QTest::newRow("silver") << "#c0c0c0" << "black";
        QTest::newRow("upper-case digits") << "#FFA500" << "black";
        // Dark ones take white text.
        QTest::newRow("black") << "#000000" << "white";
        QTest::newRow("navy") << "#000080" << "white";
        QTest::newRow("blue") << "#0000ff" << "white";
        QTest::newRow("purple") << "#800080" << "white";
        QTest::newRow("background default") << "#2c3e50" << "white";
        QTest::newRow("card default") << "#353535" << "white";
        // Near the middle: the side that contrasts more.
        QTest::newRow("mid gray reads in black") << "#808080" << "black";
        QTest::newRow("darker gray reads in white") << "#666666" << "white";
        // Not an opaque colour: the look's own text colour.
        QTest::newRow("transparent") << "transparent" << "";
        QTest::newRow("short form") << "#fff" << "";
        QTest::newRow("with alpha") << "#80ffffff" << "";
        QTest::newRow("empty") << "" << "";
    }
    void buttonText()
    {
        QFETCH(QString, background);
        QFETCH(QString, text);
        QCOMPARE(readableTextColor(background), text);
        const QString style = text.isEmpty() ? QStringLiteral("background-color: %1;").arg(background)
                                             : QStringLiteral("background-color: %1; color: %2;").arg(background, text);
        QCOMPARE(colorButtonStyle(background), style);
    }
};

VELARIX_BASE_TEST_MAIN(TestConfigDialogRules)
#include "tst_configdialogrules.moc"
