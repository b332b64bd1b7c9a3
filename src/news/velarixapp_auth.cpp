// Sign-in handling and the reports of the news client's failures.

#include "velarixapp.h"

#include "ui_velarixapp.h"

#include "account/enhancedlogindialog.h"
#include "account/loginmethoddialog.h"
#include "account/userinfodialog.h"
#include "app/clock.h"
#include "app/configmanager.h"
#include "net/apiclient.h"
#include "net/stockapiconfig.h"
#include "news/newsrules.h"

#include <QDir>
#include <QHostInfo>
#include <QMessageBox>
#include <QTimer>

namespace {

constexpr int kAuthFailureGraceMs = 10000;
constexpr int kAuthFailureGuardMs = 5000;
// However often the service rejects the session, the window signs in again by itself at most
// this often; in between it says when it will.
constexpr qint64 kReSignInIntervalMs = 30000;
int healthCheckDelayMs = 2000;
int firstLoadDelayMs = 3000;

} // namespace

void VelarixApp::setSignInDelays(int healthCheckMs, int firstLoadMs)
{
    healthCheckDelayMs = healthCheckMs;
    firstLoadDelayMs = firstLoadMs;
}

void VelarixApp::onAuthStatusChanged(AuthStatus status)
{
    if (status == NotAuthenticated) {
        QTimer::singleShot(1000, this, &VelarixApp::startLoginFlow);
        return;
    }
    if (status != Authenticated || !authManager || !apiClient)
        return;
    const UserInfo user = authManager->getCurrentUser();
    if (user.apiKey.isEmpty())
        return;
    apiClient->setApiKey(user.apiKey);
    apiClient->setSessionToken(user.sessionToken);
    ConfigManager::instance()->setApiKey(user.apiKey);
    ConfigManager::instance()->sync();
}

void VelarixApp::onLoginFinished(bool success, const QString &message)
{
    const bool recovering = reSigningIn;
    reSigningIn = false;
    if (!success && recovering && authManager && !authManager->lastFailureRefused()) {
        // The service was out of reach, it did not refuse: try again later, without asking.
        loginPending = false;
        holdReSignIn(QStringLiteral("重新登录失败（%1），将于 %2 再试")
                         .arg(QString(message).replace(QLatin1Char('\n'), QLatin1Char(' ')), reSignInTimeText()));
        return;
    }
    if (!success && recovering) {
        // The service refuses the stored credentials: ask the user.
        loginPending = false;
        if (ui) {
            ui->statusLabel->setText(QStringLiteral("认证失败，请重新登录"));
            ui->statusLabel->setStyleSheet(QStringLiteral("color: red;"));
        }
        startLoginFlow();
        return;
    }
    if (!success) {
        if (!loginPending)
            return; // an interactive sign-in: the dialog reports it
        loginPending = false;
        if (newsrules::isNetworkFailureMessage(message)) {
            showTrayMessage(QStringLiteral("网络连接失败"), message, QSystemTrayIcon::Critical, 5000);
            if (ui) {
                ui->statusLabel->setText(QStringLiteral("网络错误: %1").arg(message));
                ui->statusLabel->setStyleSheet(QStringLiteral("color: #e74c3c; font-weight: bold;"));
            }
            return;
        }
        showTrayMessage(QStringLiteral("登录失败"), QStringLiteral("自动登录失败: %1\n请重新登录").arg(message),
                        QSystemTrayIcon::Warning, 3000);
        QTimer::singleShot(500, this, &VelarixApp::showLoginMethodDialog);
        return;
    }

    loginPending = false;
    sessionRejected = false;
    reSignInTimer->stop();
    updateUserStatusDisplay();
    if (authManager && authManager->isAuthenticated()) {
        const UserInfo user = authManager->getCurrentUser();
        StockApiConfig::instance()->fetchServerConfig();
        if (!user.apiKey.isEmpty() && apiClient) {
            apiClient->setApiKey(user.apiKey);
            apiClient->setSessionToken(user.sessionToken);
            ConfigManager::instance()->setApiKey(user.apiKey);
            QTimer::singleShot(healthCheckDelayMs, this, &VelarixApp::testApiConnection);
            QTimer::singleShot(firstLoadDelayMs, this, &VelarixApp::resumeAfterSignIn);
        }
    }
    if (authManager) {
        userKnown = true;
        updateUserStatusDisplay();
    }
    if (enhancedLoginDialog)
        enhancedLoginDialog->close();
    // Signing in again by itself does not pull the window over the trader's programs.
    if (!recovering)
        bringToFront();
}

