#include "app/appconfig.h"
#include "app/configmanager.h"
#include "app/deviceinfo.h"
#include "devserver.h"
#include "news/configdialog.h"
#include "news/speechmanager.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>

using testsupport::ModalAnswerer;

namespace {

QString iniPath()
{
    return ConfigManager::instance()->fileName();
}

// Writes a key straight into the file, as an older or hand-edited file would hold it,
// and lets the store read it back.
void storeRaw(const QString &key, const QVariant &value)
{
    {
        QSettings file(iniPath(), QSettings::IniFormat);
        file.setIniCodec("UTF-8");
        file.setValue(key, value);
        file.sync();
    }
    ConfigManager::instance()->sync();
}

QVariant fileValue(const QString &key)
{
    ConfigManager::instance()->sync();
    QSettings file(iniPath(), QSettings::IniFormat);
    file.setIniCodec("UTF-8");
    return file.value(key);
}

template <class W>
W *child(const ConfigDialog &dialog, const char *name)
{
    W *w = dialog.findChild<W *>(QLatin1String(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

// What a control shows, as one text: spin boxes their value, combo boxes the current
// text, line edits their text, colour buttons their style sheet.
QString shown(const ConfigDialog &dialog, const char *name)
{
    QWidget *w = child<QWidget>(dialog, name);
    if (auto *spin = qobject_cast<QSpinBox *>(w))
        return QString::number(spin->value());
    if (auto *combo = qobject_cast<QComboBox *>(w))
        return combo->currentText();
    if (auto *edit = qobject_cast<QLineEdit *>(w))
        return edit->text();
    if (auto *button = qobject_cast<QPushButton *>(w))
        return button->styleSheet();
    return QString();
}

// title and text as expected; a trailing '*' in the expected text compares the start only.
bool matches(const QPair<QString, QString> &result, const QString &title, const QString &text)
{
    const bool same = result.first == title
        && (text.endsWith('*') ? result.second.startsWith(text.chopped(1)) : result.second == text);
    if (!same)
        qWarning("got %s: %s", qPrintable(result.first), qPrintable(result.second));
    return same;
}

void pressOk(ConfigDialog &dialog)
{
    child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
}

void click(ConfigDialog &dialog, const char *button)
{
    child<QPushButton>(dialog, button)->click();
}

using testsupport::s;

// The server address of the stand-in, without the trailing slash.
QString address(const DevServer &server)
{
    QString url = s(server.baseUrl());
    url.chop(1);
    return url;
}

} // namespace

class TestConfigDialog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void okChecksTheServerPage_data();
    void okChecksTheServerPage();
    void fillAndSaveRoundTrip_data();
    void fillAndSaveRoundTrip();
    void switchesComeFromTheSnapshot();
    void snapshotOfTheControls();
    void resetAnsweredNoChangesNothing();
    void resetAnsweredYesStoresDefaultsAndKeepsPage4();
    void connectionTest_data();
    void connectionTest();
    void apiKeyTest_data();
    void apiKeyTest();
    void leavingTheDialogEndsARunningTest();
    void testsRefusedBeforeSending_data();
    void testsRefusedBeforeSending();
    void colourPickerChangesOnlyWhenChosen();
    void previewShowsUnsavedChoices();
    void devicePage();
    void speechSwitchesWithoutAnEngine();

private:
    // Runs a test button and answers its result box; returns title and text and
    // checks the button was restored before the box showed. shrinkTimeoutTo > 0 cuts
    // the running time-out short (after checking it came from the spin box).
    QPair<QString, QString> runTest(ConfigDialog &dialog, const char *button, const QString &idleText,
                                    int shrinkTimeoutTo = 0);

    // The next reply of path, unless status is 0 (the stand-in answers itself).
    void script(const char *path, int status, const QByteArray &body, const QByteArray &contentType, bool noAnswer)
    {
        if (status == 0 && !noAnswer)
            return;
        ScriptedReply reply;
        reply.status = status;
        reply.body = body.toStdString();
        reply.contentType = contentType.toStdString();
        reply.noAnswer = noAnswer;
        m_server.scriptReply("GET", path, reply);
    }

    DevServer m_server;
};

void TestConfigDialog::initTestCase()
{
    QVERIFY(m_server.start(0));
    // The speech switches work only where an engine is installed: the recording one.
    QCoreApplication::addLibraryPath(QCoreApplication::applicationDirPath() + "/plugins");
    SpeechManager::setEngineName(QStringLiteral("velarix-recording"));
    QVERIFY(SpeechManager::engineInstalled());
}

void TestConfigDialog::cleanupTestCase()
{
    m_server.stop();
}

void TestConfigDialog::init()
{
    m_server.clearScripts();
    m_server.clearRequests();
    QSettings file(iniPath(), QSettings::IniFormat);
    file.clear();
    file.sync();
    ConfigManager::instance()->sync();
    ConfigManager::instance()->setApiKey(QString());
}

void TestConfigDialog::okChecksTheServerPage_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("problem"); // empty: accepted

    QTest::newRow("blank address") << "   " << "k" << "API服务器地址不能为空";
    QTest::newRow("scheme in capitals") << "HTTP://127.0.0.1:8888" << "k" << "API服务器地址必须以http://或https://开头";
    QTest::newRow("other scheme") << "ftp://127.0.0.1:8888" << "k" << "API服务器地址必须以http://或https://开头";
    QTest::newRow("no scheme") << "127.0.0.1:8888" << "k" << "API服务器地址必须以http://或https://开头";
    QTest::newRow("blank key") << "http://127.0.0.1:8888" << "  " << "API Key不能为空";
    QTest::newRow("all wrong: address first") << "" << "" << "API服务器地址不能为空";
    QTest::newRow("bad scheme before key") << "ftp://x" << "" << "API服务器地址必须以http://或https://开头";
    QTest::newRow("spaces around are trimmed") << "  https://10.0.0.1:8888  " << " key " << "";
}

void TestConfigDialog::okChecksTheServerPage()
{
    QFETCH(QString, url);
    QFETCH(QString, key);
    QFETCH(QString, problem);

    storeRaw("Features/RefreshInterval", 30);
    ConfigDialog dialog{AppConfig()};
    child<QLineEdit>(dialog, "serverUrlEdit")->setText(url);
    child<QLineEdit>(dialog, "apiKeyEdit")->setText(key);
    child<QSpinBox>(dialog, "refreshIntervalSpinBox")->setValue(45);
    ModalAnswerer answerer;
    pressOk(dialog);

    if (problem.isEmpty()) {
        QVERIFY(answerer.seen().isEmpty());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(fileValue("API/ServerUrl").toString(), url.trimmed());
        QCOMPARE(ConfigManager::instance()->getApiKey(), key.trimmed());
        QCOMPARE(fileValue("Features/RefreshInterval").toInt(), 45);
    } else {
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().first().title, QStringLiteral("配置错误"));
        QCOMPARE(answerer.seen().first().text, problem);
        QVERIFY(dialog.result() != QDialog::Accepted);
        QCOMPARE(fileValue("Features/RefreshInterval").toInt(), 30);
        QVERIFY(!fileValue("API/ServerUrl").isValid());
    }
}

