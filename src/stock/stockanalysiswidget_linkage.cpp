// The page's linkage: which trading program it follows, which instance, and where a new code goes.

#include "stockanalysiswidget.h"
#include "ui_stockanalysiswidget.h"

#include "app/configmanager.h"
#include "linkage/processutils.h"
#include "linkage/stockcodesender.h"
#include "net/stockapiconfig.h"
#include "platform/processaccess.h"
#include "stock/stockrules.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardItemModel>

#include <vector>

namespace {

// Text of an instance chooser item: window title, else the executable's folder, else the program.
QString instanceText(const ProcessInfo &info, const QString &programName)
{
    QString text;
    if (!info.title.isEmpty())
        text = QStringLiteral("%1 (PID:%2)").arg(info.title).arg(info.pid);
    else if (!info.path.isEmpty())
        text = QStringLiteral("%1 (PID:%2)").arg(QFileInfo(info.path).dir().dirName()).arg(info.pid);
    else
        text = QStringLiteral("%1 (PID:%2)").arg(programName).arg(info.pid);
    return info.accessible ? text : text + QStringLiteral(" - 无法访问");
}

} // namespace

void StockAnalysisWidget::onLinkageComboBoxChanged(int index)
{
    linkageMode = index;
    ui->statusLabel->setText(QStringLiteral("联动模式已切换为: %1").arg(stockrules::linkageModeName(index)));
    ConfigManager::instance()->setLinkageMode(linkageMode);
    ConfigManager::instance()->sync();
}

void StockAnalysisWidget::passCodeOn(const QString &code)
{
    const QString target = stockrules::linkageTarget(linkageMode, currentSoftware);
    if (!target.isEmpty())
        sendCodeToSoftware(code, target);
}

void StockAnalysisWidget::sendCodeToSoftware(const QString &code, const QString &software)
{
    if (code.isEmpty()) {
        ui->statusLabel->setText(QStringLiteral("错误: 股票代码为空"));
        return;
    }
    const QString name = stockrules::softwareName(software);
    lastSendError.clear();
    bool sent = false;
    if (software == QLatin1String("tdx")) {
        sent = stockCodeSender->sendToTdx(code);
    } else if (software == QLatin1String("ths")) {
        stockCodeSender->thsPid = processUtils->thsPid; // the instance chosen on the page
        sent = stockCodeSender->sendToThs(code);
    } else {
        ui->statusLabel->setText(QStringLiteral("错误: 未知的目标软件"));
        return;
    }
    if (sent) {
        ui->statusLabel->setText(QStringLiteral("已发送代码 %1 到 %2").arg(code, name));
    } else {
        QString text = QStringLiteral("发送代码 %1 到 %2 失败").arg(code, name);
        if (!lastSendError.isEmpty())
            text += QStringLiteral(": ") + lastSendError;
        ui->statusLabel->setText(text);
    }
}

void StockAnalysisWidget::updateCurrentSoftwareButton()
{
    currentSoftware = stockrules::normalizedSoftware(currentSoftware);
    ui->currentSoftwareButton->setText(stockrules::softwareName(currentSoftware));
}

void StockAnalysisWidget::updateSoftwareSwitchButton()
{
    ui->softwareSwitchButton->setText(stockrules::switchButtonText(currentSoftware));
    ui->softwareSwitchButton->setToolTip(stockrules::switchButtonToolTip(currentSoftware));
}

void StockAnalysisWidget::onCurrentSoftwareButtonClicked()
{
    switchSoftware(false);
}

void StockAnalysisWidget::onSoftwareSwitchButtonClicked()
{
    switchSoftware(true);
}

