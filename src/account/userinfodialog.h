#pragma once

#include <QDialog>
#include <QJsonObject>
#include <QPointer>

#include "account/customerservicedialog.h"

class ApiClient;
class AuthManager;
class Ui_UserInfoDialog;

// The account card: the signed-in account with a round avatar and one name line. It reads
// the account from the session client, or asks the news client when it has no session client.
class UserInfoDialog final : public QDialog {
    Q_OBJECT
public:
    // avatarImage: the picture on the card; when it cannot be loaded the card shows the
    // user name's initial instead.
    explicit UserInfoDialog(QWidget *parent = nullptr, const QString &avatarImage = QStringLiteral(":/images/avatar.png"));
    ~UserInfoDialog() override;

    void setCustomerServiceDialog(CustomerServiceDialog *dialog) { customerServiceDialog = dialog; }
    // Replaces the news client; the previous one's connections to the card end.
    void setApiClient(ApiClient *client);
    void setAuthManager(AuthManager *manager) { authManager = manager; }
    void loadUserInfo();
    void setCurrentTab(int index);

public slots:
    void onContactCustomerServiceClicked();
    void onRefreshUserInfoClicked();
    void onUserInfoReceived(const QJsonObject &userInfo);
    void onNetworkError(const QString &error);

private:
    void sendUserRequest(const QString &path, const QString &method, const QJsonObject &body);
    void updateUserInfoDisplay(const QJsonObject &userInfo);
    void showError(const QString &text);

    Ui_UserInfoDialog *ui = nullptr;
    const QString avatarImage;
    QPointer<ApiClient> apiClient;
    QPointer<AuthManager> authManager;
    QPointer<CustomerServiceDialog> customerServiceDialog;
};
