// ProcessUtils on the in-memory process and window fakes.

#include "linkage/processutils.h"
#include "fakeplatform.h"

#include "basetestsupport.h"

#include <QtTest>

using platform::FakeProcessAccess;
using platform::FakeWindowSystem;

namespace {

const quint64 kModuleBase = 0x10000000;
const quint32 kOffset = 0x1A2B;
const quint64 kThsBuffer = 0x00500000;

std::vector<uint8_t> bytesOf(const QByteArray &data) { return {data.begin(), data.end()}; }

} // namespace

class TestProcessUtils : public QObject {
    Q_OBJECT
private slots:
    void init();

    void setOffset_data();
    void setOffset();
    void zeroOffsetOpensNothing();

    void decodesTdxCode_data();
    void decodesTdxCode();
    void decodesThsCode_data();
    void decodesThsCode();
    void readsThsPointerOncePerAttachment();
    void failedThsPointerReadDetaches();
    void readRefusalIsReportedOnce();

    void attachByNameTriesBothTdxNames_data();
    void attachByNameTriesBothTdxNames();
    void closesOldHandleBeforeOpening();
    void chosenPidIsTheOnlyOneTried();
    void chosenThsPidIsIndependentOfTdx();
    void missingModuleDetaches_data();
    void missingModuleDetaches();
    void unknownArchitectureDetaches();
    void resetKeepsChosenPids();

    void listsInstancesWithTitles();
    void refusedInstanceIsPassedOverUntilItEnds();
    void readFailureTellsWhy_data();
    void readFailureTellsWhy();
    void listFailureGivesEmptyList();

private:
    void addTdx(quint32 pid, const char *name = "tdxw64.exe", platform::Bitness bits = platform::Bitness::Bits64);
    void addThs(quint32 pid);

    std::unique_ptr<FakeProcessAccess> processes;
    std::unique_ptr<FakeWindowSystem> windows;
};

void TestProcessUtils::init()
{
    processes = std::make_unique<FakeProcessAccess>();
    windows = std::make_unique<FakeWindowSystem>();
}

void TestProcessUtils::addTdx(quint32 pid, const char *name, platform::Bitness bits)
{
    auto &p = processes->addProcess(pid, name, std::string("/opt/tdx/") + name);
    p.bitness = bits;
    processes->addModule(pid, bits == platform::Bitness::Bits32 ? "Viewthem.dll" : "Viewthem64.dll", kModuleBase,
                         0x4000);
    processes->poke(pid, kModuleBase + kOffset, bytesOf("600519"));
}

void TestProcessUtils::addThs(quint32 pid)
{
    processes->addProcess(pid, "hexin.exe", "/opt/ths/hexin.exe");
    processes->addModule(pid, "hexin.exe", kModuleBase, 0x4000);
    const quint32 pointer = quint32(kThsBuffer);
    processes->poke(pid, kModuleBase + kOffset, bytesOf(QByteArray(reinterpret_cast<const char *>(&pointer), 4)));
    processes->process(pid)->regions[kThsBuffer] = bytesOf(QByteArray("\x11" "600519", 8));
}

void TestProcessUtils::setOffset_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<quint32>("stored");
    QTest::newRow("hex") << "1A2B" << true << 0x1A2Bu;
    QTest::newRow("lower case") << "ff00" << true << 0xFF00u;
    QTest::newRow("largest") << "FFFFFFFF" << true << 0xFFFFFFFFu;
    QTest::newRow("beyond F") << "1G2B" << false << 0u;
    QTest::newRow("empty") << "" << false << 0u;
    QTest::newRow("too large") << "100000000" << false << 0u;
}

void TestProcessUtils::setOffset()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(quint32, stored);
    ProcessUtils utils(*processes, *windows);
    utils.setTdxOffset(QStringLiteral("10"));
    utils.setThsOffset(QStringLiteral("10"));
    QCOMPARE(utils.setTdxOffset(text), ok);
    QCOMPARE(utils.setThsOffset(text), ok);
    QCOMPARE(utils.tdxOffsetValue(), stored);
    QCOMPARE(utils.thsOffsetValue(), stored);
}

