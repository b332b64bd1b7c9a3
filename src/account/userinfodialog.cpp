#include "userinfodialog.h"

#include "ui_userinfodialog.h"

#include "account/accountrules.h"
#include "account/accountwidgets.h"
#include "account/customerservicedialog.h"
#include "app/appresources.h"
#include "net/apiclient.h"
#include "net/authmanager.h"

#include <QPainter>
#include <QPainterPath>

namespace {

const QString kBadgeStyle = QStringLiteral("border-radius: 30px; background-color: #D2691E; border: 2px solid #8B4513;");
const QString kLetterStyle = QStringLiteral("border-radius: 30px; background-color: #D2691E; border: 2px solid #8B4513;"
                                            " color: white; font-size: 24px; font-weight: bold;");
const QString kPictureStyle = QStringLiteral("border-radius: 30px; border: 2px solid #8B4513;");
constexpr int kAvatarSize = 60;

// The picture cut to the avatar's circle, its middle kept when it is not square.
QPixmap roundAvatar(const QPixmap &picture)
{
    QPixmap round(kAvatarSize, kAvatarSize);
    round.fill(Qt::transparent);
    QPainter painter(&round);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(0, 0, kAvatarSize, kAvatarSize);
    painter.setClipPath(circle);
    const QPixmap scaled =
        picture.scaled(kAvatarSize, kAvatarSize, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QRect middle((scaled.width() - kAvatarSize) / 2, (scaled.height() - kAvatarSize) / 2, kAvatarSize, kAvatarSize);
    painter.drawPixmap(QRect(0, 0, kAvatarSize, kAvatarSize), scaled, middle);
    return round;
}

} // namespace

UserInfoDialog::UserInfoDialog(QWidget *parent, const QString &avatarImage)
    : QDialog(parent)
    , ui(new Ui_UserInfoDialog)
    , avatarImage(avatarImage)
{
    initAppResources();
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    connect(ui->closeButton, &QPushButton::clicked, this, &QDialog::accept);
    ui->tabWidget->setCurrentIndex(0);
}

UserInfoDialog::~UserInfoDialog()
{
    delete ui;
}

void UserInfoDialog::setApiClient(ApiClient *client)
{
    if (apiClient)
        disconnect(apiClient, nullptr, this, nullptr);
    apiClient = client;
    if (client)
        connect(client, &ApiClient::userInfoReceived, this, &UserInfoDialog::onUserInfoReceived);
}

void UserInfoDialog::setCurrentTab(int index)
{
    if (ui->tabWidget)
        ui->tabWidget->setCurrentIndex(index);
}

void UserInfoDialog::showError(const QString &text)
{
    // Parented to the card: a box of its own would open behind the stay-on-top card.
    accountui::tellUser(this, QMessageBox::Critical, QStringLiteral("错误"), text);
}

void UserInfoDialog::loadUserInfo()
{
    if (authManager) {
        const UserInfo user = authManager->getCurrentUser();
        updateUserInfoDisplay({{QStringLiteral("username"), user.username}, {QStringLiteral("email"), user.email}});
        return;
    }
    if (apiClient) {
        sendUserRequest(QStringLiteral("/user/info"), QStringLiteral("GET"), QJsonObject());
        return;
    }
    showError(QStringLiteral("无法获取用户信息"));
}

void UserInfoDialog::sendUserRequest(const QString &path, const QString &method, const QJsonObject &body)
{
    Q_UNUSED(method)
    Q_UNUSED(body)
    if (!apiClient) {
        showError(QStringLiteral("API客户端未设置"));
        return;
    }
    if (path == QLatin1String("/user/info"))
        QMetaObject::invokeMethod(apiClient, "getUserInfo", Qt::AutoConnection);
}

void UserInfoDialog::onUserInfoReceived(const QJsonObject &userInfo)
{
    updateUserInfoDisplay(userInfo);
}

void UserInfoDialog::updateUserInfoDisplay(const QJsonObject &userInfo)
{
    const QString username = userInfo.value(QStringLiteral("username")).toString();
    const QString email = userInfo.value(QStringLiteral("email")).toString();
    const QPixmap picture(avatarImage);
    if (!picture.isNull()) {
        ui->avatarLabel->setPixmap(roundAvatar(picture));
        ui->avatarLabel->setStyleSheet(kPictureStyle);
    } else {
        const QString initial = avatarInitial(username);
        ui->avatarLabel->setText(initial);
        // An account without a name gets the plain badge, not the letter of whoever was shown before.
        ui->avatarLabel->setStyleSheet(initial.isEmpty() ? kBadgeStyle : kLetterStyle);
    }
    ui->emailLabel->setText(email.isEmpty() ? username : email);
    ui->emailLabel->setToolTip(QString());
}

void UserInfoDialog::onContactCustomerServiceClicked()
{
    if (!customerServiceDialog) {
        showError(QStringLiteral("客服未设置"));
        return;
    }
    customerServiceDialog->show();
    customerServiceDialog->raise();
    customerServiceDialog->activateWindow();
    close();
}

void UserInfoDialog::onRefreshUserInfoClicked()
{
    loadUserInfo();
}

void UserInfoDialog::onNetworkError(const QString &error)
{
    showError(QStringLiteral("网络请求失败：%1").arg(error));
}
