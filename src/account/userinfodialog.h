#pragma once

#include <QDialog>
#include <QJsonObject>
#include <QMetaObject>

class ApiClient;
class AuthManager;
class CustomerServiceDialog;
class QLabel;

// The account card: shows the signed-in user and opens the customer-service dialog.
class UserInfoDialog : public QDialog {
    Q_OBJECT
public:
    explicit UserInfoDialog(QWidget *parent = nullptr);

    void setCustomerServiceDialog(CustomerServiceDialog *dialog) { customerServiceDialog = dialog; }
    void setApiClient(ApiClient *client);
    void setAuthManager(AuthManager *manager) { authManager = manager; }
    void loadUserInfo();

private slots:
    void onUserInfoReceived(const QJsonObject &info);

private:
    void showUser(const QString &name, const QString &email);

    ApiClient *apiClient = nullptr;
    AuthManager *authManager = nullptr;
    CustomerServiceDialog *customerServiceDialog = nullptr;
    QMetaObject::Connection userInfoConnection;
    QLabel *nameLabel = nullptr;
    QLabel *emailLabel = nullptr;
};
