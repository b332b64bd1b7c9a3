// Two (and more) real processes around the single-instance guard.

#include "testsupport.h"

#include "app/singleapplication.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>

#include <memory>
#include <vector>

namespace {

// One started copy of the helper program (or of the real one), with the lines it printed.
class Copy {
public:
    explicit Copy(const QString &program, const QStringList &arguments)
    {
        m_process.setProgram(program);
        m_process.setArguments(arguments);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            m_buffer += m_process.readAllStandardOutput();
            int end;
            while ((end = m_buffer.indexOf('\n')) >= 0) {
                m_lines << QString::fromUtf8(m_buffer.left(end));
                m_buffer.remove(0, end + 1);
            }
        });
        m_process.start();
    }
    // Ends the copy normally (end of input), so it leaves no segment behind in the system.
    ~Copy()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }

    QProcess &process() { return m_process; }
    const QStringList &lines() const { return m_lines; }
    int count(const QString &line) const { return m_lines.count(line); }
    bool waitForLine(const QString &line, int n = 1, int ms = 5000)
    {
        return testsupport::waitFor([&] { return count(line) >= n; }, ms);
    }
    // Waits for the answer to "is another copy running?".
    QString role()
    {
        testsupport::waitFor([&] { return count("first") + count("second") > 0; });
        return count("first") ? QStringLiteral("first") : count("second") ? QStringLiteral("second") : QString();
    }
    bool waitForExit(int ms = 5000)
    {
        return testsupport::waitFor([&] { return m_process.state() == QProcess::NotRunning; }, ms);
    }
    void send(const QByteArray &command) { m_process.write(command + '\n'); }

private:
    QProcess m_process;
    QByteArray m_buffer;
    QStringList m_lines;
};

QString helperPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/velarix-singleinstance-helper");
}

} // namespace

class TestSingleApplication : public QObject {
    Q_OBJECT
private slots:
    void init();
    void secondStartHandsOverAndExitsZero();
    void wrongMessagesDoNothing_data();
    void wrongMessagesDoNothing();
    void silentClientDoesNotHoldUpOthers();
    void crashedCopyDoesNotBlockTheNextStart();
    void copiesStartedTogetherLeaveOneRunning_data();
    void copiesStartedTogetherLeaveOneRunning();
    void escapingExceptionShowsTheBoxAndEndsWithOne_data();
    void escapingExceptionShowsTheBoxAndEndsWithOne();
    void programSecondStartExitsZero();
    void eachUserHasACopyOfTheirOwn();

private:
    std::unique_ptr<Copy> startCopy() { return std::make_unique<Copy>(helperPath(), QStringList{m_key}); }
    QString m_key;
};

void TestSingleApplication::init()
{
    // A key of its own per test row, so nothing left by one row is seen by the next.
    static int serial = 0;
    m_key = QStringLiteral("VelarixTest%1").arg(++serial);
}

void TestSingleApplication::secondStartHandsOverAndExitsZero()
{
    auto running = startCopy();
    QCOMPARE(running->role(), QStringLiteral("first"));

    auto second = startCopy();
    QCOMPARE(second->role(), QStringLiteral("second"));
    QVERIFY(second->waitForExit());
    QCOMPARE(second->process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->process().exitCode(), 0);
    QVERIFY(running->waitForLine("instanceStarted"));
    QCOMPARE(running->process().state(), QProcess::Running);

    // After a normal end the guard is released for the next start.
    running->send("quit");
    QVERIFY(running->waitForExit());
    QCOMPARE(running->process().exitCode(), 0);
    auto next = startCopy();
    QCOMPARE(next->role(), QStringLiteral("first"));
}

void TestSingleApplication::wrongMessagesDoNothing_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("with a line end") << QByteArray("SHOW_WINDOW\n");
    QTest::newRow("lower case") << QByteArray("show_window");
    QTest::newRow("part of it") << QByteArray("SHOW_WIN");
    QTest::newRow("longer") << QByteArray("SHOW_WINDOWS");
    QTest::newRow("other bytes") << QByteArray("\xff\xfeS\0H", 5);
    QTest::newRow("nothing, closed at once") << QByteArray();
}

