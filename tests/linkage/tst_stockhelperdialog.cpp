// The linkage settings dialog against the stand-in service and the fake trading programs.

#include "linkage/stockhelperdialog.h"

#include "app/clock.h"
#include "app/configmanager.h"
#include "app/thememanager.h"
#include "devserver.h"
#include "net/stockapiclient.h"
#include "net/stockapiconfig.h"
#include "fakeplatform.h"

#include "fixtureprocess.h"
#include "testsupport.h"
#include "tradingprograms.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using testsupport::ModalAnswerer;

namespace {

const char kProgress[] = "自动测试中";

QJsonObject version(const QString &v, const QString &offset)
{
    return {{"name", "测试版"}, {"version", v}, {"offset_address", offset}, {"description", "说明"}};
}

// Versions V1..Vn whose offsets are wrong except at matchAt (0-based; -1: none).
QJsonArray versions(int count, int matchAt, const QString &offset, const QString &prefix = "V")
{
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(version(prefix + QString::number(i + 1), i == matchAt ? offset : QString::number(0x10 * (i + 1), 16)));
    return list;
}

std::string reply(const QJsonObject &data)
{
    return QJsonDocument(QJsonObject{{"success", true}, {"data", data}}).toJson().toStdString();
}

std::string listReply(const QJsonArray &tdx, const QJsonArray &ths = {})
{
    return reply(QJsonObject{{"tdx", tdx}, {"ths", ths}});
}

std::string configReply(const QString &software, const QString &tdxVersion, const QString &thsVersion)
{
    return reply(QJsonObject{{"current_software", software}, {"tdx_version", tdxVersion}, {"ths_version", thsVersion},
                             {"tdx_offset_addr", ""}, {"ths_offset_addr", ""}});
}

QJsonObject bodyOf(const RecordedRequest &r)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(r.body)).object();
}

// The form's widgets, found by their object names.
struct Form {
    explicit Form(QWidget *dialog)
        : tdxComboBox(dialog->findChild<QComboBox *>("tdxComboBox"))
        , thsComboBox(dialog->findChild<QComboBox *>("thsComboBox"))
        , currentSoftwareComboBox(dialog->findChild<QComboBox *>("currentSoftwareComboBox"))
        , tdxTestButton(dialog->findChild<QPushButton *>("tdxTestButton"))
        , thsTestButton(dialog->findChild<QPushButton *>("thsTestButton"))
        , saveButton(dialog->findChild<QPushButton *>("saveButton"))
        , currentVersionLabel(dialog->findChild<QLabel *>("currentVersionLabel"))
    {
    }
    QComboBox *tdxComboBox;
    QComboBox *thsComboBox;
    QComboBox *currentSoftwareComboBox;
    QPushButton *tdxTestButton;
    QPushButton *thsTestButton;
    QPushButton *saveButton;
    QLabel *currentVersionLabel;
};

QMessageBox *progressBox(QWidget *dialog)
{
    for (QMessageBox *box : dialog->findChildren<QMessageBox *>())
        if (box->windowTitle() == QString::fromUtf8(kProgress) && box->isVisible())
            return box;
    return nullptr;
}

// Records every text the progress box shows, and how often the event loop ran a 5 ms timer
// while only the progress box was up: a test that sleeps or waits on the GUI thread lets it
// run about once per version.
class ProgressWatcher : public QObject {
public:
    explicit ProgressWatcher(QWidget *dialog)
    {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this, dialog] {
            QMessageBox *box = progressBox(dialog);
            if (box && QApplication::activeModalWidget() == box)
                ++ticksWhileStepping;
            if (box && (texts.isEmpty() || texts.last() != box->text()))
                texts << box->text();
            if (box && onText)
                onText(box);
        });
        m_timer.start();
    }
    QStringList steps() const
    {
        QStringList out;
        for (const QString &t : texts)
            out << t.section(QStringLiteral("进度: "), 1);
        return out;
    }
    QStringList texts;
    int ticksWhileStepping = 0;
    std::function<void(QMessageBox *)> onText;

private:
    QTimer m_timer;
};

} // namespace

class TestStockHelperDialog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void testReadsTheProgram_data();
    void testReadsTheProgram();
    void testFollowsTheChosenInstance_data();
    void testFollowsTheChosenInstance();
    void autoTestFindsTheThirdOfFive();
    void autoTestCanBeCancelled();
    void autoTestStopsWhenNothingRuns();

    void save_data();
    void save();
    void saveWaitsForItsOwnAnswer();
    void saveKeepsTheOtherProgramAsStored_data();
    void saveKeepsTheOtherProgramAsStored();
    void storedVersionsArePreselected_data();
    void storedVersionsArePreselected();
    void sameOpeningErrorIsShownOnce();
    void looksRightLightAndDark_data();
    void looksRightLightAndDark();

