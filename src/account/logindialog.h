#pragma once

#include <QDialog>

class ApiClient;

// The sign-in and registration dialog that works through the news client. The main
// window keeps one but never opens it.
class LoginDialog : public QDialog {
    Q_OBJECT
public:
    LoginDialog(QWidget *parent, bool darkTheme);

    void setApiClient(ApiClient *client);
    void setDarkTheme(bool dark);
    bool isDarkTheme() const { return darkTheme; }

private slots:
    void onEmailCodeSent(bool success, const QString &message);
    void onEmailCodeVerified(bool success, const QString &message);
    void onUserRegistered(bool success, const QString &message);
    void onUserLoggedIn(bool success, const QString &message);

private:
    ApiClient *apiClient = nullptr;
    bool darkTheme = false;
};
