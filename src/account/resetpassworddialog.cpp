#include "resetpassworddialog.h"

#include "account/accountrules.h"
#include "account/accountwidgets.h"
#include "account/codecountdown.h"
#include "app/thememanager.h"
#include "net/apiclient.h"
#include "net/authmanager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace accountui;

namespace {

QString titleStyle()
{
    return QStringLiteral("font-size: 24px; font-weight: bold; margin-bottom: 10px; font-family: %1;")
        .arg(QLatin1String(kFontFamily));
}

} // namespace

ResetPasswordDialog::ResetPasswordDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ResetPasswordDialog"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setFixedSize(450, 550);
    setModal(true);
    setWindowTitle(QStringLiteral("重置密码"));
    connect(ThemeManager::instance(), &ThemeManager::themeChanged, this, &ResetPasswordDialog::onThemeChanged);
    setupUi();
    codeCountdown = new CodeCountdown(sendCodeButton, this);
    connect(codeCountdown->timer(), &QTimer::timeout, this, &ResetPasswordDialog::onCountdownTimer);
    setupConnections();
    onThemeChanged();
}

ResetPasswordDialog::~ResetPasswordDialog() = default;

void ResetPasswordDialog::setupUi()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(30, 30, 30, 30);
    layout->setSpacing(20);
    const QString captionStyle = QStringLiteral("color: #B9BBBE; font-size: 14px; font-family: %1;").arg(QLatin1String(kFontFamily));
    auto caption = [&](const QString &text) {
        auto *label = new QLabel(text, this);
        label->setStyleSheet(captionStyle);
        layout->addWidget(label);
    };

    titleLabel = new QLabel(QStringLiteral("重置密码"), this);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->setMinimumHeight(40);
    layout->addWidget(titleLabel);

    caption(QStringLiteral("请输入邮箱"));
    emailEdit = lineEdit(this, "emailEdit", QStringLiteral("请输入邮箱"), 0);
    layout->addWidget(emailEdit);

    caption(QStringLiteral("请输入验证码"));
    auto *codeRow = new QHBoxLayout;
    codeEdit = lineEdit(this, "codeEdit", QStringLiteral("请输入验证码"), 0);
    codeEdit->setEnabled(false);
    sendCodeButton = button(this, "sendCodeButton", QStringLiteral("发送验证码"), 0, 0);
    sendCodeButton->setStyleSheet(QStringLiteral(
        "QPushButton { background-color: transparent; border: 1px solid #4CAF50; color: #4CAF50; padding: 8px 16px; }"));
    codeRow->addWidget(codeEdit);
    codeRow->addWidget(sendCodeButton);
    layout->addLayout(codeRow);

    const QString eyeStyle = QStringLiteral("QPushButton { border: none; background: transparent; }");
    auto passwordRow = [&](const char *editName, const QString &placeholder, const char *buttonName,
                           QLineEdit **edit, QPushButton **toggle) {
        auto *row = new QHBoxLayout;
        *edit = lineEdit(this, editName, placeholder, 16);
        (*edit)->setEchoMode(QLineEdit::Password);
        *toggle = button(this, buttonName, eyeClosedGlyph(), 30, 30);
        (*toggle)->setStyleSheet(eyeStyle);
        row->addWidget(*edit);
        row->addWidget(*toggle);
        layout->addLayout(row);
    };
    caption(QStringLiteral("新密码"));
    passwordRow("passwordEdit", QStringLiteral("请输入新密码"), "passwordToggleButton", &passwordEdit, &passwordToggleButton);
    caption(QStringLiteral("确认密码"));
    passwordRow("confirmPasswordEdit", QStringLiteral("请再次输入新密码"), "confirmPasswordToggleButton",
                &confirmPasswordEdit, &confirmPasswordToggleButton);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(15);
    cancelButton = button(this, "cancelButton", QStringLiteral("取消"), 0, 0);
    resetButton = button(this, "resetButton", QStringLiteral("重置密码"), 0, 0);
    cancelButton->setMinimumHeight(45);
    resetButton->setMinimumHeight(45);
    cancelButton->setStyleSheet(QStringLiteral("QPushButton { background-color: transparent; border: 1px solid #B9BBBE;"
                                               " color: #B9BBBE; padding: 12px 24px; font-family: %1; }")
                                    .arg(QLatin1String(kFontFamily)));
    resetButton->setEnabled(false);
    buttons->addWidget(cancelButton, 1);
    buttons->addWidget(resetButton, 1);
    layout->addLayout(buttons);
    layout->addStretch();
}