void VelarixApp::resumeAfterSignIn()
{
    // A table that already holds news goes on from its mark: the poll and, when the gap
    // is larger, the catch-up bring what came while the session was gone.
    if (initialLoaded && !lastNewsId.isEmpty() && signedIn()) {
        if (!refreshTimer->isActive())
            refreshTimer->start(effectiveRefreshInterval(config.refreshInterval) * 1000);
        onRefreshTimer();
        return;
    }
    loadNews();
}

bool VelarixApp::signedIn() const
{
    return authManager && authManager->isAuthenticated() && !sessionRejected;
}

void VelarixApp::recoverSession()
{
    if (!authManager || reSigningIn)
        return;
    sessionRejected = true;
    refreshTimer->stop();
    dropCatchUp();
    pollRequest = 0;
    fullLoadRequest = 0;
    updateUserStatusDisplay();
    if (reSignInWaitMs() > 0) {
        holdReSignIn(QStringLiteral("认证失败，将于 %1 自动重新登录").arg(reSignInTimeText()));
        return;
    }
    reSignIn();
}

qint64 VelarixApp::reSignInWaitMs() const
{
    if (!reSignedInOnce)
        return 0;
    const qint64 since = Clock::currentMSecsSinceEpoch() - lastReSignInMs;
    // A clock set back counts as the bound passed.
    return since >= 0 && since < kReSignInIntervalMs ? kReSignInIntervalMs - since : 0;
}

QString VelarixApp::reSignInTimeText() const
{
    return Clock::now().addMSecs(reSignInWaitMs()).toString(QStringLiteral("HH:mm:ss"));
}

void VelarixApp::holdReSignIn(const QString &text)
{
    const qint64 wait = reSignInWaitMs();
    if (ui)
        ui->progressBar->hide();
    showAuthFailure(text);
    reSignInTimer->start(int(wait));
}

void VelarixApp::onReSignInDue()
{
    // A sign-in (the user's, in the dialog) may have come meanwhile.
    if (!authManager || !sessionRejected || reSigningIn)
        return;
    const qint64 wait = reSignInWaitMs();
    if (wait > 0) {
        reSignInTimer->start(int(wait));
        return;
    }
    reSignIn();
}

void VelarixApp::reSignIn()
{
    reSignedInOnce = true;
    lastReSignInMs = Clock::currentMSecsSinceEpoch();
    reSigningIn = true;
    if (ui) {
        ui->statusLabel->setText(QStringLiteral("会话已失效，正在重新登录..."));
        ui->statusLabel->setStyleSheet(QString());
    }
    // With nothing stored to sign in with, it fails at once and the sign-in dialog opens.
    if (!authManager->autoLogin() && reSigningIn) {
        reSigningIn = false;
        startLoginFlow();
    }
}

void VelarixApp::startLoginFlow()
{
    if (!authManager || signedIn())
        return;
    const AuthConfig stored = authManager->getAuthConfig();
    if (stored.loginMethod == 0 && stored.username.isEmpty() && stored.apiKey.isEmpty())
        showLoginMethodDialog();
    else
        showEnhancedLoginDialog(0);
}

void VelarixApp::showLoginMethodDialog()
{
    if (!authManager)
        return;
    if (!loginMethodDialog) {
        loginMethodDialog = new LoginMethodDialog(this);
        loginMethodDialog->authManager = authManager;
    }
    if (loginMethodDialog->isVisible())
        return; // already asking
    if (loginMethodDialog->exec() == QDialog::Accepted)
        showEnhancedLoginDialog(loginMethodDialog->selectedMethod);
}

