// The stock page's controller and linkage on the in-memory process and window fakes, against
// the stand-in service: the code poll, the configuration fetch, query errors, instances.

#include "stockpagefixture.h"

#include "app/thememanager.h"
#include "net/authmanager.h"
#include "net/stockapiclient.h"

#include <QProgressBar>
#include <QSignalSpy>
#include <QTextDocument>
#include <QTimer>
#include <QPushButton>

using namespace stockpage;

namespace {

// What the name label shows: the stock's link reads "name code".
QString shownName(QWidget &page)
{
    auto *label = child<QLabel>(page, "companyNameLabel");
    if (label->textFormat() == Qt::PlainText)
        return label->text();
    QTextDocument doc;
    doc.setHtml(label->text());
    return doc.toPlainText();
}

// Counts paint events of the page and everything in it.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget *root) : m_root(root) { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Paint) {
            auto *w = qobject_cast<QWidget *>(o);
            if (w && (w == m_root || m_root->isAncestorOf(w)))
                ++paints;
        }
        return false;
    }

private:
    QWidget *m_root;
};

const char kComprehensive[] = "/stockhelper/stock/comprehensive";
const char kConfig[] = "/stockhelper/config";

ScriptedReply configReply(const char *tdxOffset, int delayMs = 0)
{
    ScriptedReply r;
    r.body = QStringLiteral(R"({"success":true,"data":{"current_software":"tdx","tdx_version":"V7.65",)"
                            R"("ths_version":"","tdx_offset_addr":"%1","ths_offset_addr":""}})")
                 .arg(QLatin1String(tdxOffset))
                 .toStdString();
    r.delayMs = delayMs;
    return r;
}

} // namespace

