#include "enhancedlogindialog.h"

#include "app/configmanager.h"
#include "net/authmanager.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

EnhancedLoginDialog::EnhancedLoginDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("EnhancedLoginDialog"));
    setWindowTitle(QStringLiteral("用户登录"));
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    tabs = new QTabWidget(this);
    layout->addWidget(tabs);

    auto *emailPage = new QWidget(tabs);
    auto *emailForm = new QFormLayout(emailPage);
    emailEdit = new QLineEdit(emailPage);
    emailEdit->setObjectName(QStringLiteral("emailEdit"));
    passwordEdit = new QLineEdit(emailPage);
    passwordEdit->setObjectName(QStringLiteral("passwordEdit"));
    passwordEdit->setEchoMode(QLineEdit::Password);
    emailLoginButton = new QPushButton(QStringLiteral("登录"), emailPage);
    emailLoginButton->setObjectName(QStringLiteral("emailLoginButton"));
    emailForm->addRow(QStringLiteral("邮箱:"), emailEdit);
    emailForm->addRow(QStringLiteral("密码:"), passwordEdit);
    emailForm->addRow(emailLoginButton);
    tabs->addTab(emailPage, QStringLiteral("邮箱登录"));

    auto *keyPage = new QWidget(tabs);
    auto *keyForm = new QFormLayout(keyPage);
    apiKeyEdit = new QLineEdit(keyPage);
    apiKeyEdit->setObjectName(QStringLiteral("apiKeyEdit"));
    apiKeyEdit->setEchoMode(QLineEdit::Password);
    apiKeyLoginButton = new QPushButton(QStringLiteral("登录"), keyPage);
    apiKeyLoginButton->setObjectName(QStringLiteral("apiKeyLoginButton"));
    keyForm->addRow(QStringLiteral("API密钥:"), apiKeyEdit);
    keyForm->addRow(apiKeyLoginButton);
    tabs->addTab(keyPage, QStringLiteral("API密钥登录"));

    // Return signs in on the tab in front.
    emailLoginButton->setDefault(true);
    connect(tabs, &QTabWidget::currentChanged, this, [this](int index) {
        emailLoginButton->setDefault(index == 0);
        apiKeyLoginButton->setDefault(index == 1);
    });
    connect(emailLoginButton, &QPushButton::clicked, this, &EnhancedLoginDialog::onEmailLoginClicked);
    connect(apiKeyLoginButton, &QPushButton::clicked, this, &EnhancedLoginDialog::onApiKeyLoginClicked);
}

void EnhancedLoginDialog::setAuthManager(AuthManager *manager)
{
    authManager = manager;
    if (!authManager)
        return;
    connect(authManager, &AuthManager::loginFinished, this, &EnhancedLoginDialog::onLoginFinished);
    const AuthConfig stored = authManager->getAuthConfig();
    if (emailEdit->text().isEmpty())
        emailEdit->setText(stored.email.isEmpty() ? stored.username : stored.email);
    if (apiKeyEdit->text().isEmpty())
        apiKeyEdit->setText(stored.apiKey.isEmpty() ? ConfigManager::instance()->getApiKey() : stored.apiKey);
}

void EnhancedLoginDialog::setCurrentTab(int tab)
{
    storedTab = tab;
    if (tab == 0 || tab == 1)
        tabs->setCurrentIndex(tab);
    // Typing starts in the tab's first field, not on the tab bar.
    if (tabs->currentIndex() == 0)
        (emailEdit->text().isEmpty() ? emailEdit : passwordEdit)->setFocus();
    else
        apiKeyEdit->setFocus();
}

void EnhancedLoginDialog::onEmailLoginClicked()
{
    if (!authManager)
        return;
    setButtonsEnabled(false);
    const QString login = emailEdit->text().trimmed();
    if (!authManager->login(login, passwordEdit->text(), login, QString()))
        setButtonsEnabled(true);
}

void EnhancedLoginDialog::onApiKeyLoginClicked()
{
    if (!authManager)
        return;
    setButtonsEnabled(false);
    if (!authManager->verifyApiKey(apiKeyEdit->text().trimmed()))
        setButtonsEnabled(true);
}

void EnhancedLoginDialog::onLoginFinished(bool success, const QString &message)
{
    setButtonsEnabled(true);
    if (success) {
        passwordEdit->clear();
        emit loginSuccess();
        accept();
        return;
    }
    if (isVisible())
        QMessageBox::warning(this, QStringLiteral("失败"), message);
}

void EnhancedLoginDialog::setButtonsEnabled(bool enabled)
{
    emailLoginButton->setEnabled(enabled);
    apiKeyLoginButton->setEnabled(enabled);
}
