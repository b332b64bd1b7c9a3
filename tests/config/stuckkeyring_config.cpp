// A secret service that never answers: nothing may wait on it for more than a moment.
#include "app/configmanager.h"
#include "configfiles.h"
#include "platform/credentialstore.h"
#include "basetestsupport.h"

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>

namespace {

class SilentService : public QDBusVirtualObject {
public:
    int calls = 0;
    QString introspect(const QString &) const override { return QString(); }
    bool handleMessage(const QDBusMessage &, const QDBusConnection &) override
    {
        ++calls;
        return true; // taken, never answered
    }
};

} // namespace

class TestStuckKeyring : public QObject {
    Q_OBJECT
    QProcess m_bus;
    SilentService m_service;

private slots:
    void initTestCase()
    {
        m_bus.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
        QVERIFY(m_bus.waitForStarted(3000));
        QVERIFY(m_bus.waitForReadyRead(3000));
        const QByteArray address = m_bus.readLine().trimmed();
        QVERIFY(!address.isEmpty());
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        QDBusConnection conn = QDBusConnection::connectToBus(QString::fromLatin1(address), QStringLiteral("silent"));
        QVERIFY(conn.isConnected());
        QVERIFY(conn.registerVirtualObject(QStringLiteral("/org/freedesktop/secrets"), &m_service,
                                           QDBusConnection::SubPath));
        QVERIFY(conn.registerService(QStringLiteral("org.freedesktop.secrets")));
    }

    void cleanupTestCase()
    {
        m_bus.kill();
        m_bus.waitForFinished(1000);
    }

    void startUpIsBounded()
    {
        const QString path = configtest::iniPath("stuck");
        QTest::ignoreMessage(QtWarningMsg, "Credential store did not answer within 1500 ms");
        QTest::ignoreMessage(QtWarningMsg, "Secrets cannot be saved in the credential store: they are kept for this session only");
        QElapsedTimer t;
        t.start();
        ConfigManager cfg(path, std::make_unique<KeychainCredentialStore>());
        // The wait ends with its 1500 ms time-out; the margin is for a loaded machine, far
        // below the 25 s a D-Bus call waits by itself.
        QVERIFY2(t.elapsed() < 1500 + 1500, qPrintable(QString::number(t.elapsed())));
        QVERIFY(m_service.calls > 0); // the wait really was on the service
        QVERIFY(!cfg.secretsPersistent());
        QSignalSpy unavailable(&cfg, &ConfigManager::secretStorageUnavailable);
        QVERIFY(unavailable.wait(5000));

        t.restart();
        cfg.setApiKey(QStringLiteral("k"));
        // Waiting for the write would take its time-out of seconds.
        QVERIFY2(t.elapsed() < 1000, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(cfg.getApiKey(), QStringLiteral("k"));
    }

    void callsDuringTheWaitFindTheOneStore()
    {
        // The bounded wait runs the event loop; a timer firing then must not build a
        // second store.
        ConfigManager *inner = nullptr;
        QTimer::singleShot(0, [&] { inner = ConfigManager::instance(); });
        QTest::ignoreMessage(QtWarningMsg, "Credential store did not answer within 1500 ms");
        QTest::ignoreMessage(QtWarningMsg, "Secrets cannot be saved in the credential store: they are kept for this session only");
        ConfigManager *outer = ConfigManager::instance();
        QVERIFY(inner);
        QCOMPARE(inner, outer);
    }

    void writeThatNeverEndsIsReported()
    {
        KeychainCredentialStore store;
        store.setWriteTimeout(1000);
        QSignalSpy failed(&store, &CredentialStore::writeFailed);
        bool done = false, ok = true;
        QTest::ignoreMessage(QtWarningMsg, "Credential store: could not store API/Key: no answer in time");
        QElapsedTimer t;
        t.start();
        store.write(QStringLiteral("API/Key"), QStringLiteral("v"), [&](bool r) {
            done = true;
            ok = r;
        });
        // Never blocks the caller: back well before the write's time-out.
        QVERIFY2(t.elapsed() < 500, qPrintable(QString::number(t.elapsed())));
        QVERIFY(store.waitForWrites(10000));
        QVERIFY(done);
        QVERIFY(!ok);
        QCOMPARE(failed.count(), 1);
    }
};

VELARIX_BASE_TEST_MAIN(TestStuckKeyring)
#include "stuckkeyring_config.moc"
