// The detail card of a news item and what its link may open.

#include "app/appresources.h"
#include "windowtest.h"

#include <QAction>
#include <QDesktopServices>
#include <QLabel>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

using testsupport::waitFor;
using namespace windowtest;

namespace {

// What a reader of the card gets: its text and the targets of its links.
struct Card {
    QString text;
    QStringList links;
};

Card read(const QString &html)
{
    QTextDocument doc;
    doc.setHtml(html);
    Card card;
    card.text = doc.toPlainText();
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor())
                card.links << it.fragment().charFormat().anchorHref();
    return card;
}

NewsData sample()
{
    NewsData n = item("n1", QStringLiteral("甲公司公告"), QDateTime(QDate(2025, 12, 31), QTime(23, 59, 58)));
    n.content = QStringLiteral("正文");
    return n;
}

} // namespace

// Stands in for the web browser.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void openUrl(const QUrl &url) { opened << url; }
};

class TestNewsDetails : public QObject {
    Q_OBJECT

    DevServer server;
    UrlRecorder browser;
    std::unique_ptr<testsupport::ModalAnswerer> answerer;

private slots:
    void initTestCase()
    {
        initAppResources();
        QVERIFY(startServer(server));
        answerer = std::make_unique<testsupport::ModalAnswerer>(QMessageBox::Cancel);
    }
    void cleanupTestCase()
    {
        for (const char *scheme : {"http", "https", "file", "ftp", "javascript", "mailto"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        server.stop();
    }
    void init()
    {
        resetSettings(server);
        // Set for each test: one without a browser takes the web schemes away.
        for (const char *scheme : {"http", "https", "file", "ftp", "javascript", "mailto"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &browser, "openUrl");
        browser.opened.clear();
    }

    void linkParagraph_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("link"); // empty: no link paragraph
        QTest::newRow("no url") << "" << "";
        QTest::newRow("scheme in capitals") << "HTTPS://news.example/1" << "";
        QTest::newRow("other scheme naming http") << "ftp://news.example/http" << "";
        QTest::newRow("script naming http") << "javascript:alert('http')" << "";
        QTest::newRow("https") << "https://news.example/a?x=1&y=2" << "https://news.example/a?x=1&y=2";
        QTest::newRow("http") << "http://news.example/b" << "http://news.example/b";
        QTest::newRow("quote stays in the link") << "https://news.example/a' onclick='x" << "https://news.example/a%27%20onclick=%27x";
    }
    void linkParagraph()
    {
        QFETCH(QString, url);
        QFETCH(QString, link);
        NewsData n = sample();
        n.url = url;
        const QString html = VelarixApp::newsCardHtml(n, false, QStringLiteral("关键词"));
        const Card card = read(html);
        if (link.isEmpty()) {
            QVERIFY(card.links.isEmpty());
            QVERIFY(!card.text.contains(QStringLiteral("原文链接")));
        } else {
            QCOMPARE(card.links, QStringList{link});
            QVERIFY(card.text.contains(QStringLiteral("原文链接: 点击查看原文")));
            QVERIFY(!html.contains("onclick='x'"));
        }
        // The rule above the link is drawn either way.
        QVERIFY(html.contains(QStringLiteral("border-top: 1px solid #ddd")));
    }

    void keywordSpan_data()
    {
        QTest::addColumn<bool>("matched");
        QTest::addColumn<QStringList>("keywords");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("shown"); // empty: no span
        QTest::newRow("matched") << true << QStringList{"涨停", "并购"} << "关键词" << "关键词 涨停 并购";
        QTest::newRow("selected-news label") << true << QStringList{"涨停"} << "自选关键词" << "自选关键词 涨停";
        QTest::newRow("matched, empty list") << true << QStringList{} << "关键词" << "";
        QTest::newRow("list without match") << false << QStringList{"涨停"} << "关键词" << "";
    }
    void keywordSpan()
    {
        QFETCH(bool, matched);
        QFETCH(QStringList, keywords);
        QFETCH(QString, label);
        QFETCH(QString, shown);
        NewsData n = sample();
        n.hasKeywords = matched;
        n.matchedKeywords = keywords;
        const QString html = VelarixApp::newsCardHtml(n, false, label);
        const Card card = read(html);
        if (shown.isEmpty()) {
            QVERIFY(!card.text.contains(QStringLiteral("关键词")));
        } else {
            QVERIFY2(card.text.contains(QStringLiteral("发布时间: 12-31 23:59:58")), qPrintable(card.text));
            QVERIFY2(card.text.contains(shown), qPrintable(card.text));
            QVERIFY(html.contains(QStringLiteral("<span style='color: #FF6347; font-weight: bold;'>") + shown));
        }
    }

    void coloursPerLook_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("matched");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("content"); // text colour; background colour
        QTest::addColumn<QString>("timeBox");
        QTest::newRow("dark, matched") << true << true << "#4CAF50" << "#E0E0E0; background-color: #2E2E2E" << "#424242";
        QTest::newRow("dark") << true << false << "#64B5F6" << "#E0E0E0; background-color: #2E2E2E" << "#424242";
        QTest::newRow("light, matched") << false << true << "#2E8B57" << "#CD5C5C; background-color: #FFF8F8" << "#f8f9fa";
        QTest::newRow("light") << false << false << "#1E90FF" << "#333333; background-color: #FFFFFF" << "#f8f9fa";
    }
    void coloursPerLook()
    {
        QFETCH(bool, dark);
        QFETCH(bool, matched);
        QFETCH(QString, title);
        QFETCH(QString, content);
        QFETCH(QString, timeBox);
        NewsData n = sample();
        n.hasKeywords = matched;
        n.matchedKeywords = QStringList{QStringLiteral("甲")};
        const QString html = VelarixApp::newsCardHtml(n, dark, QStringLiteral("关键词"));
        QVERIFY(html.contains(QStringLiteral("<h1 style='color: %1; margin-bottom: 15px; border-bottom: 3px solid %1;")
                                  .arg(title)));
        QVERIFY(html.contains(QStringLiteral("color: %1; padding: 12px;").arg(content)));
        QVERIFY(html.contains(QStringLiteral("background-color: %1; padding: 8px;").arg(timeBox)));
        QVERIFY(html.contains(dark ? QStringLiteral("color: #81C784;") : QStringLiteral("color: #007bff;")));
        QVERIFY(!html.contains('%'));
    }

    void serverTextStaysText_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("link");
        QTest::newRow("markup") << "<b>甲</b>公司" << "<img src='x'>正文" << "<i>k</i>" << "https://news.example/<b>"
                                << "https://news.example/%3Cb%3E";
        QTest::newRow("place markers") << "%1 公告 %11" << "%7%2" << "%3" << "https://news.example/a%2Fb"
                                       << "https://news.example/a%2Fb";
        QTest::newRow("entities") << "A&amp;B" << "&lt;x&gt;" << "&nbsp;" << "https://news.example/?a=1&amp;b=2"
                                  << "https://news.example/?a=1&amp;b=2";
    }
    void serverTextStaysText()
    {
        QFETCH(QString, title);
        QFETCH(QString, content);
        QFETCH(QString, keyword);
        QFETCH(QString, url);
        QFETCH(QString, link);
        NewsData n = sample();
        n.title = title;
        n.content = content;
        n.url = url;
        n.hasKeywords = true;
        n.matchedKeywords = QStringList{keyword};
        const Card card = read(VelarixApp::newsCardHtml(n, true, QStringLiteral("关键词")));
        QVERIFY2(card.text.startsWith(title + '\n'), qPrintable(card.text));
        QVERIFY(card.text.contains(QStringLiteral("关键词 ") + keyword + '\n'));
        QVERIFY(card.text.contains('\n' + content + '\n'));
        QCOMPARE(card.links, QStringList{link});
    }

