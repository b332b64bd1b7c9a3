// The interactive-platform, selected-news and search pages of the main window against
// the stand-in service.

#include "app/appresources.h"
#include "net/apiclient.h"
#include "news/customtablewidget.h"
#include "news/customtooltipwidget.h"
#include "windowtest.h"

#include <QCheckBox>
#include <QCursor>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTextBrowser>

using testsupport::waitFor;
using namespace windowtest;

namespace {

QTabWidget *tabs(VelarixApp &w)
{
    return w.findChild<QTabWidget *>("mainTabWidget");
}

QTableWidget *table(VelarixApp &w, const char *name)
{
    return w.findChild<QTableWidget *>(name);
}

QWidget *page(VelarixApp &w, const char *name)
{
    return w.findChild<QWidget *>(name);
}

QString status(VelarixApp &w)
{
    return testsupport::findChildOutside<QLabel>(w, "statusLabel", "StockAnalysisWidget")->text();
}

QStringList column(QTableWidget *t, int col)
{
    QStringList out;
    for (int row = 0; row < t->rowCount(); ++row)
        out << (t->item(row, col) ? t->item(row, col)->text() : QStringLiteral("<none>"));
    return out;
}

QStringList rowIds(QTableWidget *t)
{
    QStringList out;
    for (int row = 0; row < t->rowCount(); ++row)
        out << t->item(row, 0)->data(Qt::UserRole + 1).value<NewsData>().id;
    return out;
}

const QDateTime kNoon(QDate(2026, 3, 2), QTime(12, 0, 0));

} // namespace

class TestSideTabs : public QObject {
    Q_OBJECT

    DevServer server;
    std::unique_ptr<testsupport::ModalAnswerer> answerer;

    size_t requestsWith(const char *param) const
    {
        size_t n = 0;
        for (const RecordedRequest &r : server.requestsTo("/newsapi/news"))
            n += r.hasQuery(param) ? 1 : 0;
        return n;
    }

private slots:
    void initTestCase() { QVERIFY(startWindowTests(server, answerer)); }
    void cleanupTestCase() { server.stop(); }
    void init() { resetWindowTest(server, *answerer); }

    void emptyReplyEmptiesThePage_data()
    {
        QTest::addColumn<QString>("pageName");
        QTest::addColumn<QString>("tableName");
        QTest::addColumn<QString>("countName");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("statusText");
        QTest::newRow("interactive platform") << "interactivePlatformPage" << "interactivePlatformTableWidget"
                                              << "interactivePlatformCountLineEdit" << "refreshInteractivePlatformButton"
                                              << "互动平台新闻已更新 (0 条)";
        QTest::newRow("selected news") << "selectedNewsPage" << "selectedNewsTableWidget" << "selectedNewsCountLineEdit"
                                       << "refreshSelectedNewsButton" << "自选新闻已更新 (0 条)";
    }
    void emptyReplyEmptiesThePage()
    {
        QFETCH(QString, pageName);
        QFETCH(QString, tableName);
        QFETCH(QString, countName);
        QFETCH(QString, button);
        QFETCH(QString, statusText);
        ConfigManager::instance()->setShowNewsDetails(true);
        auto w = signedInWindow();
        QVERIFY(w);
        QTableWidget *t = table(*w, qPrintable(tableName));
        auto *count = w->findChild<QLineEdit *>(countName);

        // A first reply with items, then an empty one while the user is on the live page.
        server.scriptReply("GET", "/newsapi/news", newsReply({item("a1", "第一条", kNoon), item("a2", "第二条", kNoon)}));
        w->findChild<QPushButton *>(button)->click();
        QVERIFY(waitFor([&] { return t->rowCount() == 2; }, 3000));
        QCOMPARE(count->text(), QStringLiteral("2"));
        auto *details = w->findChild<QGroupBox *>(QString(pageName).replace("Page", "DetailsGroupBox"))
                            ->findChild<QTextBrowser *>();
        QVERIFY(details->toPlainText().contains(QStringLiteral("第一条")));

        tabs(*w)->setCurrentIndex(0);
        details->clear();
        server.clearRequests();
        server.scriptReply("GET", "/newsapi/news", newsReply({}));
        w->findChild<QPushButton *>(button)->click();
        QVERIFY(waitFor([&] { return t->rowCount() == 0; }, 3000));
        QCOMPARE(count->text(), QStringLiteral("0"));
        QVERIFY(details->toPlainText().isEmpty());
        QCOMPARE(tabs(*w)->currentWidget(), page(*w, qPrintable(pageName)));
        QVERIFY(waitFor([&] { return status(*w) == statusText; }, 3000));
        QVERIFY(w->findChild<QProgressBar *>("progressBar")->isHidden());
    }

