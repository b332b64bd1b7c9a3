// The stock page's blacklist, finance site links and dialog toggles against the stand-in
// service, with the page following an in-memory trading program.

#include "stockpagetestutil.h"
#include "net/stockapiclient.h"
#include "stock/dynamicanalysisdialog.h"
#include "stock/themestocksdialog.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QJsonArray>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>

using namespace stockpagetest;
using stockdialogtest::bodyOf;

class TestStockPageExtras : public QObject {
    Q_OBJECT
    DevServer server;
    PageRig rig;
    std::unique_ptr<testsupport::ModalAnswerer> boxes;
    // What the reason dialog does when it opens; empty: the test drives it itself.
    std::function<void(QDialog *)> onReasonDialog;

    QPushButton *button(const char *name) { return rig.child<QPushButton>(name); }
    QStringList messages() const { return stockdialogtest::boxTexts(*boxes); }
    QDialog *reasonDialog() { return rig.child<QDialog>("blacklistReasonDialog"); }
    void unlist(const QString &code)
    {
        StockApiClient client;
        bool done = false;
        connect(&client, &StockApiClient::removeFromBlacklistFinished, [&] { done = true; });
        connect(&client, &StockApiClient::queryError, [&] { done = true; });
        client.removeFromBlacklist(code);
        testsupport::waitFor([&] { return done; }, 2000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(server.start());
        stockpage::signIn(server, server.issueToken(server.demoUser().id));
        boxes = std::make_unique<testsupport::ModalAnswerer>(QMessageBox::No);
        boxes->setHandler([this](QWidget *w) {
            if (w->objectName() != QLatin1String("blacklistReasonDialog"))
                return false;
            if (onReasonDialog)
                onReasonDialog(qobject_cast<QDialog *>(w));
            return true;
        });
    }

    void init()
    {
        server.clearScripts();
        boxes->clear();
        boxes->setButton(QMessageBox::No);
        onReasonDialog = nullptr;
        rig.open();
        server.clearRequests();
    }

    void cleanup() { rig.page.reset(); }

    void siteButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("url");
        QTest::newRow("cls") << "clsButton" << "https://www.cls.cn/stock?code=sz300750";
        QTest::newRow("xueqiu") << "xueqiuButton" << "https://xueqiu.com/S/SZ300750";
        QTest::newRow("jiucai") << "jiucaiButton" << "https://www.jiuyangongshe.com/search/new?k=300750&type=stock";
    }
    void siteButtons()
    {
        QFETCH(QString, button);
        QFETCH(QString, url);
        stockdialogtest::UrlCatcher browser;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
        QVERIFY(rig.show(QStringLiteral("300750")));
        auto *b = rig.page->findChild<QPushButton *>(button);
        b->click();
        QCOMPARE(browser.urls, QList<QUrl>{QUrl(url)});
        // The tooltip names the stock on screen when it shows, not the one at start.
        QHelpEvent tip(QEvent::ToolTip, QPoint(5, 5), b->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(b, &tip);
        QCOMPARE(b->toolTip(), QStringLiteral("点击打开 %1 查看股票 300750 的详细信息").arg(b->text()));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }

    // No browser takes the site: the page's status line says so instead of nothing happening.
    void siteThatDoesNotOpenIsSaid()
    {
        QVERIFY(rig.show(QStringLiteral("600519")));
        testsupport::NoBrowser none;
        testsupport::NoBrowser::expectAttempt();
        button("xueqiuButton")->click();
        QCOMPARE(rig.child<QLabel>("statusLabel")->text(),
                 QStringLiteral("未能打开浏览器: https://xueqiu.com/S/SH600519"));
    }

    void siteHostFromSettings()
    {
        stockdialogtest::UrlCatcher browser;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
        ConfigManager::instance()->setFinanceSinaStockDataHost(QStringLiteral("sina.mirror.test"));
        QVERIFY(rig.show(QStringLiteral("600519")));
        button("sinaButton")->click();
        ConfigManager::instance()->setFinanceSinaStockDataHost(QStringLiteral("evil.test/x?"));
        button("sinaButton")->click();
        QCOMPARE(browser.urls,
                 QList<QUrl>{QUrl("https://sina.mirror.test/corp/go.php/vCB_AllNewsStock/symbol/sh600519.phtml")});
        ConfigManager::instance()->setFinanceSinaStockDataHost(QStringLiteral("vip.stock.finance.sina.com.cn"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }

    void nameLinkSearches()
    {
        QSignalSpy spy(rig.page.get(), &StockAnalysisWidget::searchStockNameRequested);
        auto *name = rig.child<QLabel>("companyNameLabel");
        emit name->linkActivated(QStringLiteral("search:A&B"));
        emit name->linkActivated(QStringLiteral("Search:A"));
        emit name->linkActivated(QStringLiteral("https://example.com"));
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.first().first().toString(), QStringLiteral("A&B"));
    }

    // A listed stock: the question names it and its reason; "否" keeps it listed.
    void listedStockKept()
    {
        QVERIFY(rig.show(QStringLiteral("600868")));
        button("blacklistButton")->click();
        QVERIFY(testsupport::waitFor([&] { return !messages().isEmpty(); }, 3000));
        QCOMPARE(messages().first(), QStringLiteral("股票 梅雁吉祥(600868) 已在黑名单中\n\n原因：股性差庄股\n\n是否要从黑名单中移除？"));
        QVERIFY(testsupport::waitFor([&] { return rig.status() == QStringLiteral("⚠️ 黑名单股票：股性差庄股"); }, 1000));
        QCOMPARE(button("blacklistButton")->text(), QStringLiteral("移"));
        QCOMPARE(plainOf(rig.child<QLabel>("companyNameLabel")), QStringLiteral("梅雁吉祥 600868⚠️黑名单"));
        // The next stock starts unlisted, before any check of its own.
        QVERIFY(rig.show(QStringLiteral("600519")));
        QCOMPARE(button("blacklistButton")->text(), QStringLiteral("黑"));
    }

    // Add, then remove, through the service; failures as the service words them.
    void addAndRemove_data()
    {
        QTest::addColumn<QString>("script");   // route scripted before the step, "" none
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("expectStatus");
        QTest::addColumn<QString>("expectBox");
        QTest::newRow("added") << "" << 0 << "⚠️ 黑名单股票：涨幅过大" << "已将 贵州茅台(600519) 加入黑名单";
        QTest::newRow("duplicate") << "POST" << 409 << "添加黑名单失败" << "股票 600519 已在黑名单中";
        QTest::newRow("refused") << "POST200" << 200 << "添加黑名单失败" << "名单已满";
    }
    void addAndRemove()
    {
        QFETCH(QString, script);
        QFETCH(int, status);
        QFETCH(QString, expectStatus);
        QFETCH(QString, expectBox);
        if (script == QLatin1String("POST"))
            server.scriptReply("POST", "/stockhelper/blacklist",
                               {status, R"({"success":false,"error":"股票 600519 已在黑名单中"})"});
        if (script == QLatin1String("POST200"))
            server.scriptReply("POST", "/stockhelper/blacklist", {200, R"({"success":false,"error":"名单已满"})"});
        onReasonDialog = [](QDialog *d) {
            auto *quick = d->findChild<QComboBox *>("quickReasonComboBox");
            quick->setCurrentIndex(quick->count() - 1);
            QCOMPARE(d->findChild<QLabel *>("counterLabel")->text(), QStringLiteral("已输入：4 字"));
            d->findChild<QPushButton *>("okButton")->click();
        };
        boxes->setButton(QMessageBox::Ok);
        QVERIFY(rig.show(QStringLiteral("600519")));
        button("blacklistButton")->click();
        QVERIFY(testsupport::waitFor([&] { return messages().size() == 1; }, 3000));
        QCOMPARE(messages().first(), expectBox);
        QVERIFY(testsupport::waitFor([&] { return rig.status() == expectStatus; }, 2000));
        const auto add = server.lastRequestTo("/stockhelper/blacklist");
        QVERIFY(add);
        QCOMPARE(bodyOf(*add).value("custom_reason").toString(), QStringLiteral("涨幅过大"));
        QCOMPARE(bodyOf(*add).value("reason_type").toInt(), 9);
        if (!script.isEmpty())
            return;
        QCOMPARE(button("blacklistButton")->text(), QStringLiteral("移"));
        // Now listed: "是" removes it; a second removal meets the service's 404.
        boxes->clear();
        boxes->setButton(QMessageBox::Yes);
        button("blacklistButton")->click();
        QVERIFY(testsupport::waitFor([&] { return messages().size() == 2; }, 3000));
        QCOMPARE(rig.status(), QStringLiteral("已从黑名单移除: 贵州茅台(600519)"));
        QCOMPARE(button("blacklistButton")->text(), QStringLiteral("黑"));
        boxes->clear();
        server.scriptReply("DELETE", "/stockhelper/blacklist/600519",
                           {404, R"({"success":false,"error":"股票 600519 不在黑名单中"})"});
        server.scriptReply("GET", "/stockhelper/blacklist/check/600519",
                           {200, R"({"success":true,"data":{"stock_code":"600519","in_blacklist":true,"reason_text":"涨幅过大"}})"});
        button("blacklistButton")->click();
        QVERIFY(testsupport::waitFor([&] { return messages().size() == 2; }, 3000));
        QCOMPARE(messages().last(), QStringLiteral("股票 600519 不在黑名单中"));
        QCOMPARE(rig.status(), QStringLiteral("移除黑名单失败"));
    }

    // The poll moves on while the reason dialog is open: the stock clicked on is the one added.
    void addTakesTheStockClickedOn()
    {
        QVERIFY(rig.show(QStringLiteral("600519")));
        button("blacklistButton")->click();
        QVERIFY(testsupport::waitFor([&] { return reasonDialog() != nullptr; }, 3000));
        QVERIFY(rig.show(QStringLiteral("300750")));
        QDialog *d = reasonDialog();
        d->findChild<QLineEdit *>("reasonEdit")->setText(QStringLiteral("  ab  "));
        d->findChild<QPushButton *>("okButton")->click();
        QVERIFY(testsupport::waitFor([&] { return messages().size() == 1; }, 2000));
        QCOMPARE(messages().first(), QStringLiteral("原因至少需要3个字"));
        QVERIFY(d->isVisible()); // refused, still open with its text
        QCOMPARE(d->findChild<QLineEdit *>("reasonEdit")->text(), QStringLiteral("  ab  "));
        d->findChild<QLineEdit *>("reasonEdit")->setText(QStringLiteral("题材被证伪"));
        boxes->setButton(QMessageBox::Ok);
        d->findChild<QPushButton *>("okButton")->click();
        QVERIFY(testsupport::waitFor([&] { return messages().size() == 2; }, 3000));
        const QJsonObject body = bodyOf(*server.lastRequestTo("/stockhelper/blacklist"));
        QCOMPARE(body.value("stock_code").toString(), QStringLiteral("600519"));
        QCOMPARE(body.value("stock_name").toString(), QStringLiteral("贵州茅台"));
        QCOMPARE(rig.status(), QStringLiteral("已添加到黑名单: 贵州茅台(600519)"));
        QCOMPARE(button("blacklistButton")->text(), QStringLiteral("黑")); // 300750 is not listed
        QVERIFY(server.requestsTo("/stockhelper/blacklist/check/600519").size() == 1);
        unlist(QStringLiteral("600519"));
    }

    // A failed check ends the click: the next (automatic) answer opens nothing.
    void failedCheckEndsTheClick_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::newRow("transport") << 500 << R"({"success":false,"error":"忙"})";
        QTest::newRow("refused") << 200 << R"({"success":false,"error":"忙"})";
    }
    void failedCheckEndsTheClick()
    {
        QFETCH(int, status);
        QFETCH(QString, body);
        QVERIFY(rig.show(QStringLiteral("600519")));
        server.scriptReply("GET", "/stockhelper/blacklist/check/600519", {status, body.toStdString()});
        button("blacklistButton")->click();
        QVERIFY(testsupport::waitFor([&] { return rig.status() != QStringLiteral("正在检查黑名单状态..."); }, 3000));
        rig.page->onCheckBlacklistFinished(true, QJsonObject{{"stock_code", "600519"}, {"in_blacklist", false}});
        QTest::qWait(50);
        QVERIFY(!reasonDialog());
        QVERIFY(messages().isEmpty());
    }

    void blacklistAnswerForAnotherStockIgnored()
    {
        QVERIFY(rig.show(QStringLiteral("600519")));
        rig.page->onCheckBlacklistFinished(true, QJsonObject{{"stock_code", "600868"}, {"in_blacklist", true},
                                                             {"reason_text", "x"}});
        QCOMPARE(button("blacklistButton")->text(), QStringLiteral("黑"));
    }

    // A new stock puts the button back as the page built it, with its readable hover text.
    void blacklistButtonKeepsItsLook()
    {
        const QString built = button("blacklistButton")->styleSheet();
        QVERIFY(built.contains(QStringLiteral("QPushButton:hover { background-color: #e8f4f8; border-color: #3498db; color: #2c3e50; }")));
        QVERIFY(rig.show(QStringLiteral("600519")));
        QVERIFY(rig.show(QStringLiteral("300750")));
        QCOMPARE(button("blacklistButton")->text(), QStringLiteral("黑"));
        QCOMPARE(button("blacklistButton")->styleSheet(), built);
    }

    // The dialogs go while the page is still whole: their handlers write its members.
    void dialogsGoBeforeThePage()
    {
        QVERIFY(rig.show(QStringLiteral("300750")));
        button("themeButton")->click();
        QVERIFY(testsupport::waitFor([&] { return rig.page->findChild<ThemeStocksDialog *>(); }, 3000));
        button("searchStockButton")->click();
        QVERIFY(testsupport::waitFor([&] { return rig.page->findChild<DynamicAnalysisDialog *>(); }, 3000));
        QObject *page = rig.page.get();
        QStringList goneWhileWhole;
        for (QObject *dialog : {static_cast<QObject *>(rig.page->findChild<ThemeStocksDialog *>()),
                                static_cast<QObject *>(rig.page->findChild<DynamicAnalysisDialog *>())})
            connect(dialog, &QObject::destroyed, [&goneWhileWhole, page](QObject *gone) {
                // Once the page's own destructor has run, it is a plain QWidget.
                if (qobject_cast<StockAnalysisWidget *>(page))
                    goneWhileWhole << QString::fromLatin1(gone->metaObject()->className());
            });
        rig.page.reset();
        QCOMPARE(goneWhileWhole.size(), 2);
    }

    void themeToggle()
    {
        rig.page->onThemeButtonClicked();
        QCOMPARE(rig.status(), QStringLiteral("请先选择股票再查询主题信息"));
        QVERIFY(server.requestsTo("/stockhelper/theme_stocks").empty());
        QVERIFY(rig.show(QStringLiteral("600519")));
        button("themeButton")->click();
        QVERIFY(testsupport::waitFor([&] { return rig.status() == QStringLiteral("查询到 2 个主题信息"); }, 3000));
        auto *dialog = rig.page->findChild<ThemeStocksDialog *>();
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->shownStockCode(), QStringLiteral("600519"));
        button("themeButton")->click();
        QVERIFY(!dialog->isVisible());
        QCOMPARE(server.requestsTo("/stockhelper/theme_stocks").size(), size_t(1));
        // An answer that comes after the hide (a follow-up of a stock change) leaves it hidden.
        rig.page->onThemeStocksReceived(stockdialogtest::fetchThemes(QStringLiteral("600519")));
        QVERIFY(!dialog->isVisible());
        // An answer for another stock than the one on screen is dropped.
        const QList<ThemeStockInfo> other = stockdialogtest::fetchThemes(QStringLiteral("300750"));
        button("themeButton")->click();
        rig.page->onThemeStocksReceived(other);
        QVERIFY(!dialog->isVisible());
        QVERIFY(testsupport::waitFor([&] { return dialog->isVisible(); }, 3000));
        QCOMPARE(dialog->shownStockCode(), QStringLiteral("600519"));
    }

