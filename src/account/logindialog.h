#pragma once

#include <QDialog>
#include <QJsonObject>
#include <QPointer>

class ApiClient;
class CodeCountdown;
class AuthManager;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class ResetPasswordDialog;

// The older sign-in and registration dialog over the news client. The main window keeps
// one but never opens it. It takes only the answers to its own requests, and a sign-in
// goes through the session client when it has one, so the session is never split.
class LoginDialog final : public QDialog {
    Q_OBJECT
public:
    LoginDialog(QWidget *parent, bool darkTheme);
    ~LoginDialog() override;

    void setApiClient(ApiClient *client);
    // With a session client the sign-in is its own: it holds the account, key and token.
    void setAuthManager(AuthManager *manager);
    void setDarkTheme(bool dark);
    bool isDarkTheme() const { return darkTheme; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

public slots:
    void onLoginClicked();
    void onForgotPasswordClicked();
    void onRegisterClicked();
    void onSendVerificationCodeClicked();
    void onEmailCodeSent(bool success, const QString &message);
    void onEmailCodeVerified(bool success, const QString &message);
    void onUserRegistered(bool success, const QString &message);
    void onUserLoggedIn(bool success, const QString &message);
    void onNetworkError(const QString &error);
    void onCountdownTimer();
    void onThemeChanged();

private:
    void setupUi();
    QWidget *createLoginPage();
    QWidget *createRegisterPage();
    void setupConnections();
    void showPage(int index);
    // False when nothing went out.
    bool sendRequest(const QString &path, const QString &method, const QJsonObject &body);
    void resetSendCodeButton();
    void setSigningIn(bool busy);
    void setRegistering(bool busy);
    void updateLoginButton();
    void updateRegisterButton();
    void tell(const QString &title, const QString &text);

    QPointer<ApiClient> apiClient;
    QPointer<AuthManager> authManager;
    CodeCountdown *codeCountdown = nullptr;
    QString email;
    bool darkTheme = false;
    // The requests of this dialog still out: answers to anything else are not ours.
    bool codePending = false;
    bool registering = false;
    bool signingIn = false;
    QMetaObject::Connection networkErrorConnection;
    QStackedWidget *pages = nullptr;
    QPushButton *loginTab = nullptr;
    QPushButton *registerTab = nullptr;
    QWidget *loginPage = nullptr;
    QWidget *registerPage = nullptr;
    QLabel *titleLabel = nullptr;
    QLineEdit *usernameEdit = nullptr;
    QLineEdit *passwordEdit = nullptr;
    QPushButton *loginButton = nullptr;
    QPushButton *forgotPasswordButton = nullptr;
    QPushButton *passwordToggleButton = nullptr;
    QLineEdit *registerEmailEdit = nullptr;
    QLineEdit *registerCodeEdit = nullptr;
    QLineEdit *registerPasswordEdit = nullptr;
    QLineEdit *registerConfirmPasswordEdit = nullptr;
    QPushButton *registerButton = nullptr;
    QPushButton *sendCodeButton = nullptr;
    QPushButton *registerPasswordToggleButton = nullptr;
    QPushButton *registerConfirmPasswordToggleButton = nullptr;
    ResetPasswordDialog *resetPasswordDialog = nullptr;
};