class TestStockAnalysisWidget : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(server.start());
        token = server.issueToken(server.demoUser().id);
    }

    void init()
    {
        resetLinkage(server, token);
        fakes = std::make_unique<FakePrograms>();
        fakes->addTdx();
        fakes->addTdxWindow();
        fakes->addThs();
        fakes->addThsWindow();
        answerer = std::make_unique<testsupport::ModalAnswerer>(QMessageBox::Ok);
    }

    void cleanup()
    {
        page.reset();
        answerer.reset();
        fakes.reset();
    }

    // The poll.

    void unchangedCodeCostsNothing()
    {
        makePage();
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        fakes->showTdx("600519");
        check(true);
        page->onStockCodeChanged();
        QVERIFY(testsupport::waitFor([&] { return status(*page) == QStringLiteral("已更新 600519 综合信息"); }));
        QCOMPARE(shownName(*page), QStringLiteral("贵州茅台 600519"));
        // The repaint of the answer is done, however late a loaded machine would get to it.
        QTest::qWait(50);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents();

        server.clearRequests();
        fakes->windows.sent.clear();
        fakes->processes.reads.clear();
        const int opens = fakes->processes.opens;
        PaintCounter counter(page.get());
        QSignalSpy timerTicks(pollTimer(), &QTimer::timeout);
        for (int i = 0; i < 20; ++i)
            page->onStockCodeChanged();
        QTest::qWait(50);
        QCOMPARE(counter.paints, 0);
        QCOMPARE(server.requests().size(), size_t(0));
        QCOMPARE(fakes->windows.sent.size(), size_t(0));
        QCOMPARE(status(*page), QStringLiteral("已更新 600519 综合信息"));
        // One small read per tick on the handle kept open.
        QCOMPARE(fakes->processes.reads.size(), size_t(20 + timerTicks.count()));
        QCOMPARE(fakes->processes.opens, opens);
    }

    void newCodeIsQueriedOnceAndPassedOn_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("software");
        QTest::addColumn<int>("tdxSends");
        QTest::addColumn<int>("thsSends");
        QTest::newRow("0, following tdx") << 0 << "tdx" << 0 << 0;
        QTest::newRow("0, following ths") << 0 << "ths" << 0 << 0;
        QTest::newRow("1, following tdx: to ths") << 1 << "tdx" << 0 << 1;
        QTest::newRow("1, following ths: nowhere") << 1 << "ths" << 0 << 0;
        QTest::newRow("2, following ths: to tdx") << 2 << "ths" << 1 << 0;
        QTest::newRow("2, following tdx: nowhere") << 2 << "tdx" << 0 << 0;
        QTest::newRow("3, following tdx: back to tdx") << 3 << "tdx" << 1 << 0;
        QTest::newRow("3, following ths: nowhere") << 3 << "ths" << 0 << 0;
    }
    void newCodeIsQueriedOnceAndPassedOn()
    {
        QFETCH(int, mode);
        QFETCH(QString, software);
        QFETCH(int, tdxSends);
        QFETCH(int, thsSends);
        ConfigManager::instance()->setLinkageMode(mode);
        ConfigManager::instance()->setCurrentSoftware(software);
        makePage();
        check(true);
        fakes->showTdx("300750");
        fakes->showThs("300750");
        page->onStockCodeChanged();
        page->onStockCodeChanged();
        QVERIFY(testsupport::waitFor([&] { return status(*page) == QStringLiteral("已更新 300750 综合信息"); }));
        const auto queries = server.requestsTo(kComprehensive);
        QCOMPARE(queries.size(), size_t(1));
        QCOMPARE(queries.front().queryValue("code"), std::string("300750"));
        QCOMPARE(fakes->tdxSends(), tdxSends);
        QCOMPARE(fakes->thsSends(), thsSends);
    }

    void codesWithoutDataAreNotQueried_data()
    {
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<bool>("queried");
        QTest::newRow("8") << QByteArray("830799") << false;
        QTest::newRow("4") << QByteArray("430047") << false;
        QTest::newRow("92") << QByteArray("920002") << true;
    }
    void codesWithoutDataAreNotQueried()
    {
        QFETCH(QByteArray, code);
        QFETCH(bool, queried);
        makePage();
        check(true);
        fakes->showTdx(code);
        page->onStockCodeChanged();
        if (queried) {
            QVERIFY(testsupport::waitFor([&] { return !server.requestsTo(kComprehensive).empty(); }));
            return;
        }
        QCOMPARE(shownName(*page), QString::fromLatin1(code));
        QTest::qWait(50);
        QCOMPARE(server.requestsTo(kComprehensive).size(), size_t(0));
    }

    void lateReplyOfAnEarlierCodeIsDropped_data()
    {
        QTest::addColumn<int>("httpStatus");
        QTest::addColumn<QString>("body");
        QTest::newRow("answer") << 200 << QString();
        QTest::newRow("no data failure") << 404 << R"({"success":false,"error":"股票 600519 无数据"})";
    }
    void lateReplyOfAnEarlierCodeIsDropped()
    {
        QFETCH(int, httpStatus);
        QFETCH(QString, body);
        ScriptedReply slow;
        slow.status = httpStatus;
        slow.body = body.isEmpty() ? comprehensiveBody("600519", "贵州茅台") : body.toStdString();
        slow.delayMs = 400;
        server.scriptReply("GET", kComprehensive, slow);
        ConfigManager::instance()->setLinkageMode(1);
        makePage();
        check(true);
        fakes->showTdx("600519");
        page->onStockCodeChanged();
        QVERIFY(testsupport::waitFor([&] { return server.requestsTo(kComprehensive).size() == 1; }));
        fakes->showTdx("000858");
        page->onStockCodeChanged();
        QVERIFY(testsupport::waitFor([&] { return status(*page) == QStringLiteral("已更新 000858 综合信息"); }));
        QCOMPARE(shownName(*page), QStringLiteral("五粮液 000858"));
        QTest::qWait(500); // the earlier reply arrives now

        QCOMPARE(status(*page), QStringLiteral("已更新 000858 综合信息"));
        QCOMPARE(shownName(*page), QStringLiteral("五粮液 000858"));
        // The code on screen is still the new one: the next tick asks and sends nothing.
        server.clearRequests();
        fakes->windows.sent.clear();
        page->onStockCodeChanged();
        QTest::qWait(50);
        QCOMPARE(server.requestsTo(kComprehensive).size(), size_t(0));
        QCOMPARE(fakes->windows.sent.size(), size_t(0));
    }

    // The stock changes again while the query of the one before still waits on a service that
    // never answers: that query's time-out is said unless an answer has come since, and the
    // next change says it too, so a trader flipping stocks faster than the time-out is told
    // the service does not answer.
    void timeOutOfAnEarlierCodeIsSaid_data()
    {
        QTest::addColumn<int>("laterDelayMs");
        QTest::addColumn<bool>("said");
        QTest::newRow("the later query still out") << 1200 << true;
        QTest::newRow("the later query answered first") << 0 << false;
    }
    void timeOutOfAnEarlierCodeIsSaid()
    {
        QFETCH(int, laterDelayMs);
        QFETCH(bool, said);
        makePage();
        check(true);
        fakes->showTdx("600519");
        page->onStockCodeChanged();
        QVERIFY(testsupport::waitFor([&] { return status(*page) == QStringLiteral("已更新 600519 综合信息"); }));
        ScriptedReply hang;
        hang.noAnswer = true;
        server.scriptReply("GET", kComprehensive, hang);
        ScriptedReply later;
        later.body = comprehensiveBody("000858", "五粮液");
        later.delayMs = laterDelayMs;
        server.scriptReply("GET", kComprehensive, later);
        auto *client = page->findChild<StockApiClient *>();
        QSignalSpy failures(client, &StockApiClient::queryError);
        QString statusAtFailure;
        connect(client, &StockApiClient::queryError, page.get(), [&] { statusAtFailure = status(*page); });
        client->setRequestTimeout(500);
        fakes->showTdx("300750");
        page->onStockCodeChanged();
        QVERIFY(testsupport::waitFor([&] { return server.requestsTo(kComprehensive).size() == 2; }));
        client->setRequestTimeout(5000);
        fakes->showTdx("000858");
        page->onStockCodeChanged();

        QVERIFY(failures.wait(3000));
        QCOMPARE(failures.first().first().toString(), QStringLiteral("请求超时"));
        QCOMPARE(statusAtFailure, said ? QStringLiteral("查询失败: 请求超时") : QStringLiteral("已更新 000858 综合信息"));
        // The panels are not the failed stock's to empty.
        QCOMPARE(shownName(*page), said ? QStringLiteral("贵州茅台 600519") : QStringLiteral("五粮液 000858"));
        // Flipping on while no answer has come keeps saying it.
        fakes->showTdx("601127");
        page->onStockCodeChanged();
        QCOMPARE(status(*page), QStringLiteral("检测到股票代码变化: 000858 -> 601127")
                                    + (said ? QStringLiteral("（上次查询超时）") : QString()));
        QVERIFY(testsupport::waitFor([&] { return status(*page) == QStringLiteral("已更新 601127 综合信息"); }, 3000));
        QVERIFY(shownName(*page).endsWith(QStringLiteral("601127")));
    }

    void answerIsTakenForTheCodeAsked_data()
    {
        QTest::addColumn<QString>("data");
        QTest::newRow("opening figures without a code")
            << R"({"basic_info":{"stock_code":"600519","stock_name":"贵州茅台"},"limit_stats":{},)"
               R"("opening_data":{"opening_gain":"0.35"}})";
        QTest::newRow("code with its market") << R"({"basic_info":{"stock_code":"sh600519","stock_name":"贵州茅台"}})";
        QTest::newRow("code in the statistics only")
            << R"({"basic_info":{"stock_name":"贵州茅台"},"limit_stats":{"stock_code":"600519"}})";
    }
    void answerIsTakenForTheCodeAsked()
    {
        QFETCH(QString, data);
        ScriptedReply reply;
        reply.body = QString(QStringLiteral(R"({"success":true,"data":)") + data + QLatin1Char('}')).toStdString();
        server.scriptReply("GET", kComprehensive, reply);
        makePage();
        check(true);
        fakes->showTdx("600519");
        page->onStockCodeChanged();
        QVERIFY(testsupport::waitFor([&] { return status(*page) == QStringLiteral("已更新 600519 综合信息"); }));
        QCOMPARE(shownName(*page), QStringLiteral("贵州茅台 600519"));
        server.clearRequests();
        page->onStockCodeChanged();
        page->handleAutoRefresh(); // the code shown is the code asked
        QCOMPARE(status(*page), QStringLiteral("股票代码未变化: 600519"));
        QTest::qWait(50);
        QCOMPARE(server.requestsTo(kComprehensive).size(), size_t(0));
    }

    void queryErrorsOnThePage_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("statusText");
        QTest::addColumn<bool>("reset");
        const QString long120 = QString(120, QLatin1Char('e'));
        QTest::newRow("comprehensive no data") << "股票 600519 无数据" << "comprehensiveInfo" << "600519无数据" << true;
        QTest::newRow("comprehensive NOT FOUND, untyped") << "NOT FOUND" << "" << "600519无数据" << true;
        QTest::newRow("comprehensive time-out") << "请求超时" << "comprehensiveInfo" << "查询失败: 请求超时" << false;
        QTest::newRow("long error cut") << long120 << "" << "查询失败: " + long120.left(100) + "..." << false;
        QTest::newRow("theme stocks NOT FOUND") << "NOT FOUND" << "themeStocks" << "查询失败: NOT FOUND" << false;
        QTest::newRow("blacklist check no data") << "无数据" << "checkBlacklist" << "查询失败: 无数据" << false;
        QTest::newRow("notes ETF") << "ETF" << "dynamicAnalysis" << "查询失败: ETF" << false;
        QTest::newRow("limit-up not found") << "NOT FOUND" << "limitUpDetailInfo" << "涨停详情查询: 查无记录" << false;
        QTest::newRow("server markup stays text") << "<b>坏</b><img src=x>" << "themeStocks"
                                                  << "查询失败: <b>坏</b><img src=x>" << false;
    }
    void queryErrorsOnThePage()
    {
        QFETCH(QString, error);
        QFETCH(QString, type);
        QFETCH(QString, statusText);
        QFETCH(bool, reset);
        makePage();
        check(true);
        fakes->showTdx("600519");
        page->onStockCodeChanged();
        QVERIFY(testsupport::waitFor([&] { return status(*page) == QStringLiteral("已更新 600519 综合信息"); }));
        // A query under way for the same code, so its failure is the latest one's.
        page->onRefreshButtonClicked();
        page->onQueryError(error, type);
        QCOMPARE(status(*page), statusText);
        QCOMPARE(child<QLabel>(*page, "statusLabel")->textFormat(), Qt::PlainText);
        QCOMPARE(shownName(*page), reset ? QStringLiteral("--") : QStringLiteral("贵州茅台 600519"));
    }

    // The configuration fetch of a switch-on.

    void knownOffsetStartsThePollAtOnce()
    {
        makePage();
        check(true);
        QCOMPARE(status(*page), QStringLiteral("没有可查询的股票"));
        QCOMPARE(server.requestsTo(kConfig).size(), size_t(0));
        fakes->showTdx("600519");
        page->onStockCodeChanged();
        QVERIFY(testsupport::waitFor([&] { return !server.requestsTo(kComprehensive).empty(); }));
    }

    void serverOffsetStartsThePoll()
    {
        forgetOffsets();
        server.scriptReply("GET", kConfig, configReply("1a2b"));
        makePage();
        check(true);
        QCOMPARE(status(*page), QStringLiteral("正在从服务器加载配置，请稍候..."));
        QVERIFY(testsupport::waitFor([&] { return status(*page) == QStringLiteral("没有可查询的股票"); }));
        QCOMPARE(StockApiConfig::instance()->tdxOffsetAddr(), QStringLiteral("1a2b"));
        fakes->showTdx("600519");
        page->onStockCodeChanged();
        QVERIFY(testsupport::waitFor([&] { return !server.requestsTo(kComprehensive).empty(); }));
        QVERIFY(answerer->seen().isEmpty());
    }

    void serverWithoutOffsetSwitchesOff()
    {
        forgetOffsets();
        StockApiConfig::instance()->setThsOffsetAddr("5274"); // tested here, not yet on the server
        server.scriptReply("GET", kConfig, configReply(""));
        makePage();
        check(true);
        QVERIFY(testsupport::waitFor([&] { return !answerer->seen().isEmpty(); }));
        QCOMPARE(answerer->seen().first().title, QStringLiteral("配置未完成"));
        QCOMPARE(answerer->seen().first().text, QStringLiteral("请先在股票助手设置中测试并保存通达信配置"));
        QVERIFY(!child<QCheckBox>(*page, "autoRefreshCheckBox")->isChecked());
        QCOMPARE(status(*page), QStringLiteral("自动刷新已关闭"));
        QCOMPARE(StockApiConfig::instance()->thsOffsetAddr(), QStringLiteral("5274"));
        page->onStockCodeChanged();
        QCOMPARE(fakes->processes.reads.size(), size_t(0));
    }

    void fetchFailureSwitchesOff()
    {
        forgetOffsets();
        server.scriptReply("GET", kConfig, {500, R"({"success":false,"error":"<i>维护中</i>"})"});
        makePage();
        check(true);
        QVERIFY(testsupport::waitFor([&] { return !answerer->seen().isEmpty(); }));
        QCOMPARE(answerer->seen().first().title, QStringLiteral("加载配置失败"));
        QCOMPARE(answerer->seen().first().text,
                 QStringLiteral("无法从服务器加载配置：<i>维护中</i>\n\n请检查网络连接或手动打开股票助手设置"));
        QCOMPARE(status(*page), QStringLiteral("自动刷新已关闭"));
        QVERIFY(!child<QCheckBox>(*page, "autoRefreshCheckBox")->isChecked());
    }

    void otherFailureDuringTheWaitKeepsWaiting()
    {
        forgetOffsets();
        server.scriptReply("GET", kConfig, configReply("1a2b", 300));
        server.scriptReply("GET", "/stockhelper/theme_stocks", {500, R"({"success":false,"error":"维护中"})"});
        makePage();
        check(true);
        // A request the page did not make: its failure is nobody's on the page.
        auto *client = page->findChild<StockApiClient *>();
        QSignalSpy failures(client, &StockApiClient::queryError);
        client->getThemeStocks("600519");
        QVERIFY(failures.wait(3000));
        QCOMPARE(failures.first().first().toString(), QStringLiteral("维护中"));
        QCOMPARE(status(*page), QStringLiteral("正在从服务器加载配置，请稍候..."));
        QVERIFY(child<QCheckBox>(*page, "autoRefreshCheckBox")->isChecked());
        QVERIFY(testsupport::waitFor([&] { return status(*page) == QStringLiteral("没有可查询的股票"); }));
        QVERIFY(answerer->seen().isEmpty());
    }

    void uncheckingEndsTheWait_data()
    {
        QTest::addColumn<int>("httpStatus");
        QTest::newRow("configuration arrives later") << 200;
        QTest::newRow("failure arrives later") << 500;
    }
    void uncheckingEndsTheWait()
    {
        QFETCH(int, httpStatus);
        forgetOffsets();
        ScriptedReply late = configReply("1a2b", 300);
        late.status = httpStatus;
        server.scriptReply("GET", kConfig, late);
        makePage();
        check(true);
        check(false);
        QCOMPARE(status(*page), QStringLiteral("自动刷新已关闭"));
        QVERIFY(testsupport::waitFor([&] { return server.requestsTo(kConfig).size() == 1; }));
        QTest::qWait(450);
        QVERIFY(!child<QCheckBox>(*page, "autoRefreshCheckBox")->isChecked());
        QCOMPARE(status(*page), QStringLiteral("自动刷新已关闭"));
        QVERIFY(answerer->seen().isEmpty());
        page->onStockCodeChanged();
        QCOMPARE(fakes->processes.reads.size(), size_t(0));
    }

    void storedAutoRefreshResumesAtSignIn_data()
    {
        QTest::addColumn<int>("httpStatus");
        QTest::newRow("configuration fetched") << 200;
        QTest::newRow("fetch fails: said without a box") << 500;
    }
    void storedAutoRefreshResumesAtSignIn()
    {
        QFETCH(int, httpStatus);
        forgetOffsets();
        ScriptedReply reply = configReply("1a2b");
        reply.status = httpStatus;
        server.scriptReply("GET", kConfig, reply);
        ConfigManager::instance()->setAutoRefresh(true);
        makePage();
        QVERIFY(child<QCheckBox>(*page, "autoRefreshCheckBox")->isChecked());
        QCOMPARE(status(*page), QStringLiteral("登录后将开启自动刷新"));
        AuthManager auth;
        page->setAuthManager(&auth);
        QTest::qWait(50);
        QCOMPARE(server.requestsTo(kConfig).size(), size_t(0)); // nobody signed in yet
        emit auth.authStatusChanged(Authenticated);
        if (httpStatus == 200) {
            QVERIFY(testsupport::waitFor([&] { return status(*page) == QStringLiteral("没有可查询的股票"); }));
        } else {
            QVERIFY(testsupport::waitFor([&] { return status(*page).startsWith(QStringLiteral("加载配置失败")); }));
            QVERIFY(!child<QCheckBox>(*page, "autoRefreshCheckBox")->isChecked());
            QTest::qWait(100);
            QVERIFY(answerer->seen().isEmpty());
        }
        page->setAuthManager(nullptr);
        page.reset();
        // A failure at start-up is no choice of the user's: the wish stays stored.
        QCOMPARE(ConfigManager::instance()->getAutoRefresh(), true);
    }

    // A fetch that fails at start-up leaves the page off, the box saying so, and the stored wish
    // for the next sign-in of the same run, which switches it on.
    void failedStartUpFetchResumesAtTheNextSignIn()
    {
        forgetOffsets();
        server.scriptReply("GET", kConfig, {503, R"({"success":false,"error":"维护中"})"});
        ConfigManager::instance()->setAutoRefresh(true);
        makePage();
        AuthManager auth;
        page->setAuthManager(&auth);
        emit auth.authStatusChanged(Authenticated);
        QVERIFY(testsupport::waitFor([&] { return status(*page).startsWith(QStringLiteral("加载配置失败")); }));
        auto *box = child<QCheckBox>(*page, "autoRefreshCheckBox");
        QVERIFY(!box->isChecked());
        QVERIFY(!pagePolls());
        QCOMPARE(ConfigManager::instance()->getAutoRefresh(), true);

        server.scriptReply("GET", kConfig, configReply("1a2b"));
        emit auth.authStatusChanged(Authenticated);
        QVERIFY(box->isChecked()); // switching on: the box says so while the configuration comes
        QVERIFY(testsupport::waitFor([&] { return status(*page) == QStringLiteral("没有可查询的股票"); }));
        QVERIFY(box->isChecked());
        QVERIFY(pagePolls());
        QCOMPARE(server.requestsTo(kConfig).size(), size_t(2));
        // Taken up once: a further sign-in while it runs asks nothing more.
        emit auth.authStatusChanged(Authenticated);
        QTest::qWait(50);
        QCOMPARE(server.requestsTo(kConfig).size(), size_t(2));
        QVERIFY(answerer->seen().isEmpty());
        page->setAuthManager(nullptr);
    }

    // Unchecking before the sign-in is the user's decision: nothing resumes.
    void uncheckedWishDoesNotResume()
    {
        ConfigManager::instance()->setAutoRefresh(true);
        makePage();
        check(false);
        AuthManager auth;
        page->setAuthManager(&auth);
        emit auth.authStatusChanged(Authenticated);
        QTest::qWait(50);
        QVERIFY(!pagePolls());
        QVERIFY(!child<QCheckBox>(*page, "autoRefreshCheckBox")->isChecked());
        QCOMPARE(ConfigManager::instance()->getAutoRefresh(), false);
        page->setAuthManager(nullptr);
    }

    void settingsButtonOpensTheLinkageSettings()
    {
        makePage();
        check(true);
        answerer->setHandler([](QWidget *w) {
            if (!w->inherits("StockHelperDialog"))
                return false;
            ConfigManager::instance()->setCurrentSoftware("ths"); // as a save there does
            static_cast<QDialog *>(w)->reject();
            return true;
        });
        child<QPushButton>(*page, "settingsButton")->click();
        QVERIFY(!child<QCheckBox>(*page, "autoRefreshCheckBox")->isChecked());
        QVERIFY(testsupport::waitFor([&] { return status(*page) == QStringLiteral("设置已更新"); }));
        QCOMPARE(answerer->seen().first().className, QStringLiteral("StockHelperDialog"));
        QCOMPARE(child<QPushButton>(*page, "currentSoftwareButton")->text(), QStringLiteral("同花顺"));
        QVERIFY(!child<QCheckBox>(*page, "autoRefreshCheckBox")->isChecked());
        QCOMPARE(ConfigManager::instance()->getAutoRefresh(), false);
        page->onStockCodeChanged();
        QCOMPARE(fakes->processes.reads.size(), size_t(0));
    }

    void closingWritesTheSwitch()
    {
        makePage();
        check(true);
        page.reset();
        QCOMPARE(ConfigManager::instance()->getAutoRefresh(), true);
        makePage();
        check(true);
        check(false);
        page.reset();
        QCOMPARE(ConfigManager::instance()->getAutoRefresh(), false);
    }

    // Linkage.

    void sendStatusTellsWhatHappened_data()
    {
        QTest::addColumn<bool>("thsWindow");
        QTest::addColumn<QString>("statusText");
        QTest::newRow("sent") << true << "已发送代码 600519 到 同花顺";
        QTest::newRow("no window") << false << "发送代码 600519 到 同花顺 失败: 未找到同花顺窗口";
    }
    void sendStatusTellsWhatHappened()
    {
        QFETCH(bool, thsWindow);
        QFETCH(QString, statusText);
        if (!thsWindow)
            fakes->windows.window(kThsWindow)->info.title = "其他窗口";
        makePage();
        page->sendCodeToSoftware("600519", "ths");
        QCOMPARE(status(*page), statusText);
    }

    void endedInstanceIsFollowedAgain()
    {
        makePage();
        check(true);
        fakes->showTdx("600519");
        page->onStockCodeChanged();
        QVERIFY(testsupport::waitFor([&] { return !server.requestsTo(kComprehensive).empty(); }));
        // The trading program restarts under another pid.
        fakes->processes.removeProcess(kTdxPid);
        page->onStockCodeChanged();
        fakes->addTdx(300);
        fakes->showTdx("000858", 300);
        page->onStockCodeChanged(); // finds the new instance
        page->onStockCodeChanged(); // reads it
        QVERIFY(testsupport::waitFor([&] { return status(*page) == QStringLiteral("已更新 000858 综合信息"); }));
        QCOMPARE(fakes->processes.reads.back().pid, 300u);
    }

    void choosingAnotherInstanceDetachesTheOldOne()
    {
        fakes->addTdx(101, "/opt/tdx2/tdxw.exe"); // no window: named by its folder
        makePage();
        auto *chooser = child<QComboBox>(*page, "tdxInstanceComboBox");
        QCOMPARE(chooser->count(), 2);
        QCOMPARE(chooser->itemText(0), QStringLiteral("通达信金融终端 (PID:100)"));
        QCOMPARE(chooser->itemText(1), QStringLiteral("tdx2 (PID:101)"));
        check(true);
        fakes->showTdx("600519", 100);
        fakes->showTdx("000858", 101);
        page->onStockCodeChanged();
        QCOMPARE(fakes->processes.openHandles, 1);
        chooser->setCurrentIndex(1);
        QCOMPARE(status(*page), QStringLiteral("已切换通达信实例: tdx2 (PID:101)"));
        QCOMPARE(fakes->processes.openHandles, 1);
        page->onStockCodeChanged();
        QCOMPARE(fakes->processes.reads.back().pid, 101u);
        QVERIFY(testsupport::waitFor([&] { return status(*page) == QStringLiteral("已更新 000858 综合信息"); }));
    }

    void switchButtonStartsAutoRefresh_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("starts");
        QTest::newRow("switch button") << "softwareSwitchButton" << true;
        QTest::newRow("program button") << "currentSoftwareButton" << false;
    }
    void switchButtonStartsAutoRefresh()
    {
        QFETCH(QString, button);
        QFETCH(bool, starts);
        makePage();
        child<QPushButton>(*page, qPrintable(button))->click();
        QCOMPARE(child<QPushButton>(*page, "currentSoftwareButton")->text(), QStringLiteral("同花顺"));
        QCOMPARE(child<QPushButton>(*page, "softwareSwitchButton")->text(), QStringLiteral("同"));
        QCOMPARE(ConfigManager::instance()->getCurrentSoftware(), QStringLiteral("ths"));
        QCOMPARE(child<QCheckBox>(*page, "autoRefreshCheckBox")->isChecked(), starts);
        QCOMPARE(status(*page), starts ? QStringLiteral("已切换到 同花顺 (版本: 9.30.72) 并开启自动刷新")
                                       : QStringLiteral("已切换到 同花顺 (版本: 9.30.72)"));
        fakes->showThs("300750");
        page->onStockCodeChanged();
        // The query is waited for, so none of it is left in flight for the next test function.
        if (starts)
            QVERIFY(testsupport::waitFor([&] { return !server.requestsTo(kComprehensive).empty(); }));
        else
            QTest::qWait(50);
        QCOMPARE(server.requestsTo(kComprehensive).size(), size_t(starts ? 1 : 0));
    }

    void untestedProgramIsNotSwitchedTo()
    {
        ConfigManager::instance()->setThsVersion(QString());
        makePage();
        child<QPushButton>(*page, "softwareSwitchButton")->click();
        QVERIFY(testsupport::waitFor([&] { return !answerer->seen().isEmpty(); }));
        QCOMPARE(answerer->seen().first().title, QStringLiteral("无法切换"));
        QCOMPARE(child<QPushButton>(*page, "currentSoftwareButton")->text(), QStringLiteral("通达信"));
        QVERIFY(!child<QCheckBox>(*page, "autoRefreshCheckBox")->isChecked());
    }

    // Form, fonts and reset.

    void formAfterConstruction()
    {
        makePage();
        page->show();
        QCOMPARE(page->minimumSize(), QSize(300, 550));
        QVERIFY(!child<QComboBox>(*page, "tdxInstanceComboBox")->isVisible());
        QVERIFY(!child<QComboBox>(*page, "thsInstanceComboBox")->isVisible());
        QCOMPARE(child<QPushButton>(*page, "blacklistButton")->text(), QStringLiteral("黑"));
        QCOMPARE(child<QComboBox>(*page, "linkageComboBox")->count(), 4);
        QCOMPARE(status(*page), QStringLiteral("就绪"));
    }

    void fontsFollowTheSettings()
    {
        makePage();
        QCOMPARE(child<QLabel>(*page, "marketCapLabel")->font().pointSize(), 10);
        QCOMPARE(child<QLabel>(*page, "companyNameLabel")->font().pointSize(), 14);
        QVERIFY(child<QLabel>(*page, "companyNameLabel")->font().bold());
        QCOMPARE(child<QLabel>(*page, "trendSignalsLabel")->font().pointSize(), 12);
        QCOMPARE(child<QLabel>(*page, "ma5StatusLabel")->font().pointSize(), 12);
        const int badge = page->badgeWidth();
        ConfigManager::instance()->setBasicInfoFontSize(16);
        page->updateFontSettings();
        ConfigManager::instance()->setBasicInfoFontSize(10);
        QCOMPARE(child<QLabel>(*page, "yoyValueLabel")->font().pointSize(), 16);
        QCOMPARE(child<QLabel>(*page, "firstBoardCountLabel")->font().pointSize(), 12);
        QCOMPARE(page->badgeWidth(), badge);
    }

    void resetPutsValuesBack_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<QString>("captionStyle");
        QTest::newRow("dark") << 1 << "color: white;";
        QTest::newRow("light: readable on white") << 0 << "";
    }
    void resetPutsValuesBack()
    {
        QFETCH(int, theme);
        QFETCH(QString, captionStyle);
        const int before = ThemeManager::instance()->currentTheme();
        ThemeManager::instance()->setTheme(theme);
        makePage();
        auto *name = child<QLabel>(*page, "companyNameLabel");
        name->setText("<a href='x'>贵州茅台</a>");
        child<QLabel>(*page, "regionLabel")->setText("贵州");
        child<QLabel>(*page, "netProfitLabel")->setText("净利润(三季报)");
        child<QLabel>(*page, "firstBoardCountValueLabel")->setStyleSheet("color: red;");
        child<QProgressBar>(*page, "marketActivityProgressBar")->setValue(40);
        page->resetDisplay();
        QCOMPARE(name->text(), QStringLiteral("--"));
        QCOMPARE(name->textFormat(), Qt::PlainText);
        QCOMPARE(child<QLabel>(*page, "regionLabel")->text(), QString());
        QCOMPARE(child<QLabel>(*page, "netProfitLabel")->text(), QStringLiteral("净利润(三季报)"));
        QCOMPARE(child<QLabel>(*page, "firstBoardCountValueLabel")->styleSheet(), QString());
        QCOMPARE(child<QLabel>(*page, "limitupPriceValueLabel")->text(), QStringLiteral("--"));
        QCOMPARE(child<QProgressBar>(*page, "marketActivityProgressBar")->value(), 0);
        QCOMPARE(child<QLabel>(*page, "industryLabel")->styleSheet(), captionStyle);
        QCOMPARE(child<QLabel>(*page, "businessLabel")->text(), QStringLiteral("--"));
        ThemeManager::instance()->setTheme(before);
    }