    void rowsAndTitleCutting()
    {
        auto w = signedInWindow();
        QVERIFY(w);
        const QString fifty(50, QChar(0x6DA8));
        const QString fiftyOne = fifty + QStringLiteral("停");
        const QList<NewsData> list{
            item("t50", fifty, kNoon.addSecs(-1)),
            item("t51", fiftyOne, kNoon.addSecs(-2), true, {"涨停", "并购"}),
            item("blank", "   ", kNoon.addSecs(-3), true),
        };
        QTableWidget *ip = table(*w, "interactivePlatformTableWidget");
        server.scriptReply("GET", "/newsapi/news", newsReply(list));
        w->onRefreshInteractivePlatformClicked();
        QVERIFY(waitFor([&] { return ip->rowCount() == 3; }, 3000));
        QCOMPARE(column(ip, 1), (QStringList{fifty, fifty + "...", "   "}));
        QCOMPARE(ip->item(1, 1)->toolTip(), fiftyOne);
        QCOMPARE(ip->item(0, 0)->text(), QStringLiteral("03-02\n11:59"));
        // A matched title is coloured, an unmatched one not.
        QCOMPARE(ip->item(1, 1)->background().color(), QColor(255, 255, 200));
        QCOMPARE(ip->item(0, 1)->background().style(), Qt::NoBrush);

        QTableWidget *sel = table(*w, "selectedNewsTableWidget");
        server.scriptReply("GET", "/newsapi/news", newsReply(list));
        w->onRefreshSelectedNewsClicked();
        QVERIFY(waitFor([&] { return sel->rowCount() == 3; }, 3000));
        QCOMPARE(column(sel, 1), (QStringList{fifty, fifty + "...", "(无标题)"}));
        QCOMPARE(column(sel, 2), (QStringList{"无", "涨停, 并购", "无"}));
        QCOMPARE(sel->item(2, 1)->toolTip(), QStringLiteral("   "));
        QCOMPARE(sel->item(1, 1)->background().style(), Qt::NoBrush);
        QCOMPARE(sel->columnWidth(2), 100);

        QTableWidget *found = table(*w, "searchResultsTableWidget");
        server.scriptReply("GET", "/newsapi/news", newsReply(list));
        w->onSearchStockNameRequested(QStringLiteral("涨停"));
        QVERIFY(waitFor([&] { return found->rowCount() == 3; }, 3000));
        QCOMPARE(column(found, 1), (QStringList{fifty, fifty + "...", "(无标题)"}));
        QCOMPARE(column(found, 2), (QStringList{"否", "是", "是"}));
        QCOMPARE(found->columnWidth(0), 70);
        QCOMPARE(found->columnWidth(2), 60);
        QCOMPARE(status(*w), QStringLiteral("搜索完成，找到 3 条结果"));
        QCOMPARE(tabs(*w)->tabText(tabs(*w)->count() - 1), QStringLiteral("搜索结果"));
        QCOMPARE(tabs(*w)->currentWidget(), page(*w, "searchPage"));
        QCOMPARE(s(server.lastRequestTo("/newsapi/news")->queryValue("keyword")), QStringLiteral("涨停"));
    }

    void rowsOrderByPublishTimeAcrossTheYear()
    {
        auto w = signedInWindow();
        QVERIFY(w);
        const QDateTime newYear(QDate(2026, 1, 1), QTime(0, 1));
        // In server order: oldest first. "12-31" sorts after "01-01" as text.
        const QList<NewsData> list{item("dec", "旧年", newYear.addSecs(-180)), item("jan", "新年", newYear),
                                   item("jan2", "新年第二条", newYear.addSecs(3600))};
        QTableWidget *sel = table(*w, "selectedNewsTableWidget");
        server.scriptReply("GET", "/newsapi/news", newsReply(list));
        w->onRefreshSelectedNewsClicked();
        QVERIFY(waitFor([&] { return sel->rowCount() == 3; }, 3000));
        QCOMPARE(rowIds(sel), (QStringList{"jan2", "jan", "dec"}));
        sel->sortByColumn(0, Qt::AscendingOrder);
        QCOMPARE(rowIds(sel), (QStringList{"dec", "jan", "jan2"}));
    }

