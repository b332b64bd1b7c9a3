// Pushing the settings snapshot into the window and its services, and writing it back.

#include "velarixapp.h"

#include "ui_velarixapp.h"

#include "account/customerservicedialog.h"
#include "app/autostartmanager.h"
#include "app/configmanager.h"
#include "app/deviceinfo.h"
#include "net/apiclient.h"
#include "net/requestkit.h"
#include "news/configdialog.h"
#include "news/customnotification.h"
#include "news/speechmanager.h"
#include "stock/marketstatisticswidget.h"
#include "stock/stockanalysiswidget.h"

#include <QMessageBox>
#include <QSignalBlocker>
#include <QTimer>

#include <cmath>

namespace {

// The slider position of a stored volume. Cut, not rounded (0.555 shows 55), but with a
// little slack: 0.29 x 100 is 28.999... in binary and would lose a step at every start.
int sliderValueOf(double volume)
{
    const int value = int(std::floor(volume * 100 + 1e-6));
    return qBound(0, value, 100);
}

} // namespace

void VelarixApp::applyConfig(bool show)
{
    if (ui) {
        setDetailBoxesVisible(config.showNewsDetails);
        ui->topMostCheckBox->setChecked(config.enableTopmost);
        if (speechManager && !speechManager->canSpeak()) {
            // Shown off, whatever the setting: nothing would be said. The setting stays.
            const QSignalBlocker quiet(ui->ttsCheckBox);
            ui->ttsCheckBox->setChecked(false);
            ui->ttsCheckBox->setEnabled(false);
            ui->ttsCheckBox->setToolTip(SpeechManager::unavailableText());
        } else {
            ui->ttsCheckBox->setEnabled(true);
            ui->ttsCheckBox->setToolTip(QString());
            ui->ttsCheckBox->setChecked(config.tts);
        }
        const int volume = sliderValueOf(config.ttsVolume);
        ui->volumeSlider->setValue(volume);
        ui->volumeValueLabel->setText(QString::number(volume));
        ui->volumeValueLabel->hide();
        ui->volumeValueLabel->setParent(this);
        ui->volumeValueLabel->raise();
        ui->connectionLabel->setTextFormat(Qt::RichText);
        ui->statusLabel->setTextFormat(Qt::PlainText);
    }
    setStayOnTop(config.enableTopmost);
    if (show)
        this->show();

    if (apiClient) {
        apiClient->setBaseUrl(config.serverUrl);
        apiClient->setTimeout(config.timeout * 1000);
        if (!config.apiKey.isEmpty())
            apiClient->setApiKey(config.apiKey);
        apiClient->setDeviceInfo(DeviceInfo::generateDeviceId(), DeviceInfo::getDeviceName(),
                                 DeviceInfo::getDeviceType(), DeviceInfo::getOsInfo(), requestkit::appVersion());
    }
    refreshTimer->setInterval(effectiveRefreshInterval(config.refreshInterval) * 1000);
    if (customNotification)
        customNotification->setPosition(config.notificationPosition);
    if (speechManager) {
        speechManager->setEnabled(config.tts);
        speechManager->setVolume(config.ttsVolume);
        speechTimer->stop();
        speechTimer->disconnect();
        connect(speechTimer, &QTimer::timeout, this, [this] {
            if (speechManager && config.tts)
                speechManager->speak(QString());
        });
        speechTimer->start(2000);
    }
}

void VelarixApp::saveConfig()
{
    ConfigManager *settings = ConfigManager::instance();
    settings->setServerUrl(config.serverUrl);
    settings->setTimeout(config.timeout);
    settings->setRefreshInterval(config.refreshInterval);
    settings->setEnableSepakStock(config.enableSepakStock);
    settings->setEnableNotification(config.enableNotification);
    settings->setEnableSound(config.enableSound);
    settings->setTTS(config.tts);
    settings->setTTSVolume(config.ttsVolume);
    settings->setEnableAutoStart(config.enableAutoStart);
    settings->setEnableTopmost(config.enableTopmost);
    settings->setRememberWindowState(config.rememberWindowState);
    settings->setDarkMode(config.darkMode);
    settings->setShowNewsDetails(config.showNewsDetails);
    settings->setNotificationPosition(config.notificationPosition);
    // A maximised, minimised or compact window keeps the normal geometry stored last.
    if (config.rememberWindowState && !isMaximized() && !isMinimized() && !inCompactMode())
        settings->setWindowGeometry(saveGeometry());
    settings->sync();
}

