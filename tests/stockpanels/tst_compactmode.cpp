// Compact mode of the stock page on a real X server: the main window turns into a frameless
// panel that stays on top, is dragged by the page and resized by its border, and comes back
// as it was.

#include "app/configmanager.h"
#include "devserver.h"
#include "news/velarixapp.h"
#include "stock/stockanalysiswidget.h"
#include "testsupport.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>

#include <memory>

using testsupport::waitFor;

namespace {

bool xdotool(const QStringList &args)
{
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

// A press at from, a move to to and a release, as the X server delivers them.
bool drag(const QPoint &from, const QPoint &to)
{
    const QPoint half = (from + to) / 2;
    return xdotool({"mousemove", QString::number(from.x()), QString::number(from.y()), "sleep", "0.05", "mousedown", "1",
                    "sleep", "0.05", "mousemove", QString::number(half.x()), QString::number(half.y()), "sleep", "0.05",
                    "mousemove", QString::number(to.x()), QString::number(to.y()), "sleep", "0.05", "mouseup", "1"});
}

} // namespace

class TestCompactMode : public QObject {
    Q_OBJECT

    DevServer server;
    // The window asks how to sign in after a while; that dialog is turned away.
    std::unique_ptr<testsupport::ModalAnswerer> answerer;
    std::unique_ptr<VelarixApp> window;
    StockAnalysisWidget *page = nullptr;

    // Widgets of the main window, and of the page (which has a "statusLabel" of its own).
    template <typename T>
    T *find(const char *name) const { return window->findChild<T *>(QString::fromLatin1(name)); }
    template <typename T>
    T *onPage(const char *name) const { return page->findChild<T *>(QString::fromLatin1(name)); }
    QPushButton *compactButton() const { return onPage<QPushButton>("compactModeButton"); }
    QCheckBox *topMost() const { return find<QCheckBox>("topMostCheckBox"); }
    QList<QWidget *> bars() const
    {
        return {find<QTabWidget>("mainTabWidget")->tabBar(), find<QStatusBar>("statusbar"), window->findChild<QMenuBar *>(),
                find<QGroupBox>("searchGroupBox"), onPage<QWidget>("controlGroup"), onPage<QLabel>("statusLabel")};
    }
    bool frameless() const { return window->windowFlags().testFlag(Qt::FramelessWindowHint); }
    bool onTop() const { return window->windowFlags().testFlag(Qt::WindowStaysOnTopHint); }

    bool toggle(bool toCompact)
    {
        compactButton()->click();
        return waitFor([&] { return window->isVisible() && frameless() == toCompact; }, 3000);
    }

    // "Features/EnableTopmost" as the settings file holds it.
    static QString storedTopmost()
    {
        const QSettings file(ConfigManager::instance()->fileName(), QSettings::IniFormat);
        return file.value(QStringLiteral("Features/EnableTopmost")).toString();
    }

    bool placeAt(const QRect &geometry)
    {
        window->setGeometry(geometry);
        return waitFor([&] { return window->geometry() == geometry; }, 3000);
    }

private slots:
    void initTestCase()
    {
        Q_INIT_RESOURCE(resources);
        registerNewsMetaTypes();
        QVERIFY(server.start(0));
        answerer = std::make_unique<testsupport::ModalAnswerer>(QMessageBox::Cancel);
        QString url = QString::fromStdString(server.baseUrl());
        url.chop(1);
        ConfigManager::instance()->setServerUrl(url);
        ConfigManager::instance()->setRememberWindowState(false);
    }

    void init()
    {
        QFETCH(bool, userOnTop);
        ConfigManager::instance()->setEnableTopmost(userOnTop);
        window = std::make_unique<VelarixApp>();
        window->onTrayMessageClicked();
        QVERIFY(waitFor([&] { return window->isVisible() && window->isActiveWindow(); }, 3000));
        page = window->findChild<StockAnalysisWidget *>();
        QVERIFY(page);
        auto *tabs = find<QTabWidget>("mainTabWidget");
        tabs->setCurrentWidget(find<QWidget>("stockAnalysisPage"));
        QVERIFY(placeAt(QRect(200, 120, 560, 760)));
    }

    void cleanup() { window.reset(); }

    void enterAndLeave_data()
    {
        QTest::addColumn<bool>("userOnTop");
        QTest::newRow("user had no stay-on-top") << false;
        QTest::newRow("user had stay-on-top") << true;
    }
    // Entering ticks the stay-on-top box as the user would: the choice is stored and the
    // window stays on top after leaving, with margins of 9 and its old place.
    void enterAndLeave()
    {
        QFETCH(bool, userOnTop);
        QCOMPARE(onTop(), userOnTop);
        const QRect before = window->geometry();
        const Qt::WindowFlags flagsBefore = window->windowFlags();
        auto *grid = onPage<QGridLayout>("stockAnalysisLayout");
        grid->setContentsMargins(3, 4, 5, 6);
        window->setContentsMargins(1, 2, 3, 4);
        find<QStatusBar>("statusbar")->hide(); // hidden before: it must stay hidden after

        QVERIFY(toggle(true));
        QVERIFY(onTop());
        QVERIFY(topMost()->isChecked());
        QCOMPARE(ConfigManager::instance()->getEnableTopmost(), true);
        QCOMPARE(storedTopmost(), QStringLiteral("true"));
        for (QWidget *bar : bars())
            QVERIFY2(bar->isHidden(), qPrintable(bar->objectName()));
        QCOMPARE(grid->contentsMargins(), QMargins());
        QCOMPARE(window->contentsMargins(), QMargins());
        QCOMPARE(compactButton()->text(), QStringLiteral("还"));

        QVERIFY(toggle(false));
        QVERIFY(onTop());
        QCOMPARE(window->windowFlags(), flagsBefore | Qt::WindowStaysOnTopHint);
        QVERIFY(topMost()->isChecked());
        QCOMPARE(ConfigManager::instance()->getEnableTopmost(), true);
        QCOMPARE(storedTopmost(), QStringLiteral("true"));
        for (QWidget *bar : bars())
            QCOMPARE(bar->isHidden(), bar->objectName() == QLatin1String("statusbar"));
        QCOMPARE(grid->contentsMargins(), QMargins(9, 9, 9, 9));
        QCOMPARE(window->contentsMargins(), QMargins(9, 9, 9, 9));
        QVERIFY2(waitFor([&] { return window->geometry() == before; }, 3000),
                 qPrintable(QString("%1,%2 %3x%4").arg(window->x()).arg(window->y()).arg(window->width()).arg(window->height())));
        QCOMPARE(compactButton()->text(), QStringLiteral("简"));
        QCOMPARE(onPage<QLabel>("statusLabel")->text(), QStringLiteral("已恢复正常模式"));

        // The stored choice is the user's now: a new window comes up on top.
        window.reset();
        window = std::make_unique<VelarixApp>();
        window->onTrayMessageClicked();
        QVERIFY(waitFor([&] { return window->isVisible(); }, 3000));
        QVERIFY(onTop());
        QVERIFY(topMost()->isChecked());
    }

