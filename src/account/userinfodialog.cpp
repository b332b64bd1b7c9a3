#include "userinfodialog.h"

#include "account/customerservicedialog.h"
#include "net/apiclient.h"
#include "net/authmanager.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

UserInfoDialog::UserInfoDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("UserInfoDialog"));
    setWindowTitle(QStringLiteral("用户信息"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    auto *layout = new QVBoxLayout(this);
    nameLabel = new QLabel(this);
    emailLabel = new QLabel(this);
    layout->addWidget(nameLabel);
    layout->addWidget(emailLabel);
    auto *contact = new QPushButton(QStringLiteral("联系客服"), this);
    connect(contact, &QPushButton::clicked, this, [this] {
        if (customerServiceDialog) {
            customerServiceDialog->show();
            customerServiceDialog->raise();
            customerServiceDialog->activateWindow();
        }
    });
    layout->addWidget(contact);
}

void UserInfoDialog::setApiClient(ApiClient *client)
{
    if (userInfoConnection)
        disconnect(userInfoConnection);
    apiClient = client;
    if (apiClient)
        userInfoConnection = connect(apiClient, &ApiClient::userInfoReceived, this, &UserInfoDialog::onUserInfoReceived);
}

void UserInfoDialog::loadUserInfo()
{
    if (authManager) {
        const UserInfo user = authManager->getCurrentUser();
        showUser(user.username, user.email);
    } else if (apiClient) {
        apiClient->getUserInfo();
    } else {
        QMessageBox::warning(this, QStringLiteral("错误"), QStringLiteral("无法获取用户信息"));
    }
}

void UserInfoDialog::onUserInfoReceived(const QJsonObject &info)
{
    showUser(info.value(QStringLiteral("username")).toString(), info.value(QStringLiteral("email")).toString());
}

void UserInfoDialog::showUser(const QString &name, const QString &email)
{
    // Plain text: these come from the server.
    nameLabel->setTextFormat(Qt::PlainText);
    emailLabel->setTextFormat(Qt::PlainText);
    nameLabel->setText(name);
    emailLabel->setText(email);
}
