// The pop-up on a real X server: it appears without taking the keyboard from the window the
// user is typing in, and a real pointer resting on it holds it.

#include "news/customnotification.h"
#include "testsupport.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QLineEdit>

using testsupport::waitFor;

class TestNotificationFocus : public QObject {
    Q_OBJECT

private slots:
    void showingKeepsTheTypingWindowActive()
    {
        QLineEdit typing;
        typing.setWindowTitle("typing");
        typing.resize(300, 40);
        typing.move(50, 50);
        typing.show();
        typing.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&typing));
        typing.setFocus();
        QTest::keyClicks(&typing, "abc");

        CustomNotification n;
        n.setPosition("center");
        n.showNotification(QString(), QStringLiteral("新闻标题"), 10000);
        QVERIFY(QTest::qWaitForWindowExposed(&n));
        QTest::qWait(200);
        QCOMPARE(QApplication::activeWindow(), &typing);
        QVERIFY(typing.hasFocus());
        QVERIFY(!n.isActiveWindow());
    }

    void realPointerOnThePopUpHoldsIt()
    {
        QCursor::setPos(5, 5);
        CustomNotification n;
        n.setPosition("center");
        // Long enough for the pointer to arrive before the display time ends on a busy machine.
        const int displayMs = 500;
        QElapsedTimer shown;
        shown.start();
        n.showNotification(QString(), QStringLiteral("新闻标题"), displayMs);
        QVERIFY(QTest::qWaitForWindowExposed(&n));
        QCursor::setPos(n.geometry().center());
        QVERIFY(waitFor([&n] { return !n.isCountingDown(); }, 2000));
        // Held past its display time and a fade's length.
        QVERIFY(waitFor([&shown] { return shown.elapsed() > displayMs + 350; }, 2000));
        QVERIFY(n.isVisible());
        QVERIFY(!n.isFading());
        QCursor::setPos(5, 5);
        QVERIFY(waitFor([&n] { return n.isCountingDown(); }, 2000));
        QVERIFY(n.remainingTime() > 500);
    }
};

VELARIX_TEST_MAIN(TestNotificationFocus)
#include "tst_notificationfocus.moc"