void TestProcessUtils::zeroOffsetOpensNothing()
{
    addTdx(10);
    addThs(20);
    ProcessUtils utils(*processes, *windows);
    QString code;
    QVERIFY(!utils.readTdxStockCode(&code));
    QVERIFY(!utils.readThsStockCode(&code));
    QCOMPARE(processes->opens, 0);
}

void TestProcessUtils::decodesTdxCode_data()
{
    QTest::addColumn<QByteArray>("memory");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("code");
    QTest::newRow("six digits") << QByteArray("600519") << true << "600519";
    QTest::newRow("blank and five digits") << QByteArray(" 60051") << false << "60051";
    QTest::newRow("five digits and zero") << QByteArray("60051\0", 6) << false << "60051";
    QTest::newRow("letter") << QByteArray("60051A") << false << "60051A";
    QTest::newRow("invalid UTF-8 byte") << QByteArray("\xff" "60051") << false << QString(QChar(0xFFFD)) + "60051";
    QTest::newRow("empty") << QByteArray(6, '\0') << false << "";
}

void TestProcessUtils::decodesTdxCode()
{
    QFETCH(QByteArray, memory);
    QFETCH(bool, valid);
    QFETCH(QString, code);
    addTdx(10);
    processes->poke(10, kModuleBase + kOffset, bytesOf(memory + "99")); // bytes beyond six are not read
    ProcessUtils utils(*processes, *windows);
    QVERIFY(utils.setTdxOffset(QString::number(kOffset, 16)));
    QString read;
    QCOMPARE(utils.readTdxStockCode(&read), valid);
    QCOMPARE(read, code);
    QCOMPARE(utils.isTdxAttached(), valid); // an invalid code detaches
    QCOMPARE(processes->openHandles, valid ? 1 : 0);
}

void TestProcessUtils::decodesThsCode_data()
{
    QTest::addColumn<QByteArray>("memory");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("code");
    QTest::newRow("market byte, six digits, zero") << QByteArray("\x11" "600519\0", 8) << true << "600519";
    QTest::newRow("market byte that is no UTF-8") << QByteArray("\x97" "920001\0", 8) << true << "920001";
    QTest::newRow("eight non-zero bytes") << QByteArray("\x21" "0000019") << false << "0000019";
    QTest::newRow("non-ASCII digit") << QByteArray("\x21\xd9\xa0" "00519", 8) << false
                                     << QString(QChar(0x0660)) + "00519";
    QTest::newRow("zero market byte") << QByteArray("\0" "600519\0", 8) << false << "";
    QTest::newRow("five digits") << QByteArray("\x21" "00001\0\0", 8) << false << "00001";
}

void TestProcessUtils::decodesThsCode()
{
    QFETCH(QByteArray, memory);
    QFETCH(bool, valid);
    QFETCH(QString, code);
    addThs(20);
    processes->poke(20, kThsBuffer, bytesOf(memory));
    ProcessUtils utils(*processes, *windows);
    QVERIFY(utils.setThsOffset(QString::number(kOffset, 16)));
    QString read;
    QCOMPARE(utils.readThsStockCode(&read), valid);
    QCOMPARE(read, code);
    QCOMPARE(processes->openHandles, valid ? 1 : 0);
}

void TestProcessUtils::readsThsPointerOncePerAttachment()
{
    addThs(20);
    ProcessUtils utils(*processes, *windows);
    QVERIFY(utils.setThsOffset(QString::number(kOffset, 16)));
    QString code;
    auto pointerReads = [&] {
        return std::count_if(processes->reads.begin(), processes->reads.end(),
                             [](const FakeProcessAccess::Read &r) { return r.address == kModuleBase + kOffset; });
    };
    for (int i = 0; i < 3; ++i)
        QVERIFY(utils.readThsStockCode(&code));
    QCOMPARE(pointerReads(), 1);
    QCOMPARE(processes->opens, 1);

    // An invalid code detaches; the next attachment follows the pointer again.
    processes->poke(20, kThsBuffer, bytesOf(QByteArray("\x11" "60051\0\0", 8)));
    QVERIFY(!utils.readThsStockCode(&code));
    processes->poke(20, kThsBuffer, bytesOf(QByteArray("\x11" "000001\0", 8)));
    QVERIFY(utils.readThsStockCode(&code));
    QCOMPARE(code, QStringLiteral("000001"));
    QCOMPARE(pointerReads(), 2);
    QCOMPARE(processes->opens, 2);
}

