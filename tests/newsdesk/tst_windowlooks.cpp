// The main window's looks: a theme switch restyles what is already shown, and the status
// bar keeps every part in sight with long texts cut and shown whole in their tool tips.

#include "app/appresources.h"
#include "app/clock.h"
#include "news/elidedlabel.h"
#include "windowtest.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QHelpEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTextBrowser>
#include <QToolTip>

using testsupport::waitFor;
using namespace windowtest;

namespace {

QTableWidget *table(VelarixApp &w, const char *name)
{
    return w.findChild<QTableWidget *>(name);
}

// The title cell of the row that holds id.
QTableWidgetItem *titleOf(QTableWidget *t, const QString &id)
{
    for (int row = 0; row < t->rowCount(); ++row) {
        if (t->item(row, 0)->data(Qt::UserRole + 1).value<NewsData>().id == id)
            return t->item(row, 1);
    }
    return nullptr;
}

} // namespace

class TestWindowLooks : public QObject {
    Q_OBJECT

    DevServer server;
    std::unique_ptr<testsupport::ModalAnswerer> answerer;

    // Opens the settings dialog of w, lets look at it and leaves it with OK.
    void runDialog(VelarixApp &w, const std::function<void(QDialog *)> &look)
    {
        answerer->setHandler([look](QWidget *widget) {
            auto *dialog = qobject_cast<QDialog *>(widget);
            if (!dialog || !widget->inherits("ConfigDialog"))
                return false;
            look(dialog);
            dialog->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok)->click();
            return true;
        });
        w.onConfigButtonClicked();
        answerer->setHandler({});
    }