void TestConfigDialog::fillAndSaveRoundTrip_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("shownValue");
    QTest::addColumn<QString>("written");

    QTest::newRow("refresh below range") << "Features/RefreshInterval" << QVariant(3) << "refreshIntervalSpinBox" << "10" << "10";
    QTest::newRow("refresh above range") << "Features/RefreshInterval" << QVariant(900) << "refreshIntervalSpinBox" << "300" << "300";
    QTest::newRow("stock font above range") << "StockAnalysis/BasicInfoFontSize" << QVariant(40) << "basicInfoFontSizeSpinBox" << "24" << "24";
    QTest::newRow("stats title below range") << "MarketStats/TitleFontSize" << QVariant(5) << "marketStatsTitleFontSizeSpinBox" << "10" << "10";
    QTest::newRow("stats value in range") << "MarketStats/ValueFontSize" << QVariant(27) << "marketStatsValueFontSizeSpinBox" << "27" << "27";
    QTest::newRow("dialog width above range") << "ThemeDialog/Width" << QVariant(5000) << "themeDialogWidthSpinBox" << "1800" << "1800";
    QTest::newRow("timeout below range") << "API/Timeout" << QVariant(3) << "timeoutSpinBox" << "5" << "5";
    QTest::newRow("position by name") << "Features/NotificationPosition" << QVariant("one_fifth") << "notificationPositionComboBox" << "上1/5处" << "one_fifth";
    QTest::newRow("unknown position") << "Features/NotificationPosition" << QVariant("nowhere") << "notificationPositionComboBox" << "左上角" << "top_left";
    QTest::newRow("position in other case") << "Features/NotificationPosition" << QVariant("Bottom_Right") << "notificationPositionComboBox" << "左上角" << "top_left";
    QTest::newRow("mail hotkey keeps its spelling") << "DynamicAnalysis/Hotkey" << QVariant("LauchMail") << "dynamicAnalysisHotkeyComboBox" << "邮件" << "LauchMail";
    QTest::newRow("unknown hotkey") << "ThemeDialog/Hotkey" << QVariant("F99") << "themeHotkeyComboBox" << "~ (波浪号)" << "Tilde";
    QTest::newRow("colour name stays a name") << "StockAnalysis/GemColor" << QVariant("lime") << "gemColorComboBox" << "lime" << "lime";
    QTest::newRow("unknown colour name") << "StockAnalysis/StarMarketColor" << QVariant("chartreuse") << "starMarketColorComboBox" << "red" << "red";
    QTest::newRow("colour name in capitals") << "StockAnalysis/MainBoardColor" << QVariant("Blue") << "mainBoardColorComboBox" << "red" << "red";
    QTest::newRow("dialog position index") << "ThemeDialog/Position" << QVariant(2) << "themeDialogPositionComboBox" << "屏幕右边" << "2";
    QTest::newRow("dialog position out of range") << "ThemeDialog/Position" << QVariant(5) << "themeDialogPositionComboBox" << "" << "0";
    QTest::newRow("address with spaces") << "API/ServerUrl" << QVariant("  http://127.0.0.1:9999  ") << "serverUrlEdit" << "  http://127.0.0.1:9999  " << "http://127.0.0.1:9999";
    QTest::newRow("hex colour") << "ThemeDialog/BgColor" << QVariant("#AABBCC") << "bgColorButton" << "background-color: #aabbcc; color: black;" << "#AABBCC";
    QTest::newRow("transparent card kept") << "ThemeDialog/CardBgColor" << QVariant("transparent") << "cardBgColorButton" << "background-color: transparent;" << "transparent";
    QTest::newRow("unparsable colour kept") << "ThemeDialog/NameColor" << QVariant("no colour") << "nameColorButton" << "background-color: #000000; color: white;" << "no colour";
    QTest::newRow("missing colour gets the default") << "ThemeDialog/DescColor" << QVariant() << "descColorButton" << "background-color: #ffaa00; color: black;" << "#ffaa00";
    // The text reads on the colour: dark on light colours, light on dark ones.
    QTest::newRow("lime name reads in black") << "ThemeDialog/NameColor" << QVariant("lime") << "nameColorButton" << "background-color: #00ff00; color: black;" << "lime";
    QTest::newRow("orange description reads in black") << "ThemeDialog/DescColor" << QVariant("orange") << "descColorButton" << "background-color: #ffa500; color: black;" << "orange";
    QTest::newRow("navy background reads in white") << "ThemeDialog/BgColor" << QVariant("navy") << "bgColorButton" << "background-color: #000080; color: white;" << "navy";
    QTest::newRow("dark card reads in white") << "ThemeDialog/CardBgColor" << QVariant("#353535") << "cardBgColorButton" << "background-color: #353535; color: white;" << "#353535";
}