void VelarixApp::showEnhancedLoginDialog(int tab)
{
    if (!authManager)
        return;
    if (!enhancedLoginDialog) {
        enhancedLoginDialog = new EnhancedLoginDialog(this);
        enhancedLoginDialog->setAuthManager(authManager);
    }
    enhancedLoginDialog->setCurrentTab(tab);
    enhancedLoginDialog->show();
    enhancedLoginDialog->raise();
    enhancedLoginDialog->activateWindow();
}

void VelarixApp::onLoginClicked()
{
    if (!signedIn())
        startLoginFlow();
    else
        onUserInfoButtonClicked();
}

void VelarixApp::onSelectLoginMethodClicked()
{
    if (authManager)
        showLoginMethodDialog();
}

void VelarixApp::onUserInfoButtonClicked()
{
    if (authManager && !signedIn()) {
        startLoginFlow();
        return;
    }
    if (!userInfoDialog)
        return;
    userInfoDialog->setApiClient(apiClient);
    userInfoDialog->setAuthManager(authManager);
    userInfoDialog->loadUserInfo();
    userInfoDialog->show();
    userInfoDialog->raise();
    userInfoDialog->activateWindow();
}

void VelarixApp::onUserInfoReceived(const QJsonObject &info)
{
    userInfo = info;
    updateUserStatusDisplay();
}

void VelarixApp::updateUserStatusDisplay()
{
    if (!ui || (!userKnown && userInfo.isEmpty()))
        return;
    ui->actionUserInfo->setText(QStringLiteral("用户信息"));
    ui->menuUser->setTitle(QStringLiteral("用户"));
    // While the session is rejected the menu and the button offer the sign-in.
    ui->userInfoButton->setText(sessionRejected ? QStringLiteral("登录") : QStringLiteral("用户信息"));
    ui->actionLogin->setVisible(sessionRejected);
}

void VelarixApp::onLoginSuccessful(bool success, const QString &message)
{
    Q_UNUSED(message)
    if (success && userInfoDialog && userInfoDialog->isVisible())
        userInfoDialog->loadUserInfo();
}

void VelarixApp::testApiConnection()
{
    if (!ui)
        return;
    ui->statusLabel->setText(QStringLiteral("正在连接API服务器..."));
    ui->connectionLabel->setText(QStringLiteral("API: 连接中..."));
    if (apiClient)
        healthRequest = apiClient->healthCheck();
}

void VelarixApp::onApiError(const QString &errorMessage)
{
    const newsrules::StatusTexts texts = newsrules::apiErrorTexts(errorMessage);
    reportFailure(texts.status, texts.connection);
}

void VelarixApp::onNetworkError(const QString &errorMessage)
{
    const newsrules::StatusTexts texts = newsrules::networkErrorTexts(errorMessage, QHostInfo::localHostName());
    reportFailure(texts.status, texts.connection);
}

void VelarixApp::reportFailure(const QString &status, const QString &connection)
{
    if (!ui)
        return;
    ui->progressBar->hide();
    ui->statusLabel->setText(status);
    ui->connectionLabel->setText(connection);
}

void VelarixApp::showAuthFailure(const QString &status)
{
    if (!ui)
        return;
    ui->statusLabel->setText(status);
    ui->statusLabel->setStyleSheet(QStringLiteral("color: red;"));
    ui->connectionLabel->setText(QStringLiteral("API: <span style='color: red;'>✕</span> 认证失败"));
}

void VelarixApp::onAuthenticationFailed(const QString &reason)
{
    const qint64 now = Clock::currentMSecsSinceEpoch();
    if (!authFailureSeen) {
        authFailureSeen = true;
        firstAuthFailureMs = now;
    }
    if (now - firstAuthFailureMs < kAuthFailureGraceMs)
        return;
    const qint64 sinceHandled = now - lastAuthFailureHandledMs;
    if (authFailureHandled && sinceHandled >= 0 && sinceHandled < kAuthFailureGuardMs)
        return;
    authFailureHandled = true;
    lastAuthFailureHandledMs = now;
    refreshTimer->stop();
    showAuthFailure(QStringLiteral("认证失败"));
    showTrayMessage(QStringLiteral("认证失败"), reason, QSystemTrayIcon::Critical, 5000);
    recoverSession();
}

