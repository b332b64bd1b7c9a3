// The main window's looks: a theme switch restyles what is already shown, and the status
// bar keeps every part in sight with long texts cut and shown whole in their tool tips.

#include "app/appresources.h"
#include "app/clock.h"
#include "news/elidedlabel.h"
#include "windowtest.h"

#include <QAction>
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