void TestConfigDialog::fillAndSaveRoundTrip()
{
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(QString, control);
    QFETCH(QString, shownValue);
    QFETCH(QString, written);

    if (stored.isValid())
        storeRaw(key, stored);
    ConfigDialog dialog{AppConfig()};
    const QByteArray name = control.toLatin1();
    QCOMPARE(shown(dialog, name.constData()), shownValue);

    child<QLineEdit>(dialog, "apiKeyEdit")->setText("k");
    ModalAnswerer answerer;
    pressOk(dialog);
    QVERIFY2(answerer.seen().isEmpty(), qPrintable(answerer.texts().join('|')));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(fileValue(key).toString(), written);
}

void TestConfigDialog::switchesComeFromTheSnapshot()
{
    // The file says one thing, the window's snapshot (tool strip, auto-start entry)
    // another: the snapshot wins and an untouched OK writes it.
    storeRaw("Features/TTS", false);
    storeRaw("Features/EnableAutoStart", false);
    storeRaw("Theme/DarkMode", false);
    storeRaw("Features/EnableSound", true);
    storeRaw("Features/ShowNewsDetails", true);
    AppConfig snapshot;
    snapshot.tts = true;
    snapshot.enableAutoStart = true;
    snapshot.darkMode = true;
    snapshot.enableSound = false;
    snapshot.showNewsDetails = false;

    ConfigDialog dialog(snapshot);
    QVERIFY(child<QCheckBox>(dialog, "enableTtsCheckBox")->isChecked());
    QVERIFY(child<QCheckBox>(dialog, "enableAutoStartCheckBox")->isChecked());
    QVERIFY(child<QCheckBox>(dialog, "darkModeCheckBox")->isChecked());
    QVERIFY(!child<QCheckBox>(dialog, "enableSoundCheckBox")->isChecked());
    QVERIFY(!child<QCheckBox>(dialog, "showNewsDetailsCheckBox")->isChecked());

    child<QLineEdit>(dialog, "apiKeyEdit")->setText("k");
    pressOk(dialog);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(fileValue("Features/TTS").toBool(), true);
    QCOMPARE(fileValue("Features/EnableAutoStart").toBool(), true);
    QCOMPARE(fileValue("Theme/DarkMode").toBool(), true);
    QCOMPARE(fileValue("Features/EnableSound").toBool(), false);
    QCOMPARE(fileValue("Features/ShowNewsDetails").toBool(), false);
    const AppConfig out = dialog.getConfig();
    QVERIFY(out.tts && out.enableAutoStart && out.darkMode && !out.enableSound && !out.showNewsDetails);
}

