// The linkage against real fake trading programs: processes, memory and X11 windows.

#include "linkage/processutils.h"
#include "linkage/stockcodesender.h"
#include "platform/processaccess.h"
#include "platform/windowsystem.h"

#include "fixtureprocess.h"
#include "testsupport.h"
#include "tradingprograms.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include <cerrno>

#include <sys/ptrace.h>
#include <sys/wait.h>

namespace {

// Whether any mapping of the process contains the address.
bool isMapped(quint32 pid, quint64 address)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QList<QByteArray> range = line.split(' ').value(0).split('-');
        if (range.size() == 2 && address >= range[0].toULongLong(nullptr, 16) &&
            address < range[1].toULongLong(nullptr, 16))
            return true;
    }
    return false;
}

const ProcessInfo *findPid(const QList<ProcessInfo> &list, quint32 pid)
{
    for (const ProcessInfo &info : list)
        if (info.pid == pid)
            return &info;
    return nullptr;
}

} // namespace

class TestLinkageX11 : public QObject {
    Q_OBJECT
private slots:
    void listsTwoTdxInstancesWithTitles();
    void readsTdxCodeAndFollowsChanges();
    void attachesByNameToTheOnly64BitTdx();
    void readsThsCodeBehindItsPointer();
    void sendsToTdxAndReadsItBack();
    void hungTdxWindowDoesNotBlock();
    void sendsToThsProcessWindowOnly();
    void sendsToChosenThsInstance();
    void refusedAttachIsReported();
    void allocatesInABusyProcess();
};

void TestLinkageX11::listsTwoTdxInstancesWithTitles()
{
    FixtureProcess first, second, hidden, decoy;
    QVERIFY(first.start(QStringLiteral("tdxw.exe"), {QStringLiteral("--title"), QStringLiteral("通达信金融终端 甲")}));
    QVERIFY(second.start(QStringLiteral("tdxw64.exe"), {QStringLiteral("--title"), QStringLiteral("通达信 乙")}));
    QVERIFY(hidden.start(QStringLiteral("tdxw.exe")));
    QVERIFY(decoy.start(QStringLiteral("decoy"))); // a matching title in another process
    QVERIFY(!hidden.command(QStringLiteral("hide"), QStringLiteral("hidden")).isEmpty());

    ProcessUtils utils;
    const QList<ProcessInfo> list = utils.findTdxProcesses();
    const ProcessInfo *a = findPid(list, first.pid());
    const ProcessInfo *b = findPid(list, second.pid());
    const ProcessInfo *c = findPid(list, hidden.pid());
    QVERIFY(a && b && c);
    QCOMPARE(a->title, QStringLiteral("通达信金融终端 甲"));
    QCOMPARE(b->title, QStringLiteral("通达信 乙"));
    QCOMPARE(c->title, QString()); // no visible window
    QCOMPARE(a->path, FixtureProcess::path(QStringLiteral("tdxw.exe")));
    QCOMPARE(b->path, FixtureProcess::path(QStringLiteral("tdxw64.exe")));
    QVERIFY(!findPid(utils.findThsProcesses(), first.pid()));
}

void TestLinkageX11::readsTdxCodeAndFollowsChanges()
{
    FixtureProcess tdx;
    QVERIFY(tdx.start(QStringLiteral("tdxw64.exe")));
    ProcessUtils utils;
    utils.tdxPid = tdx.pid();
    QVERIFY(utils.setTdxOffset(tdx.offset()));
    QString code;
    QVERIFY(utils.readTdxStockCode(&code));
    QCOMPARE(code, QStringLiteral("000001"));

    tdx.command(QStringLiteral("code 600519"), QStringLiteral("code"));
    QVERIFY(utils.readTdxStockCode(&code));
    QCOMPARE(code, QStringLiteral("600519"));
    QVERIFY(utils.isTdxAttached()); // the handle stays open between reads

    tdx.command(QStringLiteral("code 60051"), QStringLiteral("code"));
    QVERIFY(!utils.readTdxStockCode(&code));
    QVERIFY(!utils.isTdxAttached());
}

void TestLinkageX11::attachesByNameToTheOnly64BitTdx()
{
    FixtureProcess tdx;
    QVERIFY(tdx.start(QStringLiteral("tdxw64.exe")));
    // By name the first TDX on the machine is taken: it has to be ours.
    VELARIX_VERIFY_NO_OTHER_PROGRAM(testsupport::tdxProgramNames(), tdx.pid());
    QVERIFY(!tdx.command(QStringLiteral("code 300750"), QStringLiteral("code")).isEmpty());
    ProcessUtils utils;
    QVERIFY(utils.setTdxOffset(tdx.offset()));
    QVERIFY(utils.attachTdx(0));
    QString code;
    QVERIFY(utils.readTdxStockCode(&code));
    VELARIX_VERIFY_NO_OTHER_PROGRAM(testsupport::tdxProgramNames(), tdx.pid());
    QCOMPARE(code, QStringLiteral("300750"));
}

