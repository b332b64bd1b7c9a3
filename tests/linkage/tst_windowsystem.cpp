// The X11 window layer against real windows of the fake programs.

#include "platform/windowsystem.h"

#include "fixtureprocess.h"
#include "basetestsupport.h"

#include <QElapsedTimer>
#include <QtTest>

using platform::SendStatus;
using platform::WindowSystem;

namespace {

const platform::WindowInfo *findWindow(const std::vector<platform::WindowInfo> &list, quint64 id)
{
    for (const auto &w : list)
        if (w.id == id)
            return &w;
    return nullptr;
}

} // namespace

class TestWindowSystem : public QObject {
    Q_OBJECT
private slots:
    void describesTopLevelWindows();
    void registeredMessageIsSharedByName();
    void sendWaitsForTheAnswer();
    void sendToAHungWindowTimesOut();
    void sendToAGoneWindowFails();
};

void TestWindowSystem::describesTopLevelWindows()
{
    FixtureProcess ths, hidden;
    QVERIFY(ths.start(QStringLiteral("hexin.exe")));
    QVERIFY(hidden.start(QStringLiteral("decoy"), {QStringLiteral("--title"), QStringLiteral("隐藏窗口")}));
    QVERIFY(!hidden.command(QStringLiteral("hide"), QStringLiteral("hidden")).isEmpty());

    std::vector<platform::WindowInfo> windows;
    // The window manager takes a moment to hand a hidden window back to the root.
    QVERIFY(testsupport::waitFor([&] {
        windows.clear();
        return WindowSystem::system().topLevelWindows(windows) && findWindow(windows, ths.window())
            && findWindow(windows, hidden.window());
    }, 2000));
    const auto *w = findWindow(windows, ths.window());
    QVERIFY(w);
    QCOMPARE(QString::fromStdString(w->title), QStringLiteral("同花顺(v9.20) - 首页"));
    QCOMPARE(QString::fromStdString(w->className), QStringLiteral("Afx:00400000:b:00010011:00000006:001C0C0B"));
    QCOMPARE(w->pid, ths.pid());
    QVERIFY(w->visible);
    const auto *h = findWindow(windows, hidden.window());
    QVERIFY(h); // hidden windows are listed too, as not visible
    QCOMPARE(QString::fromStdString(h->title), QStringLiteral("隐藏窗口"));
    QVERIFY(!h->visible);
}

void TestWindowSystem::registeredMessageIsSharedByName()
{
    FixtureProcess tdx;
    QVERIFY(tdx.start(QStringLiteral("tdxw.exe")));
    const uint32_t stock = WindowSystem::system().registerMessage("Stock");
    QVERIFY(stock != 0);
    QCOMPARE(WindowSystem::system().registerMessage("Stock"), stock);
    QVERIFY(WindowSystem::system().registerMessage("Other") != stock);
    QCOMPARE(WindowSystem::system().registerMessage(""), 0u);
    // The program knows the message by its name.
    uint64_t result = 0;
    QCOMPARE(WindowSystem::system().sendMessage(tdx.window(), stock, 6000001, 0, 1000, &result), SendStatus::Answered);
    QCOMPARE(tdx.waitLine(QStringLiteral("stock")), QStringLiteral("stock 6000001 000001"));
}

void TestWindowSystem::sendWaitsForTheAnswer()
{
    FixtureProcess decoy;
    QVERIFY(decoy.start(QStringLiteral("decoy")));
    // Both halves of a 64-bit lParam arrive.
    uint64_t result = 7;
    QCOMPARE(WindowSystem::system().sendMessage(decoy.window(), 0x490, 5, 0x123456789abcull, 1000, &result),
             SendStatus::Answered);
    QCOMPARE(result, 0u);
    QCOMPARE(decoy.waitLine(QStringLiteral("got")), QStringLiteral("got 1168 5 123456789abc"));
}

void TestWindowSystem::sendToAHungWindowTimesOut()
{
    // The hang lasts far beyond the time-out, so a loaded machine does not close the gap.
    const int hangMs = 1500;
    FixtureProcess decoy;
    QVERIFY(decoy.start(QStringLiteral("decoy")));
    QVERIFY(!decoy.command(QStringLiteral("hang %1").arg(hangMs), QStringLiteral("hanging")).isEmpty());
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(WindowSystem::system().sendMessage(decoy.window(), 1, 0, 0, 150), SendStatus::TimedOut);
    const qint64 elapsed = timer.elapsed();
    // Back while the window still hangs: it has not said it is awake.
    decoy.process().waitForReadyRead(0);
    QVERIFY2(decoy.lines().filter(QStringLiteral("awake")).isEmpty(), qPrintable(QString::number(elapsed)));
    QVERIFY2(elapsed >= 140 && elapsed < hangMs, qPrintable(QString::number(elapsed)));
    // The late answer to that call is not taken for the answer to the next one.
    QVERIFY(!decoy.waitLine(QStringLiteral("awake"), hangMs + 5000).isEmpty());
    QCOMPARE(WindowSystem::system().sendMessage(decoy.window(), 2, 0, 0, 1000), SendStatus::Answered);
    QVERIFY(!decoy.waitLine(QStringLiteral("got 2")).isEmpty());
}

void TestWindowSystem::sendToAGoneWindowFails()
{
    quint64 window = 0;
    {
        FixtureProcess decoy;
        QVERIFY(decoy.start(QStringLiteral("decoy")));
        window = decoy.window();
    }
    // The server drops the window when it notices the program's connection is gone.
    QVERIFY(testsupport::waitFor([&] {
        std::vector<platform::WindowInfo> windows;
        WindowSystem::system().topLevelWindows(windows);
        return !findWindow(windows, window);
    }, 2000));
    QCOMPARE(WindowSystem::system().sendMessage(window, 1, 0, 0, 200), SendStatus::Failed);
}

VELARIX_BASE_TEST_MAIN(TestWindowSystem)
#include "tst_windowsystem.moc"
