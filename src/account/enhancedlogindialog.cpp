#include "enhancedlogindialog.h"

#include "account/accountrules.h"
#include "account/accountwidgets.h"
#include "account/codecountdown.h"
#include "account/customerservicedialog.h"
#include "account/registerdialog.h"
#include "account/resetpassworddialog.h"
#include "app/configmanager.h"
#include "app/thememanager.h"
#include "net/authmanager.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace accountui;

namespace {

QString filledButtonStyle(const char *background, const char *hover, int fontPx)
{
    return QStringLiteral("QPushButton { background-color: %1; color: white; font-weight: bold; font-size: %3px;"
                          " border: none; border-radius: 5px; }"
                          "QPushButton:hover { background-color: %2; }"
                          "QPushButton:disabled { background-color: #bdc3c7; }")
        .arg(QLatin1String(background), QLatin1String(hover))
        .arg(fontPx);
}

} // namespace

EnhancedLoginDialog::EnhancedLoginDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("EnhancedLoginDialog"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setModal(true);
    setupUi();
    connect(tabWidget, &QTabWidget::currentChanged, this, [this](int index) {
        // Return signs in on the tab in front.
        loginButton->setDefault(index == 0);
        apiKeyVerifyButton->setDefault(index == 1);
        if (index == 0)
            loadSavedCredentials();
        else if (index == 1)
            loadSavedApiKey();
    });
    codeCountdown = new CodeCountdown(sendCodeButton, this);
    connect(codeCountdown->timer(), &QTimer::timeout, this, &EnhancedLoginDialog::onCountdownTimer);
    connect(ThemeManager::instance(), &ThemeManager::themeChanged, this, &EnhancedLoginDialog::applyTheme);
    applyTheme();
}

EnhancedLoginDialog::~EnhancedLoginDialog() = default;

void EnhancedLoginDialog::setupUi()
{
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setFixedSize(500, 600);
    setModal(true);

    mainLayout = new QVBoxLayout(this);
    mainLayout->setSpacing(15);
    mainLayout->setContentsMargins(30, 30, 30, 30);

    titleLabel = new QLabel(QStringLiteral("澜岫数据"), this);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    titleLabel->setAlignment(Qt::AlignCenter);
    QFont titleFont(QStringLiteral("Microsoft YaHei"), 18);
    titleFont.setBold(true);
    titleLabel->setFont(titleFont);
    mainLayout->addWidget(titleLabel);

    tabWidget = new QTabWidget(this);
    tabWidget->setObjectName(QStringLiteral("tabWidget"));
    tabWidget->addTab(createLoginTab(), QStringLiteral("邮箱"));
    tabWidget->addTab(createApiKeyTab(), QStringLiteral("API Key"));
    mainLayout->addWidget(tabWidget);

    auto *closeRow = new QHBoxLayout;
    closeRow->addStretch();
    closeButton = button(this, "closeButton", QStringLiteral("关闭"), 100, 35);
    closeButton->setStyleSheet(QStringLiteral("QPushButton { background-color: #95a5a6; color: white; font-size: 14px;"
                                              " border: none; border-radius: 5px; }"
                                              "QPushButton:hover { background-color: #7f8c8d; }"));
    closeRow->addWidget(closeButton);
    mainLayout->addLayout(closeRow);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);

    const QString editStyle = QStringLiteral("QLineEdit { padding: 8px; border: 2px solid #ecf0f1; border-radius: 5px;"
                                             " font-size: 16px; }"
                                             "QLineEdit:focus { border-color: #3498db; }");
    for (QLineEdit *e : {usernameEdit, emailEdit, passwordEdit, verificationCodeEdit, apiKeyEdit})
        e->setStyleSheet(editStyle);
}