void TestProcessUtils::failedThsPointerReadDetaches()
{
    addThs(20);
    ProcessUtils utils(*processes, *windows);
    QVERIFY(utils.setThsOffset(QStringLiteral("7FFFFFF0"))); // outside every region
    QString code;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^ReadProcessMemory failed. Error:"));
    QVERIFY(!utils.readThsStockCode(&code));
    QCOMPARE(processes->openHandles, 0);
}

namespace {
QStringList g_warnings;
void recordWarning(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtWarningMsg)
        g_warnings.append(text);
}
} // namespace

void TestProcessUtils::readRefusalIsReportedOnce()
{
    addTdx(10);
    processes->process(10)->readRefused = true;
    ProcessUtils utils(*processes, *windows);
    QVERIFY(utils.setTdxOffset(QString::number(kOffset, 16)));
    g_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordWarning);
    QString code;
    for (int tick = 0; tick < 3; ++tick)
        QVERIFY(!utils.readTdxStockCode(&code));
    qInstallMessageHandler(previous);
    QCOMPARE(g_warnings.size(), 1);
    QVERIFY(g_warnings[0].startsWith(QStringLiteral("Reading process 10 refused:")));
    QCOMPARE(processes->openHandles, 0);
    QCOMPARE(processes->opens, 3); // every tick tries again
}

void TestProcessUtils::attachByNameTriesBothTdxNames_data()
{
    QTest::addColumn<QStringList>("running");
    QTest::addColumn<quint32>("attached");
    QTest::newRow("only tdxw64.exe") << QStringList{"tdxw64.exe"} << 11u;
    QTest::newRow("only tdxw.exe") << QStringList{"tdxw.exe"} << 11u;
    QTest::newRow("both: tdxw.exe first") << QStringList{"tdxw64.exe", "TdxW.exe"} << 12u;
    QTest::newRow("none") << QStringList{"hexin.exe"} << 0u;
}

void TestProcessUtils::attachByNameTriesBothTdxNames()
{
    QFETCH(QStringList, running);
    QFETCH(quint32, attached);
    quint32 pid = 11;
    for (const QString &name : running)
        addTdx(pid++, qPrintable(name));
    ProcessUtils utils(*processes, *windows);
    QCOMPARE(utils.attachTdx(0), attached != 0);
    QVERIFY(utils.setTdxOffset(QString::number(kOffset, 16)));
    QString code;
    QCOMPARE(utils.readTdxStockCode(&code), attached != 0);
    if (attached)
        QCOMPARE(processes->reads.back().pid, attached);
}

void TestProcessUtils::closesOldHandleBeforeOpening()
{
    addTdx(10);
    addThs(20);
    ProcessUtils utils(*processes, *windows);
    QVERIFY(utils.attachTdx(0));
    QVERIFY(utils.attachTdx(0));
    utils.tdxPid = 10;
    QVERIFY(utils.attachTdx(0));
    QVERIFY(utils.attachThs(0));
    QVERIFY(utils.attachThs(20));
    QCOMPARE(processes->openHandles, 2);
    utils.reset();
    QCOMPARE(processes->openHandles, 0);
    {
        ProcessUtils other(*processes, *windows);
        QVERIFY(other.attachThs(0));
        QCOMPARE(processes->openHandles, 1);
    }
    QCOMPARE(processes->openHandles, 0); // the destructor closes
}

void TestProcessUtils::chosenPidIsTheOnlyOneTried()
{
    addTdx(10, "tdxw.exe");
    ProcessUtils utils(*processes, *windows);
    utils.tdxPid = 99; // chosen, then ended
    QVERIFY(utils.setTdxOffset(QString::number(kOffset, 16)));
    QString code;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Cannot open process 99"));
    QVERIFY(!utils.readTdxStockCode(&code));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Cannot open process 99"));
    QVERIFY(!utils.readTdxStockCode(&code));
    QCOMPARE(processes->opens, 0);
    utils.tdxPid = 0;
    QVERIFY(utils.readTdxStockCode(&code));
}

