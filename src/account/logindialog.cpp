#include "logindialog.h"

#include "account/accountrules.h"
#include "account/accountwidgets.h"
#include "account/codecountdown.h"
#include "account/resetpassworddialog.h"
#include "app/clock.h"
#include "app/deviceinfo.h"
#include "app/thememanager.h"
#include "net/apiclient.h"
#include "net/authmanager.h"
#include "net/requestkit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace accountui;

namespace {

const QString kCodePath = QStringLiteral("/auth/send_verification_code");
const QString kRegisterPath = QStringLiteral("/auth/register");
const QString kLoginPath = QStringLiteral("/auth/login");

} // namespace

LoginDialog::LoginDialog(QWidget *parent, bool dark)
    : QDialog(parent)
    , darkTheme(dark)
{
    setObjectName(QStringLiteral("LoginDialog"));
    setWindowTitle(QStringLiteral("登录"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setFixedSize(450, 550);
    setModal(true);
    connect(ThemeManager::instance(), &ThemeManager::themeChanged, this, &LoginDialog::onThemeChanged);
    setupUi();
    codeCountdown = new CodeCountdown(sendCodeButton, this);
    connect(codeCountdown->timer(), &QTimer::timeout, this, &LoginDialog::onCountdownTimer);
    setupConnections();
    onThemeChanged();
}

LoginDialog::~LoginDialog() = default;

void LoginDialog::setupUi()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(30, 30, 30, 30);
    layout->setSpacing(20);
    titleLabel = new QLabel(QStringLiteral("登录"), this);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    titleLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(titleLabel);

    auto *tabBar = new QWidget(this);
    auto *tabLayout = new QHBoxLayout(tabBar);
    tabLayout->setContentsMargins(0, 0, 0, 0);
    tabLayout->setSpacing(0);
    // The unchecked colour follows the theme given at construction only.
    const QString tabStyle =
        QStringLiteral("QPushButton { background: transparent; border: none; padding: 12px 0px; font-size: 16px; color: %1; }"
                       "QPushButton:checked { color: #00D4AA; border-bottom: 2px solid #00D4AA; }"
                       "QPushButton:hover { color: #00D4AA; }")
            .arg(darkTheme ? QStringLiteral("#FFFFFF") : QStringLiteral("#2C2F33"));
    loginTab = button(tabBar, "loginTabButton", QStringLiteral("登录"), 0, 0);
    registerTab = button(tabBar, "registerTabButton", QStringLiteral("注册"), 0, 0);
    for (QPushButton *tab : {loginTab, registerTab}) {
        tab->setCheckable(true);
        tab->setStyleSheet(tabStyle);
        tabLayout->addWidget(tab, 1);
    }
    loginTab->setChecked(true);
    layout->addWidget(tabBar);

    pages = new QStackedWidget(this);
    loginPage = createLoginPage();
    registerPage = createRegisterPage();
    pages->addWidget(loginPage);
    pages->addWidget(registerPage);
    layout->addWidget(pages);
}

namespace {

QVBoxLayout *pageLayout(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(30, 30, 30, 30);
    layout->setSpacing(20);
    return layout;
}

// A hidden password field with its eye button, as one row.
QLineEdit *passwordRow(QWidget *page, QVBoxLayout *layout, const char *editName, const QString &placeholder,
                       const char *buttonName, QPushButton **toggle)
{
    auto *row = new QHBoxLayout;
    QLineEdit *edit = lineEdit(page, editName, placeholder, 16);
    edit->setEchoMode(QLineEdit::Password);
    *toggle = button(page, buttonName, eyeClosedGlyph(), 30, 30);
    (*toggle)->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    row->addWidget(edit);
    row->addWidget(*toggle);
    layout->addLayout(row);
    return edit;
}

} // namespace

QWidget *LoginDialog::createLoginPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("loginPage"));
    QVBoxLayout *layout = pageLayout(page);
    usernameEdit = lineEdit(page, "usernameEdit", QStringLiteral("请输入用户名或邮箱"), 0);
    layout->addWidget(usernameEdit);
    passwordEdit = passwordRow(page, layout, "passwordEdit", QStringLiteral("请输入密码"), "passwordToggleButton",
                               &passwordToggleButton);
    auto *row = new QHBoxLayout;
    loginButton = button(page, "loginButton", QStringLiteral("登录"), 0, 0);
    loginButton->setMinimumHeight(45);
    loginButton->setEnabled(false);
    forgotPasswordButton = button(page, "forgotPasswordButton", QStringLiteral("忘记密码?"), 0, 0);
    row->addWidget(loginButton, 1);
    row->addWidget(forgotPasswordButton);
    layout->addLayout(row);
    layout->addStretch();
    return page;
}