    // One code rule for every reply kind: the digits name the stock, whatever the market mark;
    // a reply naming another stock ends the press with a status and asks nothing again.
    void repliesNameTheStockByItsDigits_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("named");
        QTest::addColumn<bool>("taken");
        for (const char *kind : {"themes", "note", "blacklist check", "comprehensive"}) {
            QTest::addRow("%s, plain", kind) << kind << "600519" << true;
            QTest::addRow("%s, market prefix", kind) << kind << "sh600519" << true;
            QTest::addRow("%s, market suffix", kind) << kind << "600519.SH" << true;
            QTest::addRow("%s, another stock", kind) << kind << "000001" << false;
        }
    }
    void repliesNameTheStockByItsDigits()
    {
        QFETCH(QString, kind);
        QFETCH(QString, named);
        QFETCH(bool, taken);
        const QString code = QStringLiteral("600519");
        if (kind == QLatin1String("comprehensive")) {
            server.scriptReply("GET", "/stockhelper/stock/comprehensive",
                               {200, QStringLiteral(R"({"success":true,"data":{"basic_info":{"stock_code":"%1",)"
                                                    R"("stock_name":"贵州茅台"},"limit_stats":{},"opening_data":null}})")
                                         .arg(named).toStdString()});
            rig.programs.showTdx(code.toLatin1());
            rig.page->onStockCodeChanged();
            const QString expected = taken ? QStringLiteral("已更新 600519 综合信息")
                                           : QStringLiteral("综合信息查询: 回复不属于当前股票 (000001)");
            QVERIFY2(testsupport::waitFor([&] { return rig.status() == expected; }, 3000), qPrintable(rig.status()));
            QCOMPARE(plainOf(rig.child<QLabel>("companyNameLabel")), taken ? QStringLiteral("贵州茅台 600519")
                                                                           : QStringLiteral("--"));
            QCOMPARE(server.requestsTo("/stockhelper/stock/comprehensive").size(), size_t(1));
            return;
        }
        QVERIFY(rig.show(code));
        const char *route = kind == QLatin1String("themes") ? "/stockhelper/theme_stocks"
                            : kind == QLatin1String("note") ? "/newsapi/dynamic_analysis"
                                                            : "/stockhelper/blacklist/check/600519";
        const char *pressed = kind == QLatin1String("themes") ? "themeButton"
                              : kind == QLatin1String("note") ? "searchStockButton"
                                                              : "blacklistButton";
        const QString what = kind == QLatin1String("themes") ? QStringLiteral("主题信息查询")
                             : kind == QLatin1String("note") ? QStringLiteral("异动解析查询")
                                                             : QStringLiteral("检查黑名单状态");
        QString body;
        if (kind == QLatin1String("themes"))
            body = QStringLiteral(R"({"success":true,"data":[{"stock_code":"%1","sector_name":"白酒","desc":"d"}]})");
        else if (kind == QLatin1String("note"))
            body = QStringLiteral(R"({"success":true,"data":[{"stock_code":"%1","stock_name":"贵州茅台",)"
                                  R"("title":"异动：放量","content":"今日走势：大涨。"}]})");
        else
            body = QStringLiteral(R"({"success":true,"data":{"stock_code":"%1","in_blacklist":true,"reason_text":"测试"}})");
        server.scriptReply("GET", route, {200, body.arg(named).toStdString()});
        server.clearRequests();
        button(pressed)->click();
        const QString waiting = rig.status();
        QVERIFY(testsupport::waitFor([&] { return rig.status() != waiting; }, 3000));
        if (kind == QLatin1String("blacklist check"))
            QVERIFY(testsupport::waitFor([&] { return !rig.child<QWidget>("blacklistRemoveBox"); }, 3000));
        QTest::qWait(100); // a request asked again would be on its way by now
        QCOMPARE(server.requestsTo(route).size(), size_t(1));
        if (!taken) {
            QCOMPARE(rig.status(), what + QStringLiteral(": 回复不属于当前股票 (000001)"));
            QVERIFY(!rig.page->findChild<ThemeStocksDialog *>());
            QVERIFY(!rig.page->findChild<DynamicAnalysisDialog *>());
            QCOMPARE(button("blacklistButton")->text(), QStringLiteral("黑"));
            QVERIFY(messages().isEmpty());
            return;
        }
        if (kind == QLatin1String("themes")) {
            auto *dialog = rig.page->findChild<ThemeStocksDialog *>();
            QVERIFY(dialog && dialog->isVisible());
            QCOMPARE(dialog->shownStockCode(), code);
        } else if (kind == QLatin1String("note")) {
            auto *dialog = rig.page->findChild<DynamicAnalysisDialog *>();
            QVERIFY(dialog && dialog->isVisible());
            QCOMPARE(dialog->shownStockCode(), code);
        } else {
            QCOMPARE(messages().size(), 1); // the removal question, answered "否"
            QCOMPARE(button("blacklistButton")->text(), QStringLiteral("移"));
        }
    }

    // An empty reply names no stock: it is the answer for the stock it was asked about, which
    // may have left the screen meanwhile.
    void emptyReplyOfThePreviousStock_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<QString>("what");
        QTest::newRow("themes") << "/stockhelper/theme_stocks" << "themeButton" << "主题信息查询";
        QTest::newRow("note") << "/newsapi/dynamic_analysis" << "searchStockButton" << "异动解析查询";
    }
    void emptyReplyOfThePreviousStock()
    {
        QFETCH(QString, route);
        QFETCH(QString, pressed);
        QFETCH(QString, what);
        QVERIFY(rig.show(QStringLiteral("600519")));
        ScriptedReply empty{200, R"({"success":true,"data":[]})"};
        empty.delayMs = 400;
        server.scriptReply("GET", route.toStdString(), empty);
        server.clearRequests();
        button(pressed.toLatin1().constData())->click();
        QVERIFY(rig.show(QStringLiteral("300750")));
        QVERIFY(testsupport::waitFor([&] { return rig.status() == what + QStringLiteral(": 回复不属于当前股票"); }, 3000));
        QTest::qWait(100);
        QCOMPARE(server.requestsTo(route.toStdString()).size(), size_t(1));
        QVERIFY(!rig.page->findChild<ThemeStocksDialog *>());
        QVERIFY(!rig.page->findChild<DynamicAnalysisDialog *>());
    }

    // A failed request ends the press: a later reply for the stock opens nothing by itself.
    void failedRequestEndsThePress_data()
    {
        QTest::addColumn<QString>("pressed");
        QTest::newRow("themes") << "themeButton";
        QTest::newRow("note") << "searchStockButton";
    }
    void failedRequestEndsThePress()
    {
        QFETCH(QString, pressed);
        QVERIFY(rig.show(QStringLiteral("600519")));
        const QString url = ConfigManager::instance()->getServerUrl();
        ConfigManager::instance()->setServerUrl(QStringLiteral("http://[bad"));
        button(pressed.toLatin1().constData())->click();
        ConfigManager::instance()->setServerUrl(url);
        QVERIFY(testsupport::waitFor([&] { return rig.status().startsWith(QStringLiteral("查询失败: ")); }, 3000));
        if (pressed == QLatin1String("themeButton"))
            rig.page->onThemeStocksReceived(stockdialogtest::fetchThemes(QStringLiteral("600519")));
        else
            rig.page->onDynamicAnalysisReceived(stockdialogtest::fetchNotes(QStringLiteral("600519")));
        QVERIFY(!rig.page->findChild<ThemeStocksDialog *>());
        QVERIFY(!rig.page->findChild<DynamicAnalysisDialog *>());
    }

    // A failure belongs to its own request: an older query's "no data" arriving before the
    // latest answer neither empties the panels nor names the new stock.
    void olderFailureBeforeTheLatestAnswerIsDropped()
    {
        QVERIFY(rig.show(QStringLiteral("300750")));
        ScriptedReply noData{404, R"({"success":false,"error":"股票 600519 无数据"})"};
        noData.delayMs = 150;
        server.scriptReply("GET", "/stockhelper/stock/comprehensive", noData);
        ScriptedReply later;
        later.delayMs = 700;
        later.body = R"({"success":true,"data":{"basic_info":{"stock_code":"000858","stock_name":"五粮液"},)"
                     R"("limit_stats":{"stock_code":"000858"},"opening_data":null}})";
        server.scriptReply("GET", "/stockhelper/stock/comprehensive", later);
        // The page's own answer for 300750 is in the log already: wait for the next request.
        const size_t before = server.requestsTo("/stockhelper/stock/comprehensive").size();
        QSignalSpy failures(rig.page->findChild<StockApiClient *>(), &StockApiClient::queryError);
        rig.programs.showTdx("600519");
        rig.page->onStockCodeChanged();
        QVERIFY(testsupport::waitFor(
            [&] { return server.requestsTo("/stockhelper/stock/comprehensive").size() == before + 1; }, 2000));
        rig.programs.showTdx("000858");
        rig.page->onStockCodeChanged();
        const QString changed = rig.status();
        QCOMPARE(changed, QStringLiteral("检测到股票代码变化: 600519 -> 000858"));
        QVERIFY(testsupport::waitFor([&] { return !failures.isEmpty(); }, 3000)); // the failure of 600519
        QCOMPARE(rig.status(), changed);
        QCOMPARE(plainOf(rig.child<QLabel>("companyNameLabel")), QStringLiteral("宁德时代 300750"));
        QVERIFY(testsupport::waitFor([&] { return rig.status() == QStringLiteral("已更新 000858 综合信息"); }, 3000));
        QCOMPARE(plainOf(rig.child<QLabel>("companyNameLabel")), QStringLiteral("五粮液 000858"));
    }

    // A huge reply to a press is handled without freezing the window: measured from the press
    // to the dialog fitted, against a usual reply of the same kind.
    void hugeRepliesKeepTheWindowGoing_data()
    {
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<int>("usual");
        QTest::addColumn<int>("huge");
        QTest::newRow("30,000 themes") << "themeButton" << 3 << 30000;
        QTest::newRow("a million-character note") << "searchStockButton" << 30 << 1000000;
    }
    void hugeRepliesKeepTheWindowGoing()
    {
        QFETCH(QString, pressed);
        QFETCH(int, usual);
        QFETCH(int, huge);
        QVERIFY(rig.show(QStringLiteral("600519")));
        const bool themes = pressed == QLatin1String("themeButton");
        const auto press = [&](int count) {
            QJsonArray data;
            if (themes) {
                for (int i = 0; i < count; ++i)
                    data.append(QJsonObject{{"stock_code", "600519"}, {"sector_name", QStringLiteral("板块%1").arg(i)},
                                            {"desc", QStringLiteral("描述%1").arg(i)}});
            } else {
                data.append(QJsonObject{{"stock_code", "600519"}, {"stock_name", "贵州茅台"}, {"title", "异动：放量"},
                                        {"content", QStringLiteral("1、").repeated(count / 2)}});
            }
            const QByteArray body =
                QJsonDocument(QJsonObject{{"success", true}, {"data", data}}).toJson(QJsonDocument::Compact);
            server.scriptReply("GET", themes ? "/stockhelper/theme_stocks" : "/newsapi/dynamic_analysis",
                               {200, body.toStdString()});
            bool fitted = false;
            const stockdialogtest::LoopPause pause = stockdialogtest::measureLoop(
                [&] { button(pressed.toLatin1().constData())->click(); },
                [&] {
                    if (rig.status().startsWith(QStringLiteral("正在查询"))) // set by the press
                        return false;
                    if (!fitted)
                        QTimer::singleShot(0, [&] { fitted = true; }); // after the dialog's own fitting
                    return fitted;
                });
            qInfo("%d %s, %d bytes: longest pause %lld ms, %lld ms in all; status %s", count,
                  themes ? "themes" : "characters", int(body.size()), pause.longestMs, pause.totalMs,
                  qPrintable(rig.status()));
            button(pressed.toLatin1().constData())->click(); // hides the dialog again
            return pause;
        };
        press(usual); // the dialog is made once
        const stockdialogtest::LoopPause large = press(huge);
        const stockdialogtest::LoopPause normal = press(usual);
        QVERIFY(large.done && normal.done);
        QVERIFY2(stockdialogtest::pauseBounded(large),
                 qPrintable(stockdialogtest::pauseText(large) + QStringLiteral("; a usual reply: ")
                            + stockdialogtest::pauseText(normal)));
    }

    void noteToggle_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("status");
        QTest::newRow("a note") << "300750" << "已更新异动解析";
        QTest::newRow("none") << "600519" << "暂无异动解析数据";
    }
    void noteToggle()
    {
        QFETCH(QString, code);
        QFETCH(QString, status);
        QVERIFY(rig.show(code));
        button("searchStockButton")->click();
        QVERIFY(testsupport::waitFor([&] { return rig.status() == status; }, 3000));
        auto *dialog = rig.page->findChild<DynamicAnalysisDialog *>();
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->shownStockCode(), code);
        button("searchStockButton")->click();
        QVERIFY(!dialog->isVisible());
        QCOMPARE(server.requestsTo("/newsapi/dynamic_analysis").size(), size_t(1));
        rig.page->onDynamicAnalysisReceived(stockdialogtest::fetchNotes(code));
        QVERIFY(!dialog->isVisible());
    }
};

VELARIX_TEST_MAIN(TestStockPageExtras)
#include "tst_stockpageextras.moc"
