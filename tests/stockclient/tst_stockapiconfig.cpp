#include "stockclienttestutil.h"

#include "net/stockapiconfig.h"

#include <functional>

class TestStockApiConfig : public QObject {
    Q_OBJECT
private:
    DevServer server;
    QString token;
    StockApiConfig *config = StockApiConfig::instance();

    QString tdxVersion() const { return config->m_tdxVersion; }
    QString thsVersion() const { return config->m_thsVersion; }
    QString currentSoftware() const { return config->m_currentSoftware; }

    void setAll(const QString &value)
    {
        config->setTdxOffsetAddr(value);
        config->setThsOffsetAddr(value);
        config->setTdxVersion(value);
        config->setThsVersion(value);
        config->setCurrentSoftware(value);
    }

    // Runs one fetch and waits until the server has answered it and the event loop has delivered it.
    // A fetch that changes the values waits for the change: a fixed pause is too short under load.
    void fetchAndSettle(DevServer &target, const std::function<bool()> &applied = {})
    {
        const size_t before = target.requestsTo("/stockhelper/config").size();
        config->fetchServerConfig();
        QVERIFY(testsupport::waitFor([&] { return target.requestsTo("/stockhelper/config").size() > before; }, 2000));
        if (applied)
            QVERIFY(testsupport::waitFor(applied, 3000));
        else
            QTest::qWait(100);
    }
    bool changed() const { return config->tdxOffsetAddr() != QLatin1String("unchanged"); }

private slots:
    void initTestCase()
    {
        QVERIFY(server.start());
        token = QString::fromStdString(server.issueToken(server.demoUser().id));
    }

    void init()
    {
        stocktest::pointSettingsAt(server, token);
        server.clearScripts();
        setAll("unchanged");
    }

    void isLoggedIn_data()
    {
        QTest::addColumn<bool>("withUrl");
        QTest::addColumn<bool>("withToken");
        QTest::addColumn<bool>("expected");
        QTest::newRow("address and token") << true << true << true;
        QTest::newRow("address, no token") << true << false << false;
        QTest::newRow("token, no address") << false << true << false;
        QTest::newRow("neither") << false << false << false;
    }
    void isLoggedIn()
    {
        QFETCH(bool, withUrl);
        QFETCH(bool, withToken);
        QFETCH(bool, expected);
        ConfigManager::instance()->setServerUrl(withUrl ? stocktest::serverAddress(server) : QString());
        ConfigManager::instance()->setSessionToken(withToken ? token : QString());
        QCOMPARE(config->isLoggedIn(), expected);
    }

    void signOutIsSeenWithoutTellingTheConfiguration()
    {
        QVERIFY(config->isLoggedIn());
        ConfigManager::instance()->setSessionToken(QString());
        QVERIFY(!config->isLoggedIn());
    }

    void fetchWhileSignedOutSendsNothing()
    {
        ConfigManager::instance()->setSessionToken(QString());
        server.clearRequests();
        config->fetchServerConfig();
        QTest::qWait(150);
        QVERIFY(server.requestsTo("/stockhelper/config").empty());
        QCOMPARE(config->tdxOffsetAddr(), QString("unchanged"));
    }

    void fetchTakesOverTheUsersChoice()
    {
        fetchAndSettle(server, [this] { return changed(); });
        // The demo user's stored choice in the stand-in service.
        QCOMPARE(config->tdxOffsetAddr(), QString("1D6C2A0"));
        QCOMPARE(config->thsOffsetAddr(), QString("0217A4C8"));
        QCOMPARE(tdxVersion(), QString("V7.65"));
        QCOMPARE(thsVersion(), QString("9.30.72"));
        QCOMPARE(currentSoftware(), QString("tdx"));
    }

    void missingOrMistypedKeysClearTheirMembers()
    {
        server.scriptReply("GET", "/stockhelper/config",
                           {200, R"({"success":true,"data":{"current_software":"ths","tdx_offset_addr":" 0x1A2B ","tdx_version":7,"ths_version":"9.30.72"}})"});
        fetchAndSettle(server, [this] { return changed(); });
        QCOMPARE(config->tdxOffsetAddr(), QString(" 0x1A2B ")); // kept exactly as sent
        QCOMPARE(config->thsOffsetAddr(), QString());
        QCOMPARE(tdxVersion(), QString());
        QCOMPARE(thsVersion(), QString("9.30.72"));
        QCOMPARE(currentSoftware(), QString("ths"));
    }

    void dataNotAnObjectClearsAll()
    {
        server.scriptReply("GET", "/stockhelper/config", {200, R"({"success":true,"data":"x"})"});
        fetchAndSettle(server, [this] { return changed(); });
        QCOMPARE(config->tdxOffsetAddr(), QString());
        QCOMPARE(currentSoftware(), QString());
    }

    void failedFetchKeepsTheValues_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::newRow("server error") << 500 << "";
        QTest::newRow("refused") << 200 << R"({"success":false,"error":"无配置"})";
        QTest::newRow("not JSON") << 200 << "oops";
        QTest::newRow("unauthorised") << 401 << R"({"success":false,"error":"未登录或会话已过期"})";
    }
    void failedFetchKeepsTheValues()
    {
        QFETCH(int, status);
        QFETCH(QString, body);
        server.scriptReply("GET", "/stockhelper/config", {status, body.toStdString()});
        fetchAndSettle(server);
        QCOMPARE(config->tdxOffsetAddr(), QString("unchanged"));
        QCOMPARE(config->thsOffsetAddr(), QString("unchanged"));
        QCOMPARE(tdxVersion(), QString("unchanged"));
        QCOMPARE(currentSoftware(), QString("unchanged"));
    }

    void fetchGoesToTheCurrentAddress()
    {
        DevServer moved;
        QVERIFY(moved.start());
        moved.scriptReply("GET", "/stockhelper/config", {200, R"({"success":true,"data":{"tdx_offset_addr":"2A04C10"}})"});
        stocktest::pointSettingsAt(moved, token);
        QCOMPARE(config->serverUrl(), stocktest::serverAddress(moved));
        server.clearRequests();
        fetchAndSettle(moved, [this] { return changed(); });
        QVERIFY(server.requestsTo("/stockhelper/config").empty());
        QCOMPARE(config->tdxOffsetAddr(), QString("2A04C10"));
    }

    void settersAndReload()
    {
        config->setTdxOffsetAddr("1A2B");
        config->setThsOffsetAddr("");
        QCOMPARE(config->tdxOffsetAddr(), QString("1A2B"));
        QCOMPARE(config->thsOffsetAddr(), QString());
        config->reload();
        QCOMPARE(config->tdxOffsetAddr(), QString("1A2B"));
        QCOMPARE(config->deviceType(), QString("desktop"));
        QVERIFY(!config->deviceId().isEmpty());
    }
};

VELARIX_BASE_TEST_MAIN(TestStockApiConfig)
#include "tst_stockapiconfig.moc"