private slots:
    void initTestCase() { QVERIFY(startWindowTests(server, answerer)); }
    void cleanupTestCase() { server.stop(); }
    void init() { resetWindowTest(server, *answerer); }

    // Rows and cards already shown take the new look, in every table that colours them.
    void themeSwitchRestylesWhatIsShown()
    {
        ConfigManager::instance()->setShowNewsDetails(true);
        ConfigManager::instance()->sync();
        auto w = signedInWindow();
        QVERIFY(w);
        const NewsData matched = item("kw-1", QStringLiteral("关键词快讯"), Clock::now().addSecs(30), true,
                                      {QStringLiteral("回购")});
        w->onIncrementalNewsReceived({matched});
        w->onInteractivePlatformNewsReceived({matched}, 1);
        w->onNewsSearchResult({matched}, 1);
        const QList<QTableWidget *> tables{table(*w, "newsTableWidget"), table(*w, "interactivePlatformTableWidget"),
                                           table(*w, "searchResultsTableWidget")};
        auto *card = w->findChild<QTextBrowser *>("detailsTextEdit");
        QVERIFY(card->toHtml().contains(QStringLiteral("#2e8b57"), Qt::CaseInsensitive));

        QAction *toggle = w->findChild<QAction *>("actionToggleTheme");
        toggle->trigger();
        for (QTableWidget *t : tables) {
            QTableWidgetItem *title = titleOf(t, matched.id);
            QVERIFY2(title, qPrintable(t->objectName()));
            QCOMPARE(title->background().color(), QColor("#CE5C00"));
            QCOMPARE(title->foreground().color(), QColor("#FFFFFF"));
        }
        QVERIFY(card->toHtml().contains(QStringLiteral("#4caf50"), Qt::CaseInsensitive));
        QVERIFY(card->styleSheet().contains(QStringLiteral("#2b2b2b")));
        for (const char *browser : {"interactivePlatformDetailsTextEdit", "searchDetailsTextEdit"})
            QVERIFY(w->findChild<QTextBrowser *>(browser)->toHtml().contains(QStringLiteral("#4caf50"),
                                                                              Qt::CaseInsensitive));

        toggle->trigger();
        for (QTableWidget *t : tables) {
            QCOMPARE(titleOf(t, matched.id)->background().color(), QColor(255, 255, 200));
            QCOMPARE(titleOf(t, matched.id)->foreground().color(), QColor(222, 4, 34));
        }
        QVERIFY(card->toHtml().contains(QStringLiteral("#2e8b57"), Qt::CaseInsensitive));
    }

    // The theme action names the look in force after every switch, whichever way it came.
    void themeActionFollowsEverySwitch_data()
    {
        QTest::addColumn<QStringList>("switches");
        QTest::newRow("settings dialog on and off") << QStringList{"dialog", "dialog"};
        QTest::newRow("menu on and off") << QStringList{"menu", "menu"};
        QTest::newRow("dialog on, menu off") << QStringList{"dialog", "menu"};
        QTest::newRow("menu on, dialog off") << QStringList{"menu", "dialog"};
    }
    void themeActionFollowsEverySwitch()
    {
        QFETCH(QStringList, switches);
        auto w = signedInWindow();
        QVERIFY(w);
        QAction *toggle = w->findChild<QAction *>("actionToggleTheme");
        QCOMPARE(toggle->text(), QStringLiteral("换肤(浅色)"));
        bool dark = false;
        for (const QString &by : switches) {
            dark = !dark;
            if (by == QLatin1String("menu")) {
                toggle->trigger();
            } else {
                runDialog(*w, [dark](QDialog *dialog) {
                    dialog->findChild<QCheckBox *>("darkModeCheckBox")->setChecked(dark);
                });
            }
            QCOMPARE(ConfigManager::instance()->getDarkMode(), dark);
            QCOMPARE(qApp->styleSheet().isEmpty(), !dark);
            QCOMPARE(toggle->text(), dark ? QStringLiteral("换肤(深色)") : QStringLiteral("换肤(浅色)"));
        }
    }

    // The settings dialog opens wide enough for all six tabs, titles whole and no scroll
    // arrows, in either look (the dark one pads its tabs), and stays within the screen.
    void settingsDialogShowsEveryTab_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void settingsDialogShowsEveryTab()
    {
        QFETCH(bool, dark);
        auto w = signedInWindow();
        QVERIFY(w);
        if (dark)
            w->findChild<QAction *>("actionToggleTheme")->trigger();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        bool looked = false;
        runDialog(*w, [&looked](QDialog *dialog) {
            QVERIFY(testsupport::waitFor([dialog] { return dialog->isVisible(); }, 2000));
            QCoreApplication::processEvents();
            QTabBar *bar = dialog->findChild<QTabWidget *>("tabWidget")->tabBar();
            QCOMPARE(bar->count(), 6);
            for (int i = 0; i < bar->count(); ++i) {
                const QRect tab = bar->tabRect(i);
                QVERIFY2(bar->rect().contains(tab), qPrintable(bar->tabText(i)));
                QVERIFY2(tab.width() >= bar->fontMetrics().horizontalAdvance(bar->tabText(i)),
                         qPrintable(bar->tabText(i)));
            }
            for (QToolButton *arrow : bar->findChildren<QToolButton *>())
                QVERIFY2(!arrow->isVisible(), "the tab bar scrolls");
            QVERIFY(dialog->width() >= 500);
            QVERIFY(dialog->width() <= dialog->screen()->availableGeometry().width());
            looked = true;
        });
        QVERIFY(looked);
    }

    // At the default window size every part of the status bar lies inside the window; a
    // long text is cut at its label's edge and shown whole in the tool tip.
    void statusBarKeepsEveryPartInSight()
    {
        auto w = signedInWindow();
        QVERIFY(w);
        QCOMPARE(w->size(), ConfigManager::instance()->getWindowSize());
        const QString longError = QStringLiteral("连接被拒绝: Connection refused while talking to the news service\n"
                                                 "服务器地址: http://news-service.internal.example:8888/");
        w->onNetworkError(longError);
        w->findChild<QProgressBar *>("progressBar")->show();
        QCoreApplication::processEvents();
        QStatusBar *bar = w->statusBar();
        for (const char *name : {"statusLabel", "newsCountLabel", "connectionLabel", "progressBar", "userInfoButton"}) {
            auto *part = testsupport::findChildOutside<QWidget>(*w, name, "StockAnalysisWidget");
            QVERIFY2(part->isVisible(), name);
            QVERIFY2(part->parentWidget() == bar, name);
            const QRect inWindow(part->mapTo(w.get(), QPoint(0, 0)), part->size());
            QVERIFY2(w->rect().contains(inWindow), qPrintable(QStringLiteral("%1 at %2,%3 %4x%5")
                                                                   .arg(name)
                                                                   .arg(inWindow.x())
                                                                   .arg(inWindow.y())
                                                                   .arg(inWindow.width())
                                                                   .arg(inWindow.height())));
            QVERIFY2(part->width() > 20, name);
        }
        // A narrow window cuts the texts, never the button.
        w->resize(420, w->height());
        QCoreApplication::processEvents();
        auto *status = w->findChild<ElidedLabel *>("statusLabel");
        auto *connection = w->findChild<ElidedLabel *>("connectionLabel");
        QVERIFY(status->isElided());
        QCOMPARE(status->text(), QStringLiteral("网络错误: 服务器拒绝连接，请检查服务器状态"));
        QVERIFY(connection->isElided());
        QCOMPARE(connection->plainText(), QStringLiteral("API: ✕ http://news-service.internal.example:8888/"));
        auto *button = testsupport::findChildOutside<QPushButton>(*w, "userInfoButton", "StockAnalysisWidget");
        QVERIFY(QRect(QPoint(0, 0), w->size()).contains(QRect(button->mapTo(w.get(), QPoint(0, 0)), button->size())));
        QCOMPARE(button->width(), button->sizeHint().width());

        QHelpEvent tip(QEvent::ToolTip, QPoint(5, 5), connection->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(connection, &tip);
        QVERIFY(waitFor([] { return QToolTip::isVisible(); }, 1000));
        QCOMPARE(QToolTip::text(), connection->plainText());
    }
};

VELARIX_TEST_MAIN(TestWindowLooks)
#include "tst_windowlooks.moc"