QWidget *EnhancedLoginDialog::createLoginTab()
{
    loginTab = new QWidget;
    loginTab->setObjectName(QStringLiteral("loginTab"));
    auto *tabLayout = new QVBoxLayout(loginTab);
    tabLayout->setSpacing(15);
    loginFormLayout = new QFormLayout;

    usernameEdit = lineEdit(loginTab, "usernameEdit", QStringLiteral("请输入用户名(3-16个字符)"), 16);
    emailEdit = lineEdit(loginTab, "emailEdit", QStringLiteral("请输入邮箱地址"), 0);
    loginFormLayout->addRow(QStringLiteral("用户名:"), usernameEdit);
    loginFormLayout->addRow(QStringLiteral("邮箱:"), emailEdit);

    auto *passwordRow = new QHBoxLayout;
    passwordRow->setSpacing(5);
    passwordRow->setContentsMargins(0, 0, 0, 0);
    passwordEdit = lineEdit(loginTab, "passwordEdit", QStringLiteral("请输入密码(6-16个字符)"), 16);
    passwordEdit->setEchoMode(QLineEdit::Password);
    passwordToggleButton = button(loginTab, "passwordToggleButton", eyeClosedGlyph(), 35, 35);
    passwordToggleButton->setStyleSheet(QStringLiteral(
        "QPushButton { background: transparent; border: 2px solid #ecf0f1; border-radius: 5px; font-size: 16px; color: #7f8c8d; }"
        "QPushButton:hover { background-color: #f8f9fa; border-color: #3498db; color: #3498db; }"
        "QPushButton:pressed { background-color: #e8f4fd; }"));
    passwordRow->addWidget(passwordEdit, 1);
    passwordRow->addWidget(passwordToggleButton);
    loginFormLayout->addRow(QStringLiteral("密码:"), passwordRow);

    auto *codeRow = new QHBoxLayout;
    codeRow->setSpacing(10);
    codeRow->setContentsMargins(0, 0, 0, 0);
    codeRow->setAlignment(Qt::AlignVCenter);
    verificationCodeEdit = lineEdit(loginTab, "verificationCodeEdit", QStringLiteral("请输入邮箱验证码"), 6);
    verificationCodeEdit->setFixedHeight(35);
    sendCodeButton = button(loginTab, "sendCodeButton", QStringLiteral("发送验证码"), 120, 35);
    sendCodeButton->setStyleSheet(QStringLiteral("QPushButton { background-color: #3498db; color: white; font-weight: bold;"
                                                 " font-size: 12px; border: none; border-radius: 5px; margin: 0px; padding: 0px; }"
                                                 "QPushButton:hover { background-color: #2980b9; }"
                                                 "QPushButton:disabled { background-color: #bdc3c7; }"));
    codeRow->addWidget(verificationCodeEdit, 1);
    codeRow->addWidget(sendCodeButton);
    loginFormLayout->addRow(QStringLiteral("验证码:"), codeRow);
    tabLayout->addLayout(loginFormLayout);

    auto *buttons = new QHBoxLayout;
    loginButton = button(loginTab, "emailLoginButton", QStringLiteral("登录"), 120, 40);
    loginButton->setStyleSheet(filledButtonStyle("#27ae60", "#229954", 14));
    loginButton->setDefault(true);
    registerButton = button(loginTab, "registerButton", QStringLiteral("注册"), 120, 40);
    registerButton->setStyleSheet(filledButtonStyle("#3498db", "#2980b9", 14));
    forgotPasswordButton = button(loginTab, "forgotPasswordButton", QStringLiteral("忘记密码"), 80, 40);
    forgotPasswordButton->setStyleSheet(QStringLiteral(
        "QPushButton { background: transparent; color: #3498db; border: 1px solid #3498db; border-radius: 5px;"
        " font-weight: bold; font-size: 12px; }"
        "QPushButton:hover { background-color: #3498db; color: white; }"));
    buttons->addStretch();
    buttons->addWidget(loginButton);
    buttons->addWidget(registerButton);
    buttons->addWidget(forgotPasswordButton);
    buttons->addStretch();
    tabLayout->addLayout(buttons);
    tabLayout->addStretch();

    connect(loginButton, &QPushButton::clicked, this, &EnhancedLoginDialog::onLoginClicked);
    connect(registerButton, &QPushButton::clicked, this, &EnhancedLoginDialog::onRegisterClicked);
    connect(forgotPasswordButton, &QPushButton::clicked, this, &EnhancedLoginDialog::onForgotPasswordClicked);
    connect(sendCodeButton, &QPushButton::clicked, this, &EnhancedLoginDialog::onSendCodeClicked);
    connect(passwordToggleButton, &QPushButton::clicked, this, &EnhancedLoginDialog::onPasswordToggleClicked);
    connect(passwordEdit, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Once the stored password is gone from the field, what is typed is the user's own.
        if (text.isEmpty() && passwordFromStore) {
            passwordFromStore = false;
            updatePasswordToggle();
        }
    });
    return loginTab;
}

