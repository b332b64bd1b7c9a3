// StockCodeSender on the in-memory process and window fakes.

#include "linkage/stockcodesender.h"
#include "fakeplatform.h"

#include "basetestsupport.h"

#include <QSignalSpy>
#include <QtTest>

using platform::FakeProcessAccess;
using platform::FakeWindowSystem;

namespace {
const char *kThsClass = "Afx:00400000:b:00010011";
}

class TestStockCodeSender : public QObject {
    Q_OBJECT
private slots:
    void init();

    void tdxCodeForms_data();
    void tdxCodeForms();
    void tdxNeedsARunningTdx();
    void tdxHungWindowIsBounded();
    void tdxRegistrationFailure();

    void thsRecords_data();
    void thsRecords();
    void thsGoesToTheWindowOfItsProcess();
    void thsGoesToTheChosenInstance();
    void thsWithoutWindowLeavesNothing();
    void thsWithoutProcess_data();
    void thsWithoutProcess();
    void thsHungWindowKeepsTheRecord();

    void refusesInvalidCodes_data();
    void refusesInvalidCodes();

private:
    // A THS process with its main window; the handler logs the record it reads.
    void addThs(quint32 pid, uint64_t window);

    std::unique_ptr<FakeProcessAccess> processes;
    std::unique_ptr<FakeWindowSystem> windows;
    QList<QPair<quint32, QByteArray>> records; // pid, record read by that THS
};

void TestStockCodeSender::init()
{
    processes = std::make_unique<FakeProcessAccess>();
    windows = std::make_unique<FakeWindowSystem>();
    records.clear();
}

void TestStockCodeSender::addThs(quint32 pid, uint64_t window)
{
    processes->addProcess(pid, "hexin.exe");
    windows->addWindow(window, pid, "同花顺(v9.20) - 首页", kThsClass).handler =
        [this, pid](uint32_t message, uint64_t, uint64_t lParam) -> uint64_t {
        if (message == 0x490) {
            const std::vector<uint8_t> bytes = processes->peek(pid, lParam, 8);
            records.append({pid, QByteArray(reinterpret_cast<const char *>(bytes.data()), int(bytes.size()))});
        }
        return 1;
    };
}

void TestStockCodeSender::tdxCodeForms_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<quint64>("number");
    QTest::newRow("6") << "600519" << quint64(7600519);
    QTest::newRow("0") << "000001" << quint64(6000001);
    QTest::newRow("3") << "300750" << quint64(6300750);
    QTest::newRow("9") << "900901" << quint64(4900901);
    QTest::newRow("11") << "110030" << quint64(7110030);
    QTest::newRow("5") << "510300" << quint64(7510300);
    QTest::newRow("12") << "123001" << quint64(6123001);
    QTest::newRow("15") << "159915" << quint64(6159915);
    QTest::newRow("16: unchanged") << "161725" << quint64(161725);
    QTest::newRow("4: unchanged") << "430047" << quint64(430047);
    QTest::newRow("8: unchanged") << "830799" << quint64(830799);
}

void TestStockCodeSender::tdxCodeForms()
{
    QFETCH(QString, code);
    QFETCH(quint64, number);
    processes->addProcess(10, "tdxw64.exe");
    windows->addWindow(1, 10, "通达信", "TdxW");
    windows->addWindow(2, 30, "其他程序", "Other");
    StockCodeSender sender(*processes, *windows);
    QSignalSpy success(&sender, &StockCodeSender::sendSuccess);
    QVERIFY(sender.sendToTdx(code));
    QCOMPARE(success.count(), 1);
    QCOMPARE(success.at(0).at(0).toString(), QStringLiteral("通达信"));
    QCOMPARE(success.at(0).at(1).toString(), code); // as passed in, not the converted form
    QCOMPARE(windows->sent.size(), size_t(2));     // a broadcast: every window gets it
    for (const auto &sent : windows->sent) {
        QCOMPARE(sent.message, windows->registerMessage("Stock"));
        QCOMPARE(sent.wParam, number);
        QCOMPARE(sent.lParam, 0u);
    }
}