    // Unticked from the tray while the panel is up, stay-on-top stays off after it: the
    // window, the box and the stored choice agree.
    void trayChoiceDuringThePanelHolds_data()
    {
        QTest::addColumn<bool>("userOnTop");
        QTest::newRow("panel") << false;
    }
    void trayChoiceDuringThePanelHolds()
    {
        QVERIFY(toggle(true));
        QVERIFY(onTop());
        // The tray menu's entry as it reads while on top (this desktop may have no tray to show it).
        QAction untick(QStringLiteral("取消置顶"));
        window->onTrayMenuTriggered(&untick);
        QVERIFY(waitFor([&] { return window->isVisible() && !onTop(); }, 3000));
        QVERIFY(!topMost()->isChecked());
        QVERIFY(toggle(false));
        QVERIFY(!onTop());
        QVERIFY(!topMost()->isChecked());
        QCOMPARE(storedTopmost(), QStringLiteral("false"));
    }

    void dragMovesThePanel_data()
    {
        QTest::addColumn<bool>("userOnTop");
        QTest::newRow("panel") << false;
    }
    void dragMovesThePanel()
    {
        QVERIFY(toggle(true));
        QVERIFY(placeAt(QRect(200, 120, 560, 760)));
        // From a value in rich text, a label that keeps the moves it is given.
        auto *value = onPage<QLabel>("firstBoardCountValueLabel");
        value->setText(QStringLiteral("<b>3</b>"));
        const QPoint from = value->mapToGlobal(value->rect().center());
        QVERIFY(drag(from, from + QPoint(60, 40)));
        QVERIFY2(waitFor([&] { return window->geometry().topLeft() == QPoint(260, 160); }, 3000),
                 qPrintable(QString("%1,%2").arg(window->x()).arg(window->y())));
        QCOMPARE(window->size(), QSize(560, 760));

        // Outside compact mode the page moves nothing.
        QVERIFY(toggle(false));
        const QRect normal = window->geometry();
        const QPoint middle = window->geometry().center();
        QVERIFY(drag(middle, middle + QPoint(60, 40)));
        QTest::qWait(200);
        QCOMPARE(window->geometry(), normal);
    }

    void bandsResizeTheirEdges_data()
    {
        QTest::addColumn<bool>("userOnTop");
        QTest::addColumn<QPoint>("at");     // from the window's top-left corner; negative: from the far edge
        QTest::addColumn<QPoint>("delta");
        QTest::addColumn<QRect>("result");
        const QRect start(200, 120, 560, 760);
        QTest::newRow("right") << false << QPoint(-3, 300) << QPoint(40, 25) << QRect(200, 120, 600, 760);
        QTest::newRow("left") << false << QPoint(2, 300) << QPoint(-40, 25) << QRect(160, 120, 600, 760);
        QTest::newRow("bottom") << false << QPoint(280, -3) << QPoint(25, 30) << QRect(200, 120, 560, 790);
        QTest::newRow("top") << false << QPoint(280, 2) << QPoint(25, -30) << QRect(200, 90, 560, 790);
        QTest::newRow("bottom-right corner") << false << QPoint(-2, -2) << QPoint(30, 20) << QRect(200, 120, 590, 780);
        QTest::newRow("outside the band: a drag") << false << QPoint(30, 300) << QPoint(30, 20) << QRect(230, 140, 560, 760);
    }
    void bandsResizeTheirEdges()
    {
        QFETCH(QPoint, at);
        QFETCH(QPoint, delta);
        QFETCH(QRect, result);
        QVERIFY(toggle(true));
        QVERIFY(placeAt(QRect(200, 120, 560, 760)));
        const QRect g = window->geometry();
        const QPoint from(at.x() >= 0 ? g.left() + at.x() : g.right() + 1 + at.x(),
                          at.y() >= 0 ? g.top() + at.y() : g.bottom() + 1 + at.y());
        QVERIFY(drag(from, from + delta));
        QVERIFY2(waitFor([&] { return window->geometry() == result; }, 3000),
                 qPrintable(QString("%1,%2 %3x%4").arg(window->x()).arg(window->y()).arg(window->width()).arg(window->height())));
    }
};

VELARIX_TEST_MAIN(TestCompactMode)
#include "tst_compactmode.moc"