void TestLinkageX11::readsThsCodeBehindItsPointer()
{
    FixtureProcess ths;
    QVERIFY(ths.start(QStringLiteral("hexin.exe")));
    ProcessUtils utils;
    utils.thsPid = ths.pid();
    QVERIFY(utils.setThsOffset(ths.offset()));
    QString code;
    QVERIFY(utils.readThsStockCode(&code));
    QCOMPARE(code, QStringLiteral("000001"));

    ths.command(QStringLiteral("code 600519 11"), QStringLiteral("code"));
    QVERIFY(utils.readThsStockCode(&code));
    QCOMPARE(code, QStringLiteral("600519"));

    // The program moves its buffer: the cached address is stale, that read fails and
    // detaches, and the next one follows the pointer again.
    QVERIFY(!ths.command(QStringLiteral("move"), QStringLiteral("moved")).isEmpty());
    QVERIFY(!utils.readThsStockCode(&code));
    QVERIFY(utils.readThsStockCode(&code));
    QCOMPARE(code, QStringLiteral("600519"));
}

void TestLinkageX11::sendsToTdxAndReadsItBack()
{
    FixtureProcess tdx;
    QVERIFY(tdx.start(QStringLiteral("tdxw.exe")));
    StockCodeSender sender;
    QSignalSpy success(&sender, &StockCodeSender::sendSuccess);
    QVERIFY(sender.sendToTdx(QStringLiteral("600519")));
    QCOMPARE(success.count(), 1);
    QCOMPARE(tdx.waitLine(QStringLiteral("stock")), QStringLiteral("stock 7600519 600519"));

    ProcessUtils utils;
    utils.tdxPid = tdx.pid();
    QVERIFY(utils.setTdxOffset(tdx.offset()));
    QString code;
    QVERIFY(utils.readTdxStockCode(&code));
    QCOMPARE(code, QStringLiteral("600519"));
}

void TestLinkageX11::hungTdxWindowDoesNotBlock()
{
    // The hang lasts far beyond the answer time-out, so a loaded machine does not close the gap.
    const int hangMs = 1500;
    FixtureProcess tdx;
    QVERIFY(tdx.start(QStringLiteral("tdxw.exe")));
    QVERIFY(!tdx.command(QStringLiteral("hang %1").arg(hangMs), QStringLiteral("hanging")).isEmpty());
    StockCodeSender sender;
    sender.setAnswerTimeout(200);
    QSignalSpy failed(&sender, &StockCodeSender::sendFailed);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!sender.sendToTdx(QStringLiteral("000001")));
    const qint64 elapsed = timer.elapsed();
    // Back while the program still hangs: it has not said it is awake.
    tdx.process().waitForReadyRead(0);
    QVERIFY2(tdx.lines().filter(QStringLiteral("awake")).isEmpty(), qPrintable(QString::number(elapsed)));
    QVERIFY2(elapsed < hangMs, qPrintable(QString::number(elapsed)));
    QCOMPARE(failed.count(), 1);
    QVERIFY(failed.at(0).at(2).toString().contains(QStringLiteral("未响应")));
    // Once awake it handles the late message; nothing of ours is left waiting for it.
    QVERIFY(!tdx.waitLine(QStringLiteral("stock"), hangMs + 5000).isEmpty());
}

void TestLinkageX11::sendsToThsProcessWindowOnly()
{
    FixtureProcess ths, decoy;
    QVERIFY(ths.start(QStringLiteral("hexin.exe")));
    // Started last, the decoy's window (same title and class) lies above the THS window.
    QVERIFY(decoy.start(QStringLiteral("decoy")));
    // None chosen: the record goes into the first THS on the machine, which has to be ours.
    VELARIX_VERIFY_NO_OTHER_PROGRAM(testsupport::thsProgramNames(), ths.pid());

    StockCodeSender sender;
    QSignalSpy success(&sender, &StockCodeSender::sendSuccess);
    QVERIFY(sender.sendToThs(QStringLiteral("300750")));
    QCOMPARE(success.count(), 1);
    const QString record = ths.waitLine(QStringLiteral("record"));
    QVERIFY2(record.startsWith(QStringLiteral("record 21 300750 at ")), qPrintable(record));
    const quint64 block = record.section(QLatin1Char(' '), -1).toULongLong(nullptr, 16);
    QVERIFY(block != 0);
    QVERIFY(!isMapped(ths.pid(), block));

    // A message after ours is answered, so anything of ours would have arrived before it.
    uint64_t result = 1;
    QCOMPARE(platform::WindowSystem::system().sendMessage(decoy.window(), 4242, 0, 0, 1000, &result),
             platform::SendStatus::Answered);
    QCOMPARE(decoy.waitLine(QStringLiteral("got")), QStringLiteral("got 4242 0 0"));
    QCOMPARE(decoy.lines().filter(QStringLiteral("got")).size(), 1);

    // The program keeps running after the injected calls and shows the code sent.
    ProcessUtils utils;
    utils.thsPid = ths.pid();
    QVERIFY(utils.setThsOffset(ths.offset()));
    QString code;
    QVERIFY(utils.readThsStockCode(&code));
    QCOMPARE(code, QStringLiteral("300750"));
    QVERIFY(!ths.command(QStringLiteral("code 600000"), QStringLiteral("code")).isEmpty());
}