    void openableLinks_data()
    {
        QTest::addColumn<QUrl>("link");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << QUrl("https://news.example/a") << true;
        QTest::newRow("http") << QUrl("http://news.example/a") << true;
        QTest::newRow("scheme in capitals") << QUrl("HTTPS://news.example/a") << true;
        QTest::newRow("local file") << QUrl("file:///etc/passwd") << false;
        QTest::newRow("ftp") << QUrl("ftp://news.example/a") << false;
        QTest::newRow("script") << QUrl("javascript:alert(1)") << false;
        QTest::newRow("mail") << QUrl("mailto:a@news.example") << false;
        QTest::newRow("no host") << QUrl("https://") << false;
        QTest::newRow("relative") << QUrl("news/a") << false;
        QTest::newRow("invalid") << QUrl() << false;
    }
    void openableLinks()
    {
        QFETCH(QUrl, link);
        QFETCH(bool, opens);
        auto w = signedInWindow();
        QVERIFY(w);
        w->onDetailsLinkClicked(link);
        QCOMPARE(browser.opened.size(), opens ? 1 : 0);
        if (opens)
            QCOMPARE(browser.opened.first(), link);
    }

    // Every page the window opens: taken by the browser it leaves the status alone; with no
    // browser the status says which page did not open.
    void pagesThatDoNotOpenAreSaid_data()
    {
        QTest::addColumn<QString>("action"); // empty: the link of a news card
        QTest::addColumn<QUrl>("page");
        QTest::newRow("news source") << "" << QUrl("https://news.example/a?id=7");
        QTest::newRow("maker's home page") << "actionWebsite" << QUrl("https://www.velarix.example/");
        QTest::newRow("maker's download page") << "actionUpdate" << QUrl("https://www.velarix.example/#download");
    }
    void pagesThatDoNotOpenAreSaid()
    {
        QFETCH(QString, action);
        QFETCH(QUrl, page);
        auto w = signedInWindow();
        QVERIFY(w);
        auto *status = testsupport::findChildOutside<QLabel>(*w, "statusLabel", "StockAnalysisWidget");
        const auto open = [&] {
            if (action.isEmpty())
                w->onDetailsLinkClicked(page);
            else
                w->findChild<QAction *>(action)->trigger();
        };
        const QString before = status->text();
        open();
        QCOMPARE(browser.opened, QList<QUrl>{page});
        QCOMPARE(status->text(), before);

        testsupport::NoBrowser none;
        testsupport::NoBrowser::expectAttempt();
        open();
        QCOMPARE(status->text(), QStringLiteral("未能打开浏览器: %1").arg(page.toString()));
    }

