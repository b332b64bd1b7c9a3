#pragma once

#include <QDialog>

class AuthManager;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

// The modal choice of sign-in method: 0 e-mail and password, 1 access key. Built once and
// reused: the last choice is kept for the next showing. It talks to no server.
class LoginMethodDialog : public QDialog {
    Q_OBJECT
public:
    explicit LoginMethodDialog(QWidget *parent = nullptr);
    ~LoginMethodDialog() override;

    void setAuthManager(AuthManager *manager) { authManager = manager; }

    // The chosen method; read by the owner after exec() returned Accepted.
    int selectedMethod = 0;
    // Put in by the owner; the dialog never uses it.
    AuthManager *authManager = nullptr;

public slots:
    void onMethodSelected();
    void onOkClicked();
    void onCancelClicked();

private:
    void setupUi();
    void applyTheme();

    QVBoxLayout *mainLayout = nullptr;
    QGroupBox *groupBox = nullptr;
    QVBoxLayout *groupLayout = nullptr;
    QLabel *titleLabel = nullptr;
    QLabel *subtitleLabel = nullptr;
    QRadioButton *emailRadio = nullptr;
    QRadioButton *apiKeyRadio = nullptr;
    QLabel *emailDescLabel = nullptr;
    QLabel *apiKeyDescLabel = nullptr;
    QLabel *emailIconLabel = nullptr;
    QLabel *apiKeyIconLabel = nullptr;
    QLabel *emailTitleLabel = nullptr;
    QLabel *apiKeyTitleLabel = nullptr;
    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;
    QButtonGroup *buttonGroup = nullptr;
};
