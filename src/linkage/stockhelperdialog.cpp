#include "stockhelperdialog.h"

#include "ui_stockhelperdialog.h"

#include "app/appresources.h"
#include "app/clock.h"
#include "app/configmanager.h"
#include "linkage/processutils.h"
#include "net/stockapiclient.h"
#include "net/stockapiconfig.h"
#include "platform/processaccess.h"
#include "platform/windowsystem.h"

#include <QAbstractButton>
#include <QEvent>
#include <QSignalBlocker>

#include <utility>

namespace {

// The last error box of any settings dialog, so that the same failure of two requests is told once.
struct LastError {
    QString text;
    qint64 shownMs = 0;
};
LastError &lastError()
{
    static LastError last;
    return last;
}

QString softwareKey(bool isThs)
{
    return isThs ? QStringLiteral("ths") : QStringLiteral("tdx");
}

QString configText(const QJsonObject &config, const char *key)
{
    const QJsonValue value = config.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

// The boxes speak Chinese whatever translation the system has.
void nameButtons(QMessageBox *box)
{
    const std::pair<QMessageBox::StandardButton, const char *> names[] = {
        {QMessageBox::Ok, "确定"}, {QMessageBox::Yes, "是"}, {QMessageBox::No, "否"}, {QMessageBox::Cancel, "取消"}};
    for (const auto &name : names)
        if (QAbstractButton *button = box->button(name.first))
            button->setText(QString::fromUtf8(name.second));
}

QString progressText(const QString &program, const QString &version, int step, int count)
{
    return QStringLiteral("正在自动测试 %1 版本...\n\n当前: [%2]\n进度: %3/%4").arg(program, version).arg(step).arg(count);
}

} // namespace

StockHelperDialog::StockHelperDialog(QWidget *parent)
    : StockHelperDialog(platform::ProcessAccess::system(), platform::WindowSystem::system(), parent)
{
}

StockHelperDialog::StockHelperDialog(platform::ProcessAccess &processes, platform::WindowSystem &windows,
                                     QWidget *parent)
    : QDialog(parent), ui(new Ui_StockHelperDialog), m_processes(processes), m_windows(windows)
{
    initAppResources(); // the combo arrows of the style sheet
    stockApiClient = new StockApiClient(this);
    m_saveClient = new StockApiClient(this);
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    ensurePolished();
    fitToContents();

    connect(stockApiClient, &StockApiClient::softwareListReceived, this, &StockHelperDialog::onSoftwareListReceived);
    connect(stockApiClient, &StockApiClient::stockHelperConfigReceived, this, &StockHelperDialog::onConfigReceived);
    connect(stockApiClient, &StockApiClient::queryError, this,
            [this](const QString &error, const QString &) { onQueryError(error); });
    connect(m_saveClient, &StockApiClient::stockHelperConfigSaved, this, &StockHelperDialog::onConfigSaved);
    connect(m_saveClient, &StockApiClient::queryError, this,
            [this](const QString &error, const QString &) { onSaveFailed(error); });

    connect(ui->tdxTestButton, &QPushButton::clicked, this, &StockHelperDialog::onTdxTestClicked);
    connect(ui->thsTestButton, &QPushButton::clicked, this, &StockHelperDialog::onThsTestClicked);
    connect(ui->saveButton, &QPushButton::clicked, this, &StockHelperDialog::onSaveClicked);
    connect(ui->closeButton, &QPushButton::clicked, this, &StockHelperDialog::onCloseClicked);
    connect(ui->currentSoftwareComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &StockHelperDialog::onCurrentSoftwareChanged);
    connect(ui->tdxComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &StockHelperDialog::onTdxVersionChanged);
    connect(ui->thsComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &StockHelperDialog::onThsVersionChanged);

    m_autoTimer.setSingleShot(true);
    connect(&m_autoTimer, &QTimer::timeout, this, &StockHelperDialog::autoTestStep);

    StockApiConfig *config = StockApiConfig::instance();
    config->reload();
    if (config->isLoggedIn()) {
        stockApiClient->loadConfig();
        stockApiClient->getSoftwareList();
        return;
    }
    ConfigManager *settings = ConfigManager::instance();
    tdxVersion = settings->getTdxVersion();
    thsVersion = settings->getThsVersion();
    currentSoftware = settings->getCurrentSoftware() == QLatin1String("ths") ? QStringLiteral("ths")
                                                                              : QStringLiteral("tdx");
    tdxTested = !tdxVersion.isEmpty();
    thsTested = !thsVersion.isEmpty();
    {
        const QSignalBlocker blocker(ui->currentSoftwareComboBox);
        ui->currentSoftwareComboBox->setCurrentIndex(currentSoftware == QLatin1String("ths") ? 1 : 0);
    }
    showVersion(currentSoftware == QLatin1String("ths") ? thsVersion : tdxVersion);
    showBox(QMessageBox::Warning, QStringLiteral("需要登录"),
            QStringLiteral("请先登录澜岫数据\n\n股票分析功能需要有效的登录状态。\n请关闭此对话框，在主程序中登录后再打开。"));
}

StockHelperDialog::~StockHelperDialog()
{
    delete ui;
}

void StockHelperDialog::setChosenInstances(quint32 tdxPid, quint32 thsPid)
{
    m_tdxPid = tdxPid;
    m_thsPid = thsPid;
}

// ---- answers of the stock service

void StockHelperDialog::onConfigReceived(const QJsonObject &config)
{
    // What the user has tested or chosen here meanwhile is newer than the stored configuration.
    const QString software = configText(config, "current_software");
    if (!m_softwareChosenHere && (software == QLatin1String("tdx") || software == QLatin1String("ths")))
        currentSoftware = software;
    else if (currentSoftware.isEmpty())
        currentSoftware = softwareKey(ui->currentSoftwareComboBox->currentIndex() == 1);
    m_storedVersion[0] = configText(config, "tdx_version");
    m_storedVersion[1] = configText(config, "ths_version");
    m_storedOffset[0] = configText(config, "tdx_offset_addr").trimmed();
    m_storedOffset[1] = configText(config, "ths_offset_addr").trimmed();
    if (!m_testedHere[0]) {
        tdxVersion = configText(config, "tdx_version");
        tdxTested = !tdxVersion.isEmpty();
    }
    if (!m_testedHere[1]) {
        thsVersion = configText(config, "ths_version");
        thsTested = !thsVersion.isEmpty();
    }
    selectStoredVersions();
    selectCurrentSoftware(currentSoftware);
    showVersion(currentSoftware == QLatin1String("ths") ? thsVersion : tdxVersion);
}

void StockHelperDialog::onSoftwareListReceived(const SoftwareList &list)
{
    if (m_auto.running)
        return; // the versions under test stay as they are
    tdxVersions = versionEntries(list.tdx);
    thsVersions = versionEntries(list.ths);
    m_listReceived = true;
    for (const bool isThs : {false, true}) {
        QComboBox *combo = isThs ? ui->thsComboBox : ui->tdxComboBox;
        const QSignalBlocker blocker(combo);
        combo->clear();
        for (const VersionEntry &entry : versionsOf(isThs))
            combo->addItem(entry.version);
    }
    selectStoredVersions();
}

void StockHelperDialog::onQueryError(const QString &error)
{
    LastError &last = lastError();
    const qint64 now = Clock::currentMSecsSinceEpoch();
    if (isRepeatedError(last.text, last.shownMs, error, now))
        return;
    last.text = error;
    last.shownMs = now;
    showBox(QMessageBox::Warning, QStringLiteral("错误"), QStringLiteral("操作失败: ") + error);
}

// A refused save is followed at once by stockHelperConfigSaved(false); every other failure
// of a save comes alone. The end of the save is decided once both had their chance.
void StockHelperDialog::onSaveFailed(const QString &error)
{
    if (!m_saveInFlight)
        return;
    m_saveError = error;
    const int generation = m_saveGeneration;
    QTimer::singleShot(0, this, [this, generation] {
        if (m_saveInFlight && generation == m_saveGeneration)
            serverSaveFinished(false);
    });
}

void StockHelperDialog::onConfigSaved(bool success)
{
    if (!m_saveInFlight)
        return;
    if (!success)
        writeSettings();
    serverSaveFinished(success);
}

// ---- user actions

void StockHelperDialog::onTdxTestClicked() { testClicked(false); }

void StockHelperDialog::onThsTestClicked() { testClicked(true); }

void StockHelperDialog::onCloseClicked() { reject(); }

void StockHelperDialog::onCurrentSoftwareChanged()
{
    const int index = ui->currentSoftwareComboBox->currentIndex();
    if (index == 0 || index == 1)
        m_softwareChosenHere = true;
    applyCurrentSoftware(index);
}

void StockHelperDialog::onTdxVersionChanged()
{
    if (ui->tdxComboBox->currentText() != tdxVersion)
        tdxTested = false;
}

void StockHelperDialog::onThsVersionChanged()
{
    if (ui->thsComboBox->currentText() != thsVersion)
        thsTested = false;
}

void StockHelperDialog::testClicked(bool isThs)
{
    if (m_auto.running || m_savingByButton)
        return;
    const QString program = programName(isThs);
    const QList<VersionEntry> &versions = versionsOf(isThs);
    const int index = (isThs ? ui->thsComboBox : ui->tdxComboBox)->currentIndex();
    if (index < 0) {
        if (versions.isEmpty())
            showBox(QMessageBox::Warning, QStringLiteral("错误"), QStringLiteral("没有可用的%1版本").arg(program));
        else
            autoTestVersions(isThs);
        return;
    }
    if (index >= versions.size()) {
        showBox(QMessageBox::Warning, QStringLiteral("错误"), QStringLiteral("选中的版本索引无效"));
        return;
    }
    const QString version = versions[index].version;
    int errorKind = NoError;
    if (testVersion(isThs, index, &errorKind))
        return;
    if (errorKind == NotRunning) {
        showBox(QMessageBox::Warning, QStringLiteral("软件未运行"),
                QStringLiteral("请确保%1软件正在运行，并进入股票分时图界面。").arg(program));
        return;
    }
    const QPointer<StockHelperDialog> self(this);
    const int answer = showBox(QMessageBox::Question, QStringLiteral("测试失败"),
                               QStringLiteral("当前版本 [%1] 测试失败（版本不匹配）。\n\n是否自动测试其他版本？").arg(version),
                               QMessageBox::Yes | QMessageBox::No);
    if (self && answer == QMessageBox::Yes)
        autoTestVersions(isThs);
}

void StockHelperDialog::onSaveClicked()
{
    if (m_savingByButton || m_auto.running)
        return;
    if (!tdxTested && !thsTested) {
        showBox(QMessageBox::Warning, QStringLiteral("保存失败"), QStringLiteral("请先测试至少一个软件版本"));
        return;
    }
    if (!StockApiConfig::instance()->isLoggedIn()) {
        saveConfig(currentSoftware == QLatin1String("ths"), false);
        const QPointer<StockHelperDialog> self(this);
        showBox(QMessageBox::Information, QStringLiteral("保存成功"),
                QStringLiteral("未登录，配置已保存到本地。\n登录后再次保存即可同步到服务器。"));
        if (self)
            accept();
        return;
    }
    setSaving(true);
    // Save stands for the program the page follows; the other one keeps what is stored.
    if (!saveConfig(currentSoftware == QLatin1String("ths"), true))
        setSaving(false);
}

// ---- version tests

bool StockHelperDialog::testVersion(bool isThs, int index, int *errorKind)
{
    if (errorKind)
        *errorKind = NoError;
    const QList<VersionEntry> &versions = versionsOf(isThs);
    if (index < 0 || index >= versions.size())
        return false;
    const VersionEntry entry = versions[index];
    selectVersion(isThs, index);

    QString code;
    int kind = NoError;
    if (!readCode(isThs, entry.offsetAddress, &code, &kind)) {
        if (errorKind)
            *errorKind = kind;
        (isThs ? thsTested : tdxTested) = false;
        return false;
    }

    (isThs ? thsTested : tdxTested) = true;
    (isThs ? thsVersion : tdxVersion) = entry.version;
    m_testedHere[isThs ? 1 : 0] = true;
    m_softwareChosenHere = true;
    currentSoftware = softwareKey(isThs);
    selectCurrentSoftware(currentSoftware);
    showVersion(entry.version);
    writeSettings();
    const QPointer<StockHelperDialog> self(this);
    showTestSuccess(programName(isThs), code);
    if (self)
        m_lastTestSaved = saveConfig(isThs, false);
    return true;
}

bool StockHelperDialog::readCode(bool isThs, const QString &offset, QString *code, int *errorKind)
{
    // Destroyed, its handles closed, before anything is shown.
    ProcessUtils utils(m_processes, m_windows);
    // The instance the page follows, while it runs; else the first one running, by name.
    const quint32 chosen = isThs ? m_thsPid : m_tdxPid;
    if (chosen != 0) {
        const QList<ProcessInfo> running = isThs ? utils.findThsProcesses() : utils.findTdxProcesses();
        for (const ProcessInfo &info : running)
            if (info.pid == chosen)
                (isThs ? utils.thsPid : utils.tdxPid) = chosen;
    }
    const auto setOffset = isThs ? &ProcessUtils::setThsOffset : &ProcessUtils::setTdxOffset;
    const auto attach = isThs ? &ProcessUtils::attachThs : &ProcessUtils::attachTdx;
    const auto read = isThs ? &ProcessUtils::readThsStockCode : &ProcessUtils::readTdxStockCode;
    (utils.*setOffset)(offset); // text that is not hexadecimal gives offset 0: the read then fails
    if (!(utils.*attach)(0)) {
        *errorKind = NotRunning;
        return false;
    }
    if (!(utils.*read)(code)) {
        *errorKind = Mismatch;
        return false;
    }
    return true;
}

void StockHelperDialog::showTestSuccess(const QString &programName, const QString &code)
{
    showBox(QMessageBox::Information, QStringLiteral("测试成功"),
            QStringLiteral("成功读取%1股票代码: %2").arg(programName, code));
}

// The versions are tried one per timer step, each after it has been shown for a moment, so the
// window keeps painting and answering, and the progress box's Cancel ends the test between two steps.
void StockHelperDialog::autoTestVersions(bool isThs)
{
    const QString program = programName(isThs);
    const QList<VersionEntry> &versions = versionsOf(isThs);
    if (versions.isEmpty()) {
        showBox(QMessageBox::Warning, QStringLiteral("错误"), QStringLiteral("%1版本列表为空").arg(program));
        return;
    }
    stopAutoTest();
    m_auto.running = true;
    m_auto.isThs = isThs;
    m_auto.index = 0;
    auto *box = new QMessageBox(QMessageBox::Information, QStringLiteral("自动测试中"),
                                QStringLiteral("正在自动测试 %1 版本...\n\n请稍候...").arg(program),
                                QMessageBox::Cancel, this);
    box->setTextFormat(Qt::PlainText);
    nameButtons(box);
    box->setText(progressText(program, versions[0].version, 1, versions.size()));
    connect(box, &QMessageBox::finished, this, [this] {
        if (m_auto.running)
            stopAutoTest(); // cancelled; the combo stays on the version tried last
    });
    m_auto.progress = box;
    box->open();
    m_autoTimer.start(kAutoTestStepMs);
}

void StockHelperDialog::autoTestStep()
{
    if (!m_auto.running)
        return;
    const bool isThs = m_auto.isThs;
    const QString program = programName(isThs);
    const QList<VersionEntry> &versions = versionsOf(isThs);
    const int count = versions.size();
    const int index = m_auto.index;
    if (index >= count) {
        stopAutoTest();
        return;
    }
    const QString version = versions[index].version;

    const QPointer<StockHelperDialog> self(this);
    int errorKind = NoError;
    if (testVersion(isThs, index, &errorKind)) {
        if (!self)
            return;
        stopAutoTest();
        const QString saved = m_lastTestSaved ? QStringLiteral("\n\n配置已自动保存。") : QString();
        showBox(QMessageBox::Information, QStringLiteral("测试成功"),
                QStringLiteral("找到匹配的版本：\n\n[%1]").arg(version) + saved);
        return;
    }
    if (!m_auto.running)
        return;
    if (errorKind == NotRunning) {
        stopAutoTest();
        showBox(QMessageBox::Warning, QStringLiteral("软件未运行"),
                QStringLiteral("检测到 %1 软件未运行或未进入股票分时图界面。\n\n请确保：\n1. %1 软件正在运行\n"
                               "2. 已进入股票分时图界面\n\n然后再重新测试。")
                    .arg(program));
        return;
    }
    m_auto.index = index + 1;
    if (m_auto.index < count) {
        if (m_auto.progress)
            m_auto.progress->setText(progressText(program, versions[m_auto.index].version, m_auto.index + 1, count));
        m_autoTimer.start(kAutoTestStepMs);
        return;
    }
    stopAutoTest();
    showBox(QMessageBox::Warning, QStringLiteral("测试失败"),
            QStringLiteral("已测试所有 %1 个 %2 版本，均未成功。\n\n可能原因：\n1. 您的 %2 版本不在支持列表中\n"
                           "2. 软件界面状态不正确\n\n建议：\n- 确认已进入股票分时图界面\n- 尝试更新到最新版本的 %2")
                .arg(count)
                .arg(program));
}

void StockHelperDialog::stopAutoTest()
{
    m_autoTimer.stop();
    m_auto.running = false;
    if (QMessageBox *box = m_auto.progress) {
        m_auto.progress = nullptr;
        box->disconnect(this);
        box->close();
        box->deleteLater();
    }
}

// ---- saving

QString StockHelperDialog::unsavableChoice(bool isThs) const
{
    const QString &version = isThs ? thsVersion : tdxVersion;
    if (version.isEmpty())
        return QString();
    if (!m_listReceived)
        return QStringLiteral("版本列表尚未从服务器取得，暂时无法保存到服务器。\n\n请稍后再试。");
    if (offsetForVersion(isThs ? thsVersions : tdxVersions, version).isEmpty())
        return QStringLiteral("%1版本 [%2] 不在服务器的版本列表中，无法确定它的偏移地址。\n\n请重新测试%1后再保存。")
            .arg(programName(isThs), version);
    return QString();
}

QString StockHelperDialog::offsetToSend(bool isThs) const
{
    const QString &version = isThs ? thsVersion : tdxVersion;
    const QString listed = offsetForVersion(isThs ? thsVersions : tdxVersions, version);
    if (!listed.isEmpty())
        return listed;
    const int i = isThs ? 1 : 0;
    return !version.isEmpty() && version == m_storedVersion[i] ? m_storedOffset[i] : QString();
}

bool StockHelperDialog::saveConfig(bool isThs, bool awaitedBySave)
{
    const bool signedIn = StockApiConfig::instance()->isLoggedIn();
    const QString refusal = signedIn ? unsavableChoice(isThs) : QString();
    if (!refusal.isEmpty()) {
        showBox(QMessageBox::Warning, QStringLiteral("保存失败"), refusal);
        return false;
    }
    // The page reads the choice from the settings, whatever the server says to it.
    writeSettings();
    if (!signedIn)
        return true;
    if (m_saveInFlight) {
        // Sent when the save in flight has answered, with the choice as it is then.
        m_saveQueued = true;
        m_queuedChecks[isThs ? 1 : 0] = true;
        m_saveButtonAwaitsQueued = m_saveButtonAwaitsQueued || awaitedBySave;
        return true;
    }
    m_saveButtonAwaitsCurrent = awaitedBySave;
    sendServerSave();
    return true;
}

void StockHelperDialog::sendServerSave()
{
    const QString tdxOffset = offsetToSend(false);
    const QString thsOffset = offsetToSend(true);
    StockApiConfig *config = StockApiConfig::instance();
    // An offset the page reads with is never replaced by an empty one.
    if (!tdxOffset.isEmpty())
        config->setTdxOffsetAddr(tdxOffset);
    if (!thsOffset.isEmpty())
        config->setThsOffsetAddr(thsOffset);
    m_saveInFlight = true;
    m_saveError.clear();
    m_saveClient->saveConfig(currentSoftware, tdxVersion, thsVersion, tdxOffset, thsOffset);
}

void StockHelperDialog::serverSaveFinished(bool success)
{
    if (!m_saveInFlight)
        return;
    m_saveInFlight = false;
    ++m_saveGeneration;
    const QString error = m_saveError;
    m_saveError.clear();
    const bool awaited = m_saveButtonAwaitsCurrent;
    m_saveButtonAwaitsCurrent = false;

    if (m_saveQueued) {
        m_saveQueued = false;
        m_saveButtonAwaitsCurrent = m_saveButtonAwaitsQueued;
        m_saveButtonAwaitsQueued = false;
        const bool checkTdx = m_queuedChecks[0];
        const bool checkThs = m_queuedChecks[1];
        m_queuedChecks[0] = m_queuedChecks[1] = false;
        if ((!checkTdx || unsavableChoice(false).isEmpty()) && (!checkThs || unsavableChoice(true).isEmpty())) {
            sendServerSave();
        } else {
            if (m_saveButtonAwaitsCurrent)
                setSaving(false);
            m_saveButtonAwaitsCurrent = false;
        }
    }

    const QPointer<StockHelperDialog> self(this);
    if (!success && !error.isEmpty())
        onQueryError(error);
    if (!self || !awaited)
        return;
    if (!success) {
        setSaving(false); // the dialog stays open for another try
        return;
    }
    showBox(QMessageBox::Information, QStringLiteral("保存成功"), QStringLiteral("配置已保存到服务器"));
    if (self)
        accept();
}

void StockHelperDialog::writeSettings()
{
    ConfigManager *settings = ConfigManager::instance();
    settings->setTdxVersion(tdxVersion);
    settings->setThsVersion(thsVersion);
    settings->setCurrentSoftware(currentSoftware.isEmpty() ? QStringLiteral("tdx") : currentSoftware);
    settings->sync();
}

void StockHelperDialog::setSaving(bool saving)
{
    m_savingByButton = saving;
    ui->softwareConfigGroup->setEnabled(!saving);
    ui->currentSoftwareGroup->setEnabled(!saving);
    ui->saveButton->setEnabled(!saving);
    ui->saveButton->setText(saving ? QStringLiteral("保存中...") : QStringLiteral("保存"));
}

// ---- widgets

// Programmatic selections never count as the user's change of a version.
void StockHelperDialog::selectVersion(bool isThs, int index)
{
    QComboBox *combo = isThs ? ui->thsComboBox : ui->tdxComboBox;
    const QSignalBlocker blocker(combo);
    combo->setCurrentIndex(index);
}

void StockHelperDialog::selectStoredVersions()
{
    for (const bool isThs : {false, true}) {
        const int index = indexOfVersion(versionsOf(isThs), isThs ? thsVersion : tdxVersion);
        if (index >= 0)
            selectVersion(isThs, index);
    }
}

void StockHelperDialog::selectCurrentSoftware(const QString &software)
{
    const int index = software == QLatin1String("ths") ? 1 : software == QLatin1String("tdx") ? 0 : -1;
    if (index < 0)
        return;
    {
        const QSignalBlocker blocker(ui->currentSoftwareComboBox);
        ui->currentSoftwareComboBox->setCurrentIndex(index);
    }
    applyCurrentSoftware(index);
}

void StockHelperDialog::applyCurrentSoftware(int index)
{
    if (index == 0 || index == 1) {
        currentSoftware = softwareKey(index == 1);
        showVersion(index == 1 ? thsVersion : tdxVersion);
    }
    if (currentSoftware.isEmpty())
        return;
    ConfigManager::instance()->setCurrentSoftware(currentSoftware);
    ConfigManager::instance()->sync();
}

void StockHelperDialog::showVersion(const QString &version)
{
    if (version.isEmpty()) {
        ui->currentVersionLabel->setText(QStringLiteral("当前版本: 未测试"));
        ui->currentVersionLabel->setStyleSheet(QStringLiteral("color: #888; font-style: italic;"));
    } else {
        ui->currentVersionLabel->setText(QStringLiteral("当前版本: %1").arg(version));
        ui->currentVersionLabel->setStyleSheet(QStringLiteral("color: #4CAF50; font-weight: bold;"));
    }
}

bool StockHelperDialog::event(QEvent *event)
{
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::LayoutRequest)
        fitToContents();
    return handled;
}

// Wide enough that no text is cut, however long the version shown.
void StockHelperDialog::fitToContents()
{
    const int wanted = sizeHint().width();
    if (width() < wanted)
        resize(wanted, height());
}

// Every box shows its text as plain text: versions and error texts come from the server.
int StockHelperDialog::showBox(QMessageBox::Icon icon, const QString &title, const QString &text,
                               QMessageBox::StandardButtons buttons)
{
    QPointer<QMessageBox> box = new QMessageBox(icon, title, text, buttons, this);
    box->setTextFormat(Qt::PlainText);
    nameButtons(box);
    const int result = box->exec();
    delete box.data();
    return result;
}
