#include "registerdialog.h"

#include "account/accountrules.h"
#include "account/accountwidgets.h"
#include "account/codecountdown.h"
#include "app/thememanager.h"
#include "net/authmanager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace accountui;

RegisterDialog::RegisterDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("RegisterDialog"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setFixedSize(500, 680);
    setModal(true);
    setWindowTitle(QStringLiteral("用户注册"));
    connect(ThemeManager::instance(), &ThemeManager::themeChanged, this, &RegisterDialog::onThemeChanged);
    setupUi();
    codeCountdown = new CodeCountdown(sendCodeButton, this);
    connect(codeCountdown->timer(), &QTimer::timeout, this, &RegisterDialog::onCountdownTimer);
    setupConnections();
    onThemeChanged();
}

RegisterDialog::~RegisterDialog() = default;

void RegisterDialog::setAuthManager(AuthManager *manager)
{
    authManager = manager;
    if (!manager)
        return;
    connect(manager, &AuthManager::verificationCodeSent, this, &RegisterDialog::onVerificationCodeSent,
            Qt::UniqueConnection);
    connect(manager, &AuthManager::registrationFinished, this, &RegisterDialog::onRegistrationFinished,
            Qt::UniqueConnection);
}

void RegisterDialog::setupUi()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 20, 40, 30);
    layout->setSpacing(15);

    titleLabel = new QLabel(QStringLiteral("用户注册"), this);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    titleLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(titleLabel);
    layout->addSpacing(10);

    auto caption = [this, layout](const QString &text) { layout->addWidget(new QLabel(text, this)); };
    auto row = [layout](int spacing) {
        auto *r = new QHBoxLayout;
        r->setSpacing(spacing);
        r->setContentsMargins(0, 0, 0, 0);
        layout->addLayout(r);
        return r;
    };

    caption(QStringLiteral("用户名:"));
    usernameEdit = lineEdit(this, "usernameEdit", QStringLiteral("请输入用户名（3-20个字符）"), 20);
    layout->addWidget(usernameEdit);

    caption(QStringLiteral("邮箱:"));
    emailEdit = lineEdit(this, "emailEdit", QStringLiteral("请输入邮箱"), 0);
    layout->addWidget(emailEdit);

    caption(QStringLiteral("验证码:"));
    QHBoxLayout *codeRow = row(10);
    verificationCodeEdit = lineEdit(this, "verificationCodeEdit", QStringLiteral("请输入验证码"), 6);
    sendCodeButton = button(this, "sendCodeButton", QStringLiteral("发送验证码"), 120, 40);
    codeRow->addWidget(verificationCodeEdit, 1);
    codeRow->addWidget(sendCodeButton);

    caption(QStringLiteral("密码:"));
    QHBoxLayout *passwordRow = row(5);
    passwordEdit = lineEdit(this, "passwordEdit", QStringLiteral("请输入密码（6-16位，包含字母和数字）"), 16);
    passwordEdit->setEchoMode(QLineEdit::Password);
    passwordToggleButton = button(this, "passwordToggleButton", eyeClosedGlyph(), 40, 40);
    passwordRow->addWidget(passwordEdit, 1);
    passwordRow->addWidget(passwordToggleButton);

    caption(QStringLiteral("确认密码:"));
    QHBoxLayout *confirmRow = row(5);
    confirmPasswordEdit = lineEdit(this, "confirmPasswordEdit", QStringLiteral("请再次输入密码"), 16);
    confirmPasswordEdit->setEchoMode(QLineEdit::Password);
    confirmPasswordToggleButton = button(this, "confirmPasswordToggleButton", eyeClosedGlyph(), 40, 40);
    confirmRow->addWidget(confirmPasswordEdit, 1);
    confirmRow->addWidget(confirmPasswordToggleButton);

    for (QLineEdit *e : {usernameEdit, emailEdit, verificationCodeEdit, passwordEdit, confirmPasswordEdit})
        e->setFixedHeight(40);

    layout->addSpacing(15);
    auto *buttons = new QHBoxLayout;
    registerButton = button(this, "registerButton", QStringLiteral("注册"), 120, 40);
    cancelButton = button(this, "cancelButton", QStringLiteral("取消"), 120, 40);
    buttons->addStretch();
    buttons->addWidget(registerButton);
    buttons->addSpacing(10);
    buttons->addWidget(cancelButton);
    buttons->addStretch();
    layout->addLayout(buttons);

    const QString family = QString::fromLatin1(kFontFamily);
    sendCodeButton->setStyleSheet(QStringLiteral("QPushButton { background-color: #3498db; color: white; font-weight: bold;"
                                                 " font-size: 13px; border: none; border-radius: 5px; font-family: %1; }"
                                                 "QPushButton:hover { background-color: #2980b9; }"
                                                 "QPushButton:disabled { background-color: #bdc3c7; }")
                                      .arg(family));
    registerButton->setStyleSheet(QStringLiteral("QPushButton { background-color: #3498db; color: white; font-weight: bold;"
                                                 " font-size: 14px; border: none; border-radius: 5px; font-family: %1; }"
                                                 "QPushButton:hover { background-color: #2980b9; }"
                                                 "QPushButton:disabled { background-color: #bdc3c7; }")
                                      .arg(family));
}