void TestStockCodeSender::tdxNeedsARunningTdx()
{
    processes->addProcess(20, "hexin.exe");
    windows->addWindow(1, 20, "通达信 同花顺", kThsClass);
    StockCodeSender sender(*processes, *windows);
    QSignalSpy failed(&sender, &StockCodeSender::sendFailed);
    QSignalSpy success(&sender, &StockCodeSender::sendSuccess);
    QVERIFY(!sender.sendToTdx(QStringLiteral("600519")));
    QCOMPARE(success.count(), 0);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(2).toString(), QStringLiteral("未找到通达信进程(tdxw.exe/tdxw64.exe)"));
    QVERIFY(windows->sent.empty());
}

void TestStockCodeSender::tdxHungWindowIsBounded()
{
    processes->addProcess(10, "tdxw.exe");
    windows->addWindow(1, 10, "通达信", "TdxW").hung = true;
    windows->addWindow(2, 30, "其他程序", "Other"); // answers, but is no TDX
    StockCodeSender sender(*processes, *windows);
    sender.setAnswerTimeout(250);
    QSignalSpy failed(&sender, &StockCodeSender::sendFailed);
    QVERIFY(!sender.sendToTdx(QStringLiteral("600519")));
    QCOMPARE(windows->sent.front().timeoutMs, 250);
    QCOMPARE(failed.at(0).at(2).toString(), QStringLiteral("通达信窗口未响应(超时250毫秒)"));

    windows->addWindow(3, 10, "通达信 第二窗口", "TdxW"); // one TDX window answering is enough
    QVERIFY(sender.sendToTdx(QStringLiteral("600519")));
}

void TestStockCodeSender::tdxRegistrationFailure()
{
    processes->addProcess(10, "tdxw.exe");
    windows->addWindow(1, 10, "通达信", "TdxW");
    windows->registerFails = true;
    StockCodeSender sender(*processes, *windows);
    QSignalSpy failed(&sender, &StockCodeSender::sendFailed);
    QVERIFY(!sender.sendToTdx(QStringLiteral("600519")));
    QVERIFY(failed.at(0).at(2).toString().startsWith(QStringLiteral("注册窗口消息失败，错误码: ")));
    QVERIFY(windows->sent.empty());
}

void TestStockCodeSender::thsRecords_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("market");
    QTest::newRow("6") << "600519" << 0x11;
    QTest::newRow("0") << "000001" << 0x21;
    QTest::newRow("3") << "300750" << 0x21;
    QTest::newRow("92") << "920001" << 0x97;
    QTest::newRow("11") << "110030" << 0x13;
    QTest::newRow("12") << "123001" << 0x23;
    QTest::newRow("5") << "510300" << 0x14;
    QTest::newRow("15") << "159915" << 0x24;
    QTest::newRow("16") << "161725" << 0x24;
    QTest::newRow("2: default") << "200002" << 0x21;
    QTest::newRow("8: default") << "830799" << 0x21;
}

void TestStockCodeSender::thsRecords()
{
    QFETCH(QString, code);
    QFETCH(int, market);
    addThs(20, 5);
    StockCodeSender sender(*processes, *windows);
    QSignalSpy success(&sender, &StockCodeSender::sendSuccess);
    QVERIFY(sender.sendToThs(code));
    QCOMPARE(success.count(), 1);
    QCOMPARE(success.at(0).at(0).toString(), QStringLiteral("同花顺"));
    QCOMPARE(records.size(), 1);
    // Seven bytes written into a zeroed block of eight: the text ends at the last byte.
    QCOMPARE(records[0].second, char(market) + code.toLatin1() + '\0');
    QCOMPARE(windows->sent.size(), size_t(1));
    QCOMPARE(windows->sent[0].message, 0x490u);
    QCOMPARE(windows->sent[0].wParam, 0u);
    QCOMPARE(processes->liveAllocations(20), size_t(0));
    QCOMPARE(processes->openHandles, 0);
}

void TestStockCodeSender::thsGoesToTheWindowOfItsProcess()
{
    processes->addProcess(30, "decoy");
    windows->addWindow(1, 30, "同花顺 decoy", kThsClass);   // another program's window, above
    windows->addWindow(2, 20, "同花顺 工具条", "ToolBar");   // THS, wrong class
    addThs(20, 3);
    StockCodeSender sender(*processes, *windows);
    QVERIFY(sender.sendToThs(QStringLiteral("600519")));
    QCOMPARE(windows->sent.size(), size_t(1));
    QCOMPARE(windows->sent[0].window, 3u);
}