private:
    void signIn();
    void signOut();
    // A shown dialog whose opening requests have been answered.
    std::unique_ptr<StockHelperDialog> open(platform::ProcessAccess *processes = nullptr,
                                            platform::WindowSystem *windows = nullptr);
    QStringList boxes() const; // "title|text" of every box but the progress box
    // Answered saves; with sentToo also those still waiting for their answer.
    std::vector<RecordedRequest> postsToConfig(bool sentToo = false) const;

    DevServer server;
    std::unique_ptr<ModalAnswerer> answerer;
    QList<int> textFormats;
};

void TestStockHelperDialog::initTestCase()
{
    QVERIFY(server.start());
}

void TestStockHelperDialog::init()
{
    server.clearScripts();
    server.clearRequests();
    ConfigManager *settings = ConfigManager::instance();
    settings->setTdxVersion(QString());
    settings->setThsVersion(QString());
    settings->setCurrentSoftware(QStringLiteral("tdx"));
    StockApiConfig::instance()->setTdxOffsetAddr(QString());
    StockApiConfig::instance()->setThsOffsetAddr(QString());
    signIn();
    textFormats.clear();
    answerer = std::make_unique<ModalAnswerer>();
    answerer->setHandler([this](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        if (box)
            textFormats << int(box->textFormat());
        return box && box->windowTitle() == QString::fromUtf8(kProgress); // left to the test
    });
}

void TestStockHelperDialog::cleanup()
{
    answerer.reset();
    Clock::setSource({});
}

void TestStockHelperDialog::signIn()
{
    QString url = QString::fromStdString(server.baseUrl());
    url.chop(1);
    ConfigManager::instance()->setServerUrl(url);
    ConfigManager::instance()->setSessionToken(QString::fromStdString(server.issueToken(server.demoUser().id)));
}

void TestStockHelperDialog::signOut()
{
    ConfigManager::instance()->setSessionToken(QString());
}

std::unique_ptr<StockHelperDialog> TestStockHelperDialog::open(platform::ProcessAccess *processes,
                                                               platform::WindowSystem *windows)
{
    auto dialog = processes ? std::make_unique<StockHelperDialog>(*processes, *windows)
                            : std::make_unique<StockHelperDialog>();
    const QList<StockApiClient *> clients = dialog->findChildren<StockApiClient *>();
    std::vector<std::unique_ptr<QSignalSpy>> answers;
    for (StockApiClient *client : clients) {
        answers.push_back(std::make_unique<QSignalSpy>(client, &StockApiClient::softwareListReceived));
        answers.push_back(std::make_unique<QSignalSpy>(client, &StockApiClient::stockHelperConfigReceived));
        answers.push_back(std::make_unique<QSignalSpy>(client, &StockApiClient::queryError));
    }
    dialog->show();
    if (StockApiConfig::instance()->isLoggedIn()) {
        testsupport::waitFor([&] {
            int count = 0;
            for (const auto &spy : answers)
                count += spy->count();
            return count >= 2;
        });
    }
    return dialog;
}

QStringList TestStockHelperDialog::boxes() const
{
    QStringList out;
    for (const ModalAnswerer::Seen &seen : answerer->seen())
        if (seen.title != QString::fromUtf8(kProgress))
            out << seen.title + QLatin1Char('|') + seen.text;
    return out;
}

std::vector<RecordedRequest> TestStockHelperDialog::postsToConfig(bool sentToo) const
{
    std::vector<RecordedRequest> out;
    // A body joins its record once the request has been answered.
    for (const RecordedRequest &r : server.requestsTo("/stockhelper/config"))
        if (r.method == "POST" && (sentToo || !r.body.empty()))
            out.push_back(r);
    return out;
}

// ---- single tests

void TestStockHelperDialog::testReadsTheProgram_data()
{
    QTest::addColumn<bool>("isThs");
    QTest::addColumn<bool>("matching");
    QTest::newRow("TDX, matching offset") << false << true;
    QTest::newRow("TDX, wrong offset") << false << false;
    QTest::newRow("THS, matching offset") << true << true;
    QTest::newRow("THS, wrong offset") << true << false;
}