void StockAnalysisWidget::switchSoftware(bool startRefresh)
{
    ConfigManager *config = ConfigManager::instance();
    const bool toThs = currentSoftware == QLatin1String("tdx");
    const QString target = toThs ? QStringLiteral("ths") : QStringLiteral("tdx");
    const QString name = stockrules::softwareName(target);
    const QString version = toThs ? config->getThsVersion() : config->getTdxVersion();
    if (version.isEmpty()) {
        showWarning(QStringLiteral("无法切换"),
                    QStringLiteral("%1 尚未测试通过。\n\n请先在设置中测试 %1 版本，测试通过后才能切换。").arg(name));
        return;
    }
    currentSoftware = target;
    ui->currentSoftwareButton->setText(name);
    updateSoftwareSwitchButton();
    config->setCurrentSoftware(currentSoftware);
    config->sync();

    bool started = false;
    if (startRefresh && (!autoRefreshEnabled || !monitoring)) {
        started = true;
        if (!ui->autoRefreshCheckBox->isChecked())
            ui->autoRefreshCheckBox->setChecked(true); // runs the switch-on
        else
            onAutoRefreshToggled(true);
    }

    if (currentSoftware == QLatin1String("tdx"))
        refreshTdxInstances();
    else
        ui->tdxInstanceComboBox->hide();
    if (currentSoftware == QLatin1String("ths"))
        refreshThsInstances();
    else
        ui->thsInstanceComboBox->hide();

    const QString text = started ? QStringLiteral("已切换到 %1 (版本: %2) 并开启自动刷新").arg(name, version)
                                 : QStringLiteral("已切换到 %1 (版本: %2)").arg(name, version);
    ui->statusLabel->setText(text);
    ui->statusLabel->setStyleSheet(QStringLiteral("QLabel { color: #4CAF50; font-weight: bold; }"));
}

// The instance read from now on stays the one followed: the chooser shows what is read.
void StockAnalysisWidget::refreshTdxInstances()
{
    const quint32 reading = processUtils->isTdxAttached() ? processUtils->tdxProcessPid() : 0;
    tdxInstancesStale = fillInstanceChooser(ui->tdxInstanceComboBox, processUtils->findTdxProcesses(),
                                            processUtils->tdxPid, QStringLiteral("通达信"), reading);
}

void StockAnalysisWidget::refreshThsInstances()
{
    const quint32 reading = processUtils->isThsAttached() ? processUtils->thsProcessPid() : 0;
    thsInstancesStale = fillInstanceChooser(ui->thsInstanceComboBox, processUtils->findThsProcesses(),
                                            processUtils->thsPid, QStringLiteral("同花顺"), reading);
}

// Shown only when there is a choice; answers true when no instance runs. The instance followed
// is the one being read (reading), else the first one that may be read; the chooser shows it.
bool StockAnalysisWidget::fillInstanceChooser(QComboBox *chooser, const QList<ProcessInfo> &processes, quint32 &pid,
                                              const QString &programName, quint32 reading)
{
    chooser->clear();
    if (processes.isEmpty()) {
        chooser->hide();
        chooser->addItem(QStringLiteral("未找到%1进程").arg(programName), 0u);
        return true;
    }
    if (processes.size() == 1) {
        chooser->hide();
        pid = processes.first().pid;
        return false;
    }
    chooser->show();
    int followed = -1;
    for (int i = 0; i < processes.size(); ++i) {
        const ProcessInfo &info = processes[i];
        chooser->addItem(instanceText(info, programName), info.pid);
        if (info.accessible && (followed < 0 || info.pid == reading))
            followed = i;
        // One that cannot be read is shown, but cannot be chosen.
        if (auto *model = qobject_cast<QStandardItemModel *>(chooser->model()); model && !info.accessible)
            model->item(i)->setEnabled(false);
    }
    if (followed < 0)
        followed = 0;
    chooser->setCurrentIndex(followed);
    pid = processes[followed].pid;
    return false;
}

void StockAnalysisWidget::onTdxInstanceChanged(int index)
{
    chooseInstance(ui->tdxInstanceComboBox, index, true);
}

void StockAnalysisWidget::onThsInstanceChanged(int index)
{
    chooseInstance(ui->thsInstanceComboBox, index, false);
}

void StockAnalysisWidget::chooseInstance(QComboBox *chooser, int index, bool tdx)
{
    if (index < 0)
        return; // the chooser was cleared
    bool ok = false;
    const quint32 pid = chooser->itemData(index).toUInt(&ok);
    quint32 &field = tdx ? processUtils->tdxPid : processUtils->thsPid;
    const bool changed = (ok ? pid : 0) != field;
    field = ok ? pid : 0;
    // The handle of the instance followed so far goes at once, not at the next failed read.
    if (changed && tdx && processUtils->isTdxAttached())
        processUtils->attachTdx(0);
    if (changed && !tdx && processUtils->isThsAttached())
        processUtils->attachThs(0);
    // The lists of both programs are kept up to date; the status names only a program in use.
    const QString software = tdx ? QStringLiteral("tdx") : QStringLiteral("ths");
    if (software != currentSoftware && software != stockrules::linkageTarget(linkageMode, currentSoftware))
        return;
    ui->statusLabel->setText(QStringLiteral("已切换%1实例: %2")
                                 .arg(tdx ? QStringLiteral("通达信") : QStringLiteral("同花顺"), chooser->itemText(index)));
}

