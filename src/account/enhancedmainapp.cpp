#include "enhancedmainapp.h"

#include "account/accountrules.h"
#include "account/enhancedlogindialog.h"
#include "account/loginmethoddialog.h"
#include "news/velarixapp.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>

EnhancedMainApp::EnhancedMainApp(AuthManager *manager, MainWindowFactory mainWindowFactory, QWidget *parent)
    : QMainWindow(parent)
    , authManager(manager)
    , makeMainWindow(std::move(mainWindowFactory))
{
    if (!makeMainWindow)
        makeMainWindow = [] { return new VelarixApp; };
    setObjectName(QStringLiteral("EnhancedMainApp"));
    setWindowTitle(QStringLiteral("澜岫数据"));
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(40, 30, 40, 30);
    auto *title = new QLabel(QStringLiteral("澜岫数据"), central);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("font-size: 24px; font-weight: bold;"));
    layout->addWidget(title);

    initializationWidget = new QLabel(QStringLiteral("正在初始化，请稍候..."), central);
    initializationWidget->setObjectName(QStringLiteral("initializationWidget"));
    layout->addWidget(initializationWidget);

    authStatusLabel = new QLabel(central);
    authStatusLabel->setObjectName(QStringLiteral("authStatusLabel"));
    authStatusLabel->setTextFormat(Qt::PlainText);
    authStatusLabel->setAlignment(Qt::AlignCenter);
    authStatusLabel->setWordWrap(true);
    layout->addWidget(authStatusLabel);

    // Server text (user name, e-mail): plain, never markup.
    userInfoLabel = new QLabel(central);
    userInfoLabel->setObjectName(QStringLiteral("userInfoLabel"));
    userInfoLabel->setTextFormat(Qt::PlainText);
    layout->addWidget(userInfoLabel);

    auto *buttons = new QHBoxLayout;
    manualLoginButton = new QPushButton(QStringLiteral("手动登录"), central);
    manualLoginButton->setObjectName(QStringLiteral("manualLoginButton"));
    logoutButton = new QPushButton(QStringLiteral("退出登录"), central);
    logoutButton->setObjectName(QStringLiteral("logoutButton"));
    logoutButton->hide();
    refreshButton = new QPushButton(QStringLiteral("刷新状态"), central);
    refreshButton->setObjectName(QStringLiteral("refreshButton"));
    for (QPushButton *b : {manualLoginButton, logoutButton, refreshButton})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    layout->addStretch();
    setCentralWidget(central);
    resize(420, 360);

    connect(manualLoginButton, &QPushButton::clicked, this, &EnhancedMainApp::onManualLoginClicked, Qt::UniqueConnection);
    connect(logoutButton, &QPushButton::clicked, this, &EnhancedMainApp::onLogoutClicked, Qt::UniqueConnection);
    connect(refreshButton, &QPushButton::clicked, this, &EnhancedMainApp::onRefreshStatusClicked, Qt::UniqueConnection);
    if (authManager) {
        connect(authManager, &AuthManager::loginFinished, this, &EnhancedMainApp::onLoginFinished, Qt::UniqueConnection);
        connect(authManager, &AuthManager::authStatusChanged, this, &EnhancedMainApp::onAuthStatusChanged,
                Qt::UniqueConnection);
        connect(authManager, &AuthManager::sessionExpired, this, &EnhancedMainApp::onSessionExpired,
                Qt::UniqueConnection);
    }
}

EnhancedMainApp::~EnhancedMainApp() = default;

void EnhancedMainApp::setStatus(const QString &text, const char *colour)
{
    authStatusLabel->setText(text);
    authStatusLabel->setStyleSheet(statusLineStyle(QLatin1String(colour)));
}

void EnhancedMainApp::offerManualLogin()
{
    manualLoginButton->show();
    logoutButton->hide();
}

void EnhancedMainApp::balloon(const QString &title, const QString &text)
{
    if (trayIcon && trayIcon->isVisible())
        trayIcon->showMessage(title, text, QSystemTrayIcon::Information, 3000);
}

void EnhancedMainApp::raiseThis()
{
    show();
    raise();
    activateWindow();
}

void EnhancedMainApp::showMainWindow()
{
    // One main window however often the user signs in.
    if (!mainWindow)
        mainWindow = makeMainWindow();
    mainWindow->show();
    mainWindow->raise();
    mainWindow->activateWindow();
    QTimer::singleShot(200, this, &QWidget::close);
}

void EnhancedMainApp::onInitializationFinished(bool success, const QString &message)
{
    initializationWidget->hide();
    initializationDone = true;
    if (success) {
        balloon(QStringLiteral("登录成功"), QStringLiteral("自动登录成功，欢迎使用澜岫数据"));
        QTimer::singleShot(100, this, [this] {
            if (!mainWindow)
                showMainWindow();
        });
        return;
    }
    setStatus(QStringLiteral("自动登录失败: %1").arg(message), kStatusRed);
    raiseThis();
    QTimer::singleShot(500, this, &EnhancedMainApp::showLoginDialog);
}

void EnhancedMainApp::onLoginSuccess()
{
    const QString session = authManager ? authManager->getCurrentUser().sessionToken : QString();
    if (!session.isEmpty() && session == handledSession)
        return;
    handledSession = session;
    balloon(QStringLiteral("登录成功"), QStringLiteral("欢迎使用澜岫数据"));
    showMainWindow();
}

void EnhancedMainApp::onRegistrationSuccess()
{
    setStatus(QStringLiteral("注册成功"), kStatusGreen);
    manualLoginButton->hide();
    updateStatusDisplay();
    raiseThis();
}