void VelarixApp::onAuthenticationRequired()
{
    refreshTimer->stop();
    if (ui) {
        ui->statusLabel->setText(QStringLiteral("需要配置API密钥"));
        ui->statusLabel->setStyleSheet(QStringLiteral("color: orange;"));
        ui->connectionLabel->setText(QStringLiteral("API: <span style='color: orange;'>⚠</span> 需要配置"));
    }
    onConfigButtonClicked();
}

void VelarixApp::onDevicesReceived(const QList<DeviceData> &devices)
{
    if (ui)
        ui->statusLabel->setText(QStringLiteral("已连接设备: %1").arg(devices.size()));
}

void VelarixApp::onDeviceRemoved(const QString &deviceId)
{
    showTrayMessage(QStringLiteral("设备管理"), QStringLiteral("设备 %1 已成功移除").arg(deviceId),
                    QSystemTrayIcon::Information, 3000);
    if (ui)
        ui->statusLabel->setText(QStringLiteral("设备已移除"));
}

void VelarixApp::onDeviceLimitExceeded(const QString &message)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("设备限制"),
                    QStringLiteral("设备数量已达上限！\n\n%1\n\n请先解绑其他设备，然后重新连接。").arg(message),
                    QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText); // the message is the server's
    box.exec();
    showTrayMessage(QStringLiteral("设备限制"), QStringLiteral("设备数量已达上限，请先解绑其他设备"),
                    QSystemTrayIcon::Warning, 5000);
    if (ui)
        ui->statusLabel->setText(QStringLiteral("设备限制超限"));
}

void VelarixApp::showTrayMessage(const QString &title, const QString &text, QSystemTrayIcon::MessageIcon icon, int ms)
{
    if (trayIcon && trayIcon->isVisible())
        trayIcon->showMessage(title, text, icon, ms);
}

void VelarixApp::onSecretStorageUnavailable()
{
    // Told once: the sign-in data then lasts for this run only.
    if (secretStorageWarned)
        return;
    secretStorageWarned = true;
    const QString text = QStringLiteral("系统密钥服务不可用，登录信息仅在本次运行期间保留");
    if (ui)
        ui->statusLabel->setText(text);
    showTrayMessage(QStringLiteral("提示"), text, QSystemTrayIcon::Warning, 8000);
}

void VelarixApp::onSettingsFileSetAside(const QString &path)
{
    tellSettingsProblem(QStringLiteral("设置文件无法读取，已另存为 %1，现使用默认设置").arg(QDir::toNativeSeparators(path)));
}

void VelarixApp::onSettingsWriteFailed(const QString &reason)
{
    tellSettingsProblem(QStringLiteral("设置无法保存（%1），本次更改将在退出后丢失").arg(reason));
}

void VelarixApp::tellSettingsProblem(const QString &text)
{
    // Once: the store reports a failing file again only after it has been written.
    if (text == settingsNoticeTold)
        return;
    settingsNoticeTold = text;
    if (ui)
        ui->statusLabel->setText(text);
    showTrayMessage(QStringLiteral("提示"), text, QSystemTrayIcon::Warning, 8000);
}

void VelarixApp::onSessionExpired()
{
    // The stored session token was what signed in again, and it did not work either.
    if (reSigningIn) {
        onLoginFinished(false, QStringLiteral("会话已过期"));
        return;
    }
    // At start a stored session the server refuses is a failed automatic sign-in: without
    // the sign-in dialog the program would stay invisible.
    if (loginPending) {
        loginPending = false;
        QTimer::singleShot(1000, this, &VelarixApp::startLoginFlow);
        return;
    }
    // The sign-in client found the session over: the same way back as a rejected request.
    if (userKnown)
        recoverSession();
}
