// The Linux process list: a new process is listed with its name at once, one that replaced
// itself by exec is seen under its new name within a bounded number of listings, and an
// ended one is gone.

#include "platform/processaccess.h"

#include "basetestsupport.h"

#include <QProcess>
#include <QtTest>

namespace {

std::string nameOf(uint32_t pid)
{
    std::vector<platform::ProcessEntry> entries;
    if (!platform::ProcessAccess::system().listProcesses(entries))
        return "<no list>";
    for (const platform::ProcessEntry &e : entries)
        if (e.pid == pid)
            return e.name;
    return {};
}

} // namespace

class TestProcessList : public QObject {
    Q_OBJECT
private slots:
    void newProcessIsListedAtOnce()
    {
        QProcess sleeper;
        sleeper.start(QStringLiteral("sleep"), {QStringLiteral("5")});
        QVERIFY(sleeper.waitForStarted());
        QVERIFY(testsupport::waitFor([&] { return nameOf(uint32_t(sleeper.processId())) == "sleep"; }, 1000));
        sleeper.kill();
        sleeper.waitForFinished();
        QCOMPARE(nameOf(uint32_t(sleeper.processId())), std::string());
    }

    void execInPlaceIsSeenWithinBoundedListings()
    {
        QProcess shell;
        shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("read line; exec sleep 5")});
        QVERIFY(shell.waitForStarted());
        const auto pid = uint32_t(shell.processId());
        QVERIFY(testsupport::waitFor([&] { return !nameOf(pid).empty(); }, 1000));
        for (int i = 0; i < 5; ++i)
            nameOf(pid); // well known by now
        QVERIFY(nameOf(pid) != "sleep");
        shell.write("go\n");
        QVERIFY(testsupport::waitFor([&] {
            return QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)).endsWith(QLatin1String("/sleep"));
        }, 2000));
        int listings = 0;
        while (nameOf(pid) != "sleep" && listings < 200)
            ++listings;
        QVERIFY2(listings < 64, qPrintable(QString::number(listings)));
        shell.kill();
        shell.waitForFinished();
    }
};

VELARIX_BASE_TEST_MAIN(TestProcessList)
#include "tst_processlist.moc"
