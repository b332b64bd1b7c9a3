#pragma once

#include <QDialog>

class AuthManager;

// The modal choice of sign-in method: 0 e-mail and password, 1 access key.
class LoginMethodDialog : public QDialog {
    Q_OBJECT
public:
    explicit LoginMethodDialog(QWidget *parent = nullptr);

    int selectedMethod = 0;
    AuthManager *authManager = nullptr;
};