void TestStockHelperDialog::testReadsTheProgram()
{
    QFETCH(bool, isThs);
    QFETCH(bool, matching);
    FixtureProcess program;
    QVERIFY(program.start(isThs ? "hexin.exe" : "tdxw.exe"));
    QVERIFY(!program.command("code 300750", "code").isEmpty());
    const QString offset = matching ? program.offset() : QStringLiteral("10");
    const QJsonArray list{version("A1", "20"), version("A2", offset)};
    server.scriptReply("GET", "/stockhelper/software_list", {200, isThs ? listReply({}, list) : listReply(list)});
    server.scriptReply("GET", "/stockhelper/config", {200, configReply("tdx", "", "")});
    answerer->setButton(QMessageBox::No);

    auto dialog = open();
    // Our own instance, whatever else runs on the machine.
    dialog->setChosenInstances(isThs ? 0 : program.pid(), isThs ? program.pid() : 0);
    Form form(dialog.get());
    Form *ui = &form;
    QComboBox *combo = isThs ? ui->thsComboBox : ui->tdxComboBox;
    QCOMPARE(combo->count(), 2);
    combo->setCurrentIndex(1);
    (isThs ? ui->thsTestButton : ui->tdxTestButton)->click();

    const QString program_ = isThs ? "同花顺" : "通达信";
    if (!matching) {
        QCOMPARE(boxes(), QStringList{"测试失败|当前版本 [A2] 测试失败（版本不匹配）。\n\n是否自动测试其他版本？"});
        QCOMPARE(postsToConfig().size(), size_t(0));
        QCOMPARE(ConfigManager::instance()->getTdxVersion() + ConfigManager::instance()->getThsVersion(), QString());
        QCOMPARE(ui->currentVersionLabel->text(), QString("当前版本: 未测试"));
        return;
    }
    QCOMPARE(boxes(), QStringList{"测试成功|成功读取" + program_ + "股票代码: 300750"});
    QTRY_COMPARE(postsToConfig().size(), size_t(1));
    const QJsonObject body = bodyOf(postsToConfig()[0]);
    QCOMPARE(body.value("current_software").toString(), QString(isThs ? "ths" : "tdx"));
    QCOMPARE(body.value(isThs ? "ths_version" : "tdx_version").toString(), QString("A2"));
    QCOMPARE(body.value(isThs ? "ths_offset_addr" : "tdx_offset_addr").toString(), program.offset());
    QCOMPARE(isThs ? StockApiConfig::instance()->thsOffsetAddr() : StockApiConfig::instance()->tdxOffsetAddr(),
             program.offset());
    QCOMPARE(isThs ? ConfigManager::instance()->getThsVersion() : ConfigManager::instance()->getTdxVersion(),
             QString("A2"));
    QCOMPARE(ConfigManager::instance()->getCurrentSoftware(), QString(isThs ? "ths" : "tdx"));
    QCOMPARE(ui->currentSoftwareComboBox->currentIndex(), isThs ? 1 : 0);
    QCOMPARE(ui->currentVersionLabel->text(), QString("当前版本: A2"));
}

void TestStockHelperDialog::testFollowsTheChosenInstance_data()
{
    QTest::addColumn<QString>("chosen"); // "first", "second", "ended" or "none"
    QTest::addColumn<bool>("firstRuns");
    QTest::addColumn<QString>("expectedCode");
    QTest::newRow("the page's choice") << "second" << true << "300750";
    QTest::newRow("chosen instance has ended: the running one") << "ended" << true << "600519";
    QTest::newRow("none chosen, only tdxw64.exe runs") << "none" << false << "300750";
}