void TestStockCodeSender::thsGoesToTheChosenInstance()
{
    addThs(20, 1);
    addThs(21, 2);
    StockCodeSender sender(*processes, *windows);
    sender.thsPid = 21;
    QVERIFY(sender.sendToThs(QStringLiteral("600519")));
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].first, 21u);
    QCOMPARE(windows->sent[0].window, 2u);
}

void TestStockCodeSender::thsWithoutWindowLeavesNothing()
{
    processes->addProcess(20, "hexin.exe");
    windows->addWindow(1, 20, "登录", "Dialog");
    StockCodeSender sender(*processes, *windows);
    QSignalSpy failed(&sender, &StockCodeSender::sendFailed);
    QVERIFY(!sender.sendToThs(QStringLiteral("600519")));
    QCOMPARE(failed.at(0).at(2).toString(), QStringLiteral("未找到同花顺窗口"));
    QCOMPARE(processes->liveAllocations(20), size_t(0));
    QCOMPARE(processes->openHandles, 0);
    QVERIFY(windows->sent.empty());
}

void TestStockCodeSender::thsWithoutProcess_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("openable");
    QTest::addColumn<quint32>("chosen");
    QTest::newRow("not running") << false << true << 0u;
    QTest::newRow("cannot be opened") << true << false << 0u;
    QTest::newRow("chosen instance gone") << true << true << 99u;
}

void TestStockCodeSender::thsWithoutProcess()
{
    QFETCH(bool, running);
    QFETCH(bool, openable);
    QFETCH(quint32, chosen);
    if (running) {
        addThs(20, 1);
        processes->process(20)->openable = openable;
    }
    StockCodeSender sender(*processes, *windows);
    sender.thsPid = chosen;
    QSignalSpy failed(&sender, &StockCodeSender::sendFailed);
    if (!openable)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Cannot open THS process"));
    QVERIFY(!sender.sendToThs(QStringLiteral("600519")));
    QCOMPARE(failed.at(0).at(2).toString(), QStringLiteral("未找到同花顺进程(hexin.exe)"));
    QVERIFY(windows->sent.empty());
}

void TestStockCodeSender::thsHungWindowKeepsTheRecord()
{
    addThs(20, 1);
    windows->window(1)->hung = true;
    StockCodeSender sender(*processes, *windows);
    QSignalSpy failed(&sender, &StockCodeSender::sendFailed);
    QVERIFY(!sender.sendToThs(QStringLiteral("600519")));
    QCOMPARE(failed.at(0).at(2).toString(), QStringLiteral("同花顺窗口未响应(超时1000毫秒)"));
    // It may read the record when it wakes up, so the block is left to it.
    QCOMPARE(processes->liveAllocations(20), size_t(1));
    QCOMPARE(processes->openHandles, 0);
}

void TestStockCodeSender::refusesInvalidCodes_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    const QString invalid = QStringLiteral("股票代码无效，应为6位数字: %1");
    QTest::newRow("empty") << "" << "股票代码为空";
    QTest::newRow("five digits") << "60051" << invalid.arg("60051");
    QTest::newRow("seven digits") << "6005190" << invalid.arg("6005190");
    QTest::newRow("letter") << "60051A" << invalid.arg("60051A");
    QTest::newRow("blank") << " 60051" << invalid.arg(" 60051");
    QTest::newRow("full-width digit") << "６00519" << invalid.arg("６00519");
}

void TestStockCodeSender::refusesInvalidCodes()
{
    QFETCH(QString, code);
    QFETCH(QString, message);
    processes->addProcess(10, "tdxw.exe");
    windows->addWindow(1, 10, "通达信", "TdxW");
    addThs(20, 2);
    StockCodeSender sender(*processes, *windows);
    QSignalSpy failed(&sender, &StockCodeSender::sendFailed);
    QVERIFY(!sender.sendToTdx(code));
    QVERIFY(!sender.sendToThs(code));
    QCOMPARE(failed.count(), 2);
    QCOMPARE(failed.at(0), (QVariantList{QStringLiteral("通达信"), code, message}));
    QCOMPARE(failed.at(1), (QVariantList{QStringLiteral("同花顺"), code, message}));
    QVERIFY(windows->sent.empty());
    QCOMPARE(processes->opens, 0);
}

VELARIX_BASE_TEST_MAIN(TestStockCodeSender)
#include "tst_stockcodesender.moc"
