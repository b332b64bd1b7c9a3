// What the program draws with is installed: a font for each symbol it shows (no empty
// boxes) and the SVG image plugin for the dark look's check-box tick.

#include "account/accountwidgets.h"
#include "testsupport.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QImageReader>

class TestDrawnSymbols : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Q_INIT_RESOURCE(resources); }

    void everySymbolHasAFont_data()
    {
        QTest::addColumn<QString>("symbol");
        QTest::newRow("eye, password hidden") << accountui::eyeClosedGlyph();
        QTest::newRow("eye, password shown") << accountui::eyeOpenGlyph();
        QTest::newRow("About box arrows") << QStringLiteral("\u2B82");
        QTest::newRow("status dot") << QStringLiteral("●");
        QTest::newRow("status cross") << QStringLiteral("✕");
        QTest::newRow("status warning") << QStringLiteral("⚠");
    }
    void everySymbolHasAFont()
    {
        QFETCH(QString, symbol);
        const uint code = symbol.toUcs4().value(0);
        QStringList covering;
        const QStringList families = QFontDatabase().families();
        for (const QString &family : families) {
            if (QFontMetrics(QFont(family)).inFontUcs4(code))
                covering << family;
        }
        QVERIFY2(!covering.isEmpty(), qPrintable(QStringLiteral("no installed font has U+%1").arg(code, 4, 16, QLatin1Char('0'))));
    }

    void checkBoxTickIsDrawn()
    {
        QVERIFY(QImageReader::supportedImageFormats().contains("svg"));
        QImage tick(QStringLiteral(":/icons/checkmark.svg"));
        QVERIFY(!tick.isNull());
        // White strokes on a transparent square.
        int white = 0;
        for (int y = 0; y < tick.height(); ++y)
            for (int x = 0; x < tick.width(); ++x)
                white += qAlpha(tick.pixel(x, y)) > 128 && qRed(tick.pixel(x, y)) > 200;
        QVERIFY2(white > 10, qPrintable(QString::number(white)));
    }
};

VELARIX_TEST_MAIN(TestDrawnSymbols)
#include "tst_drawnsymbols.moc"
