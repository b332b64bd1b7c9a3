// The code button's states through a whole resend countdown, driven tick by tick.

#include "account/codecountdown.h"
#include "testsupport.h"

#include <QPushButton>
#include <QTimer>
#include <QWidget>

class TestCodeCountdown : public QObject {
    Q_OBJECT

private slots:
    void fullCountdown()
    {
        QWidget dialog;
        auto *button = new QPushButton(QStringLiteral("发送验证码"), &dialog);
        CodeCountdown countdown(button, &dialog);
        QTimer *timer = dialog.findChild<QTimer *>(QStringLiteral("countdownTimer"));
        QCOMPARE(timer, countdown.timer());
        QVERIFY(!countdown.running());

        countdown.showSending();
        QVERIFY(!button->isEnabled());
        QCOMPARE(button->text(), QStringLiteral("发送中..."));

        countdown.start();
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 1000);
        QCOMPARE(button->text(), QStringLiteral("重新发送(60)"));
        for (int left = 59; left >= 1; --left) {
            QVERIFY(countdown.tick());
            QCOMPARE(button->text(), QStringLiteral("重新发送(%1)").arg(left));
            QVERIFY(!button->isEnabled());
        }
        QVERIFY(!countdown.tick());
        QVERIFY(!countdown.running());
        QVERIFY(!timer->isActive());
        QVERIFY(button->isEnabled());
        QCOMPARE(button->text(), QStringLiteral("发送验证码"));
    }

    // A failed request leaves a running countdown in charge of the button.
    void idleKeepsARunningCountdown_data()
    {
        QTest::addColumn<bool>("counting");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("no countdown") << false << "发送验证码" << true;
        QTest::newRow("countdown at 58") << true << "重新发送(58)" << false;
    }
    void idleKeepsARunningCountdown()
    {
        QFETCH(bool, counting);
        QFETCH(QString, text);
        QFETCH(bool, enabled);
        QWidget dialog;
        auto *button = new QPushButton(&dialog);
        CodeCountdown countdown(button, &dialog);
        if (counting) {
            countdown.start();
            countdown.tick();
            countdown.tick();
        }
        countdown.showSending();
        countdown.showIdle();
        QCOMPARE(button->text(), text);
        QCOMPARE(button->isEnabled(), enabled);
    }

    void resetEndsAtOnce()
    {
        QWidget dialog;
        auto *button = new QPushButton(&dialog);
        CodeCountdown countdown(button, &dialog);
        countdown.start();
        countdown.reset();
        QVERIFY(!countdown.timer()->isActive());
        QCOMPARE(countdown.secondsLeft(), 0);
        QVERIFY(button->isEnabled());
        QCOMPARE(button->text(), QStringLiteral("发送验证码"));
    }
};

VELARIX_TEST_MAIN(TestCodeCountdown)
#include "tst_codecountdown.moc"