void TestLinkageX11::sendsToChosenThsInstance()
{
    FixtureProcess first, second;
    QVERIFY(first.start(QStringLiteral("hexin.exe")));
    QVERIFY(second.start(QStringLiteral("hexin.exe")));
    StockCodeSender sender;
    sender.thsPid = second.pid();
    QVERIFY(sender.sendToThs(QStringLiteral("600000")));
    QVERIFY(second.waitLine(QStringLiteral("record")).startsWith(QStringLiteral("record 11 600000")));
    QVERIFY(first.waitLine(QStringLiteral("record"), 100).isEmpty());
}

void TestLinkageX11::refusedAttachIsReported()
{
    FixtureProcess ths;
    QVERIFY(ths.start(QStringLiteral("hexin.exe")));
    // A process that someone already traces cannot be attached to.
    QCOMPARE(ptrace(PTRACE_SEIZE, pid_t(ths.pid()), nullptr, nullptr), 0L);

    auto handle = platform::ProcessAccess::system().open(ths.pid(), platform::ProcessAccess::ReadWrite);
    QVERIFY(handle);
    QCOMPARE(handle->allocate(8), 0u);
    QCOMPARE(handle->lastError(), EPERM);
    QVERIFY2(QString::fromStdString(handle->lastErrorText()).contains(QStringLiteral("refused")),
             handle->lastErrorText().c_str());

    StockCodeSender sender;
    sender.thsPid = ths.pid();
    QSignalSpy failed(&sender, &StockCodeSender::sendFailed);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Allocation in THS failed:.*refused")));
    QVERIFY(!sender.sendToThs(QStringLiteral("600519")));
    QCOMPARE(failed.at(0).at(2).toString(), QStringLiteral("在分配内存失败，错误码: %1").arg(EPERM));
    QVERIFY(ths.lines().filter(QStringLiteral("record")).isEmpty());

    QCOMPARE(ptrace(PTRACE_INTERRUPT, pid_t(ths.pid()), nullptr, nullptr), 0L);
    int status = 0;
    QCOMPARE(waitpid(pid_t(ths.pid()), &status, __WALL), pid_t(ths.pid()));
    QCOMPARE(ptrace(PTRACE_DETACH, pid_t(ths.pid()), nullptr, nullptr), 0L);
    QVERIFY(!ths.command(QStringLiteral("code 600000"), QStringLiteral("code")).isEmpty());
}

void TestLinkageX11::allocatesInABusyProcess()
{
    FixtureProcess tdx;
    QVERIFY(tdx.start(QStringLiteral("tdxw64.exe")));
    QVERIFY(!tdx.command(QStringLiteral("spin 300"), QStringLiteral("spinning")).isEmpty());

    // Not inside a system call: the injected call needs an instruction of its own.
    auto handle = platform::ProcessAccess::system().open(tdx.pid(), platform::ProcessAccess::ReadWrite);
    QVERIFY(handle);
    const uint64_t block = handle->allocate(64);
    QVERIFY2(block != 0, handle->lastErrorText().c_str());
    QVERIFY(isMapped(tdx.pid(), block));
    const char data[] = "record";
    QCOMPARE(handle->write(block, data, sizeof data), sizeof data);
    char back[sizeof data] = {};
    QCOMPARE(handle->read(block, back, sizeof back), sizeof back);
    QCOMPARE(QByteArray(back), QByteArray(data));
    QVERIFY(handle->release(block, 64));
    QVERIFY(!isMapped(tdx.pid(), block));

    // It goes on where it was: finishes its work and answers commands.
    QVERIFY(!tdx.waitLine(QStringLiteral("awake")).isEmpty());
    QVERIFY(!tdx.command(QStringLiteral("code 600519"), QStringLiteral("code")).isEmpty());
}

VELARIX_TEST_MAIN(TestLinkageX11)
#include "tst_linkage_x11.moc"