void TestConfigDialog::snapshotOfTheControls()
{
    storeRaw("ThemeDialog/CardBgColor", "transparent");
    AppConfig snapshot;
    snapshot.enableTopmost = true;
    snapshot.ttsVolume = 0.8;
    snapshot.windowSize = QSize(300, 200);
    ConfigDialog dialog(snapshot);
    child<QLineEdit>(dialog, "serverUrlEdit")->setText("  http://10.1.2.3:8888 ");
    child<QLineEdit>(dialog, "apiKeyEdit")->setText(" abc ");
    child<QSpinBox>(dialog, "timeoutSpinBox")->setValue(17);
    child<QComboBox>(dialog, "notificationPositionComboBox")->setCurrentText("下1/3处");
    child<QComboBox>(dialog, "themeHotkeyComboBox")->setCurrentText("F20");
    child<QComboBox>(dialog, "beijingExchangeColorComboBox")->setCurrentText("aqua");

    const AppConfig c = dialog.getConfig();
    QCOMPARE(c.serverUrl, QStringLiteral("http://10.1.2.3:8888"));
    QCOMPARE(c.apiKey, QStringLiteral("abc"));
    QCOMPARE(c.timeout, 17);
    QCOMPARE(c.notificationPosition, QStringLiteral("bottom_one_third"));
    QCOMPARE(c.themeDialogHotkey, QStringLiteral("F20"));
    QCOMPARE(c.beijingExchangeColor, QStringLiteral("aqua"));
    QCOMPARE(c.themeDialogCardBgColor, QStringLiteral("transparent"));
    QCOMPARE(c.themeDialogWidth, 600); // the store's default, not the snapshot's
    // No control for these: a default snapshot's values, whatever was given.
    QCOMPARE(c.enableTopmost, false);
    QCOMPARE(c.ttsVolume, 0.5);
    QCOMPARE(c.windowSize, QSize(1200, 800));
}

void TestConfigDialog::resetAnsweredNoChangesNothing()
{
    storeRaw("Features/RefreshInterval", 120);
    storeRaw("StockAnalysis/GemColor", "navy");
    ConfigDialog dialog{AppConfig()};
    child<QSpinBox>(dialog, "marketStatsRefreshIntervalSpinBox")->setValue(99);

    ModalAnswerer answerer(QMessageBox::No);
    click(dialog, "resetButton");
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().first().title, QStringLiteral("确认重置"));
    QCOMPARE(answerer.seen().first().text, QStringLiteral("确定要恢复所有配置到默认值吗？"));
    QCOMPARE(fileValue("Features/RefreshInterval").toInt(), 120);
    QCOMPARE(fileValue("StockAnalysis/GemColor").toString(), QStringLiteral("navy"));
    QVERIFY(!fileValue("MarketStats/RefreshInterval").isValid());
    QCOMPARE(shown(dialog, "refreshIntervalSpinBox"), QStringLiteral("120"));
    QCOMPARE(shown(dialog, "marketStatsRefreshIntervalSpinBox"), QStringLiteral("99"));
}

void TestConfigDialog::resetAnsweredYesStoresDefaultsAndKeepsPage4()
{
    storeRaw("Features/RefreshInterval", 120);
    storeRaw("StockAnalysis/MainBoardColor", "navy");
    storeRaw("MarketStats/TitleFontSize", 30);
    storeRaw("ThemeDialog/Width", 700);
    storeRaw("ThemeDialog/CardBgColor", "transparent");
    storeRaw("DynamicAnalysis/Hotkey", "F15");
    storeRaw("Features/EnableTopmost", true);
    ConfigManager::instance()->setApiKey("secret");
    AppConfig snapshot;
    snapshot.tts = false;
    snapshot.darkMode = true;
    ConfigDialog dialog(snapshot);
    // Shown but not saved: page 4 keeps what it shows, and that is what gets stored.
    child<QSpinBox>(dialog, "themeDialogWidthSpinBox")->setValue(999);

    ModalAnswerer answerer(QMessageBox::Yes);
    answerer.setHandler([](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        if (box && box->windowTitle() == QLatin1String("确认重置")) {
            // The question offers 是/否 with 否 as the default.
            if (box->button(QMessageBox::Yes)->text() != QLatin1String("是")
                || box->button(QMessageBox::No)->text() != QLatin1String("否")
                || box->defaultButton() != box->button(QMessageBox::No))
                box->button(QMessageBox::No)->click();
        }
        return false;
    });
    click(dialog, "resetButton");
    QCOMPARE(answerer.seen().size(), 2);
    QCOMPARE(answerer.seen().at(1).title, QStringLiteral("重置完成"));
    QCOMPARE(answerer.seen().at(1).text, QStringLiteral("所有配置已恢复到默认值"));

    QCOMPARE(fileValue("Features/RefreshInterval").toInt(), 60);
    QCOMPARE(fileValue("StockAnalysis/MainBoardColor").toString(), QStringLiteral("red"));
    QCOMPARE(fileValue("StockAnalysis/StockCodeNameFontSize").toInt(), 16);
    QCOMPARE(fileValue("MarketStats/TitleFontSize").toInt(), 16);
    QCOMPARE(fileValue("API/Timeout").toInt(), 10);
    QCOMPARE(fileValue("Features/TTS").toBool(), true);
    QCOMPARE(fileValue("Theme/DarkMode").toBool(), false);
    QCOMPARE(fileValue("Features/EnableTopmost").toBool(), false);
    QCOMPARE(ConfigManager::instance()->getApiKey(), QString());
    QCOMPARE(fileValue("ThemeDialog/Width").toInt(), 999);
    QCOMPARE(fileValue("ThemeDialog/CardBgColor").toString(), QStringLiteral("transparent"));
    QCOMPARE(fileValue("DynamicAnalysis/Hotkey").toString(), QStringLiteral("F15"));

    QCOMPARE(shown(dialog, "timeoutSpinBox"), QStringLiteral("10"));
    QCOMPARE(shown(dialog, "refreshIntervalSpinBox"), QStringLiteral("60"));
    QCOMPARE(shown(dialog, "notificationPositionComboBox"), QStringLiteral("右下角"));
    QCOMPARE(shown(dialog, "mainBoardColorComboBox"), QStringLiteral("red"));
    QCOMPARE(shown(dialog, "gemColorComboBox"), QStringLiteral("cyan"));
    QCOMPARE(shown(dialog, "apiKeyEdit"), QString());
    QVERIFY(child<QCheckBox>(dialog, "enableTtsCheckBox")->isChecked());
    QVERIFY(!child<QCheckBox>(dialog, "darkModeCheckBox")->isChecked());

    // Leaving with Cancel afterwards keeps the stored defaults.
    child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Cancel)->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(fileValue("Features/RefreshInterval").toInt(), 60);
}