void TestSingleApplication::wrongMessagesDoNothing()
{
    QFETCH(QByteArray, message);
    auto running = startCopy();
    QCOMPARE(running->role(), QStringLiteral("first"));

    QLocalSocket client;
    client.connectToServer(SingleApplication::serverNameFor(m_key));
    QVERIFY(client.waitForConnected(2000));
    if (message.isEmpty()) {
        client.disconnectFromServer();
    } else {
        client.write(message);
        QVERIFY(client.waitForBytesWritten(1000));
        // The running copy closes the connection once it has read the message.
        QVERIFY(client.state() == QLocalSocket::UnconnectedState || client.waitForDisconnected(2000));
    }

    // A right request afterwards is the only one that counts.
    auto second = startCopy();
    QCOMPARE(second->role(), QStringLiteral("second"));
    QVERIFY(running->waitForLine("instanceStarted"));
    QVERIFY(second->waitForExit());
    QCOMPARE(running->count("instanceStarted"), 1);
}

void TestSingleApplication::silentClientDoesNotHoldUpOthers()
{
    auto running = startCopy();
    QCOMPARE(running->role(), QStringLiteral("first"));

    QLocalSocket silent;
    silent.connectToServer(SingleApplication::serverNameFor(m_key));
    QVERIFY(silent.waitForConnected(2000));

    QLocalSocket client;
    client.connectToServer(SingleApplication::serverNameFor(m_key));
    QVERIFY(client.waitForConnected(2000));
    QElapsedTimer elapsed;
    elapsed.start();
    client.write("SHOW_WINDOW");
    QVERIFY(client.waitForBytesWritten(1000));
    // The copy waits up to 3 s for a silent client's message; meanwhile it still answers others.
    QVERIFY(running->waitForLine("instanceStarted", 1, 2000));
    QVERIFY2(elapsed.elapsed() < 2000, qPrintable(QString::number(elapsed.elapsed())));
    QCOMPARE(silent.state(), QLocalSocket::ConnectedState);
}

void TestSingleApplication::crashedCopyDoesNotBlockTheNextStart()
{
    auto crashed = startCopy();
    QCOMPARE(crashed->role(), QStringLiteral("first"));
    crashed->process().kill(); // SIGKILL: no destructor runs, the segment and socket stay behind
    QVERIFY(crashed->waitForExit());

    auto next = startCopy();
    QCOMPARE(next->role(), QStringLiteral("first"));
    auto second = startCopy();
    QCOMPARE(second->role(), QStringLiteral("second"));
    QVERIFY(next->waitForLine("instanceStarted"));
}

void TestSingleApplication::copiesStartedTogetherLeaveOneRunning_data()
{
    QTest::addColumn<bool>("afterACrash");
    QTest::newRow("fresh") << false;
    QTest::newRow("after a crashed copy") << true;
}

void TestSingleApplication::copiesStartedTogetherLeaveOneRunning()
{
    QFETCH(bool, afterACrash);
    if (afterACrash) {
        auto crashed = startCopy();
        QCOMPARE(crashed->role(), QStringLiteral("first"));
        crashed->process().kill();
        QVERIFY(crashed->waitForExit());
    }

    constexpr int copies = 5;
    std::vector<std::unique_ptr<Copy>> started;
    for (int i = 0; i < copies; ++i)
        started.push_back(startCopy());

    Copy *first = nullptr;
    int seconds = 0;
    for (auto &copy : started) {
        const QString role = copy->role();
        if (role == "first") {
            QVERIFY2(!first, "two copies run at once");
            first = copy.get();
        } else {
            QCOMPARE(role, QStringLiteral("second"));
            QVERIFY(copy->waitForExit());
            QCOMPARE(copy->process().exitCode(), 0);
            ++seconds;
        }
    }
    QVERIFY2(first, "no copy runs");
    QCOMPARE(seconds, copies - 1);
    QVERIFY(first->waitForLine("instanceStarted", copies - 1));
}