void ResetPasswordDialog::setupConnections()
{
    connect(sendCodeButton, &QPushButton::clicked, this, &ResetPasswordDialog::onSendVerificationCodeClicked);
    connect(resetButton, &QPushButton::clicked, this, &ResetPasswordDialog::onResetPasswordClicked);
    connect(cancelButton, &QPushButton::clicked, this, &ResetPasswordDialog::onCancelClicked);
    connect(emailEdit, &QLineEdit::textChanged, this,
            [this](const QString &text) { sendCodeButton->setEnabled(!text.isEmpty()); });
    for (QLineEdit *e : {emailEdit, codeEdit, passwordEdit, confirmPasswordEdit})
        connect(e, &QLineEdit::textChanged, this, &ResetPasswordDialog::updateResetButton);
    connect(passwordToggleButton, &QPushButton::clicked, this,
            [this] { togglePasswordEcho(passwordEdit, passwordToggleButton); });
    connect(confirmPasswordToggleButton, &QPushButton::clicked, this,
            [this] { togglePasswordEcho(confirmPasswordEdit, confirmPasswordToggleButton); });
}

void ResetPasswordDialog::updateResetButton()
{
    if (resetting)
        return;
    bool filled = true;
    for (QLineEdit *e : {emailEdit, codeEdit, passwordEdit, confirmPasswordEdit})
        filled = filled && !e->text().isEmpty();
    resetButton->setEnabled(filled);
}

void ResetPasswordDialog::setResetting(bool busy)
{
    resetting = busy;
    resetButton->setText(busy ? QStringLiteral("重置中...") : QStringLiteral("重置密码"));
    if (busy)
        resetButton->setEnabled(false);
    else
        updateResetButton();
}

void ResetPasswordDialog::setAuthManager(AuthManager *manager)
{
    authManager = manager;
    if (!manager)
        return;
    connect(manager, &AuthManager::verificationCodeSent, this, &ResetPasswordDialog::onEmailCodeSent, Qt::UniqueConnection);
    connect(manager, &AuthManager::passwordResetFinished, this, &ResetPasswordDialog::onPasswordResetSent,
            Qt::UniqueConnection);
}

void ResetPasswordDialog::setApiClient(ApiClient *client)
{
    if (client == apiClient)
        return;
    apiClient = client;
    if (!client)
        return;
    connect(client, SIGNAL(emailCodeResetSent(bool,QString)), this, SLOT(onEmailCodeSent(bool,QString)),
            Qt::UniqueConnection);
    connect(client, SIGNAL(passwordResetSent(bool,QString)), this, SLOT(onPasswordResetSent(bool,QString)),
            Qt::UniqueConnection);
    connect(client, SIGNAL(passwordResetCompleted(bool,QString)), this, SLOT(onPasswordResetCompleted(bool,QString)),
            Qt::UniqueConnection);
    // Transport failures and time-outs of the news client come only here: without this a
    // reset that never got an answer would keep the dialog busy.
    connect(client, SIGNAL(networkError(QString)), this, SLOT(onNetworkError(QString)), Qt::UniqueConnection);
}

void ResetPasswordDialog::setEmail(const QString &address)
{
    email = address;
    emailEdit->setText(address);
}

void ResetPasswordDialog::setDarkTheme(bool dark)
{
    darkTheme = dark;
    ThemeManager::instance()->setTheme(dark ? 1 : 0);
}

bool ResetPasswordDialog::sendRequest(const QString &path, const QString &method, const QJsonObject &body)
{
    Q_UNUSED(method)
    auto field = [&body](const char *name) { return body.value(QLatin1String(name)).toString(); };
    const bool code = path == QLatin1String("/auth/send_verification_code");
    if (authManager) {
        if (code)
            authManager->sendVerificationCode(field("email"), field("code_type"));
        else
            authManager->resetPassword(field("email"), field("verification_code"), field("new_password"));
        return true;
    }
    if (apiClient) {
        if (code)
            QMetaObject::invokeMethod(apiClient, "sendEmailVerificationForReset", Qt::AutoConnection,
                                      Q_ARG(QString, field("email")), Q_ARG(QString, field("code_type")));
        else
            QMetaObject::invokeMethod(apiClient, "resetPassword", Qt::AutoConnection, Q_ARG(QString, field("email")),
                                      Q_ARG(QString, field("verification_code")), Q_ARG(QString, field("new_password")));
        return true;
    }
    QMessageBox::information(this, QStringLiteral("错误"), QStringLiteral("API客户端未设置"));
    return false;
}