    void doubleClickAfterSortingSpeaksTheClickedRow()
    {
        auto w = signedInWindow();
        QVERIFY(w);
        const QList<NewsData> list{item("b", "乙公司公告", kNoon.addSecs(-10)), item("a", "甲公司中标", kNoon.addSecs(-20)),
                                   item("c", "丙公司回购", kNoon.addSecs(-30))};
        QTableWidget *ip = table(*w, "interactivePlatformTableWidget");
        server.scriptReply("GET", "/newsapi/news", newsReply(list));
        w->onRefreshInteractivePlatformClicked();
        QVERIFY(waitFor([&] { return ip->rowCount() == 3; }, 3000));

        ip->sortByColumn(1, Qt::AscendingOrder); // all unmatched: by title text
        ip->sortByColumn(0, Qt::AscendingOrder);
        QCOMPARE(rowIds(ip), (QStringList{"c", "a", "b"}));
        // Row 0 now holds what came third in the reply.
        emit ip->cellDoubleClicked(0, 1);
        QVERIFY(waitFor([&] { return spokenOrQueued(*w).contains(QStringLiteral("丙公司回购")); }, 2000));
        QVERIFY(!spokenOrQueued(*w).contains(QStringLiteral("乙公司公告")));

        // Speech off: nothing more is said.
        w->findChild<QCheckBox *>("ttsCheckBox")->setChecked(false);
        emit ip->cellDoubleClicked(1, 0);
        QTest::qWait(50);
        QVERIFY(!spokenOrQueued(*w).contains(QStringLiteral("甲公司中标")));
    }