void TestProcessUtils::chosenThsPidIsIndependentOfTdx()
{
    addThs(20);
    addThs(21);
    processes->poke(21, kThsBuffer, bytesOf(QByteArray("\x21" "000002\0", 8)));
    ProcessUtils utils(*processes, *windows);
    utils.tdxPid = 20;
    utils.thsPid = 21;
    QVERIFY(utils.setThsOffset(QString::number(kOffset, 16)));
    QString code;
    QVERIFY(utils.readThsStockCode(&code));
    QCOMPARE(code, QStringLiteral("000002"));
}

void TestProcessUtils::missingModuleDetaches_data()
{
    QTest::addColumn<int>("bits"); // of the process
    QTest::addColumn<QString>("module"); // the module it has
    QTest::addColumn<QString>("wanted");
    QTest::newRow("32-bit without Viewthem.dll") << 32 << "Viewthem64.dll" << "Viewthem.dll";
    QTest::newRow("64-bit without Viewthem64.dll") << 64 << "Viewthem.dll" << "Viewthem64.dll";
}

void TestProcessUtils::missingModuleDetaches()
{
    QFETCH(int, bits);
    QFETCH(QString, module);
    QFETCH(QString, wanted);
    auto &p = processes->addProcess(10, "tdxw.exe");
    p.bitness = bits == 32 ? platform::Bitness::Bits32 : platform::Bitness::Bits64;
    processes->addModule(10, module.toStdString(), kModuleBase, 0x100);
    ProcessUtils utils(*processes, *windows);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\"?" + wanted + "\"? not found in process"));
    QVERIFY(!utils.attachTdx(0));
    QCOMPARE(processes->openHandles, 0);
}

void TestProcessUtils::unknownArchitectureDetaches()
{
    addTdx(10);
    processes->process(10)->bitness = platform::Bitness::Unknown;
    ProcessUtils utils(*processes, *windows);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Cannot determine process architecture"));
    QVERIFY(!utils.attachTdx(0));
    QCOMPARE(processes->openHandles, 0);
}

void TestProcessUtils::resetKeepsChosenPids()
{
    addTdx(10);
    ProcessUtils utils(*processes, *windows);
    utils.tdxPid = 10;
    utils.thsPid = 20;
    QVERIFY(utils.setTdxOffset(QString::number(kOffset, 16)));
    QString code;
    QVERIFY(utils.readTdxStockCode(&code));
    utils.reset();
    QCOMPARE(utils.tdxPid, 10u);
    QCOMPARE(utils.thsPid, 20u);
    QCOMPARE(utils.tdxOffsetValue(), 0u);
    QCOMPARE(processes->openHandles, 0);
    QVERIFY(!utils.readTdxStockCode(&code)); // no offset until set again
}

void TestProcessUtils::listsInstancesWithTitles()
{
    addTdx(10, "tdxw.exe");
    addTdx(11, "tdxw64.exe");
    addThs(20);
    processes->process(11)->openable = false; // path unreadable
    windows->addWindow(1, 10, "行情", "Tool");                        // no program name
    windows->addWindow(2, 10, "通达信金融终端 V7", "TdxW", false);     // hidden
    windows->addWindow(3, 10, "通达信金融终端", "TdxW");
    windows->addWindow(4, 11, "通达信 二", "TdxW");
    windows->addWindow(5, 20, "通达信 - 同花顺", "Afx:1");
    ProcessUtils utils(*processes, *windows);

    const QList<ProcessInfo> tdx = utils.findTdxProcesses();
    QCOMPARE(tdx.size(), 2);
    QCOMPARE(tdx[0].pid, 10u);
    QCOMPARE(tdx[0].title, QStringLiteral("通达信金融终端"));
    QCOMPARE(tdx[0].path, QStringLiteral("/opt/tdx/tdxw.exe"));
    QCOMPARE(tdx[1].pid, 11u);
    QCOMPARE(tdx[1].title, QStringLiteral("通达信 二"));
    QCOMPARE(tdx[1].path, QString());
    QVERIFY(tdx[0].accessible);
    QVERIFY(!tdx[1].accessible);

    const QList<ProcessInfo> ths = utils.findThsProcesses();
    QCOMPARE(ths.size(), 1);
    QCOMPARE(ths[0].title, QStringLiteral("通达信 - 同花顺"));
    QCOMPARE(processes->openHandles, 0);
}