void EnhancedMainApp::onLoginFinished(bool success, const QString &message)
{
    if (success) {
        onLoginSuccess();
        return;
    }
    setStatus(QStringLiteral("登录失败: %1").arg(message), kStatusRed);
    manualLoginButton->show();
}

void EnhancedMainApp::onAuthStatusChanged(AuthStatus status)
{
    if (status != Authenticated)
        handledSession.clear(); // the next sign-in is a new one, whatever token it brings
    const StatusLine line = authStatusLine(int(status));
    if (line.text.isEmpty())
        return;
    if (refreshPending) {
        refreshPending = false;
        if (status == Authenticated) {
            setStatus(QStringLiteral("状态刷新成功"), kStatusGreen);
            updateStatusDisplay();
            return;
        }
    }
    authStatusLabel->setText(line.text);
    authStatusLabel->setStyleSheet(statusLineStyle(line.colour));
}

void EnhancedMainApp::onSessionExpired()
{
    refreshPending = false;
    handledSession.clear();
    setStatus(QStringLiteral("会话已过期，请重新登录"), kStatusRed);
    offerManualLogin();
}

void EnhancedMainApp::onAuthenticationRequired()
{
    setStatus(QStringLiteral("需要认证，请登录"), kStatusRed);
    offerManualLogin();
}

void EnhancedMainApp::onAuthenticationFailed(const QString &error)
{
    setStatus(QStringLiteral("认证失败: %1").arg(error), kStatusRed);
    offerManualLogin();
}

void EnhancedMainApp::onLogoutClicked()
{
    if (!authManager)
        return;
    refreshPending = false;
    authManager->logout();
    setStatus(QStringLiteral("已登出"), kStatusGrey);
    offerManualLogin();
}

void EnhancedMainApp::onRefreshStatusClicked()
{
    if (!authManager)
        return;
    if (authManager->validateSession()) {
        // Sent is not refreshed: the answer decides (authStatusChanged or sessionExpired).
        refreshPending = true;
        setStatus(QStringLiteral("正在刷新状态..."), kStatusGrey);
        return;
    }
    setStatus(QStringLiteral("状态刷新失败"), kStatusRed);
    offerManualLogin();
}

void EnhancedMainApp::onManualLoginClicked()
{
    showLoginDialog();
}

void EnhancedMainApp::prepareLoginDialog()
{
    if (enhancedLoginDialog)
        return;
    enhancedLoginDialog = new EnhancedLoginDialog(this);
    enhancedLoginDialog->setAuthManager(authManager);
    connect(enhancedLoginDialog, &EnhancedLoginDialog::loginSuccess, this, &EnhancedMainApp::onLoginSuccess,
            Qt::UniqueConnection);
    connect(enhancedLoginDialog, &EnhancedLoginDialog::registrationSuccess, this,
            &EnhancedMainApp::onRegistrationSuccess, Qt::UniqueConnection);
}

void EnhancedMainApp::showLoginDialog()
{
    if (!authManager) {
        QMessageBox::warning(this, QStringLiteral("错误"), QStringLiteral("认证管理器未初始化"));
        return;
    }
    if (isVisible())
        hide();
    const AuthConfig stored = authManager->getAuthConfig();
    if (stored.loginMethod == 0 && stored.username.isEmpty()) {
        showLoginMethodSelection();
        return;
    }
    prepareLoginDialog();
    if (enhancedLoginDialog->exec() != QDialog::Accepted && !mainWindow)
        raiseThis();
}

void EnhancedMainApp::showLoginMethodSelection()
{
    if (!loginMethodDialog) {
        loginMethodDialog = new LoginMethodDialog(this);
        loginMethodDialog->setAuthManager(authManager);
    }
    if (loginMethodDialog->exec() != QDialog::Accepted) {
        showLoginCancelledDialog();
        return;
    }
    if (isVisible())
        hide();
    prepareLoginDialog();
    enhancedLoginDialog->setCurrentTab(loginMethodDialog->selectedMethod);
    if (enhancedLoginDialog->exec() == QDialog::Accepted || mainWindow)
        return;
    showLoginCancelledDialog();
}

void EnhancedMainApp::showLoginCancelledDialog()
{
    QMessageBox box(this);
    box.setModal(true);
    box.setWindowTitle(QStringLiteral("登录取消"));
    box.setText(QStringLiteral("您取消了登录操作"));
    box.setInformativeText(QStringLiteral("请选择您的操作："));
    box.setIcon(QMessageBox::Question);
    QPushButton *again = box.addButton(QStringLiteral("重新登录"), QMessageBox::ActionRole);
    QPushButton *quit = box.addButton(QStringLiteral("退出"), QMessageBox::ActionRole);
    box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    box.setDefaultButton(again);
    box.setStyleSheet(QStringLiteral(
        "QMessageBox { background-color: #2c3e50; color: #ecf0f1; } QMessageBox QLabel { color: #ecf0f1; font-size: 14px; }"
        " QPushButton { background-color: #3498db; color: white; font-weight: bold; font-size: 14px; border: none;"
        " border-radius: 5px; padding: 8px 16px; min-width: 80px; } QPushButton:hover { background-color: #2980b9; }"
        " QPushButton:pressed { background-color: #21618c; }"));
    box.exec();
    if (box.clickedButton() == again)
        showLoginMethodSelection();
    else if (box.clickedButton() == quit)
        QCoreApplication::quit();
    else
        raiseThis();
}

void EnhancedMainApp::updateStatusDisplay()
{
    if (!authManager || !authManager->isAuthenticated())
        return;
    const UserInfo user = authManager->getCurrentUser();
    if (user.userId <= 0)
        return;
    userInfoLabel->setText(accountSummary(user.username, user.email, user.deviceId, authManager->isAuthenticated(),
                                          authManager->isSessionValid()));
    logoutButton->show();
}