QWidget *LoginDialog::createRegisterPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("registerPage"));
    QVBoxLayout *layout = pageLayout(page);
    registerEmailEdit = lineEdit(page, "registerEmailEdit", QStringLiteral("请输入邮箱"), 0);
    layout->addWidget(registerEmailEdit);
    auto *codeRow = new QHBoxLayout;
    registerCodeEdit = lineEdit(page, "registerCodeEdit", QStringLiteral("请输入验证码"), 0);
    registerCodeEdit->setEnabled(false);
    sendCodeButton = button(page, "sendCodeButton", QStringLiteral("发送验证码"), 0, 0);
    codeRow->addWidget(registerCodeEdit, 1);
    codeRow->addWidget(sendCodeButton);
    layout->addLayout(codeRow);
    registerPasswordEdit = passwordRow(page, layout, "registerPasswordEdit", QStringLiteral("请输入密码"),
                                       "registerPasswordToggleButton", &registerPasswordToggleButton);
    registerConfirmPasswordEdit =
        passwordRow(page, layout, "registerConfirmPasswordEdit", QStringLiteral("请再次输入密码"),
                    "registerConfirmPasswordToggleButton", &registerConfirmPasswordToggleButton);
    registerButton = button(page, "registerButton", QStringLiteral("注册"), 0, 0);
    registerButton->setMinimumHeight(45);
    registerButton->setEnabled(false);
    layout->addWidget(registerButton);
    layout->addStretch();
    return page;
}

void LoginDialog::setupConnections()
{
    connect(loginButton, &QPushButton::clicked, this, &LoginDialog::onLoginClicked);
    connect(forgotPasswordButton, &QPushButton::clicked, this, &LoginDialog::onForgotPasswordClicked);
    connect(registerButton, &QPushButton::clicked, this, &LoginDialog::onRegisterClicked);
    connect(sendCodeButton, &QPushButton::clicked, this, &LoginDialog::onSendVerificationCodeClicked);
    const struct {
        QPushButton *toggle;
        QLineEdit *field;
    } eyes[] = {{passwordToggleButton, passwordEdit},
                {registerPasswordToggleButton, registerPasswordEdit},
                {registerConfirmPasswordToggleButton, registerConfirmPasswordEdit}};
    for (const auto &eye : eyes)
        connect(eye.toggle, &QPushButton::clicked, this, [eye] { togglePasswordEcho(eye.field, eye.toggle); });
    for (QLineEdit *e : {usernameEdit, passwordEdit})
        connect(e, &QLineEdit::textChanged, this, &LoginDialog::updateLoginButton);
    for (QLineEdit *e : {registerEmailEdit, registerCodeEdit, registerPasswordEdit, registerConfirmPasswordEdit})
        connect(e, &QLineEdit::textChanged, this, &LoginDialog::updateRegisterButton);
    connect(loginTab, &QPushButton::clicked, this, [this] { showPage(0); });
    connect(registerTab, &QPushButton::clicked, this, [this] { showPage(1); });
}

void LoginDialog::showPage(int index)
{
    loginTab->setChecked(index == 0);
    registerTab->setChecked(index == 1);
    pages->setCurrentIndex(index);
    titleLabel->setText(index == 0 ? QStringLiteral("登录") : QStringLiteral("注册"));
    resetSendCodeButton();
}