void TestStockHelperDialog::testFollowsTheChosenInstance()
{
    QFETCH(QString, chosen);
    QFETCH(bool, firstRuns);
    QFETCH(QString, expectedCode);
    FixtureProcess first, second, ended;
    if (firstRuns) {
        QVERIFY(first.start("tdxw.exe"));
        QVERIFY(!first.command("code 600519", "code").isEmpty());
    }
    QVERIFY(second.start("tdxw64.exe"));
    QVERIFY(!second.command("code 300750", "code").isEmpty());
    quint32 endedPid = 0;
    if (chosen == "ended") {
        QVERIFY(ended.start("tdxw64.exe"));
        endedPid = ended.pid();
        ended.process().closeWriteChannel();
        QVERIFY(ended.process().waitForFinished(2000));
        // Only tdxw.exe runs now; the first by name is taken.
        second.process().closeWriteChannel();
        QVERIFY(second.process().waitForFinished(2000));
    }
    server.scriptReply("GET", "/stockhelper/software_list", {200, listReply({version("V1", second.offset())})});
    server.scriptReply("GET", "/stockhelper/config", {200, configReply("tdx", "", "")});
    // Without a running choice the first TDX by name is read: only ours may run.
    const bool byName = chosen != "second";
    if (byName)
        VELARIX_VERIFY_NO_OTHER_PROGRAM(testsupport::tdxProgramNames(), first.pid(), second.pid());

    auto dialog = open();
    dialog->setChosenInstances(chosen == "second" ? second.pid() : endedPid, 0);
    Form(dialog.get()).tdxComboBox->setCurrentIndex(0);
    Form(dialog.get()).tdxTestButton->click();
    if (byName)
        VELARIX_VERIFY_NO_OTHER_PROGRAM(testsupport::tdxProgramNames(), first.pid(), second.pid());
    QCOMPARE(boxes(), QStringList{"测试成功|成功读取通达信股票代码: " + expectedCode});
}

void TestStockHelperDialog::autoTestFindsTheThirdOfFive()
{
    FixtureProcess tdx;
    QVERIFY(tdx.start("tdxw.exe"));
    QVERIFY(!tdx.command("code 002888", "code").isEmpty());
    server.scriptReply("GET", "/stockhelper/software_list", {200, listReply(versions(5, 2, tdx.offset()))});
    server.scriptReply("GET", "/stockhelper/config", {200, configReply("ths", "", "")});
    answerer->setButton(QMessageBox::Yes); // "test the others?" after the first version fails

    auto dialog = open();
    dialog->setChosenInstances(tdx.pid(), 0); // ours, whatever else runs
    Form form(dialog.get());
    Form *ui = &form;
    ProgressWatcher watcher(dialog.get());
    QElapsedTimer elapsed;
    elapsed.start();
    QCOMPARE(ui->tdxComboBox->currentIndex(), -1); // nothing stored: nothing chosen
    ui->tdxComboBox->setCurrentIndex(0);
    ui->tdxTestButton->click(); // V1 fails; the answer Yes starts the automatic test
    QTRY_VERIFY(boxes().size() >= 3);
    QTRY_VERIFY(!progressBox(dialog.get()));

    QCOMPARE(boxes(), (QStringList{"测试失败|当前版本 [V1] 测试失败（版本不匹配）。\n\n是否自动测试其他版本？",
                                   "测试成功|成功读取通达信股票代码: 002888",
                                   "测试成功|找到匹配的版本：\n\n[V3]\n\n配置已自动保存。"}));
    QCOMPARE(watcher.steps(), (QStringList{"1/5", "2/5", "3/5"}));
    QCOMPARE(watcher.texts.first(), QString("正在自动测试 通达信 版本...\n\n当前: [V1]\n进度: 1/5"));
    // Each version is shown a moment before it is tried, and the event loop ran all along.
    QVERIFY2(watcher.ticksWhileStepping >= 10, qPrintable(QString::number(watcher.ticksWhileStepping)));
    QVERIFY(elapsed.elapsed() >= 3 * StockHelperDialog::kAutoTestStepMs);
    QCOMPARE(ui->tdxComboBox->currentIndex(), 2);
    QCOMPARE(ui->currentSoftwareComboBox->currentIndex(), 0);
    QTRY_COMPARE(postsToConfig().size(), size_t(1));
    const QJsonObject body = bodyOf(postsToConfig()[0]);
    QCOMPARE(body.value("tdx_version").toString(), QString("V3"));
    QCOMPARE(body.value("tdx_offset_addr").toString(), tdx.offset());
    QCOMPARE(body.value("current_software").toString(), QString("tdx"));
    QCOMPARE(ConfigManager::instance()->getTdxVersion(), QString("V3"));
}

