// Not a test: writes pictures of the account dialogs that the program never opens by itself
// (the legacy sign-in dialog, the alternative main window), light and dark, for a look by eye.
// Usage: velarix-dialog-shots <folder>

#include "account/enhancedmainapp.h"
#include "account/logindialog.h"
#include "account/userinfodialog.h"
#include "app/thememanager.h"
#include "testsupport.h"

#include <QApplication>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>

int main(int argc, char **argv)
{
    testsupport::isolateEnvironment("dialogshots");
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    for (const bool dark : {false, true}) {
        ThemeManager::instance()->setTheme(dark ? 1 : 0);
        const QString look = dark ? QStringLiteral("dark") : QStringLiteral("light");
        auto shot = [&](QWidget *w, const QString &name) {
            w->show();
            QTest::qWait(200);
            w->grab().save(folder + QLatin1Char('/') + name + QLatin1Char('_') + look + QStringLiteral(".png"));
            w->hide();
        };
        LoginDialog login(nullptr, dark);
        login.findChild<QLineEdit *>(QStringLiteral("usernameEdit"))->setText(QStringLiteral("demo"));
        shot(&login, QStringLiteral("logindialog_signin"));
        login.findChild<QPushButton *>(QStringLiteral("registerTabButton"))->click();
        shot(&login, QStringLiteral("logindialog_register"));

        UserInfoDialog card;
        card.onUserInfoReceived(QJsonObject{{"username", "zhang"}, {"email", "zhang.trader@example.com"}});
        shot(&card, QStringLiteral("userinfodialog"));

        EnhancedMainApp window(nullptr, [] { return new QWidget; });
        window.onSessionExpired();
        shot(&window, QStringLiteral("enhancedmainapp"));
    }
    return 0;
}