void RegisterDialog::setupConnections()
{
    connect(sendCodeButton, &QPushButton::clicked, this, &RegisterDialog::onSendCodeClicked);
    connect(registerButton, &QPushButton::clicked, this, &RegisterDialog::onRegisterClicked);
    connect(cancelButton, &QPushButton::clicked, this, &RegisterDialog::onCancelClicked);
    connect(passwordToggleButton, &QPushButton::clicked, this,
            [this] { togglePasswordEcho(passwordEdit, passwordToggleButton); });
    connect(confirmPasswordToggleButton, &QPushButton::clicked, this,
            [this] { togglePasswordEcho(confirmPasswordEdit, confirmPasswordToggleButton); });
    connect(emailEdit, &QLineEdit::textChanged, this, &RegisterDialog::updateSendCodeButton);
    for (QLineEdit *e : {usernameEdit, emailEdit, verificationCodeEdit, passwordEdit, confirmPasswordEdit})
        connect(e, &QLineEdit::textChanged, this, &RegisterDialog::updateRegisterButton);
    registerButton->setEnabled(false);
    sendCodeButton->setEnabled(true);
}

void RegisterDialog::updateSendCodeButton()
{
    // A request on its way keeps the button busy whatever is typed meanwhile.
    if (sendingCode)
        return;
    sendCodeButton->setEnabled(!emailEdit->text().isEmpty() && !codeCountdown->running());
}

void RegisterDialog::updateRegisterButton()
{
    if (registering)
        return;
    bool filled = true;
    for (QLineEdit *e : {usernameEdit, emailEdit, verificationCodeEdit, passwordEdit, confirmPasswordEdit})
        filled = filled && !e->text().isEmpty();
    registerButton->setEnabled(filled);
}

bool RegisterDialog::validateInput()
{
    const QString username = usernameEdit->text().trimmed();
    const QString email = emailEdit->text().trimmed();
    const QString code = verificationCodeEdit->text().trimmed();
    // Blanks typed into the password are part of it.
    const QString password = passwordEdit->text();
    const QString confirmation = confirmPasswordEdit->text();

    QString problem;
    QString rule;
    if (username.isEmpty())
        problem = QStringLiteral("请输入用户名");
    else if (!isValidUsername(username))
        problem = QStringLiteral("用户名必须是3-20个字符，只能包含字母、数字和下划线");
    else if (email.isEmpty())
        problem = QStringLiteral("请输入邮箱");
    else if (!isValidEmail(email))
        problem = QStringLiteral("请输入正确的邮箱地址");
    else if (code.isEmpty())
        problem = QStringLiteral("请输入验证码");
    else if (password.isEmpty())
        problem = QStringLiteral("请输入密码");
    else if (!validatePassword(password, rule))
        problem = rule;
    else if (password != confirmation)
        problem = QStringLiteral("两次输入的密码不一致");
    if (problem.isEmpty())
        return true;
    QMessageBox::information(this, QStringLiteral("错误"), problem);
    return false;
}

void RegisterDialog::onRegisterClicked()
{
    if (registering || !validateInput())
        return;
    if (!authManager) {
        QMessageBox::information(this, QStringLiteral("错误"), QStringLiteral("认证管理器未初始化"));
        return;
    }
    registering = true;
    registerButton->setEnabled(false);
    registerButton->setText(QStringLiteral("注册中..."));
    authManager->registerUser(usernameEdit->text().trimmed(), emailEdit->text().trimmed(),
                              passwordEdit->text(), verificationCodeEdit->text().trimmed());
}

void RegisterDialog::onRegistrationFinished(bool success, const QString &message)
{
    if (!registering)
        return; // not an answer to this dialog
    registering = false;
    registerButton->setText(QStringLiteral("注册"));
    registerButton->setEnabled(true);
    if (!success) {
        tellUser(this, QMessageBox::Information, QStringLiteral("错误"), QStringLiteral("注册失败：%1").arg(message));
        return;
    }
    tellUser(this, QMessageBox::Information, QStringLiteral("成功"), message + QStringLiteral("\n请使用用户名和密码登录"));
    emit registrationSuccess();
    accept();
}

