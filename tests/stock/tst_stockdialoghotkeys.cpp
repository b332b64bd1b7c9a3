// The two global hotkeys of the stock page under a real X server, pressed with xdotool:
// each toggles its dialog, and an answer that arrives after a hide leaves it hidden.

#include "stockpagetestutil.h"
#include "stock/dynamicanalysisdialog.h"
#include "stock/themestocksdialog.h"

#include <QProcess>

using namespace stockpagetest;

namespace {

bool press(const QString &key)
{
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), key}) == 0;
}

template <typename Dialog>
bool shown(const PageRig &rig, bool visible)
{
    return testsupport::waitFor([&] {
        auto *d = rig.page->findChild<Dialog *>();
        return d && d->isVisible() == visible;
    }, 3000);
}

} // namespace

class TestStockDialogHotkeys : public QObject {
    Q_OBJECT
    DevServer server;
    PageRig rig;

private slots:
    void initTestCase()
    {
        QVERIFY(server.start());
        stockpage::signIn(server, server.issueToken(server.demoUser().id));
        ConfigManager::instance()->setThemeDialogHotkey(QStringLiteral("HomePage"));
        ConfigManager::instance()->setDynamicAnalysisHotkey(QStringLiteral("LauchMail"));
        rig.open();
        QVERIFY(rig.show(QStringLiteral("300750")));
        server.clearRequests();
    }

    void cleanupTestCase() { rig.page.reset(); }

    void themeHotkeyToggles()
    {
        const size_t before = server.requestsTo("/stockhelper/theme_stocks").size();
        QVERIFY(press(QStringLiteral("Home")));
        QVERIFY(shown<ThemeStocksDialog>(rig, true));
        QVERIFY(press(QStringLiteral("Home")));
        QVERIFY(shown<ThemeStocksDialog>(rig, false));
        QCOMPARE(server.requestsTo("/stockhelper/theme_stocks").size(), before + 1);
        rig.page->onThemeStocksReceived(stockdialogtest::fetchThemes(QStringLiteral("300750")));
        QTest::qWait(100);
        QVERIFY(!rig.page->findChild<ThemeStocksDialog *>()->isVisible());
    }

    void noteHotkeyToggles()
    {
        QVERIFY(press(QStringLiteral("XF86Mail")));
        QVERIFY(shown<DynamicAnalysisDialog>(rig, true));
        QCOMPARE(rig.status(), QStringLiteral("已更新异动解析"));
        QVERIFY(press(QStringLiteral("XF86Mail")));
        QVERIFY(shown<DynamicAnalysisDialog>(rig, false));
        rig.page->onDynamicAnalysisReceived(stockdialogtest::fetchNotes(QStringLiteral("300750")));
        QTest::qWait(100);
        QVERIFY(!rig.page->findChild<DynamicAnalysisDialog *>()->isVisible());
        // Switching auto refresh off lets the keys go.
        rig.page->onAutoRefreshToggled(false);
        QVERIFY(press(QStringLiteral("XF86Mail")));
        QTest::qWait(200);
        QVERIFY(!rig.page->findChild<DynamicAnalysisDialog *>()->isVisible());
    }
};

VELARIX_TEST_MAIN(TestStockDialogHotkeys)
#include "tst_stockdialoghotkeys.moc"
