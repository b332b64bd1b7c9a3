#pragma once

#include <QDialog>
#include <QJsonObject>
#include <QPointer>

class ApiClient;
class AuthManager;
class CodeCountdown;
class QLabel;
class QLineEdit;
class QPushButton;

// Sets a new password with an e-mail code (type "reset_password"). Works through the
// session client or, when only that is given, the news client; the session client wins.
class ResetPasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit ResetPasswordDialog(QWidget *parent = nullptr);
    ~ResetPasswordDialog() override;

    void setAuthManager(AuthManager *manager);
    void setApiClient(ApiClient *client);
    void setEmail(const QString &email);
    // Changes the program's theme; every account dialog restyles on it.
    void setDarkTheme(bool dark);

public slots:
    void onSendVerificationCodeClicked();
    void onResetPasswordClicked();
    void onCancelClicked();
    void onEmailCodeSent(bool success, const QString &message);
    void onPasswordResetSent(bool success, const QString &message);
    void onPasswordResetCompleted(bool success, const QString &message);
    void onNetworkError(const QString &error);
    void onCountdownTimer();
    void onThemeChanged();

private:
    void setupUi();
    void setupConnections();
    void resetSendCodeButton();
    void updateResetButton();
    void setResetting(bool busy);
    // False when no client could take the request.
    bool sendRequest(const QString &path, const QString &method, const QJsonObject &body);

    QPointer<ApiClient> apiClient;
    QPointer<AuthManager> authManager;
    CodeCountdown *codeCountdown = nullptr;
    QString email;
    bool darkTheme = true;
    // A reset request is out: the button stays off until its answer.
    bool resetting = false;
    // A code request went out and no failure came back yet.
    bool codePending = false;
    QLabel *titleLabel = nullptr;
    QLineEdit *emailEdit = nullptr;
    QLineEdit *codeEdit = nullptr;
    QLineEdit *passwordEdit = nullptr;
    QLineEdit *confirmPasswordEdit = nullptr;
    QPushButton *sendCodeButton = nullptr;
    QPushButton *resetButton = nullptr;
    QPushButton *cancelButton = nullptr;
    QPushButton *passwordToggleButton = nullptr;
    QPushButton *confirmPasswordToggleButton = nullptr;
};
