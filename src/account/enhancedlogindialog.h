#pragma once

#include <QDialog>
#include <QString>

class AuthManager;
class CodeCountdown;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QVBoxLayout;

// The modal sign-in dialog: an e-mail and password tab (with optional e-mail code,
// registration and password reset) and an access-key tab (with customer service).
// Built once by its owner and shown again whenever a sign-in is needed.
class EnhancedLoginDialog : public QDialog {
    Q_OBJECT
public:
    explicit EnhancedLoginDialog(QWidget *parent = nullptr);
    ~EnhancedLoginDialog() override;

    void setAuthManager(AuthManager *manager);
    // 0 the e-mail tab, 1 the access-key tab; other values are only stored.
    void setCurrentTab(int tab);
    int currentTab() const { return storedTab; }

signals:
    void loginSuccess();
    void registrationSuccess();

public slots:
    void onLoginClicked();
    void onRegisterClicked();
    void onSendCodeClicked();
    void onApiKeyVerifyClicked();
    void onForgotPasswordClicked();
    void onContactServiceClicked();
    void onPasswordToggleClicked();
    void onLoginFinished(bool success, const QString &message);
    void onRegistrationFinished(bool success, const QString &message);
    void onRegistrationSuccess();
    void onVerificationCodeSent(bool success, const QString &message);
    void onCountdownTimer();

private:
    void setupUi();
    QWidget *createLoginTab();
    QWidget *createApiKeyTab();
    void applyTheme();
    void loadSavedCredentials();
    void loadSavedApiKey();
    bool validateInput();
    // The username, or the e-mail address when no username is given: the server takes either.
    QString accountName() const;
    void connectCodeAndRegistration();
    void updatePasswordToggle();
    void releaseCodeButton();
    // Runs a registration or reset dialog over this one, then takes the session client's
    // code and registration answers back.
    void runSubDialog(QDialog *dialog);

    QVBoxLayout *mainLayout = nullptr;
    QTabWidget *tabWidget = nullptr;
    QLabel *titleLabel = nullptr;
    QWidget *loginTab = nullptr;
    QFormLayout *loginFormLayout = nullptr;
    QLineEdit *usernameEdit = nullptr;
    QLineEdit *emailEdit = nullptr;
    QLineEdit *passwordEdit = nullptr;
    QPushButton *passwordToggleButton = nullptr;
    QLineEdit *verificationCodeEdit = nullptr;
    QPushButton *sendCodeButton = nullptr;
    QPushButton *loginButton = nullptr;
    QPushButton *registerButton = nullptr;
    QPushButton *forgotPasswordButton = nullptr;
    QWidget *apiKeyTab = nullptr;
    QFormLayout *apiKeyFormLayout = nullptr;
    QLineEdit *apiKeyEdit = nullptr;
    QPushButton *apiKeyVerifyButton = nullptr;
    QPushButton *contactServiceButton = nullptr;
    QPushButton *closeButton = nullptr;
    QString mode = QStringLiteral("login");
    int storedTab = 0;
    AuthManager *authManager = nullptr;
    CodeCountdown *codeCountdown = nullptr;
    bool isDarkTheme = false;
    // A sign-in of this dialog is on its way.
    bool signingIn = false;
    bool sendingCode = false;
    // The password field holds the stored password: it may be used, never revealed.
    bool passwordFromStore = false;
};
