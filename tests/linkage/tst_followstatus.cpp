// What the stock page says about the trading program it follows, on the in-memory process and
// window fakes against the stand-in service: why no code comes, said once per change; which
// instance is read, passing over one that may not be opened; the instance lists' status lines.

#include "../stock/stockpagefixture.h"

#include "linkage/followrules.h"
#include "stock/stockrules.h"

#include <QPushButton>
#include <QStandardItemModel>
#include <QtTest>

using namespace stockpage;

namespace {

const QString kAmber = followrules::indicatorStyle(false);
const QString kGreen = followrules::indicatorStyle(true);

} // namespace

class TestFollowStatus : public QObject {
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
        answerer = std::make_unique<testsupport::ModalAnswerer>(QMessageBox::Ok);
    }

    void cleanup()
    {
        page.reset();
        answerer.reset();
        fakes.reset();
    }

    void saysWhyNothingIsFollowed_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("statusText"); // after the first tick
        QTest::addColumn<QString>("toolTip");    // of the indicator
        QTest::addColumn<bool>("healthy");
        const QString notRunning = "未找到运行中的通达信，请先启动通达信";
        const QString unreadable = "无法在配置的偏移地址读取通达信的股票代码 (PID:100)，请在设置中测试通达信版本";
        QTest::newRow("no TDX running") << "none" << notRunning << notRunning << false;
        QTest::newRow("only THS running") << "ths only" << notRunning << notRunning << false;
        QTest::newRow("no code at the offset") << "garbage" << unreadable << unreadable << false;
        QTest::newRow("offset beyond the module") << "offset 9000" << unreadable << unreadable << false;
        const QString refused = "无法访问通达信进程 (PID:100)：它属于其他用户或拒绝读取";
        QTest::newRow("TDX may not be opened") << "unopenable" << refused << refused << false;
        QTest::newRow("TDX memory may not be read") << "read refused" << refused << refused << false;
        const QString noModule = "通达信进程 (PID:100) 中没有读取代码所需的模块，请在设置中测试通达信版本";
        QTest::newRow("TDX without the module") << "no module" << noModule << noModule << false;
        const QString badOffset = "通达信的偏移地址 \"1G2B\" 无效，请在设置中测试通达信版本";
        QTest::newRow("offset not hexadecimal") << "offset 1G2B" << badOffset << badOffset << false;
        const QString thsNotRunning = "未找到运行中的同花顺，请先启动同花顺";
        QTest::newRow("no THS running") << "ths: none" << thsNotRunning << thsNotRunning << false;
        const QString thsUnreadable = "无法在配置的偏移地址读取同花顺的股票代码 (PID:200)，请在设置中测试同花顺版本";
        QTest::newRow("THS pointer to nowhere") << "ths: dangling" << thsUnreadable << thsUnreadable << false;
        const QString thsNoOffset = "尚未配置同花顺的偏移地址，请在设置中测试同花顺版本";
        QTest::newRow("switched to THS without offset") << "switch to ths" << thsNoOffset << thsNoOffset << false;
        QTest::newRow("a code that is not queried")
            << "code 830799" << "通达信显示的 830799 不是可查询的股票" << "正在跟随通达信 (PID:100)" << true;
        QTest::newRow("a queried code")
            << "code 600519" << "检测到股票代码变化:  -> 600519" << "正在跟随通达信 (PID:100)" << true;
    }
    void saysWhyNothingIsFollowed()
    {
        QFETCH(QString, setup);
        QFETCH(QString, statusText);
        QFETCH(QString, toolTip);
        QFETCH(bool, healthy);
        const bool ths = setup.startsWith("ths:");
        if (!ths && setup != "none" && setup != "ths only" && setup != "no module")
            fakes->addTdx();
        if (setup == "ths only" || setup == "ths: dangling" || setup == "switch to ths")
            fakes->addThs();
        if (setup == "no module")
            fakes->processes.addProcess(kTdxPid, "tdxw.exe", "/opt/tdx/tdxw.exe");
        if (setup == "garbage")
            fakes->showTdx("ab12cd");
        if (setup == "unopenable")
            fakes->processes.process(kTdxPid)->openable = false;
        if (setup == "read refused")
            fakes->processes.process(kTdxPid)->readRefused = true;
        if (setup.startsWith("offset "))
            StockApiConfig::instance()->setTdxOffsetAddr(setup.mid(7));
        if (setup.startsWith("code "))
            fakes->showTdx(setup.mid(5).toLatin1());
        if (setup == "ths: dangling") {
            const quint32 nowhere = 0x900000;
            fakes->processes.poke(kThsPid, kModuleBase + kOffset,
                                  bytesOf(QByteArray(reinterpret_cast<const char *>(&nowhere), 4)));
        }
        if (ths)
            ConfigManager::instance()->setCurrentSoftware("ths");

        makePage();
        check(true);
        QCOMPARE(status(*page), QStringLiteral("没有可查询的股票"));
        if (setup == "switch to ths") {
            page->onStockCodeChanged(); // follows TDX
            StockApiConfig::instance()->setThsOffsetAddr(QString());
            child<QPushButton>(*page, "currentSoftwareButton")->click(); // the poll goes on
        }
        page->onStockCodeChanged();
        QCOMPARE(status(*page), statusText);
        QCOMPARE(indicator()->toolTip(), toolTip);
        QCOMPARE(indicator()->styleSheet(), healthy ? kGreen : kAmber);

        // Said once: the ticks that find the same again touch nothing, and list at most once each.
        child<QLabel>(*page, "statusLabel")->setText("—");
        const int lists = fakes->processes.lists;
        for (int i = 0; i < 5; ++i)
            page->onStockCodeChanged();
        QCOMPARE(status(*page), QStringLiteral("—"));
        QCOMPARE(indicator()->styleSheet(), healthy ? kGreen : kAmber);
        QVERIFY2(fakes->processes.lists - lists <= 5, qPrintable(QString::number(fakes->processes.lists - lists)));
        if (healthy)
            QCOMPARE(fakes->processes.lists, lists);
    }

    // The reason is said again whenever it changes, and the indicator follows it.
    void saysTheNewReasonWhenItChanges()
    {
        makePage();
        check(true);
        page->onStockCodeChanged();
        QCOMPARE(status(*page), QStringLiteral("未找到运行中的通达信，请先启动通达信"));
        fakes->addTdx();
        fakes->showTdx("600519");
        page->onStockCodeChanged();
        QVERIFY(testsupport::waitFor([&] { return status(*page) == QStringLiteral("已更新 600519 综合信息"); }));
        QCOMPARE(indicator()->styleSheet(), kGreen);
        QCOMPARE(indicator()->toolTip(), QStringLiteral("正在跟随通达信 (PID:100)"));

        fakes->showTdx("ab12cd"); // another version of the program: nothing at the offset
        page->onStockCodeChanged();
        QCOMPARE(status(*page),
                 QStringLiteral("无法在配置的偏移地址读取通达信的股票代码 (PID:100)，请在设置中测试通达信版本"));
        QCOMPARE(indicator()->styleSheet(), kAmber);

        fakes->processes.removeProcess(kTdxPid);
        page->onStockCodeChanged();
        QCOMPARE(status(*page), QStringLiteral("未找到运行中的通达信，请先启动通达信"));
        QCOMPARE(indicator()->styleSheet(), kAmber);

        // Switched off and on: said afresh.
        check(false);
        QCOMPARE(indicator()->styleSheet(), stockrules::autoRefreshIndicatorStyle(false));
        check(true);
        page->onStockCodeChanged();
        QCOMPARE(status(*page), QStringLiteral("未找到运行中的通达信，请先启动通达信"));
    }

    void passesOverAnInstanceThatCannotBeOpened_data()
    {
        QTest::addColumn<bool>("refusedBeforeListing");
        QTest::newRow("refused when listed") << true;
        QTest::newRow("refused at the first read") << false;
    }
    void passesOverAnInstanceThatCannotBeOpened()
    {
        QFETCH(bool, refusedBeforeListing);
        fakes->addTdx(kTdxPid);
        fakes->addTdxWindow(kTdxPid);
        fakes->addTdx(101, "/opt/tdx2/tdxw.exe");
        fakes->showTdx("600519", 101);
        if (refusedBeforeListing)
            fakes->processes.process(kTdxPid)->openable = false;
        makePage();
        auto *chooser = child<QComboBox>(*page, "tdxInstanceComboBox");
        if (!refusedBeforeListing)
            fakes->processes.process(kTdxPid)->openable = false; // another user's from now on
        check(true);
        page->onStockCodeChanged();
        QVERIFY(testsupport::waitFor([&] { return status(*page) == QStringLiteral("已更新 600519 综合信息"); }));

        // The chooser shows the one followed; the other can be seen but not chosen.
        QCOMPARE(chooser->count(), 2);
        QCOMPARE(chooser->itemText(0), QStringLiteral("通达信金融终端 (PID:100) - 无法访问"));
        QCOMPARE(chooser->itemText(1), QStringLiteral("tdx2 (PID:101)"));
        auto *model = qobject_cast<QStandardItemModel *>(chooser->model());
        QVERIFY(model && !model->item(0)->isEnabled() && model->item(1)->isEnabled());
        QCOMPARE(chooser->currentIndex(), 1);
        QCOMPARE(indicator()->toolTip(), QStringLiteral("正在跟随通达信 (PID:101)"));
        QCOMPARE(indicator()->styleSheet(), kGreen);

        // An unchanged code costs one read of the instance followed, no process list.
        fakes->processes.reads.clear();
        const int lists = fakes->processes.lists;
        const int opens = fakes->processes.opens;
        for (int i = 0; i < 20; ++i)
            page->onStockCodeChanged();
        QCOMPARE(fakes->processes.lists, lists);
        QCOMPARE(fakes->processes.opens, opens);
        QVERIFY(fakes->processes.reads.size() >= 20);
        for (const auto &read : fakes->processes.reads)
            QCOMPARE(read.pid, 101u);
        QCOMPARE(status(*page), QStringLiteral("已更新 600519 综合信息"));
    }

    // Only refused ones run: said, and the poll lists no more often than while none runs.
    void onlyRefusedInstancesAreSaidOnce()
    {
        fakes->addTdx(kTdxPid);
        fakes->addTdx(101, "/opt/tdx2/tdxw.exe");
        fakes->processes.process(kTdxPid)->openable = false;
        fakes->processes.process(101)->openable = false;
        makePage();
        check(true);
        page->onStockCodeChanged();
        QCOMPARE(status(*page), QStringLiteral("无法访问通达信进程 (PID:100)：它属于其他用户或拒绝读取"));
        const int lists = fakes->processes.lists;
        for (int i = 0; i < 10; ++i)
            page->onStockCodeChanged();
        QVERIFY2(fakes->processes.lists - lists <= 10, qPrintable(QString::number(fakes->processes.lists - lists)));
        QCOMPARE(fakes->processes.opens, 0);

        // A readable one starting beside them is found without a restart.
        fakes->processes.removeProcess(kTdxPid);
        fakes->addTdx(102, "/opt/tdx3/tdxw.exe");
        fakes->showTdx("000858", 102);
        page->onStockCodeChanged();
        QVERIFY(testsupport::waitFor([&] { return status(*page) == QStringLiteral("已更新 000858 综合信息"); }));
        QCOMPARE(indicator()->toolTip(), QStringLiteral("正在跟随通达信 (PID:102)"));
    }

    // Instances that start after the lists were made: the chooser shows the one that is read.
    void chooserShowsTheInstanceRead()
    {
        makePage();
        check(true);
        page->onStockCodeChanged();
        fakes->processes.addProcess(10, "tdxw64.exe", "/opt/tdx64/tdxw64.exe");
        fakes->processes.addModule(10, "Viewthem64.dll", kModuleBase, 0x4000);
        fakes->showTdx("000858", 10);
        fakes->addTdx(20, "/opt/tdx/tdxw.exe"); // listed second, but found first by name
        fakes->showTdx("600519", 20);
        page->onStockCodeChanged();
        auto *chooser = child<QComboBox>(*page, "tdxInstanceComboBox");
        QCOMPARE(chooser->count(), 2);
        QCOMPARE(chooser->currentText(), QStringLiteral("tdx (PID:20)"));
        QCOMPARE(indicator()->toolTip(), QStringLiteral("正在跟随通达信 (PID:20)"));
        fakes->processes.reads.clear();
        page->onStockCodeChanged();
        fakes->processes.removeProcess(20); // detaches; the chosen one is gone, the other one is followed
        page->onStockCodeChanged();
        page->onStockCodeChanged();
        QCOMPARE(fakes->processes.reads.front().pid, 20u);
        QCOMPARE(fakes->processes.reads.back().pid, 10u);
        QCOMPARE(indicator()->toolTip(), QStringLiteral("正在跟随通达信 (PID:10)"));
    }

    void statusNamesOnlyProgramsInUse_data()
    {
        QTest::addColumn<QString>("software");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("running"); // "tdx", "ths", "both" or "none"
        QTest::addColumn<QString>("statusText");
        QTest::newRow("TDX chosen, not linked, no THS") << "tdx" << 0 << "tdx" << "就绪";
        QTest::newRow("TDX chosen, passed on to THS, no THS")
            << "tdx" << 1 << "tdx" << "已切换同花顺实例: 未找到同花顺进程";
        QTest::newRow("TDX chosen, not running") << "tdx" << 0 << "ths" << "已切换通达信实例: 未找到通达信进程";
        QTest::newRow("THS chosen, not linked, no TDX") << "ths" << 0 << "ths" << "就绪";
        QTest::newRow("THS chosen, passed on to TDX, no TDX")
            << "ths" << 2 << "ths" << "已切换通达信实例: 未找到通达信进程";
        QTest::newRow("THS chosen, TDX to THS mode, no TDX") << "ths" << 1 << "ths" << "联动模式已切换为: 通➜同 (通达信 ➜ 同花顺)";
    }
    void statusNamesOnlyProgramsInUse()
    {
        QFETCH(QString, software);
        QFETCH(int, mode);
        QFETCH(QString, running);
        QFETCH(QString, statusText);
        ConfigManager::instance()->setCurrentSoftware(software);
        ConfigManager::instance()->setLinkageMode(mode);
        if (running == "tdx" || running == "both")
            fakes->addTdx();
        if (running == "ths" || running == "both")
            fakes->addThs();
        makePage();
        QCOMPARE(status(*page), statusText);
        // Both lists were refreshed all the same.
        QCOMPARE(child<QComboBox>(*page, "tdxInstanceComboBox")->count(), running == "ths" ? 1 : 0);
        QCOMPARE(child<QComboBox>(*page, "thsInstanceComboBox")->count(), running == "tdx" ? 1 : 0);
    }

private:
    void makePage() { page = std::make_unique<StockAnalysisWidget>(fakes->processes, fakes->windows); }
    void check(bool on) { child<QCheckBox>(*page, "autoRefreshCheckBox")->setChecked(on); }
    QLabel *indicator() { return child<QLabel>(*page, "autoRefreshIndicator"); }

    DevServer server;
    std::string token;
    std::unique_ptr<FakePrograms> fakes;
    std::unique_ptr<StockAnalysisWidget> page;
    std::unique_ptr<testsupport::ModalAnswerer> answerer;
};

VELARIX_TEST_MAIN(TestFollowStatus)
#include "tst_followstatus.moc"