namespace {

bool isProgramName(const std::string &name, bool ths)
{
    const std::string lower = platform::asciiLower(name);
    return ths ? lower == "hexin.exe" : lower == "tdxw.exe" || lower == "tdxw64.exe";
}

} // namespace

bool StockAnalysisWidget::readCodeOf(bool ths, QString *code)
{
    return ths ? processUtils->readThsStockCode(code) : processUtils->readTdxStockCode(code);
}

bool StockAnalysisWidget::readFollowedCode(QString *code)
{
    using followrules::FollowReason;
    const bool ths = currentSoftware == QLatin1String("ths");
    if (!ths && currentSoftware != QLatin1String("tdx"))
        return false;
    if ((ths ? processUtils->thsOffsetValue() : processUtils->tdxOffsetValue()) == 0) {
        const QString text = ths ? StockApiConfig::instance()->thsOffsetAddr() : StockApiConfig::instance()->tdxOffsetAddr();
        if (text.isEmpty()) {
            noteFollowState({FollowReason::NoOffset, ths, 0, QString()});
            return false;
        }
        if (!(ths ? processUtils->setThsOffset(text) : processUtils->setTdxOffset(text))) {
            noteFollowState({FollowReason::BadOffset, ths, 0, text});
            return false;
        }
    }
    bool read = readCodeOf(ths, code);
    // The chosen instance has ended, or may not be read while another may: follow that one.
    if (!read && (ths ? processUtils->thsPid : processUtils->tdxPid) != 0 && followAnotherInstance(ths))
        read = readCodeOf(ths, code);
    if (read && (ths ? thsInstancesStale : tdxInstancesStale)) {
        if (ths)
            refreshThsInstances();
        else
            refreshTdxInstances();
    }
    const ProcessUtils::ReadFailure failure = ths ? processUtils->thsFailure() : processUtils->tdxFailure();
    const quint32 pid = ths ? processUtils->thsProcessPid() : processUtils->tdxProcessPid();
    noteFollowState({read ? FollowReason::Following : followrules::reasonOf(failure), ths,
                     failure == ProcessUtils::ReadFailure::NotRunning ? 0u : pid, QString()});
    return read;
}

// Lists the processes once: answers true when the chosen instance was replaced.
bool StockAnalysisWidget::followAnotherInstance(bool ths)
{
    quint32 &chosen = ths ? processUtils->thsPid : processUtils->tdxPid;
    std::vector<platform::ProcessEntry> entries;
    if (!m_processes.listProcesses(entries))
        return false; // cannot tell: keep the choice
    bool chosenRuns = false;
    bool otherMayBeRead = false;
    for (const platform::ProcessEntry &entry : entries) {
        if (!isProgramName(entry.name, ths))
            continue;
        if (entry.pid == chosen)
            chosenRuns = true;
        else if (!processUtils->isRefused(entry.pid))
            otherMayBeRead = true;
    }
    if (chosenRuns && !(processUtils->isRefused(chosen) && otherMayBeRead))
        return false;
    const quint32 before = chosen;
    if (!chosenRuns)
        chosen = 0; // follow whatever runs now, as at start-up
    if (ths)
        refreshThsInstances();
    else
        refreshTdxInstances();
    return chosen != before;
}

// Said once when it changes, never every tick: an unchanged tick touches no widget.
void StockAnalysisWidget::noteFollowState(const followrules::FollowState &state)
{
    if (state == followState)
        return;
    followState = state;
    const QString text = followrules::statusText(state);
    ui->autoRefreshIndicator->setStyleSheet(followrules::indicatorStyle(followrules::isHealthy(state.reason)));
    ui->autoRefreshIndicator->setToolTip(text);
    ui->statusLabel->setText(text);
}

void StockAnalysisWidget::forgetFollowState()
{
    followState = followrules::FollowState();
    ui->autoRefreshIndicator->setToolTip(QString());
}

void StockAnalysisWidget::noteNotQueriedCode(const QString &code)
{
    ui->statusLabel->setText(followrules::notQueriedText(currentSoftware == QLatin1String("ths"), code));
}
