// Pushing the settings snapshot into the window and its services, and writing it back.

#include "velarixapp.h"

#include "ui_velarixapp.h"

#include "app/configmanager.h"
#include "app/deviceinfo.h"
#include "net/apiclient.h"
#include "news/customnotification.h"
#include "news/speechmanager.h"

#include <QMessageBox>
#include <QTimer>

void VelarixApp::applyConfig(bool show)
{
    if (ui) {
        setDetailBoxesVisible(config.showNewsDetails);
        ui->topMostCheckBox->setChecked(config.enableTopmost);
        ui->ttsCheckBox->setChecked(config.tts);
        const int volume = int(config.ttsVolume * 100);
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
                                 DeviceInfo::getDeviceType(), DeviceInfo::getOsInfo(), QStringLiteral("2.0.1"));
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
    // A maximised or minimised window keeps the normal geometry stored last.
    if (config.rememberWindowState && !isMaximized() && !isMinimized())
        settings->setWindowGeometry(saveGeometry());
    settings->sync();
}

void VelarixApp::onConfigButtonClicked()
{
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
}