void TestStockHelperDialog::autoTestCanBeCancelled()
{
    FixtureProcess tdx;
    QVERIFY(tdx.start("tdxw.exe"));
    server.scriptReply("GET", "/stockhelper/software_list", {200, listReply(versions(5, 4, tdx.offset()))});
    server.scriptReply("GET", "/stockhelper/config", {200, configReply("tdx", "", "")});
    answerer->setButton(QMessageBox::Yes);

    auto dialog = open();
    dialog->setChosenInstances(tdx.pid(), 0); // ours, whatever else runs
    Form form(dialog.get());
    Form *ui = &form;
    ProgressWatcher watcher(dialog.get());
    watcher.onText = [](QMessageBox *box) {
        if (box->text().endsWith(QLatin1String("3/5")))
            box->button(QMessageBox::Cancel)->click();
    };
    ui->tdxTestButton->click(); // nothing chosen: all versions are tried
    QTRY_VERIFY(!watcher.texts.isEmpty());
    QTRY_VERIFY(!progressBox(dialog.get()));
    QTest::qWait(4 * StockHelperDialog::kAutoTestStepMs);

    QCOMPARE(watcher.steps(), (QStringList{"1/5", "2/5", "3/5"}));
    QCOMPARE(boxes(), QStringList());
    QCOMPARE(ui->tdxComboBox->currentIndex(), 1);
    QCOMPARE(postsToConfig().size(), size_t(0));
    QCOMPARE(ConfigManager::instance()->getTdxVersion(), QString());
    // The window works again: Save says nothing has been tested.
    ui->saveButton->click();
    QCOMPARE(boxes().last(), QString("保存失败|请先测试至少一个软件版本"));
}

// Whether another test run's fake is running here cannot be known, so the empty system is the fake one.
void TestStockHelperDialog::autoTestStopsWhenNothingRuns()
{
    platform::FakeProcessAccess processes;
    platform::FakeWindowSystem windows;
    server.scriptReply("GET", "/stockhelper/software_list", {200, listReply(versions(5, -1, ""))});
    server.scriptReply("GET", "/stockhelper/config", {200, configReply("tdx", "", "")});
    auto dialog = open(&processes, &windows);
    ProgressWatcher watcher(dialog.get());
    QCOMPARE(Form(dialog.get()).tdxComboBox->currentIndex(), -1); // nothing chosen: the test tries them all
    Form(dialog.get()).tdxTestButton->click();
    QTRY_COMPARE(boxes().size(), 1);
    QCOMPARE(boxes().first().section('|', 0, 0), QString("软件未运行"));
    QVERIFY(boxes().first().contains("检测到 通达信 软件未运行"));
    QCOMPARE(watcher.steps(), QStringList{"1/5"});
    QVERIFY(!progressBox(dialog.get()));
}

// ---- saving

void TestStockHelperDialog::save_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("storedTdxVersion"); // from the server when signed in, else from the settings
    QTest::addColumn<int>("saveStatus");           // 0: the stand-in's own answer
    QTest::addColumn<QString>("saveBody");
    QTest::addColumn<QStringList>("expectedBoxes");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("sentOffset"); // "-": nothing sent

    QTest::newRow("signed in") << true << "V7.64" << 0 << "" << QStringList{"保存成功|配置已保存到服务器"} << true
                               << "1D6A1F8";
    QTest::newRow("signed out") << false << "V7.64" << 0 << ""
                                << QStringList{"需要登录|请先登录澜岫数据\n\n股票分析功能需要有效的登录状态。\n"
                                               "请关闭此对话框，在主程序中登录后再打开。",
                                               "保存成功|未登录，配置已保存到本地。\n登录后再次保存即可同步到服务器。"}
                                << true << "-";
    QTest::newRow("refused") << true << "V7.64" << 200
                             << R"({"success": false, "error": "<b>版本已停用</b>"})"
                             << QStringList{"错误|操作失败: <b>版本已停用</b>"} << false << "1D6A1F8";
    QTest::newRow("server unreachable") << true << "V7.64" << 503 << R"({"error": "服务维护中，保存未完成"})"
                                        << QStringList{"错误|操作失败: 服务维护中，保存未完成"} << false << "1D6A1F8";
    QTest::newRow("version not in the list")
        << true << "V6.10" << 0 << ""
        << QStringList{"保存失败|通达信版本 [V6.10] 不在服务器的版本列表中，无法确定它的偏移地址。\n\n请重新测试通达信后再保存。"}
        << false << "-";
}

