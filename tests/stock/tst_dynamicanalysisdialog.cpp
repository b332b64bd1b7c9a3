// The abnormal-move dialog filled from the stand-in service, and its manual note entry:
// the edit link, the stock the note is taken for, validation, refused and timed-out saves.

#include "app/clock.h"
#include "stock/dynamicanalysisdialog.h"
#include "stockdialogtestutil.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QTextEdit>

using namespace stockdialogtest;

class TestDynamicAnalysisDialog : public QObject {
    Q_OBJECT
    DevServer server;
    std::unique_ptr<testsupport::ModalAnswerer> boxes;
    const std::string savePath = "/newsapi/dynamic_analysis/save";

    static DynamicAnalysisRecord note(const QString &code = QStringLiteral("300750"))
    {
        return {"Fri, 18 Dec 2026 00:00:00 +0800", code, code == "300750" ? "宁德时代" : "贵州茅台",
                "宁德时代异动：储能走强", "Fri, 18 Dec 2026 10:05:00 +0800", "今日走势：上涨。1、订单。", "https://x"};
    }
    QStringList messages() const { return stockdialogtest::boxTexts(*boxes); }
    // The entry is deleted later once closed; deferred deletes wait for a real event loop.
    static bool entryGone(DynamicAnalysisDialog &d)
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !d.findChild<QDialog *>(QStringLiteral("manualEntryDialog"));
    }
    static QDialog *entry(DynamicAnalysisDialog &d) { return d.findChild<QDialog *>(QStringLiteral("manualEntryDialog")); }
    static QString shown(DynamicAnalysisDialog &d) { return d.findChild<QTextBrowser *>()->toPlainText(); }
    static void fill(QDialog *e, const QString &title, const QString &content)
    {
        e->findChild<QLineEdit *>(QStringLiteral("titleEdit"))->setText(title);
        e->findChild<QTextEdit *>(QStringLiteral("contentEdit"))->setPlainText(content);
    }
    static QPushButton *ok(QDialog *e)
    {
        return e->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
    }
    // Opens the entry through the edit link of the stock line.
    static QDialog *openEntry(DynamicAnalysisDialog &d)
    {
        d.onAnchorClicked(QUrl(QStringLiteral("manual:edit")));
        return entry(d);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(server.start());
        stockpage::signIn(server, server.issueToken(server.demoUser().id));
        boxes = std::make_unique<testsupport::ModalAnswerer>(QMessageBox::Ok);
        // The entry is driven by the tests themselves.
        boxes->setHandler([](QWidget *w) { return w->objectName() == QLatin1String("manualEntryDialog"); });
    }

    void init()
    {
        server.clearScripts();
        server.clearRequests();
        boxes->clear();
        setManualEdit(true);
    }


    // A note of a million characters renders its first ones only, without freezing the window.
    void longNoteIsCut_data()
    {
        QTest::addColumn<QString>("content");
        QTest::newRow("usual") << QStringLiteral("今日走势：上涨。1、订单。2、政策。");
        QTest::newRow("a million numbered points") << QStringLiteral("1、").repeated(500000);
        QTest::newRow("a million characters in one line") << QString(1000000, QChar(0x6DA8));
    }
    void longNoteIsCut()
    {
        QFETCH(QString, content);
        DynamicAnalysisDialog d;
        d.show();
        DynamicAnalysisRecord n = note();
        n.content = content;
        const auto fill = [&d](const DynamicAnalysisRecord &r) { return measureFill(&d, [&] { d.setAnalysisData(r); }); };
        const LoopPause pause = fill(n);
        QVERIFY(pause.done);
        const QString text = shown(d);
        const LoopPause usual = fill(note());
        qInfo("%lld characters: longest pause %lld ms, %lld ms in all; a usual note %lld ms", qint64(content.size()),
              pause.longestMs, pause.totalMs, usual.longestMs);
        QVERIFY2(pauseBounded(pause), qPrintable(pauseText(pause)));
        QVERIFY2(text.size() < 2 * 5000 + 200, qPrintable(QString::number(text.size())));
        QCOMPARE(text.endsWith(QStringLiteral("...")), content.size() > 5000);
    }
    void rendersServiceNote()
    {
        const QList<DynamicAnalysisRecord> notes = fetchNotes(QStringLiteral("300750"));
        QVERIFY(!notes.isEmpty());
        DynamicAnalysisDialog d;
        d.show();
        const int before = d.height();
        d.setAnalysisData(notes.first());
        const QString text = shown(d);
        QVERIFY(text.startsWith(QStringLiteral("宁德时代 300750")));
        QVERIFY(text.contains(QStringLiteral("发布时间：")));
        QVERIFY(text.contains(QStringLiteral("公司原因：")));
        QVERIFY(text.contains(QStringLiteral("2、机构调研频繁")));
        QVERIFY(!text.contains(QStringLiteral("后市分析")));
        QVERIFY(!text.contains(QStringLiteral("异动：")));
        // A short note shrinks the dialog from the full height, centred again.
        QVERIFY(testsupport::waitFor([&] { return d.height() < before; }, 1000));
        const QRect area = d.screen()->availableGeometry();
        QCOMPARE(d.y(), area.y() + (area.height() - d.height()) / 2);
    }

    void editLink()
    {
        stockdialogtest::UrlCatcher browser;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
        DynamicAnalysisDialog d;
        setManualEdit(false);
        d.setAnalysisData(note());
        QVERIFY(!d.findChild<QTextBrowser *>()->toHtml().contains(QStringLiteral("manual:edit")));
        setManualEdit(true);
        d.setAnalysisData(note());
        QVERIFY(d.findChild<QTextBrowser *>()->toHtml().contains(QStringLiteral("manual:edit")));
        d.onAnchorClicked(QUrl(QStringLiteral("https://example.com/x")));
        QVERIFY(!entry(d));
        QVERIFY(browser.urls.isEmpty());
        QVERIFY(openEntry(d));
        QCOMPARE(entry(d)->windowTitle(), QStringLiteral("录入异动信息"));
        QCOMPARE(entry(d)->findChild<QLineEdit *>("titleEdit")->text(), QStringLiteral("宁德时代异动：储能走强"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }

    void noStockNoEntry()
    {
        DynamicAnalysisDialog d;
        d.setAnalysisData(DynamicAnalysisRecord{});
        d.onManualInputClicked();
        QCOMPARE(messages(), QStringList{QStringLiteral("当前股票代码为空，无法录入异动信息")});
        QVERIFY(!entry(d));
    }

    // The note goes to the stock the entry was opened for, even when the page has moved on.
    void noteTakesStockWhenOpened_data()
    {
        QTest::addColumn<bool>("moveOn");
        QTest::newRow("same stock") << false;
        QTest::newRow("page moved on") << true;
    }
    void noteTakesStockWhenOpened()
    {
        QFETCH(bool, moveOn);
        DynamicAnalysisDialog d;
        d.setAnalysisData(note());
        QDialog *e = openEntry(d);
        QVERIFY(e);
        if (moveOn)
            d.setAnalysisData(note(QStringLiteral("600519")));
        fill(e, QStringLiteral("  手工标题 "), QStringLiteral("手工内容\n1、要点"));
        ok(e)->click();
        QVERIFY(testsupport::waitFor([&] { return entryGone(d); }, 3000));
        const auto post = server.lastRequestTo(savePath);
        QVERIFY(post);
        const QJsonObject body = bodyOf(*post);
        QCOMPARE(body.value("stock_code").toString(), QStringLiteral("300750"));
        QCOMPARE(body.value("stock_name").toString(), QStringLiteral("宁德时代"));
        QCOMPARE(body.value("trade_date").toString(), QStringLiteral("2026-12-18"));
        QCOMPARE(body.value("title").toString(), QStringLiteral("手工标题"));
        QCOMPARE(body.value("content").toString(), QStringLiteral("手工内容\n1、要点"));
        QCOMPARE(body.value("source_url").toString(), QStringLiteral("manual"));
        QCOMPARE(body.value("publish_time").toString(), QString());
        if (moveOn) {
            QVERIFY(shown(d).startsWith(QStringLiteral("贵州茅台 600519")));
        } else {
            QVERIFY(shown(d).contains(QStringLiteral("手工标题")));
            QVERIFY(shown(d).contains(QStringLiteral("1、要点")));
            QVERIFY(!shown(d).contains(QStringLiteral("发布时间")));
        }
        QVERIFY(messages().isEmpty());
    }

    void emptyTradeDateIsToday()
    {
        Clock::setSource([] { return QDateTime(QDate(2026, 12, 19), QTime(9, 30)); });
        DynamicAnalysisDialog d;
        DynamicAnalysisRecord n = note();
        n.tradeDate.clear();
        d.setAnalysisData(n);
        QDialog *e = openEntry(d);
        fill(e, QStringLiteral("今日标题"), QStringLiteral("今日内容"));
        ok(e)->click();
        QVERIFY(testsupport::waitFor([&] { return entryGone(d); }, 3000));
        Clock::setSource({});
        QCOMPARE(bodyOf(*server.lastRequestTo(savePath)).value("trade_date").toString(), QStringLiteral("2026-12-19"));
    }

    void emptyFieldsRefused_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("message");
        QTest::newRow("no title") << "" << "内容" << "标题不能为空";
        QTest::newRow("blank title") << "   " << "内容" << "标题不能为空";
        QTest::newRow("blank content") << "标题" << " \n\t " << "内容不能为空";
    }
    void emptyFieldsRefused()
    {
        QFETCH(QString, title);
        QFETCH(QString, content);
        QFETCH(QString, message);
        DynamicAnalysisDialog d;
        d.setAnalysisData(note());
        QDialog *e = openEntry(d);
        fill(e, title, content);
        ok(e)->click();
        QVERIFY(testsupport::waitFor([&] { return !messages().isEmpty(); }, 2000));
        QCOMPARE(messages(), QStringList{message});
        QCOMPARE(entry(d), e);
        QVERIFY(e->isVisible());
        QCOMPARE(e->findChild<QLineEdit *>("titleEdit")->text(), title);
        QCOMPARE(e->findChild<QTextEdit *>("contentEdit")->toPlainText(), content);
        QVERIFY(!server.lastRequestTo(savePath));
    }

    // A refused save keeps the entry and its text for another try.
    void refusedSaveKeepsText_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused with a reason") << 200 << R"({"success":false,"error":"今日已锁定"})" << "今日已锁定";
        QTest::newRow("refused without one") << 200 << R"({"success":false})" << "保存失败";
        QTest::newRow("server error") << 500 << R"({"success":false,"error":"数据库繁忙"})" << "数据库繁忙";
        QTest::newRow("not json") << 200 << "<html>" << "JSON解析错误: *";
    }
    void refusedSaveKeepsText()
    {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(QString, message);
        server.scriptReply("POST", savePath, {status, body.toStdString()});
        DynamicAnalysisDialog d;
        d.setAnalysisData(note());
        const QString before = shown(d);
        QDialog *e = openEntry(d);
        fill(e, QStringLiteral("标题"), QStringLiteral("内容"));
        ok(e)->click();
        QVERIFY(testsupport::waitFor([&] { return !messages().isEmpty(); }, 3000));
        QCOMPARE(boxes->seen().last().title, QStringLiteral("错误"));
        QVERIFY2(QRegularExpression(QRegularExpression::wildcardToRegularExpression(message)).match(messages().first()).hasMatch(),
                 qPrintable(messages().first()));
        QCOMPARE(entry(d), e);
        QVERIFY(ok(e)->isEnabled());
        QCOMPARE(e->findChild<QLineEdit *>("titleEdit")->text(), QStringLiteral("标题"));
        QCOMPARE(e->findChild<QTextEdit *>("contentEdit")->toPlainText(), QStringLiteral("内容"));
        QCOMPARE(shown(d), before);
    }

    // The late answer of a timed-out save is not applied, and the retry is the only save.
    void timeoutThenRetrySavesOnce()
    {
        server.scriptReply("POST", savePath, {200, R"({"success":true})", "application/json", 400});
        DynamicAnalysisDialog d;
        d.findChild<StockApiClient *>(QStringLiteral("saveClient"))->setRequestTimeout(150);
        d.setAnalysisData(note());
        const QString before = shown(d);
        QDialog *e = openEntry(d);
        fill(e, QStringLiteral("重试标题"), QStringLiteral("重试内容"));
        ok(e)->click();
        QVERIFY(!ok(e)->isEnabled()); // one save at a time
        QVERIFY(testsupport::waitFor([&] { return !messages().isEmpty(); }, 2000));
        QCOMPARE(messages(), QStringList{QStringLiteral("请求超时")});
        QTest::qWait(400); // past the late answer
        QCOMPARE(shown(d), before);
        QCOMPARE(entry(d), e);
        QVERIFY(ok(e)->isEnabled());
        ok(e)->click();
        QVERIFY(testsupport::waitFor([&] { return entryGone(d); }, 3000));
        QVERIFY(shown(d).contains(QStringLiteral("重试标题")));
        QCOMPARE(server.requestsTo(savePath).size(), size_t(2));
        int saved = 0;
        for (const DynamicAnalysisRecord &n : fetchNotes(QStringLiteral("300750")))
            saved += n.title == QStringLiteral("重试标题") ? 1 : 0;
        QCOMPARE(saved, 1);
        QCOMPARE(messages().size(), 1);
    }

    // Cancel while saving drops the save: its answer changes nothing.
    void cancelDuringSave()
    {
        server.scriptReply("POST", savePath, {200, R"({"success":true})", "application/json", 200});
        DynamicAnalysisDialog d;
        d.setAnalysisData(note());
        const QString before = shown(d);
        QDialog *e = openEntry(d);
        fill(e, QStringLiteral("取消标题"), QStringLiteral("取消内容"));
        ok(e)->click();
        QVERIFY(testsupport::waitFor([&] { return server.lastRequestTo(savePath).has_value(); }, 2000));
        e->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
        QVERIFY(testsupport::waitFor([&] { return entryGone(d); }, 1000));
        QTest::qWait(300);
        QCOMPARE(shown(d), before);
        QVERIFY(messages().isEmpty());
        QCOMPARE(d.findChildren<StockApiClient *>().size(), 1);
    }

    void pasteFillsBoth()
    {
        DynamicAnalysisDialog d;
        d.setAnalysisData(note());
        QDialog *e = openEntry(d);
        const QString text = QStringLiteral("宁德时代\n个股异动解析：储能订单落地。1、签约。2、扩产。");
        QApplication::clipboard()->setText(text);
        e->findChild<QPushButton *>(QStringLiteral("pasteButton"))->click();
        QCOMPARE(e->findChild<QTextEdit *>("contentEdit")->toPlainText(), text);
        QCOMPARE(e->findChild<QLineEdit *>("titleEdit")->text(), QStringLiteral("储能订单落地。"));
        QApplication::clipboard()->clear();
        e->findChild<QLineEdit *>("titleEdit")->setText(QStringLiteral("保留"));
        e->findChild<QPushButton *>(QStringLiteral("pasteButton"))->click();
        QCOMPARE(e->findChild<QLineEdit *>("titleEdit")->text(), QStringLiteral("保留"));
    }

    void dragSavesPlace()
    {
        ConfigManager::instance()->setDynamicAnalysisDialogCustomPosition(QPoint(-1, -1));
        QPoint placed;
        {
            DynamicAnalysisDialog d;
            d.show();
            drag(&d, QPoint(50, 200), QPoint(10, 10));
            QVERIFY(!d.hasUserPosition());
            drag(&d, QPoint(50, 10), QPoint(-20, 15));
            QVERIFY(d.hasUserPosition());
            placed = d.pos();
        }
        QCOMPARE(ConfigManager::instance()->getDynamicAnalysisDialogCustomPosition(), placed);
        DynamicAnalysisDialog again;
        QCOMPARE(again.pos(), placed);
    }
};

VELARIX_TEST_MAIN(TestDynamicAnalysisDialog)
#include "tst_dynamicanalysisdialog.moc"
