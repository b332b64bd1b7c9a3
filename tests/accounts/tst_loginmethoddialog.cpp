// The sign-in method choice: default, kept between showings, cancel, theme.

#include "account/loginmethoddialog.h"
#include "app/thememanager.h"
#include "testsupport.h"

#include <QPushButton>
#include <QRadioButton>

class TestLoginMethodDialog : public QObject {
    Q_OBJECT

    // Runs the dialog; act is called on it once it is up.
    static int run(LoginMethodDialog &dlg, const std::function<void(LoginMethodDialog &)> &act)
    {
        QTimer::singleShot(0, &dlg, [&] { act(dlg); });
        return dlg.exec();
    }
    static void press(LoginMethodDialog &dlg, const char *name)
    {
        dlg.findChild<QPushButton *>(QLatin1String(name))->click();
    }

private slots:
    void firstShowingDefaultsToPassword()
    {
        LoginMethodDialog dlg;
        QVERIFY(dlg.findChild<QRadioButton *>(QStringLiteral("emailRadio"))->isChecked());
        QCOMPARE(run(dlg, [](LoginMethodDialog &d) { press(d, "okButton"); }), int(QDialog::Accepted));
        QCOMPARE(dlg.selectedMethod, 0);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("选择登录方式"));
        QVERIFY(dlg.isModal());
    }

    void choiceKeptBetweenShowings()
    {
        LoginMethodDialog dlg;
        auto *key = dlg.findChild<QRadioButton *>(QStringLiteral("apiKeyRadio"));
        QCOMPARE(key->property("method").toInt(), 1);
        QCOMPARE(run(dlg, [key](LoginMethodDialog &d) {
                     key->click();
                     press(d, "okButton");
                 }),
                 int(QDialog::Accepted));
        QCOMPARE(dlg.selectedMethod, 1);

        // Shown again: it starts on the last choice; cancel and the close box keep it.
        bool checkedAtStart = false;
        QCOMPARE(run(dlg, [&](LoginMethodDialog &d) {
                     checkedAtStart = key->isChecked();
                     press(d, "cancelButton");
                 }),
                 int(QDialog::Rejected));
        QVERIFY(checkedAtStart);
        QCOMPARE(dlg.selectedMethod, 1);
        QCOMPARE(run(dlg, [](LoginMethodDialog &d) { d.close(); }), int(QDialog::Rejected));
        QCOMPARE(dlg.selectedMethod, 1);

        auto *email = dlg.findChild<QRadioButton *>(QStringLiteral("emailRadio"));
        QCOMPARE(run(dlg, [email](LoginMethodDialog &d) {
                     email->click();
                     press(d, "okButton");
                 }),
                 int(QDialog::Accepted));
        QCOMPARE(dlg.selectedMethod, 0);
        QVERIFY(!key->isChecked());
    }

    void restylesOnThemeChange()
    {
        ThemeManager *tm = ThemeManager::instance();
        tm->setTheme(1);
        LoginMethodDialog dlg;
        QVERIFY(dlg.styleSheet().contains(QStringLiteral("#2c2f33")));
        bool restyled = false;
        run(dlg, [&](LoginMethodDialog &d) {
            tm->setTheme(0);
            restyled = d.styleSheet().contains(QStringLiteral("#ffffff"))
                && d.findChild<QPushButton *>(QStringLiteral("okButton"))->styleSheet().contains(QStringLiteral("#3498db"));
            d.reject();
        });
        QVERIFY(restyled);
        tm->setTheme(1);
        QVERIFY(dlg.styleSheet().contains(QStringLiteral("#2c2f33")));
    }
};

VELARIX_TEST_MAIN(TestLoginMethodDialog)
#include "tst_loginmethoddialog.moc"