void TestStockHelperDialog::save()
{
    QFETCH(bool, signedIn);
    QFETCH(QString, storedTdxVersion);
    QFETCH(int, saveStatus);
    QFETCH(QString, saveBody);
    QFETCH(QStringList, expectedBoxes);
    QFETCH(bool, accepted);
    QFETCH(QString, sentOffset);
    if (signedIn) {
        server.scriptReply("GET", "/stockhelper/config", {200, configReply("tdx", storedTdxVersion, "")});
    } else {
        signOut();
        ConfigManager::instance()->setTdxVersion(storedTdxVersion);
        ConfigManager::instance()->setCurrentSoftware("ths");
    }
    if (saveStatus)
        server.scriptReply("POST", "/stockhelper/config", {saveStatus, saveBody.toStdString()});

    auto dialog = open();
    Form form(dialog.get());
    Form *ui = &form;
    if (!signedIn) {
        QCOMPARE(ui->tdxComboBox->count(), 0);
        QCOMPARE(ui->currentSoftwareComboBox->currentIndex(), 1); // the stored program
        ui->currentSoftwareComboBox->setCurrentIndex(0);
        QCOMPARE(ui->currentVersionLabel->text(), "当前版本: " + storedTdxVersion);
    }
    QSignalSpy finished(dialog.get(), &QDialog::finished);
    ui->saveButton->click();
    if (sentOffset != "-")
        QTRY_COMPARE(postsToConfig().size(), size_t(1));
    QTRY_COMPARE(boxes().size(), expectedBoxes.size());
    QTest::qWait(50);

    QCOMPARE(boxes(), expectedBoxes);
    for (int format : textFormats)
        QCOMPARE(format, int(Qt::PlainText));
    QCOMPARE(finished.count(), accepted ? 1 : 0);
    QCOMPARE(dialog->isVisible(), !accepted);
    if (!accepted) { // ready for another try
        QVERIFY(ui->saveButton->isEnabled());
        QVERIFY(ui->tdxTestButton->isEnabled());
    }
    if (sentOffset == "-") {
        QCOMPARE(postsToConfig().size(), size_t(0));
        QCOMPARE(StockApiConfig::instance()->tdxOffsetAddr(), QString());
    } else {
        const QJsonObject body = bodyOf(postsToConfig()[0]);
        QCOMPARE(body.value("tdx_version").toString(), storedTdxVersion);
        QCOMPARE(body.value("tdx_offset_addr").toString(), sentOffset);
        QCOMPARE(StockApiConfig::instance()->tdxOffsetAddr(), sentOffset);
    }
    // Every save that went ahead holds the choice locally too.
    QCOMPARE(ConfigManager::instance()->getTdxVersion(), sentOffset == "-" && signedIn ? QString() : storedTdxVersion);
    if (!signedIn)
        QCOMPARE(ConfigManager::instance()->getCurrentSoftware(), QString("tdx"));
}

// A test saves by itself; Save pressed meanwhile reports the answer to its own request, not that one.
void TestStockHelperDialog::saveWaitsForItsOwnAnswer()
{
    FixtureProcess tdx;
    QVERIFY(tdx.start("tdxw.exe"));
    server.scriptReply("GET", "/stockhelper/software_list", {200, listReply({version("V1", tdx.offset())})});
    server.scriptReply("GET", "/stockhelper/config", {200, configReply("tdx", "", "")});
    server.scriptReply("POST", "/stockhelper/config",
                       {200, R"({"success": false, "error": "配置暂时锁定"})", "application/json", 1000});
    auto dialog = open();
    dialog->setChosenInstances(tdx.pid(), 0); // ours, whatever else runs
    Form ui(dialog.get());
    QSignalSpy finished(dialog.get(), &QDialog::finished);
    ui.tdxComboBox->setCurrentIndex(0);
    ui.tdxTestButton->click(); // saves V1; its answer is far beyond the short look below, even under load
    QCOMPARE(boxes(), QStringList{"测试成功|成功读取通达信股票代码: 000001"});
    ui.saveButton->click();
    QVERIFY(!ui.saveButton->isEnabled());
    QTest::qWait(100);
    QCOMPARE(postsToConfig(true).size(), size_t(1)); // one save at a time
    QCOMPARE(finished.count(), 0);

    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(boxes(), (QStringList{"测试成功|成功读取通达信股票代码: 000001", "错误|操作失败: 配置暂时锁定",
                                   "保存成功|配置已保存到服务器"}));
    QCOMPARE(postsToConfig().size(), size_t(2));
    QCOMPARE(bodyOf(postsToConfig()[1]).value("tdx_offset_addr").toString(), tdx.offset());
}

void TestStockHelperDialog::saveKeepsTheOtherProgramAsStored_data()
{
    QTest::addColumn<bool>("listedWithoutOffset"); // else the stored TDX version is not listed at all
    QTest::addColumn<bool>("thenSave");
    QTest::newRow("stale TDX version, THS tested") << false << false;
    QTest::newRow("stale TDX version, THS tested, then Save") << false << true;
    QTest::newRow("TDX version listed without offset, THS tested") << true << false;
    QTest::newRow("TDX version listed without offset, THS tested, then Save") << true << true;
}