QWidget *EnhancedLoginDialog::createApiKeyTab()
{
    apiKeyTab = new QWidget;
    apiKeyTab->setObjectName(QStringLiteral("apiKeyTab"));
    auto *tabLayout = new QVBoxLayout(apiKeyTab);
    tabLayout->setSpacing(15);
    apiKeyFormLayout = new QFormLayout;
    apiKeyEdit = lineEdit(apiKeyTab, "apiKeyEdit", QStringLiteral("请输入您的API Key"), 0);
    apiKeyEdit->setEchoMode(QLineEdit::Password);
    apiKeyFormLayout->addRow(QStringLiteral("API Key:"), apiKeyEdit);
    tabLayout->addLayout(apiKeyFormLayout);

    auto *hint = new QLabel(QStringLiteral("API Key是您访问系统的唯一凭证，请妥善保管"), apiKeyTab);
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color: #7f8c8d; font-size: 13px; font-weight: normal;"));
    tabLayout->addWidget(hint);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(15);
    apiKeyVerifyButton = button(apiKeyTab, "apiKeyLoginButton", QStringLiteral("验证登录"), 120, 40);
    apiKeyVerifyButton->setStyleSheet(filledButtonStyle("#27ae60", "#229954", 14));
    contactServiceButton = button(apiKeyTab, "contactServiceButton", QStringLiteral("联系客服"), 120, 40);
    contactServiceButton->setStyleSheet(filledButtonStyle("#3498db", "#2980b9", 14));
    buttons->addStretch();
    buttons->addWidget(apiKeyVerifyButton);
    buttons->addWidget(contactServiceButton);
    buttons->addStretch();
    tabLayout->addLayout(buttons);
    tabLayout->addStretch();

    connect(apiKeyVerifyButton, &QPushButton::clicked, this, &EnhancedLoginDialog::onApiKeyVerifyClicked);
    connect(contactServiceButton, &QPushButton::clicked, this, &EnhancedLoginDialog::onContactServiceClicked);
    return apiKeyTab;
}

void EnhancedLoginDialog::setAuthManager(AuthManager *manager)
{
    authManager = manager;
    if (!manager)
        return;
    connect(manager, &AuthManager::loginFinished, this, &EnhancedLoginDialog::onLoginFinished, Qt::UniqueConnection);
    connectCodeAndRegistration();
    loadSavedApiKey();
    loadSavedCredentials();
}

void EnhancedLoginDialog::connectCodeAndRegistration()
{
    connect(authManager, &AuthManager::registrationFinished, this, &EnhancedLoginDialog::onRegistrationFinished,
            Qt::UniqueConnection);
    connect(authManager, &AuthManager::verificationCodeSent, this, &EnhancedLoginDialog::onVerificationCodeSent,
            Qt::UniqueConnection);
}

void EnhancedLoginDialog::setCurrentTab(int tab)
{
    storedTab = tab;
    if (tab == 0 || tab == 1)
        tabWidget->setCurrentIndex(tab);
    // Typing starts in the tab's first empty field, not on the tab bar.
    if (tabWidget->currentIndex() == 1) {
        apiKeyEdit->setFocus();
        return;
    }
    for (QLineEdit *e : {usernameEdit, passwordEdit}) {
        if (e->text().isEmpty()) {
            e->setFocus();
            return;
        }
    }
    loginButton->setFocus();
}

void EnhancedLoginDialog::loadSavedCredentials()
{
    if (!usernameEdit || !emailEdit || !passwordEdit)
        return;
    ConfigManager *cm = ConfigManager::instance();
    const QString username = cm->getUsername();
    const QString email = cm->getEmail();
    if (usernameEdit->text().isEmpty() && !username.isEmpty())
        usernameEdit->setText(username);
    if (emailEdit->text().isEmpty() && !email.isEmpty())
        emailEdit->setText(email);
    if (passwordEdit->text().isEmpty()) {
        const QString password = cm->getPassword();
        if (!password.isEmpty()) {
            // Put in hidden whatever the field showed before, and keep it hidden.
            passwordEdit->setEchoMode(QLineEdit::Password);
            passwordEdit->setText(password);
            passwordFromStore = true;
            updatePasswordToggle();
        }
    }
}

