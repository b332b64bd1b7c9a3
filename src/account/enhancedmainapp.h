#pragma once

#include <QMainWindow>
#include <QPointer>

#include <functional>

#include "net/authmanager.h"

class EnhancedLoginDialog;
class LoginMethodDialog;
class QLabel;
class QPushButton;
class QSystemTrayIcon;

// A window that shows the session client's state and leads to a signed-in main window.
// Nothing in the program starts it: the program opens its main window directly.
class EnhancedMainApp final : public QMainWindow {
    Q_OBJECT
public:
    // Makes the main window of a successful sign-in; by default the news desk's main window.
    using MainWindowFactory = std::function<QWidget *()>;

    explicit EnhancedMainApp(AuthManager *authManager, MainWindowFactory mainWindowFactory = {},
                             QWidget *parent = nullptr);
    ~EnhancedMainApp() override;

    QWidget *createdMainWindow() const { return mainWindow; }

public slots:
    void onInitializationFinished(bool success, const QString &message);
    void onLoginSuccess();
    void onRegistrationSuccess();
    void onLoginFinished(bool success, const QString &message);
    void onAuthStatusChanged(AuthStatus status);
    void onSessionExpired();
    void onAuthenticationRequired();
    void onAuthenticationFailed(const QString &error);
    void onLogoutClicked();
    void onRefreshStatusClicked();
    void onManualLoginClicked();

private:
    void showLoginDialog();
    void showLoginMethodSelection();
    void showLoginCancelledDialog();
    void updateStatusDisplay();
    void setStatus(const QString &text, const char *colour);
    void offerManualLogin();
    void balloon(const QString &title, const QString &text);
    void prepareLoginDialog();
    void showMainWindow();
    void raiseThis();

    QLabel *authStatusLabel = nullptr;
    QWidget *initializationWidget = nullptr;
    QPushButton *manualLoginButton = nullptr;
    QPushButton *logoutButton = nullptr;
    QPushButton *refreshButton = nullptr;
    QLabel *userInfoLabel = nullptr;
    QPointer<AuthManager> authManager;
    LoginMethodDialog *loginMethodDialog = nullptr;
    EnhancedLoginDialog *enhancedLoginDialog = nullptr;
    QSystemTrayIcon *trayIcon = nullptr;
    QPointer<QWidget> mainWindow;
    bool initializationDone = false;
    // A status refresh went out: its answer, not the sending, says whether it worked.
    bool refreshPending = false;
    // Session of the sign-in handled last: the sign-in dialog and the session client both
    // report one sign-in, which is handled once.
    QString handledSession;
    MainWindowFactory makeMainWindow;
};
