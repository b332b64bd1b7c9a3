#include "logindialog.h"

#include "app/thememanager.h"
#include "net/apiclient.h"

LoginDialog::LoginDialog(QWidget *parent, bool dark)
    : QDialog(parent)
    , darkTheme(dark)
{
    setObjectName(QStringLiteral("LoginDialog"));
    setWindowTitle(QStringLiteral("登录"));
}

void LoginDialog::setApiClient(ApiClient *client)
{
    if (client == apiClient)
        return;
    apiClient = client;
    if (!apiClient)
        return;
    connect(apiClient, &ApiClient::emailCodeSent, this, &LoginDialog::onEmailCodeSent, Qt::UniqueConnection);
    connect(apiClient, &ApiClient::emailCodeVerified, this, &LoginDialog::onEmailCodeVerified, Qt::UniqueConnection);
    connect(apiClient, &ApiClient::userRegistered, this, &LoginDialog::onUserRegistered, Qt::UniqueConnection);
    connect(apiClient, &ApiClient::userLoggedIn, this, &LoginDialog::onUserLoggedIn, Qt::UniqueConnection);
}

void LoginDialog::setDarkTheme(bool dark)
{
    darkTheme = dark;
    ThemeManager::instance()->setTheme(dark);
}

void LoginDialog::onEmailCodeSent(bool, const QString &)
{
}

void LoginDialog::onEmailCodeVerified(bool, const QString &)
{
}

void LoginDialog::onUserRegistered(bool, const QString &)
{
}

void LoginDialog::onUserLoggedIn(bool, const QString &)
{
}