void VelarixApp::onConfigButtonClicked()
{
    ConfigDialog dialog(config, this);
    if (dialog.exec() != QDialog::Accepted)
        return;

    const AppConfig previous = config;
    config = dialog.getConfig();

    if (config.enableAutoStart != previous.enableAutoStart && autoStartManager
        && !autoStartManager->setAutoStart(config.enableAutoStart)) {
        qWarning("Failed to update auto start setting");
        config.enableAutoStart = previous.enableAutoStart;
        QMessageBox::warning(this, QStringLiteral("设置失败"),
                             QStringLiteral("开机自启动设置失败，可能需要管理员权限。\n当前状态：%1")
                                 .arg(config.enableAutoStart ? QStringLiteral("已启用") : QStringLiteral("已禁用")));
    }
    // The dialog has no controls for these two.
    config.enableTopmost = previous.enableTopmost;
    config.ttsVolume = previous.ttsVolume;

    saveConfig();
    applyConfig(true);
    if (stockAnalysisWidget)
        stockAnalysisWidget->applyFontSettings();
    if (marketStatisticsWidget)
        marketStatisticsWidget->applyFontSettings();
    if (config.darkMode != previous.darkMode) {
        applyTheme(config.darkMode);
        restyleShownNews();
        if (customerServiceDialog)
            customerServiceDialog->setDarkTheme(config.darkMode);
    }
    testApiConnection();
}

void VelarixApp::onNotificationToggled(bool enabled)
{
    config.enableNotification = enabled;
}

void VelarixApp::onSoundToggled(bool enabled)
{
    config.enableSound = enabled;
}

void VelarixApp::onTTSToggled(bool enabled)
{
    config.tts = enabled;
    if (speechManager)
        speechManager->setEnabled(enabled);
    else
        QMessageBox::warning(this, QStringLiteral("错误"), QStringLiteral("语音管理器未初始化"));
}

void VelarixApp::onVolumeChanged(int volume)
{
    const double value = volume / 100.0;
    if (speechManager)
        speechManager->setVolume(value);
    config.ttsVolume = value;
    if (ui) {
        ui->volumeValueLabel->setText(QString::number(volume));
        if (ui->volumeValueLabel->isVisible())
            updateVolumeTooltipPosition();
    }
}

bool VelarixApp::eventFilter(QObject *watched, QEvent *event)
{
    if (!ui || watched != ui->volumeSlider)
        return QMainWindow::eventFilter(watched, event);
    if (event->type() == QEvent::Enter) {
        onVolumeSliderEnter();
        return true;
    }
    if (event->type() == QEvent::Leave) {
        onVolumeSliderLeave();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void VelarixApp::hideVolumeDisplay()
{
    onVolumeSliderLeave();
}

void VelarixApp::onVolumeSliderEnter()
{
    if (!ui)
        return;
    ui->volumeValueLabel->show();
    updateVolumeTooltipPosition();
}

void VelarixApp::onVolumeSliderLeave()
{
    if (ui)
        ui->volumeValueLabel->hide();
    volumeHideTimer->stop();
}

void VelarixApp::updateVolumeTooltipPosition()
{
    if (!ui || !ui->volumeValueLabel->isVisible())
        return;
    QSlider *slider = ui->volumeSlider;
    QLabel *label = ui->volumeValueLabel;
    const QPoint origin = slider->mapToGlobal(QPoint(0, 0));
    const int w = slider->width();
    const int h = slider->height();
    const int range = slider->maximum() - slider->minimum();
    const double fraction = range > 0 ? double(slider->value() - slider->minimum()) / range : 0.0;

    // The handle travels the slider's width less 8 px at each end; the label stands
    // 30 px above it, or below when the window has no room above.
    const int globalX = int(fraction * (w - 16)) + origin.x() + 8 - label->width() / 2;
    const auto clampX = [this, label](QPoint p) {
        if (p.x() < 0)
            p.setX(0);
        else if (p.x() + label->width() > width())
            p.setX(width() - label->width());
        return p;
    };
    QPoint local = clampX(mapFromGlobal(QPoint(globalX, origin.y() - 30)));
    if (local.y() < 0)
        local = clampX(mapFromGlobal(QPoint(globalX, origin.y() + h / 2 + 30 + h / 2)));
    label->move(local);
}