void ResetPasswordDialog::onSendVerificationCodeClicked()
{
    const QString address = emailEdit->text().trimmed();
    if (address.isEmpty()) {
        QMessageBox::information(this, QStringLiteral("错误"), QStringLiteral("请输入邮箱地址"));
        return;
    }
    if (!isValidEmail(address)) {
        QMessageBox::information(this, QStringLiteral("错误"), QStringLiteral("请输入正确的邮箱地址"));
        return;
    }
    email = address;
    QJsonObject body;
    body.insert(QStringLiteral("email"), address);
    body.insert(QStringLiteral("code_type"), QStringLiteral("reset_password"));
    codePending = true;
    // Nothing went out without a client: no countdown then.
    if (!sendRequest(QStringLiteral("/auth/send_verification_code"), QStringLiteral("POST"), body)) {
        codePending = false;
        return;
    }
    // A client that fails at once has answered already and freed the button.
    if (!codePending)
        return;
    codeCountdown->start();
}

void ResetPasswordDialog::onCountdownTimer()
{
    if (!codeCountdown->tick())
        codePending = false;
}

void ResetPasswordDialog::resetSendCodeButton()
{
    codeCountdown->reset();
    codePending = false;
}

void ResetPasswordDialog::onResetPasswordClicked()
{
    if (resetting)
        return; // the same reset is already on its way
    const QString address = emailEdit->text().trimmed();
    const QString code = codeEdit->text().trimmed();
    const QString password = accountPassword(passwordEdit->text());
    const QString confirmation = accountPassword(confirmPasswordEdit->text());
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
        QMessageBox::information(this, QStringLiteral("错误"), problem);
        return;
    }
    QJsonObject body;
    body.insert(QStringLiteral("email"), address);
    body.insert(QStringLiteral("verification_code"), code);
    body.insert(QStringLiteral("new_password"), toBase64String(password));
    setResetting(true);
    if (!sendRequest(QStringLiteral("/auth/reset_password"), QStringLiteral("POST"), body))
        setResetting(false);
}

void ResetPasswordDialog::onEmailCodeSent(bool success, const QString &message)
{
    // The client's answers reach every dialog that listens: only one asked for here counts.
    if (!codePending)
        return;
    if (success) {
        tellUser(this, QMessageBox::Information, QStringLiteral("提示"), message);
        codeEdit->setEnabled(true);
        codeEdit->setFocus();
        return;
    }
    tellUser(this, QMessageBox::Information, QStringLiteral("错误"), QStringLiteral("发送验证码失败：%1").arg(message));
    resetSendCodeButton();
}

void ResetPasswordDialog::onPasswordResetSent(bool success, const QString &message)
{
    if (!resetting)
        return;
    setResetting(false);
    if (success) {
        QMessageBox::information(this, QStringLiteral("提示"), QStringLiteral("密码重置成功！"));
        accept();
        return;
    }
    tellUser(this, QMessageBox::Information, QStringLiteral("错误"), QStringLiteral("密码重置失败：%1").arg(message));
}

void ResetPasswordDialog::onPasswordResetCompleted(bool success, const QString &message)
{
    onPasswordResetSent(success, message);
}

void ResetPasswordDialog::onNetworkError(const QString &error)
{
    // The news client reports every failure of its own here; only ours concern this dialog.
    if (!resetting)
        return;
    setResetting(false);
    tellUser(this, QMessageBox::Information, QStringLiteral("错误"), QStringLiteral("网络错误：%1").arg(error));
}

void ResetPasswordDialog::onCancelClicked()
{
    reject();
}

void ResetPasswordDialog::onThemeChanged()
{
    ThemeManager *tm = ThemeManager::instance();
    setStyleSheet(tm->getDialogStyle());
    for (QLineEdit *e : {emailEdit, codeEdit, passwordEdit, confirmPasswordEdit})
        e->setStyleSheet(tm->getInputStyle());
    resetButton->setStyleSheet(tm->getButtonStyle());
    titleLabel->setStyleSheet(titleStyle());
}
