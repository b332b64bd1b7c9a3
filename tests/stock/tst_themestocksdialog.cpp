// The theme-stocks dialog filled from the stand-in service: header, tags and cards, plain
// text, height fitting, placement and what it stores.

#include "stock/themestocksdialog.h"
#include "stockdialogtestutil.h"

#include <QLabel>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>

using namespace stockdialogtest;

namespace {

QStringList texts(const QWidget &w, const char *name)
{
    QStringList out;
    for (const QLabel *l : w.findChildren<QLabel *>(QLatin1String(name)))
        if (!l->isHidden())
            out << l->text();
    return out;
}

// The theme cards in layout order, once the deferred deletion of the old ones has run.
int cardCount(const QWidget &w)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return w.findChildren<QWidget *>(QStringLiteral("themeCard")).size();
}

ThemeStockInfo theme(const QString &name, const QString &desc)
{
    return ThemeStockInfo{"600519", "贵州茅台", "BK", name, desc};
}

} // namespace

class TestThemeStocksDialog : public QObject {
    Q_OBJECT
    DevServer server;

    static bool settle(ThemeStocksDialog &d)
    {
        // The height is fitted by a zero-time timer after each fill.
        QTest::qWait(20);
        return d.height() > 0;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(server.start());
        stockpage::signIn(server, server.issueToken(server.demoUser().id));
    }

    void init()
    {
        server.clearScripts();
        ConfigManager *cm = ConfigManager::instance();
        cm->setThemeDialogPosition(1);
        cm->setThemeDialogCustomPosition(QPoint(-1, -1));
        cm->setThemeDialogWidth(600);
    }

    void fromService()
    {
        const QList<ThemeStockInfo> themes = fetchThemes(QStringLiteral("600519"));
        QCOMPARE(themes.size(), 2);
        ThemeStocksDialog d(QStringLiteral("600519"), QStringLiteral("贵州茅台"), 1);
        d.setThemes(themes);
        d.show();
        QVERIFY(settle(d));
        QCOMPARE(texts(d, "headerLabel"), QStringList{QStringLiteral("贵州茅台 600519")});
        QCOMPARE(texts(d, "tagLabel"), (QStringList{QStringLiteral("白酒"), QStringLiteral("消费龙头")}));
        QCOMPARE(texts(d, "sectorNameLabel"), (QStringList{QStringLiteral("白酒"), QStringLiteral("消费龙头")}));
        QCOMPARE(texts(d, "descLabel").first(), QStringLiteral("高端白酒龙头，品牌力与提价能力突出"));
        QVERIFY(d.findChild<QLabel *>("headerLabel")->styleSheet().contains(ConfigManager::instance()->getMainBoardColor()));
        // Short content: the dialog shrinks to it, nothing cut and nothing to scroll.
        auto *area = d.findChild<QScrollArea *>("scrollArea");
        QVERIFY(d.height() < d.screen()->availableGeometry().height() - 40);
        QCOMPARE(area->verticalScrollBar()->maximum(), 0);
        for (const QWidget *card : d.findChildren<QWidget *>("themeCard"))
            QVERIFY(card->mapTo(area->viewport(), QPoint(0, card->height())).y() <= area->viewport()->height());
    }

