#include "app/autostartmanager.h"
#include "platform/autostartentry.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

QString readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QString execLineOf(const QString &fileText)
{
    const QStringList lines = fileText.split('\n');
    const QStringList exec = lines.filter(QRegularExpression("^Exec="));
    return exec.size() == 1 ? exec.first().mid(5) : QString();
}

} // namespace

class TestAutoStartManager : public QObject {
    Q_OBJECT
private slots:
    void init();
    void setCheckMoveRemove();
    void execLineIsQuoted_data();
    void execLineIsQuoted();
    void entriesWrittenElsewhere_data();
    void entriesWrittenElsewhere();
    void refusedWritesAreReported();
    void defaultEntryFollowsXdgConfigHome();

private:
    std::unique_ptr<AutoStartManager> manager(const QString &appPath)
    {
        return std::make_unique<AutoStartManager>(std::make_unique<XdgAutoStartEntry>(m_folder), "Velarix", appPath);
    }
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_folder;
};

void TestAutoStartManager::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_folder = m_dir->path() + "/autostart";
}

void TestAutoStartManager::setCheckMoveRemove()
{
    const QString oldPath = m_dir->path() + "/old place/velarix";
    const QString newPath = m_dir->path() + "/new place/velarix";
    const QString file = m_folder + "/Velarix.desktop";
    auto before = manager(oldPath);
    QVERIFY(!before->isAutoStartEnabled());

    QVERIFY(before->setAutoStart(true));
    QVERIFY(before->isAutoStartEnabled());
    QCOMPARE(readAll(file), QStringLiteral("[Desktop Entry]\n"
                                           "Type=Application\n"
                                           "Name=Velarix\n"
                                           "Exec=\"%1\"\n"
                                           "Terminal=false\n"
                                           "X-GNOME-Autostart-enabled=true\n")
                                .arg(oldPath));

    // The program was moved: the old entry no longer counts until it is written again.
    auto moved = manager(newPath);
    QVERIFY(!moved->isAutoStartEnabled());
    QVERIFY(moved->setAutoStart(true));
    QVERIFY(moved->isAutoStartEnabled());
    QVERIFY(!before->isAutoStartEnabled());
    QCOMPARE(execLineOf(readAll(file)), "\"" + newPath + "\"");

    QVERIFY(moved->setAutoStart(false));
    QVERIFY(!QFile::exists(file));
    QVERIFY(!moved->isAutoStartEnabled());
    QVERIFY(moved->setAutoStart(false)); // nothing to remove is no failure
}

void TestAutoStartManager::execLineIsQuoted_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("exec"); // as it stands in the file
    QTest::newRow("plain") << "/opt/velarix/velarix" << R"("/opt/velarix/velarix")";
    QTest::newRow("blank and chinese") << "/home/李雷/我的 程序/velarix" << R"("/home/李雷/我的 程序/velarix")";
    QTest::newRow("double quote") << R"(/opt/a "b"/velarix)" << R"("/opt/a \\"b\\"/velarix")";
    QTest::newRow("dollar") << "/opt/$HOME/velarix" << R"("/opt/\\$HOME/velarix")";
    QTest::newRow("backtick") << "/opt/`id`/velarix" << R"("/opt/\\`id\\`/velarix")";
    QTest::newRow("backslash") << R"(/opt/back\slash/velarix)" << R"("/opt/back\\\\slash/velarix")";
    QTest::newRow("percent") << "/opt/100%f/velarix" << R"("/opt/100%%f/velarix")";
    QTest::newRow("shell characters") << "/opt/a;b&c|d(e)*?#~'/velarix" << R"("/opt/a;b&c|d(e)*?#~'/velarix")";
}

void TestAutoStartManager::execLineIsQuoted()
{
    QFETCH(QString, path);
    QFETCH(QString, exec);
    auto autoStart = manager(path);
    QVERIFY(autoStart->setAutoStart(true));
    QCOMPARE(execLineOf(readAll(m_folder + "/Velarix.desktop")), exec);
    QVERIFY(autoStart->isAutoStartEnabled());
}

void TestAutoStartManager::entriesWrittenElsewhere_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("unquoted path") << QByteArray("[Desktop Entry]\nType=Application\nExec=/opt/velarix/velarix\n") << true;
    QTest::newRow("blanks around =") << QByteArray("[Desktop Entry]\nExec = \"/opt/velarix/velarix\"\n") << true;
    QTest::newRow("with an argument") << QByteArray("[Desktop Entry]\nExec=\"/opt/velarix/velarix\" --hidden\n") << false;
    QTest::newRow("with a field code") << QByteArray("[Desktop Entry]\nExec=/opt/velarix/velarix %U\n") << false;
    QTest::newRow("other letter case") << QByteArray("[Desktop Entry]\nExec=/opt/Velarix/velarix\n") << false;
    QTest::newRow("hidden") << QByteArray("[Desktop Entry]\nExec=/opt/velarix/velarix\nHidden=true\n") << false;
    QTest::newRow("switched off") << QByteArray("[Desktop Entry]\nExec=/opt/velarix/velarix\nX-GNOME-Autostart-enabled=false\n") << false;
    QTest::newRow("in another group") << QByteArray("[Desktop Action quit]\nExec=/opt/velarix/velarix\n") << false;
    QTest::newRow("no closing quote") << QByteArray("[Desktop Entry]\nExec=\"/opt/velarix/velarix\n") << false;
    QTest::newRow("no Exec") << QByteArray("[Desktop Entry]\nType=Application\n") << false;
    QTest::newRow("empty file") << QByteArray() << false;
}

void TestAutoStartManager::entriesWrittenElsewhere()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, enabled);
    QVERIFY(QDir().mkpath(m_folder));
    QVERIFY(writeAll(m_folder + "/Velarix.desktop", file));
    QCOMPARE(manager("/opt/velarix/velarix")->isAutoStartEnabled(), enabled);
}

void TestAutoStartManager::refusedWritesAreReported()
{
    // The folder cannot be made: a file stands where it should be.
    QVERIFY(writeAll(m_folder, "not a folder"));
    auto blocked = manager("/opt/velarix/velarix");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot create"));
    QVERIFY(!blocked->setAutoStart(true));
    QVERIFY(!blocked->isAutoStartEnabled());

    // The entry cannot be removed: a non-empty folder has its name.
    QVERIFY(QFile::remove(m_folder));
    QVERIFY(QDir().mkpath(m_folder + "/Velarix.desktop/inside"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot remove"));
    QVERIFY(!blocked->setAutoStart(false));
}

void TestAutoStartManager::defaultEntryFollowsXdgConfigHome()
{
    QCoreApplication::setApplicationName("Velarix");
    AutoStartManager autoStart;
    QCOMPARE(autoStart.appName(), QStringLiteral("Velarix"));
    QCOMPARE(autoStart.appPath(), QCoreApplication::applicationFilePath());
    QVERIFY(autoStart.setAutoStart(true));
    const QString file = qEnvironmentVariable("XDG_CONFIG_HOME") + "/autostart/Velarix.desktop";
    QCOMPARE(execLineOf(readAll(file)), "\"" + QCoreApplication::applicationFilePath() + "\"");
    QVERIFY(autoStart.isAutoStartEnabled());
    QVERIFY(autoStart.setAutoStart(false));
    QVERIFY(!QFile::exists(file));
}

VELARIX_TEST_MAIN(TestAutoStartManager)
#include "tst_autostartmanager.moc"
