#pragma once

#include <QDialog>

class AuthManager;
class QLineEdit;
class QPushButton;
class QTabWidget;

// The modal sign-in dialog: an e-mail and password tab and an access-key tab.
class EnhancedLoginDialog : public QDialog {
    Q_OBJECT
public:
    explicit EnhancedLoginDialog(QWidget *parent = nullptr);

    void setAuthManager(AuthManager *manager);
    void setCurrentTab(int tab);
    int currentTab() const { return storedTab; }

signals:
    void loginSuccess();

private slots:
    void onLoginFinished(bool success, const QString &message);
    void onEmailLoginClicked();
    void onApiKeyLoginClicked();

private:
    void setButtonsEnabled(bool enabled);

    AuthManager *authManager = nullptr;
    int storedTab = 0;
    QTabWidget *tabs = nullptr;
    QLineEdit *emailEdit = nullptr;
    QLineEdit *passwordEdit = nullptr;
    QLineEdit *apiKeyEdit = nullptr;
    QPushButton *emailLoginButton = nullptr;
    QPushButton *apiKeyLoginButton = nullptr;
};
