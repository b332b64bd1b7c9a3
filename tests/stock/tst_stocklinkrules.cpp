// Finance-site addresses by site and code, and the name link that starts a news search.

#include "stock/stocklinkrules.h"
#include "testsupport.h"

#include <QLabel>
#include <QTextBlock>
#include <QTextDocument>

using namespace stocklinkrules;

namespace {

SiteHosts hosts()
{
    SiteHosts h;
    h.cls = "cls.test";
    h.lhb = "lhb.test";
    h.eastmoneyForum = "forum.em.test";
    h.eastmoneyHome = "www.em.test";
    h.taoguba = "tgb.test";
    h.taogubaNewsFlash = "flash.tgb.test";
    h.jiucai = "jc.test";
    h.aigupiao = "agp.test";
    h.sinaStockData = "stock.sina.test";
    h.sinaFinanceHome = "finance.sina.test";
    h.xueqiu = "xq.test";
    return h;
}

} // namespace

class TestStockLinkRules : public QObject {
    Q_OBJECT
private slots:
    void siteUrl_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("url");
        struct Row { const char *site; const char *sh; const char *sz; const char *bj; const char *other; const char *none; };
        // Codes: Shanghai 600519, Shenzhen 300750, Beijing 920001, an unknown board 830799, no code.
        const Row rows[] = {
            {"财联社", "https://cls.test/stock?code=sh600519", "https://cls.test/stock?code=sz300750",
             "https://cls.test/stock?code=920001.BJ", "https://cls.test/", "https://cls.test/"},
            {"龙虎榜", "https://lhb.test/market/lhbgg/code/600519/", "https://lhb.test/market/lhbgg/code/300750/",
             "https://lhb.test/market/lhbgg/code/920001/", "https://lhb.test/market/longhu/", "https://lhb.test/market/longhu/"},
            {"东财股吧", "https://forum.em.test/list,sh600519.html", "https://forum.em.test/list,sz300750.html",
             "https://forum.em.test/list,920001.html", "https://www.em.test/", "https://www.em.test/"},
            {"淘股吧", "https://tgb.test/quotes/sh600519", "https://tgb.test/quotes/sz300750", "https://tgb.test/quotes/bj920001",
             "https://flash.tgb.test/newsFlash/", "https://flash.tgb.test/newsFlash/"},
            {"韭菜公社", "https://jc.test/search/new?k=600519&type=stock", "https://jc.test/search/new?k=300750&type=stock",
             "https://jc.test/search/new?k=920001&type=stock", "https://jc.test/search/new?k=830799&type=stock", "https://jc.test/"},
            {"爱股票", "https://agp.test/search/lists/type/WZ/content/600519", "https://agp.test/search/lists/type/WZ/content/300750",
             "https://agp.test/search/lists/type/WZ/content/920001", "https://agp.test/search/lists/type/WZ/content/830799",
             "https://agp.test/"},
            {"新浪财经", "https://stock.sina.test/corp/go.php/vCB_AllNewsStock/symbol/sh600519.phtml",
             "https://stock.sina.test/corp/go.php/vCB_AllNewsStock/symbol/sz300750.phtml",
             "https://stock.sina.test/corp/go.php/vCB_AllNewsStock/symbol/bj920001.phtml", "https://finance.sina.test/",
             "https://finance.sina.test/"},
            {"雪球", "https://xq.test/S/SH600519", "https://xq.test/S/SZ300750", "https://xq.test/S/BJ920001", "https://xq.test",
             "https://xq.test"},
        };
        for (const Row &r : rows) {
            const std::pair<const char *, const char *> cases[] = {
                {"600519", r.sh}, {"300750", r.sz}, {"920001", r.bj}, {"830799", r.other}, {"", r.none}};
            for (const auto &c : cases)
                QTest::addRow("%s %s", r.site, *c.first ? c.first : "none")
                    << QString::fromUtf8(r.site) << QString::fromLatin1(c.first) << QString::fromLatin1(c.second);
        }
        // Shenzhen main board starts with 0; a 9 that is not 92 has no exchange.
        QTest::newRow("cls 000001") << "财联社" << "000001" << "https://cls.test/stock?code=sz000001";
        QTest::newRow("xueqiu 900901") << "雪球" << "900901" << "https://xq.test";
        // Only six digits go into an address: anything else opens the general page.
        QTest::newRow("cls five digits") << "财联社" << "60051" << "https://cls.test/";
        QTest::newRow("lhb seven digits") << "龙虎榜" << "6005190" << "https://lhb.test/market/longhu/";
        QTest::newRow("jiucai query text") << "韭菜公社" << "6&x=1#" << "https://jc.test/";
        QTest::newRow("sina path text") << "新浪财经" << "6/../a" << "https://finance.sina.test/";
        QTest::newRow("aigupiao full-width digits") << "爱股票" << "６００５１９" << "https://agp.test/";
        QTest::newRow("unknown site") << "韭研公社" << "600519" << "";
    }
    void siteUrl()
    {
        QFETCH(QString, site);
        QFETCH(QString, code);
        QFETCH(QString, url);
        const QUrl got = stocklinkrules::siteUrl(site, code, hosts());
        QCOMPARE(got.toString(QUrl::FullyEncoded), url);
        QCOMPARE(got.isValid(), !url.isEmpty());
        if (got.isValid())
            QCOMPARE(got.scheme(), QStringLiteral("https"));
    }

    // A host setting holds a host name and nothing else.
    void hostSetting_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "www.cls.cn" << true;
        QTest::newRow("spaces around") << " www.cls.cn " << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("with path") << "evil.test/x" << false;
        QTest::newRow("with user") << "me@evil.test" << false;
        QTest::newRow("with port") << "cls.test:8080" << false;
        QTest::newRow("with scheme") << "javascript:alert(1)" << false;
    }
    void hostSetting()
    {
        QFETCH(QString, host);
        QFETCH(bool, valid);
        SiteHosts h = hosts();
        h.cls = host;
        const QUrl url = stocklinkrules::siteUrl(QStringLiteral("财联社"), QStringLiteral("600519"), h);
        QCOMPARE(url.isValid(), valid);
        if (valid)
            QCOMPARE(url.host(), host.trimmed());
    }

    void tooltipNamesButtonAndCode()
    {
        QCOMPARE(siteButtonTooltip(QStringLiteral("韭研公社"), QStringLiteral("600519")),
                 QStringLiteral("点击打开 韭研公社 查看股票 600519 的详细信息"));
    }

    // The link a QLabel shows gives back exactly the name, also with markup and "&" in it.
    void nameLinkRoundTrip_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "贵州茅台";
        QTest::newRow("ampersand") << "A&B科技";
        QTest::newRow("markup") << "<b>X</b>\"quoted\"";
        QTest::newRow("entity text") << "&amp;lt;";
    }
    void nameLinkRoundTrip()
    {
        QFETCH(QString, name);
        QLabel label;
        label.setTextFormat(Qt::RichText);
        label.setText(stockNameLink(name, QStringLiteral("600519"), QStringLiteral("red"), 14));
        QVERIFY(!label.text().contains(QStringLiteral("<b>X")));
        // The label's own document: the anchor text it shows and the href it reports.
        QTextDocument doc;
        doc.setHtml(label.text());
        QCOMPARE(doc.toPlainText(), name + QStringLiteral(" 600519"));
        const QTextBlock block = doc.firstBlock();
        QString href;
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor())
                href = it.fragment().charFormat().anchorHref();
        QCOMPARE(searchTextOf(href), std::optional<QString>(name));
    }

    void searchLink_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("isSearch");
        QTest::addColumn<QString>("text");
        QTest::newRow("name") << "search:贵州茅台" << true << "贵州茅台";
        QTest::newRow("empty name") << "search:" << true << "";
        QTest::newRow("upper case") << "Search:贵州茅台" << false << "";
        QTest::newRow("web link") << "https://example.com" << false << "";
    }
    void searchLink()
    {
        QFETCH(QString, link);
        QFETCH(bool, isSearch);
        QFETCH(QString, text);
        const auto got = searchTextOf(link);
        QCOMPARE(got.has_value(), isSearch);
        if (isSearch)
            QCOMPARE(*got, text);
    }
};

VELARIX_TEST_MAIN(TestStockLinkRules)
#include "tst_stocklinkrules.moc"
