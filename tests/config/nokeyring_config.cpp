// Runs with the session bus pointing nowhere: no secret service answers.
#include "app/configmanager.h"
#include "platform/credentialstore.h"
#include "configfiles.h"
#include "basetestsupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>

class TestNoKeyring : public QObject {
    Q_OBJECT
private slots:
    void readFailsQuickly()
    {
        KeychainCredentialStore store;
        QHash<QString, QString> values;
        QElapsedTimer t;
        t.start();
        QVERIFY(!store.readAll({"API/Key", "Auth/Password"}, 1500, &values));
        // Failed, not timed out: well below the time-out, which a loaded machine does not close.
        QVERIFY2(t.elapsed() < 750, qPrintable(QString::number(t.elapsed())));
        QVERIFY(values.isEmpty());
    }

    void secretsStayInMemoryAndNothingReachesTheFile()
    {
        const QString path = configtest::iniPath("volatile");
        QTest::ignoreMessage(QtWarningMsg, "Secrets cannot be saved in the credential store: they are kept for this session only");
        QElapsedTimer t;
        t.start();
        ConfigManager cfg(path, std::make_unique<KeychainCredentialStore>());
        QVERIFY2(t.elapsed() < 750, qPrintable(QString::number(t.elapsed())));
        QVERIFY(!cfg.secretsPersistent());
        QSignalSpy unavailable(&cfg, &ConfigManager::secretStorageUnavailable);
        QVERIFY(unavailable.wait(5000));

        cfg.setApiKey(QStringLiteral("mem-key"));
        cfg.setPassword(QStringLiteral("mem-pass"));
        cfg.setSessionToken(QStringLiteral("mem-token"));
        cfg.setEmail(QStringLiteral("u@example.com"));
        QCOMPARE(cfg.getApiKey(), QStringLiteral("mem-key"));
        QCOMPARE(cfg.getPassword(), QStringLiteral("mem-pass"));
        QCOMPARE(cfg.getSessionToken(), QStringLiteral("mem-token"));
        QVERIFY(cfg.sync());
        QTest::qWait(50);
        QCOMPARE(unavailable.count(), 1);

        const QByteArray file = configtest::rawFile(path);
        QVERIFY(file.contains("u@example.com"));
        for (const QByteArray &s : {QByteArray("mem-key"), QByteArray("mem-pass"), QByteArray("mem-token")})
            QVERIFY2(!file.contains(s), s.constData());
    }

    void olderFileKeepsItsSecretsWhenNothingCanTakeThem()
    {
        const QString path = configtest::iniPath("legacy");
        {
            QSettings old(path, QSettings::IniFormat);
            old.setValue("Auth/DeviceId", "dev-7");
            old.setValue("Auth/Password", ConfigManager::scramblePassword(QStringLiteral("pw"), "dev-7"));
            old.setValue("API/Key", "old-key");
        }
        {
            ConfigManager cfg(path, std::make_unique<KeychainCredentialStore>());
            QCOMPARE(cfg.getPassword(), QStringLiteral("pw"));
            QCOMPARE(cfg.getApiKey(), QStringLiteral("old-key"));
            cfg.setTTS(false);
        }
        // Still signs in next time; the file is not made any worse.
        QVERIFY(configtest::rawFile(path).contains("old-key"));
        ConfigManager again(path, std::make_unique<KeychainCredentialStore>());
        QCOMPARE(again.getApiKey(), QStringLiteral("old-key"));
        QCOMPARE(again.getPassword(), QStringLiteral("pw"));
    }
};

VELARIX_BASE_TEST_MAIN(TestNoKeyring)
#include "nokeyring_config.moc"
