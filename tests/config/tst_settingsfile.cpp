// The settings file itself: one that cannot be read, its mode, and writes that fail
// on a full or read-only disk.

#include "app/configmanager.h"
#include "platform/credentialstore.h"
#include "configfiles.h"
#include "basetestsupport.h"
#include "memorycredentialstore.h"
#include "smalldisk.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>

#include <sys/stat.h>
#include <unistd.h>

namespace {


mode_t modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

} // namespace

class TestSettingsFile : public QObject {
    Q_OBJECT
private:
    int m_folders = 0;
    QString freshFolder()
    {
        const QString dir = testsupport::testRoot() + QStringLiteral("/settings%1").arg(++m_folders);
        QDir().mkpath(dir);
        return dir;
    }
    static std::unique_ptr<ConfigManager> open(const QString &path)
    {
        return std::make_unique<ConfigManager>(path, std::make_unique<MemoryCredentialStore>());
    }

private slots:
    void unreadableFileIsSetAsideBeforeTheFirstWrite_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("zero bytes of a torn write") << QByteArray(4096, '\0');
        QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR[\0\xff\xfe", 20);
        QTest::newRow("section never closed") << QByteArray("[Auth\nUsername=trader\n[API");
    }

    void unreadableFileIsSetAsideBeforeTheFirstWrite()
    {
        QFETCH(QByteArray, content);
        const QString path = freshFolder() + "/velarix.ini";
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot be read; moved to .*velarix.ini.unreadable"));
        auto cfg = open(path);
        QSignalSpy told(cfg.get(), &ConfigManager::settingsFileSetAside);
        QCOMPARE(cfg->setAsidePath(), path + ".unreadable");
        QCOMPARE(configtest::rawFile(path + ".unreadable"), content);
        QCOMPARE(cfg->getRefreshInterval(), 8);

        // Saving works again, and the old bytes stay where they were put.
        cfg->setUsername(QStringLiteral("李雷"));
        QVERIFY(cfg->sync());
        QVERIFY(cfg->sync());
        QVERIFY(configtest::rawFile(path).contains("Username=\xe6\x9d\x8e\xe9\x9b\xb7"));
        QCOMPARE(configtest::rawFile(path + ".unreadable"), content);
        QVERIFY(told.wait(1000) || told.count() == 1);
        QCoreApplication::processEvents();
        QCOMPARE(told.count(), 1);
        QCOMPARE(told.at(0).at(0).toString(), path + ".unreadable");
    }

    void readableFileIsLeftAsItIs()
    {
        const QString path = freshFolder() + "/velarix.ini";
        {
            QSettings older(path, QSettings::IniFormat);
            older.setValue("Auth/Username", "trader");
        }
        auto cfg = open(path);
        QCOMPARE(cfg->setAsidePath(), QString());
        QCOMPARE(cfg->getUsername(), QStringLiteral("trader"));
        QVERIFY(!QFile::exists(path + ".unreadable"));
    }

    void anEarlierCopyAsideIsKept()
    {
        const QString folder = freshFolder();
        const QString path = folder + "/velarix.ini";
        for (const QByteArray &bytes : {QByteArray(64, '\0'), QByteArray(32, '\0')}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
            f.close();
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot be read; moved to"));
            open(path);
        }
        QCOMPARE(configtest::rawFile(path + ".unreadable").size(), 64);
        QCOMPARE(configtest::rawFile(path + ".unreadable.2").size(), 32);
    }

    void fileIsTheOwnersOnly_data()
    {
        QTest::addColumn<bool>("olderFile");
        QTest::newRow("new file") << false;
        QTest::newRow("file an older version left readable by all") << true;
    }

    void fileIsTheOwnersOnly()
    {
        QFETCH(bool, olderFile);
        const QString path = freshFolder() + "/velarix.ini";
        if (olderFile) {
            QSettings older(path, QSettings::IniFormat);
            older.setValue("Auth/Email", "a@b.cn");
            older.sync();
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                                    | QFileDevice::ReadOther));
        }
        auto cfg = open(path);
        cfg->setEmail(QStringLiteral("trader@example.com"));
        QVERIFY(cfg->sync());
        QCOMPARE(modeOf(path), mode_t(0600));
        cfg->setUsername(QStringLiteral("trader"));
        QVERIFY(cfg->sync());
        QCOMPARE(modeOf(path), mode_t(0600));
    }

    void failedWritesSayWhy_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("reason");
        QTest::newRow("full disk") << "full" << QStringLiteral("磁盘已满");
        QTest::newRow("read-only disk") << "ro" << QStringLiteral("磁盘为只读");
    }

    void failedWritesSayWhy()
    {
        QFETCH(QString, how);
        QFETCH(QString, reason);
        testsupport::SmallDisk disk(freshFolder(), 256);
        if (!disk.mounted())
            QSKIP("mounting a small disk needs root");
        const QString path = testsupport::testRoot() + QStringLiteral("/settings%1/velarix.ini").arg(m_folders);
        auto cfg = open(path);
        cfg->setUsername(QStringLiteral("trader"));
        QVERIFY(cfg->sync());
        if (how == "full")
            disk.fill();
        else
            QVERIFY(disk.remount("ro"));

        QSignalSpy failed(cfg.get(), &ConfigManager::settingsWriteFailed);
        cfg->setUsername(QString(8192, QLatin1Char('x')));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("could not be written to .*\\(%1\\)").arg(reason)));
        QVERIFY(!cfg->sync());
        QCOMPARE(cfg->writeFailure(), reason);
        cfg->setEmail(QStringLiteral("again@example.com"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("could not be written")));
        QVERIFY(!cfg->sync());
        QCoreApplication::processEvents();
        QCOMPARE(failed.count(), 1); // told once, not at every write
        QCOMPARE(failed.at(0).at(0).toString(), reason);
        // What was there before is intact.
        QVERIFY(configtest::rawFile(path).contains("Username=trader"));

        if (how == "full")
            disk.freeUp();
        else
            QVERIFY(disk.remount("rw"));
        QVERIFY(cfg->sync());
        QCOMPARE(cfg->writeFailure(), QString());
        QVERIFY(configtest::rawFile(path).contains("Email=again@example.com"));
    }
};

VELARIX_BASE_TEST_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