QPair<QString, QString> TestConfigDialog::runTest(ConfigDialog &dialog, const char *button, const QString &idleText,
                                                  int shrinkTimeoutTo)
{
    QPushButton *b = child<QPushButton>(dialog, button);
    int timeoutSeen = -1;
    if (shrinkTimeoutTo > 0) {
        QTimer::singleShot(50, &dialog, [&dialog, &timeoutSeen, shrinkTimeoutTo] {
            auto *t = dialog.findChild<QTimer *>(QStringLiteral("probeTimeoutTimer"));
            if (t && t->isActive()) {
                timeoutSeen = t->interval();
                t->setInterval(shrinkTimeoutTo);
            }
        });
    }
    bool restoredBeforeBox = false;
    bool plainText = false;
    ModalAnswerer answerer;
    answerer.setHandler([&](QWidget *w) {
        restoredBeforeBox = b->isEnabled() && b->text() == idleText;
        if (auto *box = qobject_cast<QMessageBox *>(w))
            plainText = box->textFormat() == Qt::PlainText;
        return false;
    });
    b->click();
    if (answerer.seen().size() != 1)
        return {QStringLiteral("boxes: %1").arg(answerer.seen().size()), answerer.texts().join('|')};
    if (!restoredBeforeBox)
        return {QStringLiteral("button not restored"), QString()};
    if (!plainText)
        return {QStringLiteral("box not plain text"), QString()};
    if (shrinkTimeoutTo > 0 && timeoutSeen != child<QSpinBox>(dialog, "timeoutSpinBox")->value() * 1000)
        return {QStringLiteral("time-out was %1 ms").arg(timeoutSeen), QString()};
    return {answerer.seen().first().title, answerer.seen().first().text};
}

void TestConfigDialog::connectionTest_data()
{
    QTest::addColumn<int>("status"); // 0: the stand-in's own answer
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("noAnswer");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text"); // a trailing '*' compares the start only

    QTest::newRow("stand-in health") << 0 << QByteArray() << false << "连接成功" << "API服务器连接成功！\n版本: 2.0.1-dev";
    QTest::newRow("no version") << 200 << QByteArray("{\"status\":\"ok\"}") << false << "连接成功" << "API服务器连接成功！\n版本: 未知版本";
    QTest::newRow("version not text") << 200 << QByteArray("{\"status\":\"ok\",\"version\":2}") << false << "连接成功" << "API服务器连接成功！\n版本: 未知版本";
    QTest::newRow("other status") << 200 << QByteArray("{\"status\":\"degraded\"}") << false << "连接失败" << "API服务器响应异常: status = degraded";
    QTest::newRow("status in capitals") << 200 << QByteArray("{\"status\":\"OK\"}") << false << "连接失败" << "API服务器响应异常: status = OK";
    QTest::newRow("no status") << 200 << QByteArray("{}") << false << "连接失败" << "API服务器响应异常: status = ";
    QTest::newRow("not JSON") << 200 << QByteArray("<html>hi</html>") << false << "连接失败" << "API响应解析失败: *";
    QTest::newRow("server error") << 500 << QByteArray("{\"status\":\"ok\"}") << false << "连接失败" << "网络错误: *";
    QTest::newRow("no answer") << 200 << QByteArray() << true << "连接失败" << "连接超时，请检查服务器地址和网络连接";
}