void LoginDialog::updateLoginButton()
{
    loginButton->setEnabled(!signingIn && !usernameEdit->text().isEmpty() &&
                            !passwordEdit->text().isEmpty());
}

void LoginDialog::updateRegisterButton()
{
    bool filled = !registering;
    for (QLineEdit *e : {registerEmailEdit, registerCodeEdit, registerPasswordEdit, registerConfirmPasswordEdit})
        filled = filled && !e->text().isEmpty();
    registerButton->setEnabled(filled);
}

void LoginDialog::setSigningIn(bool busy)
{
    signingIn = busy;
    loginButton->setText(busy ? QStringLiteral("登录中...") : QStringLiteral("登录"));
    updateLoginButton();
}

void LoginDialog::setRegistering(bool busy)
{
    registering = busy;
    registerButton->setText(busy ? QStringLiteral("注册中...") : QStringLiteral("注册"));
    updateRegisterButton();
}

void LoginDialog::setApiClient(ApiClient *client)
{
    if (client == apiClient)
        return;
    if (networkErrorConnection)
        disconnect(networkErrorConnection);
    apiClient = client;
    if (!client)
        return;
    connect(client, &ApiClient::emailCodeSent, this, &LoginDialog::onEmailCodeSent, Qt::UniqueConnection);
    connect(client, &ApiClient::emailCodeVerified, this, &LoginDialog::onEmailCodeVerified, Qt::UniqueConnection);
    connect(client, &ApiClient::userRegistered, this, &LoginDialog::onUserRegistered, Qt::UniqueConnection);
    connect(client, &ApiClient::userLoggedIn, this, &LoginDialog::onUserLoggedIn, Qt::UniqueConnection);
    if (isVisible())
        networkErrorConnection = connect(client, &ApiClient::networkError, this, &LoginDialog::onNetworkError);
}

void LoginDialog::setAuthManager(AuthManager *manager)
{
    if (authManager)
        disconnect(authManager, nullptr, this, nullptr);
    authManager = manager;
    if (manager)
        connect(manager, &AuthManager::loginFinished, this, &LoginDialog::onUserLoggedIn);
}

void LoginDialog::setDarkTheme(bool dark)
{
    darkTheme = dark;
    ThemeManager::instance()->setTheme(dark ? 1 : 0);
    onThemeChanged();
}

void LoginDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (apiClient && !networkErrorConnection)
        networkErrorConnection = connect(apiClient, &ApiClient::networkError, this, &LoginDialog::onNetworkError);
}

void LoginDialog::hideEvent(QHideEvent *event)
{
    // accept() and reject() hide without a close event: the hidden dialog must hear no
    // more of the news client's failures.
    if (networkErrorConnection)
        disconnect(networkErrorConnection);
    QDialog::hideEvent(event);
}

void LoginDialog::tell(const QString &title, const QString &text)
{
    accountui::tellUser(this, QMessageBox::Information, title, text);
}

bool LoginDialog::sendRequest(const QString &path, const QString &method, const QJsonObject &body)
{
    Q_UNUSED(method)
    auto field = [&body](const char *name) { return body.value(QLatin1String(name)).toString(); };
    if (path == kLoginPath && authManager) {
        // The session client signs in and hands key and token to the news client itself.
        return authManager->login(field("username"), accountPassword(passwordEdit->text()), QString(), QString());
    }
    if (!apiClient) {
        tell(QStringLiteral("错误"), QStringLiteral("API客户端未设置"));
        return false;
    }
    if (path == kCodePath)
        QMetaObject::invokeMethod(apiClient, "sendEmailVerification", Qt::AutoConnection, Q_ARG(QString, field("email")),
                                  Q_ARG(QString, field("code_type")));
    else if (path == kRegisterPath)
        QMetaObject::invokeMethod(apiClient, "registerUser", Qt::AutoConnection, Q_ARG(QString, field("username")),
                                  Q_ARG(QString, field("email")), Q_ARG(QString, field("verification_code")),
                                  Q_ARG(QString, field("password")));
    else if (path == kLoginPath)
        QMetaObject::invokeMethod(apiClient, "loginUser", Qt::AutoConnection, Q_ARG(QString, field("username")),
                                  Q_ARG(QString, field("password")), Q_ARG(QString, field("device_name")),
                                  Q_ARG(QString, field("device_type")), Q_ARG(QString, field("os_info")),
                                  Q_ARG(QString, field("app_version")));
    else
        return false;
    return true;
}

