// The real program follows a fake TDX: signed in with auto refresh stored on, it fetches the
// linkage configuration, reads the code the fake shows, asks the stand-in service for it and
// passes it on to a fake THS; a code changed in TDX arrives within two polls.

#include "../linkage/fixtureprocess.h"
#include "desktopdriver.h"
#include "testsupport.h"
#include "tradingprograms.h"

#include "app/configmanager.h"
#include "devserver.h"
#include "net/stockapiclient.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

class TestStockPageEndToEnd : public QObject {
    Q_OBJECT

    DevServer server;
    QTemporaryDir root;
    std::unique_ptr<desktop::ProgramRun> run;
    FixtureProcess tdx;
    FixtureProcess ths;

    // The comprehensive queries for code so far.
    size_t queriesFor(const char *code) const
    {
        size_t n = 0;
        for (const RecordedRequest &r : server.requestsTo("/stockhelper/stock/comprehensive"))
            n += r.queryValue("code") == code ? 1 : 0;
        return n;
    }

private slots:
    void initTestCase()
    {
        if (desktop::xdotool({QStringLiteral("version")}).isEmpty())
            QSKIP("needs xdotool");
        QVERIFY(server.start());
        QVERIFY(root.isValid());
        QVERIFY(tdx.start(QStringLiteral("tdxw.exe")));
        QVERIFY(ths.start(QStringLiteral("hexin.exe")));
        QVERIFY(!tdx.offset().isEmpty());

        // The demo user has tested and saved the version whose offset the fake has.
        QString url = QString::fromStdString(server.baseUrl());
        url.chop(1);
        ConfigManager::instance()->setServerUrl(url);
        ConfigManager::instance()->setSessionToken(QString::fromStdString(server.issueToken(server.demoUser().id)));
        StockApiClient client;
        QSignalSpy saved(&client, &StockApiClient::stockHelperConfigSaved);
        client.saveConfig("tdx", "V7.65", "", tdx.offset(), "");
        QVERIFY(saved.wait(5000));
        QCOMPARE(saved.first().first().toBool(), true);
        run = std::make_unique<desktop::ProgramRun>(root.path());
    }

    void cleanupTestCase() { run.reset(); }

    void followsTheTradingProgram()
    {
        // The program follows the first TDX and THS by name: only ours may run. The log holds
        // the save above; what follows counts the program's own requests.
        const QStringList names = testsupport::tdxProgramNames() + testsupport::thsProgramNames();
        VELARIX_VERIFY_NO_OTHER_PROGRAM(names, tdx.pid(), ths.pid());
        server.clearRequests();
        // A program started meanwhile is named where the linkage fails.
        const auto failure = [&](const char *what) -> QString {
            return QString::fromUtf8(what) + QLatin1Char(' ') +
                   testsupport::otherProgramsMessage(testsupport::otherProgramsNamed(names, {tdx.pid(), ths.pid()}));
        };
        QVERIFY(run->start({{QStringLiteral("API/ServerUrl"), QString::fromStdString(server.baseUrl())},
                            {QStringLiteral("StockAnalysis/AutoRefresh"), true},
                            {QStringLiteral("StockAnalysis/LinkageMode"), 1},
                            {QStringLiteral("StockHelper/CurrentSoftware"), QStringLiteral("tdx")},
                            {QStringLiteral("StockHelper/TdxVersion"), QStringLiteral("V7.65")}},
                           // No credential store: what another test's run left there stays out.
                           {{QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent")}}));

        QStringList known;
        const QString choice = run->waitForWindowTitled(QStringLiteral("选择登录方式"), 15000, &known);
        QVERIFY2(!choice.isEmpty(), "the method choice did not come up");
        QVERIFY2(desktop::act(choice, {QStringLiteral("key Return")}), "the method choice did not get the focus");
        const QString signIn = run->waitForNewWindow(known, 15000);
        QVERIFY2(!signIn.isEmpty(), "the sign-in dialog did not come up");
        QVERIFY2(desktop::act(signIn, {QStringLiteral("type demo"), QStringLiteral("key Tab"), QStringLiteral("key Tab"),
                                       QStringLiteral("type demo1234"), QStringLiteral("key Return")}),
                 "the sign-in dialog did not get the focus");

        // Signed in, the page resumes auto refresh, fetches the configuration and follows TDX.
        QVERIFY(server.waitForRequest("/stockhelper/config", 10000));
        QVERIFY2(testsupport::waitFor([&] { return queriesFor("000001") == 1; }, 10000),
                 qPrintable(failure("the shown code was not asked")));
        QVERIFY2(!ths.waitLine(QStringLiteral("record 21 000001"), 5000).isEmpty(),
                 qPrintable(failure("THS got no code")));

        const QString changed = tdx.command(QStringLiteral("code 600519"), QStringLiteral("code"));
        QCOMPARE(changed, QStringLiteral("code 600519"));
        // Within two polls of a second, with a margin for a loaded machine.
        QElapsedTimer clock;
        clock.start();
        QVERIFY2(testsupport::waitFor([&] { return queriesFor("600519") == 1; }, 8000),
                 qPrintable(failure("the new code was not asked")));
        QVERIFY2(clock.elapsed() < 2 * 1000 + 2000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(!ths.waitLine(QStringLiteral("record 11 600519"), 5000).isEmpty(),
                 qPrintable(failure("THS got no new code")));

        // Unchanged from then on: no further query for it.
        QTest::qWait(1200);
        QCOMPARE(queriesFor("600519"), size_t(1));
        QCOMPARE(run->process().state(), QProcess::Running);
    }
};

VELARIX_TEST_MAIN(TestStockPageEndToEnd)
#include "tst_stockpage_endtoend.moc"