void TestConfigDialog::connectionTest()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, noAnswer);
    QFETCH(QString, title);
    QFETCH(QString, text);

    script("/newsapi/health", status, body, "application/json", noAnswer);
    ConfigDialog dialog{AppConfig()};
    // As typed, unsaved, without a trailing slash; the spin box's smallest time-out.
    child<QLineEdit>(dialog, "serverUrlEdit")->setText("  " + address(m_server) + " ");
    child<QSpinBox>(dialog, "timeoutSpinBox")->setValue(5);
    const auto result = runTest(dialog, "testConnectionButton", QStringLiteral("测试连接"), noAnswer ? 150 : 0);
    QVERIFY(matches(result, title, text));

    const auto request = m_server.lastRequestTo("/newsapi/health");
    QVERIFY(request.has_value());
    QCOMPARE(s(request->header("User-Agent")), QStringLiteral("VelarixApp/2.0"));
    QCOMPARE(s(request->header("Content-Type")), QStringLiteral("application/json"));
    QVERIFY(!request->hasHeader("X-API-Key"));
    // Testing stores nothing.
    QVERIFY(!fileValue("API/ServerUrl").isValid());
}

void TestConfigDialog::apiKeyTest_data()
{
    QTest::addColumn<int>("status"); // 0: the stand-in's own answer
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<bool>("noAnswer");
    QTest::addColumn<bool>("demoKey");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text"); // a trailing '*' compares the start only

    const QByteArray json("application/json");
    QTest::newRow("stand-in, good key") << 0 << QByteArray() << json << false << true << "验证成功" << "API Key验证成功！\nAPI Key验证成功";
    QTest::newRow("stand-in, wrong key") << 0 << QByteArray() << json << false << false << "验证失败" << "API Key无效";
    QTest::newRow("success without message") << 200 << QByteArray("{\"success\":true}") << json << false << true << "验证成功" << "API Key验证成功！\nAPI Key验证成功";
    QTest::newRow("success with message") << 200 << QByteArray("{\"success\":true,\"message\":\"欢迎\"}") << json << false << true << "验证成功" << "API Key验证成功！\n欢迎";
    QTest::newRow("refused with message") << 200 << QByteArray("{\"success\":false,\"message\":\"已过期\"}") << json << false << true << "验证失败" << "API Key验证失败: 已过期";
    QTest::newRow("refused without message") << 200 << QByteArray("{}") << json << false << true << "验证失败" << "API Key验证失败";
    QTest::newRow("success not a bool") << 200 << QByteArray("{\"success\":\"true\"}") << json << false << true << "验证失败" << "API Key验证失败";
    QTest::newRow("401 without error") << 401 << QByteArray("{\"success\":false}") << json << false << true << "验证失败" << "认证失败";
    QTest::newRow("401 not JSON") << 401 << QByteArray("Unauthorized") << QByteArray("text/plain") << false << true << "验证失败" << "认证失败";
    QTest::newRow("401 empty") << 401 << QByteArray() << QByteArray("text/plain") << false << true << "验证失败" << "认证失败";
    QTest::newRow("403 with error") << 403 << QByteArray("{\"error\":\"设备数量超限\"}") << json << false << true << "验证失败" << "设备数量超限";
    QTest::newRow("403 without body") << 403 << QByteArray() << QByteArray("text/plain") << false << true << "验证失败" << "禁止访问";
    QTest::newRow("markup stays text") << 401 << QByteArray("{\"error\":\"<b>bad</b>\"}") << json << false << true << "验证失败" << "<b>bad</b>";
    QTest::newRow("server error") << 500 << QByteArray("{}") << json << false << true << "验证失败" << "网络错误: *";
    QTest::newRow("not JSON") << 200 << QByteArray("oops") << QByteArray("text/plain") << false << true << "验证失败" << "API响应解析失败: *";
    QTest::newRow("no answer") << 200 << QByteArray() << json << true << true << "验证失败" << "连接超时，请检查服务器地址和网络连接";
}