void EnhancedLoginDialog::loadSavedApiKey()
{
    if (!apiKeyEdit || !apiKeyEdit->text().isEmpty())
        return;
    const QString key = ConfigManager::instance()->getApiKey();
    if (!key.isEmpty())
        apiKeyEdit->setText(key);
}

void EnhancedLoginDialog::updatePasswordToggle()
{
    passwordToggleButton->setEnabled(!passwordFromStore);
    if (passwordFromStore)
        passwordToggleButton->setText(eyeClosedGlyph());
}

void EnhancedLoginDialog::onPasswordToggleClicked()
{
    if (passwordFromStore)
        return;
    togglePasswordEcho(passwordEdit, passwordToggleButton);
}

QString EnhancedLoginDialog::accountName() const
{
    const QString username = usernameEdit->text().trimmed();
    return username.isEmpty() ? emailEdit->text().trimmed() : username;
}

bool EnhancedLoginDialog::validateInput()
{
    const QString username = accountName();
    const QString password = accountPassword(passwordEdit->text());
    QString problem;
    if (username.isEmpty())
        problem = QStringLiteral("用户名不能为空");
    else if (username.size() < 3)
        problem = QStringLiteral("用户名至少需要3个字符");
    else if (password.isEmpty())
        problem = QStringLiteral("密码不能为空");
    else if (password.size() < 6)
        problem = QStringLiteral("密码至少需要6个字符");
    if (problem.isEmpty())
        return true;
    QMessageBox::warning(this, QStringLiteral("警告"), problem);
    return false;
}

void EnhancedLoginDialog::onLoginClicked()
{
    if (signingIn || !validateInput())
        return;
    if (!authManager) {
        QMessageBox::warning(this, QStringLiteral("错误"), QStringLiteral("认证管理器未初始化"));
        return;
    }
    signingIn = true;
    loginButton->setEnabled(false);
    loginButton->setText(QStringLiteral("登录中..."));
    // The account name that was checked is the one that goes out.
    // Checked without the blanks around it, sent with them: they may be part of the password.
    authManager->login(accountName(), passwordEdit->text(),
                       emailEdit->text().trimmed(), verificationCodeEdit->text().trimmed());
}

void EnhancedLoginDialog::onApiKeyVerifyClicked()
{
    if (signingIn)
        return;
    const QString key = apiKeyEdit->text().trimmed();
    if (key.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("警告"), QStringLiteral("请输入API Key"));
        return;
    }
    if (!authManager) {
        QMessageBox::warning(this, QStringLiteral("错误"), QStringLiteral("认证管理器未初始化"));
        return;
    }
    signingIn = true;
    apiKeyVerifyButton->setEnabled(false);
    apiKeyVerifyButton->setText(QStringLiteral("验证中..."));
    authManager->verifyApiKey(key);
}

void EnhancedLoginDialog::onLoginFinished(bool success, const QString &message)
{
    const bool ours = signingIn;
    signingIn = false;
    loginButton->setEnabled(true);
    loginButton->setText(QStringLiteral("登录"));
    apiKeyVerifyButton->setEnabled(true);
    apiKeyVerifyButton->setText(QStringLiteral("验证登录"));
    if (success) {
        emit loginSuccess();
        accept();
        return;
    }
    // The owner reports its automatic sign-in itself; a box over a hidden dialog would
    // only repeat it.
    if (ours || isVisible())
        tellUser(this, QMessageBox::Warning, QStringLiteral("失败"), message);
}

void EnhancedLoginDialog::onSendCodeClicked()
{
    if (sendingCode)
        return;
    const QString email = emailEdit->text().trimmed();
    if (email.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("警告"), QStringLiteral("请输入邮箱地址"));
        return;
    }
    if (!isValidEmail(email)) {
        QMessageBox::warning(this, QStringLiteral("警告"), QStringLiteral("邮箱格式不正确"));
        return;
    }
    if (!authManager) {
        QMessageBox::warning(this, QStringLiteral("错误"), QStringLiteral("认证管理器未初始化"));
        return;
    }
    sendingCode = true;
    codeCountdown->showSending();
    authManager->sendVerificationCode(email, mode);
}

void EnhancedLoginDialog::onVerificationCodeSent(bool success, const QString &message)
{
    sendingCode = false;
    sendCodeButton->setText(QStringLiteral("发送验证码"));
    if (!success) {
        codeCountdown->showIdle();
        tellUser(this, QMessageBox::Warning, QStringLiteral("失败"), message);
        return;
    }
    tellUser(this, QMessageBox::Information, QStringLiteral("成功"), message);
    // Held from the moment the box closes: a second request at once would replace the code
    // just sent.
    codeCountdown->start();
}