void RegisterDialog::onSendCodeClicked()
{
    const QString email = emailEdit->text().trimmed();
    if (email.isEmpty()) {
        QMessageBox::information(this, QStringLiteral("错误"), QStringLiteral("请输入邮箱地址"));
        return;
    }
    if (!isValidEmail(email)) {
        QMessageBox::information(this, QStringLiteral("错误"), QStringLiteral("请输入正确的邮箱地址"));
        return;
    }
    if (!authManager) {
        QMessageBox::information(this, QStringLiteral("错误"), QStringLiteral("认证管理器未初始化"));
        return;
    }
    sendingCode = true;
    codeCountdown->showSending();
    authManager->sendVerificationCode(email, QStringLiteral("register"));
}

void RegisterDialog::onVerificationCodeSent(bool success, const QString &message)
{
    // The client's answers reach every dialog that listens: only one asked for here counts.
    if (!sendingCode)
        return;
    sendingCode = false;
    if (!success) {
        tellUser(this, QMessageBox::Information, QStringLiteral("错误"), QStringLiteral("发送验证码失败：%1").arg(message));
        codeCountdown->reset();
        return;
    }
    tellUser(this, QMessageBox::Information, QStringLiteral("提示"), message);
    codeCountdown->start();
}

void RegisterDialog::onCountdownTimer()
{
    codeCountdown->tick();
}

void RegisterDialog::onCancelClicked()
{
    reject();
}

void RegisterDialog::onThemeChanged()
{
    isDarkTheme = ThemeManager::instance()->currentTheme() == 1;
    const bool dark = isDarkTheme;
    const QString family = QString::fromLatin1(kFontFamily);
    setStyleSheet(QStringLiteral("QDialog { background-color: %1; color: %2; }")
                      .arg(dark ? QStringLiteral("#2b2b2b") : QStringLiteral("#FFFFFF"),
                           dark ? QStringLiteral("#e0e0e0") : QStringLiteral("#2c3e50")));
    titleLabel->setStyleSheet(QStringLiteral("font-size: 24px; font-weight: bold; margin-bottom: 10px; color: %1; font-family: %2;")
                                  .arg(dark ? QStringLiteral("#e0e0e0") : QStringLiteral("#2c3e50"), family));
    const QString labelStyle = QStringLiteral("font-size: 14px; color: %1; font-family: %2;")
                                   .arg(dark ? QStringLiteral("#B9BBBE") : QStringLiteral("#2c3e50"), family);
    for (QLabel *label : findChildren<QLabel *>()) {
        if (label != titleLabel)
            label->setStyleSheet(labelStyle);
    }

    const QString border = dark ? QStringLiteral("#555555") : QStringLiteral("#ecf0f1");
    const QString editStyle = QStringLiteral("QLineEdit { padding: 8px; border: 2px solid %1; border-radius: 5px;"
                                             " background-color: %2; color: %3; font-size: 16px; font-family: %4; }"
                                             "QLineEdit:focus { border-color: #3498db; }")
                                  .arg(border, dark ? QStringLiteral("#3c3f41") : QStringLiteral("transparent"),
                                       dark ? QStringLiteral("#e0e0e0") : QStringLiteral("#2c3e50"), family);
    for (QLineEdit *e : {usernameEdit, emailEdit, verificationCodeEdit, passwordEdit, confirmPasswordEdit})
        e->setStyleSheet(editStyle);

    const QString hover = dark ? QStringLiteral("#3c3f41") : QStringLiteral("#f8f9fa");
    const QString eyeStyle = QStringLiteral("QPushButton { background: transparent; border: 2px solid %1; border-radius: 5px;"
                                            " font-size: 16px; color: %2; }"
                                            "QPushButton:hover { background-color: %3; border-color: #3498db; color: #3498db; }"
                                            "QPushButton:pressed { background-color: %3; }")
                                 .arg(border, dark ? QStringLiteral("#B9BBBE") : QStringLiteral("#7f8c8d"), hover);
    passwordToggleButton->setStyleSheet(eyeStyle);
    confirmPasswordToggleButton->setStyleSheet(eyeStyle);
    cancelButton->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 2px solid %2;"
                                               " border-radius: 5px; font-size: 14px; font-family: %4; }"
                                               "QPushButton:hover { background-color: %3; border-color: #3498db; color: #3498db; }")
                                    .arg(dark ? QStringLiteral("#B9BBBE") : QStringLiteral("#7f8c8d"),
                                         dark ? QStringLiteral("#4a5f7f") : QStringLiteral("#ecf0f1"), hover, family));
}