void TestConfigDialog::apiKeyTest()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(bool, noAnswer);
    QFETCH(bool, demoKey);
    QFETCH(QString, title);
    QFETCH(QString, text);

    script("/newsapi/test", status, body, contentType, noAnswer);
    const QString key = demoKey ? s(m_server.demoUser().apiKey) : QStringLiteral("not-a-key");
    ConfigDialog dialog{AppConfig()};
    child<QLineEdit>(dialog, "serverUrlEdit")->setText(s(m_server.baseUrl())); // with its slash
    child<QLineEdit>(dialog, "apiKeyEdit")->setText(" " + key + " ");
    child<QSpinBox>(dialog, "timeoutSpinBox")->setValue(6);
    const auto result = runTest(dialog, "testApiKeyButton", QStringLiteral("测试API Key"), noAnswer ? 150 : 0);
    QVERIFY(matches(result, title, text));

    const auto request = m_server.lastRequestTo("/newsapi/test");
    QVERIFY(request.has_value());
    QCOMPARE(s(request->target), QStringLiteral("/newsapi/test"));
    QCOMPARE(s(request->header("X-API-Key")), key);
    QCOMPARE(s(request->header("X-Device-ID")), DeviceInfo::generateDeviceId());
    QCOMPARE(s(request->header("X-Device-Name")), DeviceInfo::getDeviceName());
    QCOMPARE(s(request->header("X-Device-Type")), QStringLiteral("desktop"));
    QCOMPARE(s(request->header("X-OS-Info")), DeviceInfo::getOsInfo());
    QCOMPARE(s(request->header("X-App-Version")), QStringLiteral("2.0.1"));
    QCOMPARE(s(request->header("User-Agent")), QStringLiteral("VelarixApp/2.0"));
    QCOMPARE(ConfigManager::instance()->getApiKey(), QString());
}

void TestConfigDialog::leavingTheDialogEndsARunningTest()
{
    script("/newsapi/test", 200, QByteArray(), "application/json", true);
    ConfigDialog dialog{AppConfig()};
    child<QLineEdit>(dialog, "serverUrlEdit")->setText(address(m_server));
    child<QLineEdit>(dialog, "apiKeyEdit")->setText("k");
    QTimer::singleShot(50, &dialog, &QDialog::reject);
    ModalAnswerer answerer;
    QElapsedTimer clock;
    clock.start();
    click(dialog, "testApiKeyButton");
    QVERIFY(clock.elapsed() < 2000); // well before the time-out of 10 s
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QTest::qWait(50);
    QVERIFY2(answerer.seen().isEmpty(), qPrintable(answerer.texts().join('|')));
    QVERIFY(child<QPushButton>(dialog, "testApiKeyButton")->isEnabled());
    QCOMPARE(child<QPushButton>(dialog, "testApiKeyButton")->text(), QStringLiteral("测试API Key"));
}

void TestConfigDialog::testsRefusedBeforeSending_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");

    QTest::newRow("connection, blank address") << "testConnectionButton" << "  " << "k" << "请填写API服务器地址";
    QTest::newRow("connection, other scheme") << "testConnectionButton" << "ftp://127.0.0.1:1" << "k" << "API服务器地址必须以http://或https://开头";
    QTest::newRow("connection, scheme in capitals") << "testConnectionButton" << "HTTP://127.0.0.1:1" << "" << "API服务器地址必须以http://或https://开头";
    QTest::newRow("key, blank address") << "testApiKeyButton" << " " << "k" << "请先输入API服务器地址";
    QTest::newRow("key, blank key") << "testApiKeyButton" << "http://127.0.0.1:1" << "   " << "请先输入API Key";
}

void TestConfigDialog::testsRefusedBeforeSending()
{
    QFETCH(QString, button);
    QFETCH(QString, url);
    QFETCH(QString, key);
    QFETCH(QString, text);

    ConfigDialog dialog{AppConfig()};
    child<QLineEdit>(dialog, "serverUrlEdit")->setText(url);
    child<QLineEdit>(dialog, "apiKeyEdit")->setText(key);
    ModalAnswerer answerer;
    const QByteArray name = button.toLatin1();
    click(dialog, name.constData());
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().first().title, QStringLiteral("配置错误"));
    QCOMPARE(answerer.seen().first().text, text);
    QVERIFY(child<QPushButton>(dialog, name.constData())->isEnabled());
    QVERIFY(dialog.findChildren<QTimer *>(QStringLiteral("probeTimeoutTimer")).isEmpty());
}

void TestConfigDialog::colourPickerChangesOnlyWhenChosen()
{
    storeRaw("ThemeDialog/CardBgColor", "transparent");
    storeRaw("ThemeDialog/NameColor", "#112233");
    ConfigDialog dialog{AppConfig()};
    child<QLineEdit>(dialog, "apiKeyEdit")->setText("k");

    // Cancelled: the colour, the button and the stored text stay.
    QStringList pickerButtons;
    ModalAnswerer answerer;
    answerer.setHandler([&pickerButtons](QWidget *w) {
        auto *picker = qobject_cast<QColorDialog *>(w);
        if (!picker)
            return false;
        for (QPushButton *b : picker->findChildren<QPushButton *>())
            pickerButtons << b->text();
        picker->setCurrentColor(QColor("#445566"));
        picker->reject();
        return true;
    });
    click(dialog, "cardBgColorButton");
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().first().title, QStringLiteral("选择卡片背景颜色"));
    QVERIFY2(pickerButtons.contains("确定") && pickerButtons.contains("取消"), qPrintable(pickerButtons.join('|')));
    QCOMPARE(shown(dialog, "cardBgColorButton"), QStringLiteral("background-color: transparent;"));

    // Chosen: the button changes at once, its text turning dark on the light colour; the file
    // changes only on OK.
    QCOMPARE(shown(dialog, "nameColorButton"), QStringLiteral("background-color: #112233; color: white;"));
    answerer.setHandler([](QWidget *w) {
        auto *picker = qobject_cast<QColorDialog *>(w);
        if (!picker)
            return false;
        picker->setCurrentColor(QColor("#ABCDEF"));
        picker->accept();
        return true;
    });
    click(dialog, "nameColorButton");
    QCOMPARE(answerer.seen().size(), 2);
    QCOMPARE(answerer.seen().at(1).title, QStringLiteral("选择概念名称颜色"));
    QCOMPARE(shown(dialog, "nameColorButton"), QStringLiteral("background-color: #abcdef; color: black;"));
    QCOMPARE(fileValue("ThemeDialog/NameColor").toString(), QStringLiteral("#112233"));

    pressOk(dialog);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(fileValue("ThemeDialog/NameColor").toString(), QStringLiteral("#abcdef"));
    QCOMPARE(fileValue("ThemeDialog/CardBgColor").toString(), QStringLiteral("transparent"));
    QCOMPARE(dialog.getConfig().themeDialogNameColor, QStringLiteral("#abcdef"));
}