// Testing and saving one program never depends on the other one's stored choice being current.
void TestStockHelperDialog::saveKeepsTheOtherProgramAsStored()
{
    QFETCH(bool, listedWithoutOffset);
    QFETCH(bool, thenSave);
    // THS on the in-memory platform: the code behind the pointer at the version's offset.
    platform::FakeProcessAccess processes;
    platform::FakeWindowSystem windows;
    const uint64_t base = 0x10000000, text = 0x500000, offset = 0x1a2b;
    processes.addProcess(200, "hexin.exe", "/opt/ths/hexin.exe");
    processes.addModule(200, "hexin.exe", base, 0x4000);
    const quint32 pointer = quint32(text);
    const auto *p = reinterpret_cast<const uint8_t *>(&pointer);
    processes.poke(200, base + offset, {p, p + 4});
    processes.process(200)->regions[text] = {0x21, '3', '0', '0', '7', '5', '0', 0};

    QJsonArray tdx{version("V7.65", "1D6C2A0")};
    if (listedWithoutOffset)
        tdx.append(version("V6.10", ""));
    server.scriptReply("GET", "/stockhelper/software_list", {200, listReply(tdx, {version("9.30.72", "1a2b")})});
    server.scriptReply("GET", "/stockhelper/config",
                       {200, reply(QJsonObject{{"current_software", "tdx"}, {"tdx_version", "V6.10"},
                                               {"ths_version", ""}, {"tdx_offset_addr", "1C0F0A0"},
                                               {"ths_offset_addr", ""}})});
    auto dialog = open(&processes, &windows);
    Form ui(dialog.get());
    QSignalSpy finished(dialog.get(), &QDialog::finished);
    QCOMPARE(ui.thsComboBox->count(), 1);
    ui.thsComboBox->setCurrentIndex(0);
    ui.thsTestButton->click();
    QCOMPARE(boxes(), QStringList{"测试成功|成功读取同花顺股票代码: 300750"});
    QTRY_COMPARE(postsToConfig().size(), size_t(1));
    QCOMPARE(StockApiConfig::instance()->thsOffsetAddr(), QString("1a2b"));
    if (thenSave) {
        ui.saveButton->click();
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(boxes().last(), QString("保存成功|配置已保存到服务器"));
        QCOMPARE(postsToConfig().size(), size_t(2));
    }
    QCOMPARE(boxes().filter("保存失败"), QStringList());
    for (const RecordedRequest &post : postsToConfig()) {
        const QJsonObject body = bodyOf(post);
        QCOMPARE(body.value("current_software").toString(), QString("ths"));
        QCOMPARE(body.value("ths_version").toString(), QString("9.30.72"));
        QCOMPARE(body.value("ths_offset_addr").toString(), QString("1a2b"));
        // The other program goes out as the server holds it, not emptied.
        QCOMPARE(body.value("tdx_version").toString(), QString("V6.10"));
        QCOMPARE(body.value("tdx_offset_addr").toString(), QString("1C0F0A0"));
    }
    QCOMPARE(ConfigManager::instance()->getThsVersion(), QString("9.30.72"));
    QCOMPARE(ConfigManager::instance()->getTdxVersion(), QString("V6.10"));
}

void TestStockHelperDialog::storedVersionsArePreselected_data()
{
    QTest::addColumn<QString>("late"); // the route that answers last
    QTest::newRow("configuration after the list") << "/stockhelper/config";
    QTest::newRow("list after the configuration") << "/stockhelper/software_list";
}

