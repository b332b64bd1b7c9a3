#pragma once

#include <QDialog>

class AuthManager;
class CodeCountdown;
class QLabel;
class QLineEdit;
class QPushButton;

// Creates a new account through the session client: username, e-mail, an e-mail code
// (type "register"), password and confirmation. Accepted after a successful registration.
class RegisterDialog : public QDialog {
    Q_OBJECT
public:
    explicit RegisterDialog(QWidget *parent = nullptr);
    ~RegisterDialog() override;

    void setAuthManager(AuthManager *authManager);

signals:
    void registrationSuccess();

public slots:
    void onSendCodeClicked();
    void onRegisterClicked();
    void onCancelClicked();
    void onVerificationCodeSent(bool success, const QString &message);
    void onRegistrationFinished(bool success, const QString &message);
    void onCountdownTimer();
    void onThemeChanged();

private:
    void setupUi();
    void setupConnections();
    bool validateInput();
    void updateRegisterButton();
    void updateSendCodeButton();

    AuthManager *authManager = nullptr;
    CodeCountdown *codeCountdown = nullptr;
    bool isDarkTheme = false;
    bool registering = false;
    bool sendingCode = false;
    QLabel *titleLabel = nullptr;
    QLineEdit *usernameEdit = nullptr;
    QLineEdit *emailEdit = nullptr;
    QLineEdit *passwordEdit = nullptr;
    QLineEdit *confirmPasswordEdit = nullptr;
    QLineEdit *verificationCodeEdit = nullptr;
    QPushButton *sendCodeButton = nullptr;
    QPushButton *registerButton = nullptr;
    QPushButton *cancelButton = nullptr;
    QPushButton *passwordToggleButton = nullptr;
    QPushButton *confirmPasswordToggleButton = nullptr;
};
