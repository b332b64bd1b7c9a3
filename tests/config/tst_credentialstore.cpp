// Secrets against the real Secret Service (the test run provides an unlocked keyring).
#include "app/configmanager.h"
#include "platform/credentialstore.h"
#include "configfiles.h"
#include "basetestsupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QUuid>

#include <memory>

// How long the test waits for the keyring: a loaded machine answers late, and waiting longer
// costs nothing when it answers at once.
constexpr int kAnswerMs = 15000;

class TestCredentialStore : public QObject {
    Q_OBJECT
private:
    QString uniqueService() const
    {
        return QStringLiteral("velarix-test/") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    }

private slots:
    void writeReadDeleteRoundTrip()
    {
        const QString service = uniqueService();
        {
            KeychainCredentialStore store(service);
            bool reported = false, ok = false;
            store.write(QStringLiteral("API/Key"), QStringLiteral("k-123"));
            store.write(QStringLiteral("Auth/Password"), QStringLiteral("密码 pässword"), [&](bool r) {
                reported = true;
                ok = r;
            });
            QVERIFY(store.waitForWrites(kAnswerMs));
            QVERIFY(reported);
            QVERIFY(ok);
        }
        KeychainCredentialStore again(service);
        QHash<QString, QString> values;
        QVERIFY(again.readAll({"API/Key", "Auth/Password", "Auth/SessionToken"}, kAnswerMs, &values));
        QCOMPARE(values.value("API/Key"), QStringLiteral("k-123"));
        QCOMPARE(values.value("Auth/Password"), QStringLiteral("密码 pässword"));
        QVERIFY(!values.contains("Auth/SessionToken"));

        // An empty value removes the entry; removing a missing one is no failure.
        QSignalSpy failed(&again, &CredentialStore::writeFailed);
        again.write(QStringLiteral("API/Key"), QString());
        again.write(QStringLiteral("Auth/SessionToken"), QString());
        QVERIFY(again.waitForWrites(kAnswerMs));
        QCOMPARE(failed.count(), 0);
        QVERIFY(again.readAll({"API/Key"}, kAnswerMs, &values));
        QVERIFY(values.isEmpty());
    }

    void servicesDoNotSeeEachOther()
    {
        KeychainCredentialStore a(uniqueService());
        KeychainCredentialStore b(uniqueService());
        a.write(QStringLiteral("API/Key"), QStringLiteral("only-in-a"));
        QVERIFY(a.waitForWrites(kAnswerMs));
        QHash<QString, QString> values;
        QVERIFY(b.readAll({"API/Key"}, kAnswerMs, &values));
        QVERIFY(values.isEmpty());
    }

    void defaultServiceNameFollowsApplication()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("OrgA"));
        QCOMPARE(CredentialStore::serviceName(), QStringLiteral("OrgA/") + QCoreApplication::applicationName());
        QCoreApplication::setOrganizationName(QString());
    }

    void settingsStoreKeepsSecretsInKeyring()
    {
        const QString path = configtest::iniPath("keyring");
        const QString service = uniqueService();
        {
            ConfigManager cfg(path, std::make_unique<KeychainCredentialStore>(service));
            QVERIFY(cfg.secretsPersistent());
            cfg.setApiKey(QStringLiteral("key-abc"));
            cfg.setSessionToken(QStringLiteral("token-xyz"));
            cfg.setPassword(QStringLiteral("秘密-1"));
            cfg.setUsername(QStringLiteral("trader"));
            QCOMPARE(cfg.getApiKey(), QStringLiteral("key-abc"));
            QVERIFY(cfg.sync());
            QVERIFY(cfg.waitForSecretWrites(kAnswerMs));
        }
        const QByteArray file = configtest::rawFile(path);
        QVERIFY(file.contains("trader"));
        for (const QByteArray &s : {QByteArray("key-abc"), QByteArray("token-xyz"), QByteArray("Password"),
                                    QByteArray("SessionToken"), QByteArray("Key=")})
            QVERIFY2(!file.contains(s), s.constData());

        // A loaded machine can hold the keyring's answer past the start's own bound; that start
        // goes on without the secrets, as it should, and shows nothing about them: start again.
        std::unique_ptr<ConfigManager> again;
        qint64 elapsed = 0;
        for (int start = 0; start < 3 && !(again && again->secretsPersistent()); ++start) {
            again.reset();
            QElapsedTimer t;
            t.start();
            again = std::make_unique<ConfigManager>(path, std::make_unique<KeychainCredentialStore>(service));
            elapsed = t.elapsed();
        }
        QVERIFY2(again->secretsPersistent(), "the keyring did not answer within the start's bound three times");
        QVERIFY2(elapsed < 1500, qPrintable(QString::number(elapsed)));
        QCOMPARE(again->getApiKey(), QStringLiteral("key-abc"));
        QCOMPARE(again->getSessionToken(), QStringLiteral("token-xyz"));
        QCOMPARE(again->getPassword(), QStringLiteral("秘密-1"));
    }

    void programStoreUsesItsOwnFileAndNameSpace()
    {
        ConfigManager *cfg = ConfigManager::instance();
        QCOMPARE(cfg->fileName(),
                 QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/velarix.ini"));
        QVERIFY(cfg->secretsPersistent());
        cfg->setSessionToken(QStringLiteral("program-token"));
        QVERIFY(cfg->flush());
        KeychainCredentialStore store(CredentialStore::serviceName());
        QHash<QString, QString> values;
        QVERIFY(store.readAll({"Auth/SessionToken"}, kAnswerMs, &values));
        QCOMPARE(values.value("Auth/SessionToken"), QStringLiteral("program-token"));
        cfg->setSessionToken(QString());
        QVERIFY(cfg->flush());
    }

    void olderFileIsMovedIntoKeyring()
    {
        const QString path = configtest::iniPath("legacy");
        const QString service = uniqueService();
        {
            QSettings old(path, QSettings::IniFormat);
            old.setIniCodec("UTF-8");
            old.setValue("Auth/DeviceId", "dev-42");
            old.setValue("Auth/Password", ConfigManager::scramblePassword(QStringLiteral("旧密码"), "dev-42"));
            old.setValue("API/Key", "legacy-key");
            old.setValue("Auth/SessionToken", "legacy-token");
            old.setValue("Auth/Email", "a@b.c");
        }
        {
            ConfigManager cfg(path, std::make_unique<KeychainCredentialStore>(service));
            QCOMPARE(cfg.getPassword(), QStringLiteral("旧密码"));
            QCOMPARE(cfg.getApiKey(), QStringLiteral("legacy-key"));
            QVERIFY(cfg.waitForSecretWrites(kAnswerMs));
        }
        const QByteArray file = configtest::rawFile(path);
        QVERIFY(file.contains("a@b.c"));
        QVERIFY(!file.contains("legacy-key"));
        QVERIFY(!file.contains("legacy-token"));
        QVERIFY(!file.contains("Password"));

        KeychainCredentialStore store(service);
        QHash<QString, QString> values;
        QVERIFY(store.readAll({"Auth/Password", "API/Key", "Auth/SessionToken"}, kAnswerMs, &values));
        QCOMPARE(values.value("Auth/Password"), QStringLiteral("旧密码"));
        QCOMPARE(values.value("API/Key"), QStringLiteral("legacy-key"));
        QCOMPARE(values.value("Auth/SessionToken"), QStringLiteral("legacy-token"));
    }
};

VELARIX_BASE_TEST_MAIN(TestCredentialStore)
#include "tst_credentialstore.moc"