private:
    void makePage() { page = std::make_unique<StockAnalysisWidget>(fakes->processes, fakes->windows); }
    void check(bool on) { child<QCheckBox>(*page, "autoRefreshCheckBox")->setChecked(on); }
    bool pagePolls()
    {
        for (QTimer *timer : page->findChildren<QTimer *>())
            if (timer->isActive() && timer->interval() == 1000)
                return true;
        return false;
    }
    // The running one-second poll timer of the page.
    QTimer *pollTimer()
    {
        for (QTimer *timer : page->findChildren<QTimer *>())
            if (timer->isActive() && timer->interval() == 1000)
                return timer;
        qFatal("no poll timer");
    }

    static std::string comprehensiveBody(const char *code, const char *name)
    {
        return QStringLiteral(R"({"success":true,"data":{"basic_info":{"stock_code":"%1","stock_name":"%2"},)"
                              R"("limit_stats":{"stock_code":"%1"},"opening_data":null}})")
            .arg(QLatin1String(code), QString::fromUtf8(name))
            .toStdString();
    }

    DevServer server;
    std::string token;
    std::unique_ptr<FakePrograms> fakes;
    std::unique_ptr<StockAnalysisWidget> page;
    std::unique_ptr<testsupport::ModalAnswerer> answerer;
};

VELARIX_TEST_MAIN(TestStockAnalysisWidget)
#include "tst_stockanalysiswidget.moc"