    // Entries as the service sends them: a repeated sector, an empty one, markup and no description.
    void cardsAndTags()
    {
        server.scriptReply("GET", "/stockhelper/theme_stocks",
                           {200, R"({"success":true,"data":[
                               {"stock_code":"600519","sector_name":"<b>AI</b>","desc":"<img src=x>描述"},
                               {"stock_code":"600519","sector_name":"白酒","desc":""},
                               {"stock_code":"600519","sector_name":"<b>AI</b>","desc":"again"},
                               {"stock_code":"600519","sector_name":"","desc":"无名"}]})"});
        ThemeStocksDialog d(QStringLiteral("600519"), QStringLiteral("A&<i>B</i>"), 1);
        d.setThemes(fetchThemes(QStringLiteral("600519")));
        QVERIFY(settle(d));
        QCOMPARE(texts(d, "tagLabel"), (QStringList{QStringLiteral("<b>AI</b>"), QStringLiteral("白酒")}));
        QCOMPARE(cardCount(d), 4);
        QCOMPARE(texts(d, "descLabel"), (QStringList{QStringLiteral("<img src=x>描述"), QStringLiteral("暂无描述"),
                                                     QStringLiteral("again"), QStringLiteral("无名")}));
        QCOMPARE(texts(d, "headerLabel"), QStringList{QStringLiteral("A&<i>B</i> 600519")});
        for (const QLabel *l : d.findChildren<QLabel *>())
            QVERIFY2(l->textFormat() == Qt::PlainText || l->objectName() == "titleLabel", qPrintable(l->objectName()));
    }

    void emptyAndRefill()
    {
        ThemeStocksDialog d(QStringLiteral("600519"), QStringLiteral("贵州茅台"), 1);
        d.setThemes({theme("一", "a"), theme("二", "b"), theme("三", "c")});
        QVERIFY(settle(d));
        QCOMPARE(cardCount(d), 3);
        d.setStockInfo(QStringLiteral("300750"), QStringLiteral("宁德时代"));
        d.setThemes({});
        QVERIFY(settle(d));
        QCOMPARE(cardCount(d), 0);
        QCOMPARE(texts(d, "emptyLabel"), QStringList{QStringLiteral("暂无相关信息")});
        QCOMPARE(texts(d, "headerLabel"), QStringList{QStringLiteral("宁德时代 300750")});
        QVERIFY(d.findChild<QLabel *>("headerLabel")->styleSheet().contains(ConfigManager::instance()->getGemColor()));
    }

    void longContentScrolls()
    {
        QList<ThemeStockInfo> many;
        for (int i = 0; i < 40; ++i)
            many << theme(QStringLiteral("板块%1").arg(i), QString(QStringLiteral("很长的描述文字")).repeated(12));
        ThemeStocksDialog d(QStringLiteral("600519"), QStringLiteral("贵州茅台"), 1);
        d.show();
        d.setThemes(many);
        QVERIFY(settle(d));
        const QRect area = d.screen()->availableGeometry();
        QCOMPARE(d.height(), area.height() - 40);
        QVERIFY(d.findChild<QScrollArea *>("scrollArea")->verticalScrollBar()->maximum() > 0);
        // Shorter content afterwards shrinks it again, back at its preset place.
        d.setThemes({theme("一", "a")});
        QVERIFY(settle(d));
        QVERIFY(d.height() < area.height() / 2);
        QCOMPARE(d.y(), area.y() + (area.height() - d.height()) / 2);
    }

    // The preset belongs to the settings dialog: closing the page must not undo a change made there.
    // A reply with thousands of themes shows a bounded number of cards and tags and says how
    // many it left out, without freezing the window.
    void longListIsCapped_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("cards");
        QTest::addColumn<int>("tags");
        QTest::addColumn<QStringList>("omitted");
        QTest::newRow("a usual list") << 12 << 12 << 12 << QStringList();
        QTest::newRow("just at the bound") << 50 << 50 << 40 << QStringList{QStringLiteral("另有 10 个题材未列出")};
        QTest::newRow("over the bound") << 150 << 50 << 40
                                        << QStringList{QStringLiteral("另有 10 个题材未列出"),
                                                       QStringLiteral("另有 100 个主题未显示")};
        QTest::newRow("30,000 themes") << 30000 << 50 << 40
                                       << QStringList{QStringLiteral("另有 10 个题材未列出"),
                                                      QStringLiteral("另有 29950 个主题未显示")};
    }
    void longListIsCapped()
    {
        QFETCH(int, count);
        QFETCH(int, cards);
        QFETCH(int, tags);
        QFETCH(QStringList, omitted);
        QList<ThemeStockInfo> themes;
        for (int i = 0; i < count; ++i)
            themes << theme(QStringLiteral("板块%1").arg(i), QStringLiteral("描述%1").arg(i));
        ThemeStocksDialog d(QStringLiteral("600519"), QStringLiteral("贵州茅台"), 1);
        d.show();
        const auto fill = [&d](const QList<ThemeStockInfo> &list) { return measureFill(&d, [&] { d.setThemes(list); }); };
        const LoopPause pause = fill(themes);
        QVERIFY(pause.done);
        QCOMPARE(cardCount(d), cards);
        QCOMPARE(texts(d, "tagLabel").size(), tags);
        QCOMPARE(texts(d, "omittedLabel"), omitted);
        QCOMPARE(texts(d, "sectorNameLabel").last(), QStringLiteral("板块%1").arg(cards - 1));
        const LoopPause usual = fill(themes.mid(0, 3));
        qInfo("%d themes: longest pause %lld ms, %lld ms in all; 3 themes %lld ms", count, pause.longestMs,
              pause.totalMs, usual.longestMs);
        QVERIFY2(pauseBounded(pause), qPrintable(pauseText(pause)));
    }

    void destructionKeepsPresetOfSettings()
    {
        ConfigManager *cm = ConfigManager::instance();
        cm->setThemeDialogPosition(0);
        {
            ThemeStocksDialog d(QStringLiteral("600519"), QStringLiteral("贵州茅台"), 0);
            cm->setThemeDialogPosition(2);
        }
        QCOMPARE(cm->getThemeDialogPosition(), 2);
        QCOMPARE(cm->getThemeDialogCustomPosition(), QPoint());
    }

    void dragByTitleBarOnly()
    {
        ConfigManager *cm = ConfigManager::instance();
        QPoint placed;
        {
            ThemeStocksDialog d(QStringLiteral("600519"), QStringLiteral("贵州茅台"), 1);
            d.setThemes({theme("一", "a")});
            d.show();
            QVERIFY(settle(d));
            const QPoint start = d.pos();
            drag(&d, QPoint(100, 100), QPoint(-30, -20)); // in the content: nothing moves
            QCOMPARE(d.pos(), start);
            drag(&d, QPoint(100, 10), QPoint(-30, -20));
            QCOMPARE(d.pos(), start + QPoint(-30, -20));
            placed = d.pos();
            d.hide();
            d.setThemes({theme("一", "a"), theme("二", "b")});
            d.show();
            QVERIFY(settle(d));
            QCOMPARE(d.pos(), placed);
        }
        QCOMPARE(cm->getThemeDialogCustomPosition(), placed);
        QCOMPARE(cm->getThemeDialogPosition(), 1);
    }

    void storedPlace_data()
    {
        QTest::addColumn<QPoint>("stored");
        QTest::addColumn<bool>("custom");
        QTest::newRow("inside") << QPoint(30, 40) << true;
        QTest::newRow("beyond right and bottom") << QPoint(5000, 5000) << true;
        QTest::newRow("origin counts as none") << QPoint(0, 0) << false;
    }
    void storedPlace()
    {
        QFETCH(QPoint, stored);
        QFETCH(bool, custom);
        ConfigManager::instance()->setThemeDialogCustomPosition(stored);
        ThemeStocksDialog d(QStringLiteral("600519"), QStringLiteral("贵州茅台"), 1);
        const QRect area = d.screen()->availableGeometry();
        QVERIFY(area.contains(QRect(d.pos(), d.size())));
        QCOMPARE(d.hasUserPosition(), custom);
        if (custom && area.contains(QRect(stored, d.size())))
            QCOMPARE(d.pos(), stored);
    }
};

VELARIX_TEST_MAIN(TestThemeStocksDialog)
#include "tst_themestocksdialog.moc"