void TestSingleApplication::escapingExceptionShowsTheBoxAndEndsWithOne_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QString>("box");
    QTest::newRow("std::exception") << QByteArray("throw") << QStringLiteral("box: 程序异常|程序运行过程中发生异常:\\n磁盘已满 disk full");
    QTest::newRow("anything else") << QByteArray("throw-other") << QStringLiteral("box: 程序异常|程序运行过程中发生未知异常");
    QTest::newRow("in a nested loop") << QByteArray("throw-nested") << QStringLiteral("box: 程序异常|程序运行过程中发生异常:\\nnested");
}

void TestSingleApplication::escapingExceptionShowsTheBoxAndEndsWithOne()
{
    QFETCH(QByteArray, command);
    QFETCH(QString, box);
    auto copy = startCopy();
    QCOMPARE(copy->role(), QStringLiteral("first"));
    copy->send(command);
    QVERIFY(copy->waitForExit());
    QCOMPARE(copy->process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(copy->process().exitCode(), 1);
    const QStringList boxes = copy->lines().filter(QRegularExpression("^box: "));
    QCOMPARE(boxes, QStringList{box});
}

// The program itself: a second start exits 0 and leaves the first running.
void TestSingleApplication::programSecondStartExitsZero()
{
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../velarix");
    Copy first(program, {});
    QVERIFY(testsupport::waitFor([] {
        QLocalSocket probe;
        probe.connectToServer(SingleApplication::serverNameFor(QStringLiteral("VelarixApp")));
        return probe.waitForConnected(100);
    }));
    Copy second(program, {});
    QVERIFY(second.waitForExit());
    QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.process().exitCode(), 0);
    QCOMPARE(first.process().state(), QProcess::Running);

    // Killed, it leaves its segment; a copy with the same key takes over and, ending
    // normally, removes it.
    first.process().kill();
    QVERIFY(first.waitForExit());
    Copy next(helperPath(), {QStringLiteral("VelarixApp")});
    QCOMPARE(next.role(), QStringLiteral("first"));
}

// Two users share the temporary folder: each gets one copy, and each second start hands
// over to that user's own copy.
void TestSingleApplication::eachUserHasACopyOfTheirOwn()
{
    if (::geteuid() != 0)
        QSKIP("starting copies as two other users needs root");
    QTemporaryDir shared(QStringLiteral("/tmp/velarix-two-users-XXXXXX"));
    QVERIFY(shared.isValid());
    QVERIFY(QFile::setPermissions(shared.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                     | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                                     | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther));
    const auto asUser = [&](int uid, const QStringList &command) {
        return QStringList{QStringLiteral("--reuid=%1").arg(uid), QStringLiteral("--regid=%1").arg(uid), "--clear-groups",
                           "env", "TMPDIR=" + shared.path(), "HOME=" + shared.path()}
            + command;
    };
    if (QProcess::execute("setpriv", asUser(4101, {"test", "-x", helperPath()})) != 0)
        QSKIP("the helper program cannot be run by another user from this folder");

    const auto start = [&](int uid) { return std::make_unique<Copy>("setpriv", asUser(uid, {helperPath(), m_key})); };
    auto firstOfA = start(4101);
    QCOMPARE(firstOfA->role(), QStringLiteral("first"));
    auto firstOfB = start(4102);
    QCOMPARE(firstOfB->role(), QStringLiteral("first"));

    auto secondOfB = start(4102);
    QCOMPARE(secondOfB->role(), QStringLiteral("second"));
    QVERIFY(secondOfB->waitForExit());
    QCOMPARE(secondOfB->process().exitCode(), 0);
    QVERIFY(firstOfB->waitForLine("instanceStarted"));

    auto secondOfA = start(4101);
    QCOMPARE(secondOfA->role(), QStringLiteral("second"));
    QVERIFY(secondOfA->waitForExit());
    QVERIFY(firstOfA->waitForLine("instanceStarted"));
    QCOMPARE(firstOfA->count("instanceStarted"), 1);
    QCOMPARE(firstOfB->count("instanceStarted"), 1);
}

VELARIX_TEST_MAIN(TestSingleApplication)
#include "tst_singleapplication.moc"