void TestConfigDialog::previewShowsUnsavedChoices()
{
    ConfigDialog dialog{AppConfig()};
    child<QComboBox>(dialog, "gemColorComboBox")->setCurrentText("lime");
    QStringList styles;
    ModalAnswerer answerer;
    answerer.setHandler([&styles](QWidget *w) {
        for (QLabel *label : w->findChildren<QLabel *>())
            styles << label->text() + " => " + label->styleSheet();
        return false;
    });
    click(dialog, "previewColorsButton");
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().first().title, QStringLiteral("股票代码颜色预览"));
    QVERIFY2(styles.contains("创业板 (300001 特锐德) => QLabel { color: lime; font-size: 14px; font-weight: bold; padding: 5px; }"),
             qPrintable(styles.join('\n')));
    QVERIFY2(styles.contains("主板 (000001 平安银行) => QLabel { color: orange; font-size: 14px; font-weight: bold; padding: 5px; }"),
             qPrintable(styles.join('\n')));
    QVERIFY(!fileValue("StockAnalysis/GemColor").isValid());
}

void TestConfigDialog::devicePage()
{
    AppConfig snapshot;
    snapshot.darkMode = true;
    ConfigDialog dialog(snapshot);
    auto *id = child<QLabel>(dialog, "deviceIdLabel");
    QCOMPARE(id->text(), DeviceInfo::generateDeviceId());
    QCOMPARE(child<QLabel>(dialog, "deviceNameLabel")->text(), DeviceInfo::getDeviceName());
    QCOMPARE(child<QLabel>(dialog, "deviceTypeLabel")->text(), QStringLiteral("desktop"));
    QCOMPARE(child<QLabel>(dialog, "osInfoLabel")->text(), DeviceInfo::getOsInfo());
    QVERIFY(id->textInteractionFlags() & Qt::TextSelectableByMouse);
    const QString darkStyle = id->styleSheet();
    QVERIFY(darkStyle.contains("#2b2b2b"));

    // The box does not restyle the labels; refreshing recomputes and says so.
    child<QCheckBox>(dialog, "darkModeCheckBox")->setChecked(false);
    id->setText(QString());
    ModalAnswerer answerer;
    click(dialog, "refreshDeviceInfoButton");
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().first().title, QStringLiteral("设备信息"));
    QCOMPARE(answerer.seen().first().text, QStringLiteral("设备信息已刷新"));
    QCOMPARE(id->text(), DeviceInfo::generateDeviceId());
    QCOMPARE(id->styleSheet(), darkStyle);
}

void TestConfigDialog::speechSwitchesWithoutAnEngine()
{
    SpeechManager::setEngineName(QStringLiteral("no-such-engine"));
    const auto restore = qScopeGuard([] { SpeechManager::setEngineName(QStringLiteral("velarix-recording")); });
    AppConfig snapshot;
    snapshot.tts = true;
    snapshot.enableSepakStock = true;
    ConfigDialog dialog(snapshot);
    for (const char *name : {"enableTtsCheckBox", "enableSpeakStockCheckBox"}) {
        auto *box = child<QCheckBox>(dialog, name);
        QVERIFY2(!box->isChecked(), name);
        QVERIFY2(!box->isEnabled(), name);
        QCOMPARE(box->toolTip(), SpeechManager::unavailableText());
    }
    // The stored choice is kept for a machine with an engine.
    child<QLineEdit>(dialog, "apiKeyEdit")->setText("k");
    pressOk(dialog);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(fileValue("Features/TTS").toBool(), true);
    QCOMPARE(fileValue("Features/EnableSepakStock").toBool(), true);
    QVERIFY(dialog.getConfig().tts);
}

VELARIX_TEST_MAIN(TestConfigDialog)
#include "tst_configdialog.moc"