void TestStockHelperDialog::storedVersionsArePreselected()
{
    QFETCH(QString, late);
    const std::string list = listReply(versions(3, -1, ""), versions(3, -1, "", "T"));
    const std::string config = configReply("ths", "V2", "T3");
    server.scriptReply("GET", "/stockhelper/software_list", {200, list, "application/json", late.endsWith("list") ? 150 : 0});
    server.scriptReply("GET", "/stockhelper/config", {200, config, "application/json", late.endsWith("config") ? 150 : 0});

    auto dialog = open();
    Form form(dialog.get());
    Form *ui = &form;
    QTRY_COMPARE(server.requests().size(), size_t(2));
    QTest::qWait(250);
    QCOMPARE(ui->tdxComboBox->currentText(), QString("V2"));
    QCOMPARE(ui->thsComboBox->currentText(), QString("T3"));
    QCOMPARE(ui->currentSoftwareComboBox->currentIndex(), 1);
    QCOMPARE(ui->currentVersionLabel->text(), QString("当前版本: T3"));
    QCOMPARE(ConfigManager::instance()->getCurrentSoftware(), QString("ths"));

    // Both still count as tested: Save sends them with their offsets.
    ui->saveButton->click();
    QTRY_COMPARE(postsToConfig().size(), size_t(1));
    const QJsonObject body = bodyOf(postsToConfig()[0]);
    QCOMPARE(body.value("tdx_offset_addr").toString(), QString("20"));
    QCOMPARE(body.value("ths_offset_addr").toString(), QString("30"));
    QTRY_COMPARE(boxes(), QStringList{"保存成功|配置已保存到服务器"});

    // The user's own change of both versions does count: nothing is tested any more.
    server.scriptReply("GET", "/stockhelper/software_list", {200, list});
    server.scriptReply("GET", "/stockhelper/config", {200, config});
    auto again = open();
    Form(again.get()).tdxComboBox->setCurrentIndex(0);
    Form(again.get()).thsComboBox->setCurrentIndex(0);
    answerer->clear();
    Form(again.get()).saveButton->click();
    QCOMPARE(boxes(), QStringList{"保存失败|请先测试至少一个软件版本"});
}

void TestStockHelperDialog::sameOpeningErrorIsShownOnce()
{
    const ScriptedReply down{500, R"({"success": false, "error": "服务器维护中（开场）"})"};
    server.scriptReply("GET", "/stockhelper/software_list", down);
    server.scriptReply("GET", "/stockhelper/config", down);
    auto dialog = open();
    QTest::qWait(100);
    QCOMPARE(boxes(), QStringList{"错误|操作失败: 服务器维护中（开场）"});
    QCOMPARE(Form(dialog.get()).tdxComboBox->count(), 0);
    Form(dialog.get()).tdxTestButton->click();
    QCOMPARE(boxes().last(), QString("错误|没有可用的通达信版本"));

    // A second later the same failure is news again.
    const QDateTime later = QDateTime::currentDateTime().addMSecs(1500);
    Clock::setSource([later] { return later; });
    server.scriptReply("GET", "/stockhelper/software_list", down);
    server.scriptReply("GET", "/stockhelper/config", down);
    answerer->clear();
    auto second = open();
    QTest::qWait(100);
    QCOMPARE(boxes(), QStringList{"错误|操作失败: 服务器维护中（开场）"});
}

// ---- look

void TestStockHelperDialog::looksRightLightAndDark_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<bool>("chosen");
    QTest::newRow("light, versions chosen") << 0 << true;
    QTest::newRow("dark, versions chosen") << 1 << true;
    QTest::newRow("light, nothing chosen") << 0 << false;
    QTest::newRow("dark, nothing chosen") << 1 << false;
}

void TestStockHelperDialog::looksRightLightAndDark()
{
    QFETCH(int, theme);
    QFETCH(bool, chosen);
    ThemeManager::instance()->setTheme(theme);
    ThemeManager::instance()->applyPalette();
    server.scriptReply("GET", "/stockhelper/config",
                       {200, chosen ? configReply("ths", "V7.65", "9.30.72") : configReply("tdx", "", "")});
    auto dialog = open();
    QTRY_VERIFY(Form(dialog.get()).tdxComboBox->count() > 0);
    QTest::qWait(50);
    // No text is cut: every label, button and combo gets at least the width it asks for.
    for (QWidget *w : dialog->findChildren<QWidget *>()) {
        if (!w->isVisible() || !(qobject_cast<QLabel *>(w) || qobject_cast<QPushButton *>(w) || qobject_cast<QComboBox *>(w)))
            continue;
        QVERIFY2(w->width() >= w->sizeHint().width(), qPrintable(QString("%1 %2 %3").arg(w->objectName()).arg(w->width()).arg(w->sizeHint().width())));
    }
    const QImage shot = dialog->grab().toImage();
    QVERIFY(!shot.isNull());
    const QString dir = qEnvironmentVariable("VELARIX_SHOT_DIR");
    if (!dir.isEmpty())
        QVERIFY(shot.save(dir + QStringLiteral("/stockhelperdialog-%1-%2.png")
                                    .arg(theme == 1 ? "dark" : "light", chosen ? "chosen" : "empty")));
}

VELARIX_TEST_MAIN(TestStockHelperDialog)
#include "tst_stockhelperdialog.moc"