    void everyBrowserHandsItsLinksOn()
    {
        auto w = signedInWindow();
        QVERIFY(w);
        const QStringList browsers{"detailsTextEdit", "interactivePlatformDetailsTextEdit", "selectedNewsDetailsTextEdit",
                                   "searchDetailsTextEdit"};
        for (const QString &name : browsers) {
            auto *b = w->findChild<QTextBrowser *>(name);
            QVERIFY(b && !b->openLinks() && !b->openExternalLinks());
            emit b->anchorClicked(QUrl("https://news.example/" + name));
            emit b->anchorClicked(QUrl("file:///etc/" + name));
        }
        QCOMPARE(browser.opened.size(), 4);
        for (const QUrl &u : browser.opened)
            QCOMPARE(u.scheme(), QStringLiteral("https"));
    }

    void clickOnTheLiveTableShowsTheRowsCard()
    {
        ConfigManager::instance()->setShowNewsDetails(true);
        ConfigManager::instance()->setDarkMode(true);
        auto w = signedInWindow();
        QVERIFY(w);
        auto *table = w->findChild<QTableWidget *>("newsTableWidget");
        auto *details = w->findChild<QTextBrowser *>("detailsTextEdit");
        const int row = table->rowCount() - 1;
        const NewsData n = table->item(row, 0)->data(Qt::UserRole + 1).value<NewsData>();
        emit table->cellClicked(row, 1);
        QVERIFY2(details->toPlainText().startsWith(n.title), qPrintable(details->toPlainText()));
        QVERIFY(details->toPlainText().contains(n.publishTime.toString("MM-dd hh:mm:ss")));
        QVERIFY(details->styleSheet().contains(QStringLiteral("background-color: #2b2b2b;  color: white;")));
    }
};

VELARIX_TEST_MAIN(TestNewsDetails)
#include "tst_newsdetails.moc"