    void clickShowsDetailsOrTheTitle()
    {
        auto w = signedInWindow();
        QVERIFY(w);
        w->show();
        auto *sel = qobject_cast<CustomTableWidget *>(table(*w, "selectedNewsTableWidget"));
        QVERIFY(sel);
        server.scriptReply("GET", "/newsapi/news",
                           newsReply({item("x", "<b>甲</b>公司", kNoon, true, {"甲"}), item("y", "乙公司", kNoon.addSecs(-5))}));
        w->onRefreshSelectedNewsClicked();
        QVERIFY(waitFor([&] { return sel->rowCount() == 2; }, 3000));
        auto *browser = w->findChild<QTextBrowser *>("selectedNewsDetailsTextEdit");

        // Details off: the title in the table's own tool tip, no card.
        QCursor::setPos(sel->viewport()->mapToGlobal(sel->visualItemRect(sel->item(1, 1)).center()));
        emit sel->cellClicked(1, 1);
        QVERIFY(browser->toPlainText().isEmpty());
        QVERIFY(sel->tooltipWindow() && sel->tooltipWindow()->isVisible());
        sel->hideTooltip();

        // Details on (through the settings): the clicked row's card.
        answerer->setHandler([](QWidget *widget) {
            if (widget->inherits("ConfigDialog")) {
                widget->findChild<QCheckBox *>("showNewsDetailsCheckBox")->setChecked(true);
                widget->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok)->click();
                return true;
            }
            return false;
        });
        w->onConfigButtonClicked();
        answerer->setHandler({});
        emit sel->cellClicked(0, 0);
        QVERIFY2(browser->toPlainText().contains(QStringLiteral("<b>甲</b>公司")), qPrintable(browser->toPlainText()));
        QVERIFY(browser->toPlainText().contains(QStringLiteral("自选关键词 甲")));
    }

    void emptySearchReloadsTheLiveNews()
    {
        auto w = signedInWindow();
        QVERIFY(w);
        server.clearRequests();
        w->findChild<QLineEdit *>("searchLineEdit")->setText("   ");
        w->findChild<QPushButton *>("searchButton")->click();
        QVERIFY(waitFor([&] { return !server.requestsTo("/newsapi/news").empty(); }, 3000));
        const RecordedRequest r = server.requestsTo("/newsapi/news").front();
        QCOMPARE(s(r.queryValue("page")), QStringLiteral("1"));
        QCOMPARE(s(r.queryValue("limit")), QStringLiteral("200"));
        QVERIFY(!r.hasQuery("keyword"));
        QCOMPARE(tabs(*w)->indexOf(page(*w, "searchPage")), -1);

        // A typed text searches, trimmed, and brings the search page.
        w->findChild<QLineEdit *>("searchLineEdit")->setText("  并购 ");
        w->findChild<QPushButton *>("searchButton")->click();
        QVERIFY(waitFor([&] { return requestsWith("keyword") == 1; }, 3000));
        QCOMPARE(s(server.lastRequestTo("/newsapi/news")->queryValue("keyword")), QStringLiteral("并购"));
        QCOMPARE(tabs(*w)->currentWidget(), page(*w, "searchPage"));
        QCOMPARE(tabs(*w)->count(), 6);
    }

    void clearingAndNewSearchTakeThePageOut()
    {
        auto w = signedInWindow();
        QVERIFY(w);
        QTableWidget *found = table(*w, "searchResultsTableWidget");
        server.scriptReply("GET", "/newsapi/news", newsReply({item("s1", "并购公告", kNoon)}));
        w->findChild<QLineEdit *>("searchLineEdit")->setText("并购");
        w->onSearchButtonClicked();
        QVERIFY(waitFor([&] { return found->rowCount() == 1; }, 3000));

        server.clearRequests();
        w->onNewSearchClicked();
        QCOMPARE(tabs(*w)->indexOf(page(*w, "searchPage")), -1);
        // Leaving the search page does not pass through (and load) another page.
        QTest::qWait(50);
        QCOMPARE(requestsWith("selected_only"), size_t(0));
        QCOMPARE(tabs(*w)->currentIndex(), 0);
        QVERIFY(w->findChild<QLineEdit *>("searchLineEdit")->text().isEmpty());
        QCOMPARE(found->rowCount(), 1); // the results stay for the next search

        server.scriptReply("GET", "/newsapi/news", newsReply({item("s2", "回购公告", kNoon)}));
        w->onSearchStockNameRequested(QStringLiteral("回购"));
        QVERIFY(waitFor([&] { return rowIds(found) == QStringList{"s2"}; }, 3000));
        QCOMPARE(tabs(*w)->currentWidget(), page(*w, "searchPage"));
        // A search from the stock page leaves the search field alone.
        QVERIFY(w->findChild<QLineEdit *>("searchLineEdit")->text().isEmpty());
        w->onClearSearchClicked();
        QCOMPARE(found->rowCount(), 0);
        QCOMPARE(tabs(*w)->indexOf(page(*w, "searchPage")), -1);
        QCOMPARE(tabs(*w)->currentIndex(), 0);
    }

    void switchingTabsReloads()
    {
        auto w = signedInWindow();
        QVERIFY(w);
        server.clearRequests();
        QSignalSpy selectedAnswers(w->findChild<ApiClient *>(), &ApiClient::selectedNewsReceived);
        QTabWidget *t = tabs(*w);
        t->setCurrentWidget(page(*w, "selectedNewsPage"));
        QVERIFY(waitFor([&] { return requestsWith("selected_only") == 1; }));
        QVERIFY(waitFor([&] { return status(*w).startsWith(QStringLiteral("自选新闻已更新")); }));
        t->setCurrentIndex(0);
        t->setCurrentWidget(page(*w, "selectedNewsPage"));
        QVERIFY(waitFor([&] { return requestsWith("selected_only") == 2; }));
        // Its answer comes first, or its status would follow the next page's.
        QVERIFY(waitFor([&] { return selectedAnswers.count() == 2; }));
        t->setCurrentWidget(page(*w, "interactivePlatformPage"));
        QVERIFY(waitFor([&] { return requestsWith("interactive_platform_only") == 1; }));
        QVERIFY(waitFor([&] { return status(*w).startsWith(QStringLiteral("互动平台新闻已更新")); }));
        // The live page and the stock page load nothing.
        const size_t before = server.requestsTo("/newsapi/news").size();
        t->setCurrentIndex(0);
        t->setCurrentWidget(page(*w, "stockAnalysisPage"));
        QTest::qWait(100);
        QCOMPARE(server.requestsTo("/newsapi/news").size(), before);
    }
};

VELARIX_TEST_MAIN(TestSideTabs)
#include "tst_sidetabs.moc"