void EnhancedLoginDialog::onCountdownTimer()
{
    codeCountdown->tick();
}

void EnhancedLoginDialog::onRegisterClicked()
{
    auto *dialog = new RegisterDialog(this);
    if (authManager) {
        disconnect(authManager, &AuthManager::verificationCodeSent, this, &EnhancedLoginDialog::onVerificationCodeSent);
        disconnect(authManager, &AuthManager::registrationFinished, this, &EnhancedLoginDialog::onRegistrationFinished);
        dialog->setAuthManager(authManager);
    }
    connect(dialog, &RegisterDialog::registrationSuccess, this, &EnhancedLoginDialog::onRegistrationSuccess);
    runSubDialog(dialog);
}

void EnhancedLoginDialog::runSubDialog(QDialog *dialog)
{
    dialog->setModal(true);
    dialog->exec();
    if (authManager) {
        // A late result goes to this dialog, not to the closed one.
        disconnect(authManager, nullptr, dialog, nullptr);
        connectCodeAndRegistration();
    }
    dialog->deleteLater();
    releaseCodeButton();
}

void EnhancedLoginDialog::releaseCodeButton()
{
    // This dialog's own code answer may have come while it was not listening.
    if (!sendingCode)
        return;
    sendingCode = false;
    codeCountdown->showIdle();
}

void EnhancedLoginDialog::onRegistrationFinished(bool success, const QString &message)
{
    registerButton->setEnabled(true);
    registerButton->setText(QStringLiteral("注册"));
    if (!success) {
        tellUser(this, QMessageBox::Warning, QStringLiteral("失败"), message);
        return;
    }
    tellUser(this, QMessageBox::Information, QStringLiteral("成功"), message + QStringLiteral("\n请使用用户名和密码登录"));
    emit registrationSuccess();
}

void EnhancedLoginDialog::onRegistrationSuccess()
{
    emit registrationSuccess();
}

void EnhancedLoginDialog::onForgotPasswordClicked()
{
    auto *dialog = new ResetPasswordDialog(this);
    if (authManager) {
        disconnect(authManager, &AuthManager::verificationCodeSent, this, &EnhancedLoginDialog::onVerificationCodeSent);
        dialog->setAuthManager(authManager);
    }
    const QString email = emailEdit->text().trimmed();
    if (!email.isEmpty())
        dialog->setEmail(email);
    runSubDialog(dialog);
}

void EnhancedLoginDialog::onContactServiceClicked()
{
    auto *dialog = new CustomerServiceDialog(this, ThemeManager::instance()->currentTheme() == 1);
    dialog->setModal(true);
    dialog->exec();
    dialog->deleteLater();
}

void EnhancedLoginDialog::applyTheme()
{
    isDarkTheme = ThemeManager::instance()->currentTheme() == 1;
    const bool dark = isDarkTheme;
    titleLabel->setStyleSheet(QStringLiteral("color: %1; margin-bottom: 30px; font-weight: bold;")
                                  .arg(dark ? QStringLiteral("#DCDDDE") : QStringLiteral("#2c3e50")));
    const QString common = QStringLiteral("QTabBar::tab { padding: 10px 20px; margin-right: 2px;"
                                          " border-top-left-radius: 8px; border-top-right-radius: 8px; }");
    tabWidget->setStyleSheet(
        dark ? common + QStringLiteral("QTabWidget::pane { border: 2px solid #555555; border-radius: 10px; background-color: #2C2F33; }"
                                       "QTabBar::tab { background-color: #36393F; color: #DCDDDE; }"
                                       "QTabBar::tab:selected { background-color: #00D4AA; color: white; font-weight: bold; }"
                                       "QTabBar::tab:hover { background-color: #40444B; }")
             : common + QStringLiteral("QTabWidget::pane { border: 2px solid #bdc3c7; border-radius: 10px; background-color: #FFFFFF; }"
                                       "QTabBar::tab { background-color: #ecf0f1; color: #2c3e50; }"
                                       "QTabBar::tab:selected { background-color: #3498db; color: white; }"
                                       "QTabBar::tab:hover { background-color: #d5dbdb; }"));
}