void LoginDialog::onLoginClicked()
{
    if (signingIn)
        return;
    const QString user = usernameEdit->text().trimmed();
    const QString password = accountPassword(passwordEdit->text());
    if (user.isEmpty() || password.isEmpty()) {
        tell(QStringLiteral("错误"), QStringLiteral("请输入用户名/邮箱和密码"));
        return;
    }
    if (password.size() < 6) {
        tell(QStringLiteral("错误"), QStringLiteral("密码长度至少6位"));
        return;
    }
    const QJsonObject body{{QStringLiteral("username"), user},
                           {QStringLiteral("password"), toBase64String(password)},
                           {QStringLiteral("device_name"), getDeviceName()},
                           {QStringLiteral("device_type"), getDeviceType()},
                           {QStringLiteral("os_info"), getOsInfo()},
                           {QStringLiteral("app_version"), requestkit::appVersion()}};
    setSigningIn(true);
    if (!sendRequest(kLoginPath, QStringLiteral("POST"), body) && signingIn)
        setSigningIn(false);
}

void LoginDialog::onSendVerificationCodeClicked()
{
    if (codeCountdown->running() || codePending)
        return;
    const QString address = registerEmailEdit->text().trimmed();
    if (address.isEmpty()) {
        tell(QStringLiteral("错误"), QStringLiteral("请输入邮箱地址"));
        return;
    }
    if (!isValidEmail(address)) {
        tell(QStringLiteral("错误"), QStringLiteral("请输入正确的邮箱地址"));
        return;
    }
    email = address;
    codePending = true;
    // No countdown for a code that never went out.
    if (!sendRequest(kCodePath, QStringLiteral("POST"),
                     {{QStringLiteral("email"), address}, {QStringLiteral("code_type"), QStringLiteral("register")}})) {
        codePending = false;
        return;
    }
    codeCountdown->start();
}

void LoginDialog::onCountdownTimer()
{
    codeCountdown->tick();
}

void LoginDialog::resetSendCodeButton()
{
    codeCountdown->reset();
}

void LoginDialog::onRegisterClicked()
{
    if (registering)
        return;
    const QString address = registerEmailEdit->text().trimmed();
    const QString code = registerCodeEdit->text().trimmed();
    const QString password = accountPassword(registerPasswordEdit->text());
    const QString confirmation = accountPassword(registerConfirmPasswordEdit->text());
    QString problem;
    QString rule;
    if (address.isEmpty() || code.isEmpty() || password.isEmpty() || confirmation.isEmpty())
        problem = QStringLiteral("请填写所有字段");
    else if (!isValidEmail(address))
        problem = QStringLiteral("请输入正确的邮箱地址");
    else if (!validatePassword(password, rule))
        problem = rule;
    else if (password != confirmation)
        problem = QStringLiteral("两次输入的密码不一致");
    if (!problem.isEmpty()) {
        tell(QStringLiteral("错误"), problem);
        return;
    }
    const QString username = registrationUsername(address, Clock::currentMSecsSinceEpoch() / 1000);
    setRegistering(true);
    if (!sendRequest(kRegisterPath, QStringLiteral("POST"),
                     {{QStringLiteral("username"), username},
                      {QStringLiteral("email"), address},
                      {QStringLiteral("verification_code"), code},
                      {QStringLiteral("password"), toBase64String(password)}}))
        setRegistering(false);
}