void TestProcessUtils::refusedInstanceIsPassedOverUntilItEnds()
{
    addTdx(10, "tdxw.exe");
    addTdx(11, "tdxw.exe");
    processes->poke(11, kModuleBase + kOffset, bytesOf("000858"));
    processes->process(10)->openable = false;
    ProcessUtils utils(*processes, *windows);
    QVERIFY(utils.setTdxOffset(QString::number(kOffset, 16)));
    g_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordWarning);
    QString code;
    QVERIFY(utils.readTdxStockCode(&code)); // by name: the next one
    QCOMPARE(code, QStringLiteral("000858"));
    QCOMPARE(utils.tdxProcessPid(), 11u);
    QVERIFY(utils.isRefused(10));
    utils.tdxPid = 10; // chosen all the same: refused at once, without trying again
    for (int i = 0; i < 3; ++i) {
        QVERIFY(!utils.attachTdx(0));
        QCOMPARE(utils.tdxFailure(), ProcessUtils::ReadFailure::Refused);
    }
    qInstallMessageHandler(previous);
    QCOMPARE(g_warnings.size(), 1); // said once
    QVERIFY(g_warnings[0].startsWith(QStringLiteral("Cannot open process 10 ")));
    QCOMPARE(utils.tdxProcessPid(), 10u);

    // It ends; a process that gets its pid later is another one.
    processes->removeProcess(10);
    QCOMPARE(utils.findTdxProcesses().size(), 1);
    QVERIFY(!utils.isRefused(10));
    addTdx(10, "tdxw.exe");
    const QList<ProcessInfo> list = utils.findTdxProcesses();
    QCOMPARE(list.size(), 2);
    QVERIFY(list[0].accessible && list[1].accessible);
    QVERIFY(utils.readTdxStockCode(&code));
    QCOMPARE(code, QStringLiteral("600519"));
}

void TestProcessUtils::readFailureTellsWhy_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("failure");
    using F = ProcessUtils::ReadFailure;
    QTest::newRow("read") << "" << int(F::None);
    QTest::newRow("no offset") << "no offset" << int(F::NoOffset);
    QTest::newRow("none running") << "none" << int(F::NotRunning);
    QTest::newRow("chosen one ended") << "ended" << int(F::NotRunning);
    QTest::newRow("may not be opened") << "unopenable" << int(F::Refused);
    QTest::newRow("memory may not be read") << "read refused" << int(F::Refused);
    QTest::newRow("module missing") << "no module" << int(F::NoModule);
    QTest::newRow("no code at the offset") << "garbage" << int(F::Unreadable);
    QTest::newRow("offset outside the module") << "far offset" << int(F::Unreadable);
}

void TestProcessUtils::readFailureTellsWhy()
{
    QFETCH(QString, setup);
    QFETCH(int, failure);
    if (setup == "no module")
        processes->addProcess(10, "tdxw.exe");
    else if (setup != "none")
        addTdx(10, "tdxw.exe");
    if (setup == "unopenable")
        processes->process(10)->openable = false;
    if (setup == "read refused")
        processes->process(10)->readRefused = true;
    if (setup == "garbage")
        processes->poke(10, kModuleBase + kOffset, bytesOf("60-519"));
    ProcessUtils utils(*processes, *windows);
    if (setup == "ended")
        utils.tdxPid = 99;
    if (setup != "no offset")
        QVERIFY(utils.setTdxOffset(QString::number(setup == "far offset" ? 0x9000 : kOffset, 16)));
    QString code;
    const QtMessageHandler previous = qInstallMessageHandler(recordWarning); // developer lines: not looked at here
    const bool read = utils.readTdxStockCode(&code);
    qInstallMessageHandler(previous);
    QCOMPARE(read, failure == int(ProcessUtils::ReadFailure::None));
    QCOMPARE(int(utils.tdxFailure()), failure);
    QCOMPARE(utils.tdxProcessPid(), setup == "none" || setup == "no offset" ? 0u : setup == "ended" ? 99u : 10u);
}

void TestProcessUtils::listFailureGivesEmptyList()
{
    addTdx(10);
    processes->listFails = true;
    ProcessUtils utils(*processes, *windows);
    QVERIFY(utils.findTdxProcesses().isEmpty());
    QVERIFY(!utils.attachTdx(0));
}

VELARIX_BASE_TEST_MAIN(TestProcessUtils)
#include "tst_processutils.moc"