void LoginDialog::onEmailCodeSent(bool success, const QString &message)
{
    // The news client's answers reach every listener: only the one asked for here counts.
    if (!codePending)
        return;
    codePending = false;
    if (success) {
        tell(QStringLiteral("提示"), message);
        registerCodeEdit->setEnabled(true);
        registerCodeEdit->setFocus();
        return;
    }
    resetSendCodeButton();
    tell(QStringLiteral("错误"), QStringLiteral("发送验证码失败：%1").arg(message));
}

void LoginDialog::onEmailCodeVerified(bool success, const QString &message)
{
    // This dialog never asks for a code check; the answer belongs to whoever did.
    Q_UNUSED(success)
    Q_UNUSED(message)
}

void LoginDialog::onUserLoggedIn(bool success, const QString &message)
{
    // The sign-in went through one client; the other's answer is someone else's.
    QObject *through = authManager ? static_cast<QObject *>(authManager) : static_cast<QObject *>(apiClient);
    if (!signingIn || (sender() && sender() != through))
        return;
    setSigningIn(false);
    if (success) {
        tell(QStringLiteral("提示"), QStringLiteral("登录成功！"));
        accept();
        return;
    }
    tell(QStringLiteral("错误"), QStringLiteral("登录失败：%1").arg(message));
}

void LoginDialog::onUserRegistered(bool success, const QString &message)
{
    if (!registering)
        return;
    setRegistering(false);
    if (success) {
        tell(QStringLiteral("提示"), QStringLiteral("注册成功！"));
        accept();
        return;
    }
    tell(QStringLiteral("错误"), QStringLiteral("注册失败：%1").arg(message));
}

void LoginDialog::onNetworkError(const QString &error)
{
    // Only a failure of a request this dialog waits for; the news polls fail elsewhere.
    const QString type = apiClient ? apiClient->failedRequestType() : QString();
    if (codePending && type == QLatin1String("sendEmailVerification")) {
        codePending = false;
        resetSendCodeButton();
    } else if (registering && type == QLatin1String("registerUser")) {
        setRegistering(false);
    } else if (signingIn && !authManager && type == QLatin1String("loginUser")) {
        setSigningIn(false);
    } else {
        return;
    }
    tell(QStringLiteral("错误"), QStringLiteral("网络错误：%1").arg(error));
}

void LoginDialog::onForgotPasswordClicked()
{
    if (!resetPasswordDialog) {
        resetPasswordDialog = new ResetPasswordDialog(this);
        resetPasswordDialog->setApiClient(apiClient);
        resetPasswordDialog->setDarkTheme(darkTheme);
    }
    resetPasswordDialog->exec();
}

void LoginDialog::onThemeChanged()
{
    ThemeManager *tm = ThemeManager::instance();
    setStyleSheet(tm->getDialogStyle());
    for (QLineEdit *e : {usernameEdit, passwordEdit, registerEmailEdit, registerCodeEdit, registerPasswordEdit,
                         registerConfirmPasswordEdit})
        e->setStyleSheet(tm->getInputStyle());
    loginButton->setStyleSheet(tm->getButtonStyle());
    registerButton->setStyleSheet(tm->getButtonStyle());
    titleLabel->setStyleSheet(tm->getLabelStyle());
    forgotPasswordButton->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; border: none; color: %1; font-size: 14px;"
                       " text-decoration: underline; padding: 5px; } QPushButton:hover { color: #00D4AA; }")
            .arg(darkTheme ? QStringLiteral("#B9BBBE") : QStringLiteral("#72767D")));
    sendCodeButton->setStyleSheet(QStringLiteral(
        "QPushButton { background: transparent; border: 1px solid #4CAF50; color: #4CAF50; padding: 8px 16px;"
        " border-radius: 5px; } QPushButton:hover { background-color: #4CAF50; color: white; }"));
}
