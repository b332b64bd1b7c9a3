// The keyword pop-up: placement on the work area, its life cycle and its clicks.

#include "news/customnotification.h"
#include "testsupport.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>

class TestCustomNotification : public QObject {
    Q_OBJECT

    static QLabel *label(CustomNotification &n, const char *name) { return n.findChild<QLabel *>(name); }
    static void enter(QWidget *w)
    {
        QEvent ev(QEvent::Enter);
        QApplication::sendEvent(w, &ev);
    }
    static void leave(QWidget *w)
    {
        QEvent ev(QEvent::Leave);
        QApplication::sendEvent(w, &ev);
    }

private slots:
    void positions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("workArea");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("expected");
        const QRect a(0, 0, 1920, 1040);
        const QRect s(0, 0, 1920, 1080);
        const QSize p(640, 100);
        QTest::newRow("top_left") << "top_left" << a << s << p << QPoint(20, 20);
        QTest::newRow("top_center") << "top_center" << a << s << p << QPoint(640, 20);
        QTest::newRow("top_right") << "top_right" << a << s << p << QPoint(1259, 20);
        QTest::newRow("center") << "center" << a << s << p << QPoint(640, 470);
        QTest::newRow("one_fifth") << "one_fifth" << a << s << p << QPoint(640, 158);
        QTest::newRow("one_third") << "one_third" << a << s << p << QPoint(640, 296);
        QTest::newRow("bottom_one_third") << "bottom_one_third" << a << s << p << QPoint(640, 643);
        QTest::newRow("bottom_one_fifth") << "bottom_one_fifth" << a << s << p << QPoint(640, 781);
        QTest::newRow("bottom_left") << "bottom_left" << a << s << p << QPoint(20, 919);
        QTest::newRow("bottom_center") << "bottom_center" << a << s << p << QPoint(640, 919);
        QTest::newRow("bottom_right") << "bottom_right" << a << s << p << QPoint(1259, 919);
        QTest::newRow("empty name") << "" << a << s << p << QPoint(1259, 919);
        QTest::newRow("unknown name") << "somewhere" << a << s << p << QPoint(1259, 919);
        QTest::newRow("names are case-sensitive") << "Top_Left" << a << s << p << QPoint(1259, 919);
        QTest::newRow("work area right of a side panel")
            << "top_left" << QRect(60, 0, 1860, 1080) << s << p << QPoint(80, 20);
        QTest::newRow("second screen") << "top_right" << QRect(1920, 0, 1280, 1024) << QRect(1920, 0, 1280, 1024)
                                       << p << QPoint(2539, 20);
        // Larger than the work area: the top (title row, close button) stays on screen.
        const QRect small(0, 0, 1366, 728);
        const QRect smallScreen(0, 0, 1366, 768);
        for (const QString &name : notificationplacement::positionNames())
            QTest::newRow(qPrintable("too tall " + name)) << name << small << smallScreen << QSize(640, 800)
                                                         << QPoint(name.endsWith("left") ? 20 : name.endsWith("right") ? 1365 - 20 - 640 : 363, 0);
        QTest::newRow("too wide") << "bottom_right" << small << smallScreen << QSize(1500, 100) << QPoint(0, 607);
    }
    void positions()
    {
        QFETCH(QString, name);
        QFETCH(QRect, workArea);
        QFETCH(QRect, screen);
        QFETCH(QSize, size);
        QFETCH(QPoint, expected);
        QCOMPARE(notificationplacement::position(name, size, workArea, screen), expected);
    }

    void heights_data()
    {
        QTest::addColumn<int>("textHeight");
        QTest::addColumn<int>("workAreaHeight");
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("content");
        QTest::newRow("one line") << 20 << 1040 << 72 << 25;
        QTest::newRow("at the cap") << 748 << 1040 << 800 << 753;
        QTest::newRow("over the cap") << 1200 << 1040 << 800 << 753;
        QTest::newRow("over a small work area") << 1200 << 728 << 688 << 641;
        QTest::newRow("tiny work area keeps the header") << 300 << 30 << 57 << 10;
        QTest::newRow("no screen") << 1200 << 0 << 800 << 753;
    }
    void heights()
    {
        QFETCH(int, textHeight);
        QFETCH(int, workAreaHeight);
        QFETCH(int, window);
        QFETCH(int, content);
        const auto h = notificationplacement::heights(textHeight, workAreaHeight);
        QCOMPARE(h.window, window);
        QCOMPARE(h.content, content);
    }

    void showsTextsSizeAndPlace()
    {
        CustomNotification n;
        QVERIFY(!n.isVisible());
        n.showNotification(QString(), QStringLiteral("<b>平安银行</b> 发布公告"), 10000);
        QVERIFY(n.isVisible());
        QCOMPARE(label(n, "titleLabel")->text(), QStringLiteral("Velarix"));
        QCOMPARE(label(n, "contentLabel")->text(), QStringLiteral("<b>平安银行</b> 发布公告"));
        QCOMPARE(label(n, "contentLabel")->textFormat(), Qt::PlainText);
        QCOMPARE(n.width(), 640);
        const QFontMetrics fm(label(n, "contentLabel")->font());
        QCOMPARE(n.height(), fm.height() + 52);
        QCOMPARE(label(n, "contentLabel")->height(), fm.height() + 5);
        QVERIFY(!label(n, "iconLabel")->pixmap(Qt::ReturnByValue).isNull());
        const QRect a = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(n.pos(), notificationplacement::position("bottom_right", n.size(), a,
                                                          QGuiApplication::primaryScreen()->geometry()));
        QVERIFY(n.isCountingDown());
        QCOMPARE(n.displayTime(), 10000);

        n.setPosition("top_left");
        QCOMPARE(n.pos(), notificationplacement::position("bottom_right", n.size(), a,
                                                          QGuiApplication::primaryScreen()->geometry()));
        n.showNotification(QStringLiteral("自选"), QStringLiteral("second"), 10000);
        QCOMPARE(n.pos(), QPoint(a.left() + 20, a.top() + 20));
        QCOMPARE(label(n, "titleLabel")->text(), QStringLiteral("自选"));
    }

    void longTextKeepsTheHeaderOnTheWorkArea()
    {
        CustomNotification n;
        n.setPosition("center");
        n.showNotification(QString(), QString(4000, QChar(0x65B0)), 10000);
        const QRect a = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY(n.height() <= 800);
        QVERIFY(a.contains(n.geometry()));
        auto *close = n.findChild<QPushButton *>("closeButton");
        QVERIFY(a.contains(QRect(close->mapToGlobal(QPoint(0, 0)), close->size())));
    }

    void hoverPausesAndLeavingGivesOneSecond()
    {
        CustomNotification n;
        n.showNotification(QString(), QStringLiteral("news"), 60);
        enter(&n);
        QVERIFY(!n.isCountingDown());
        QTest::qWait(150);
        QVERIFY(n.isVisible());
        QVERIFY(!n.isFading());
        leave(&n);
        QVERIFY(n.isCountingDown());
        QVERIFY(n.remainingTime() > 900);
        // Entering during the fade does not stop it.
        n.fadeOut();
        enter(&n);
        QVERIFY(n.isFading());
        leave(&n);
        QVERIFY(!n.isCountingDown());
        QTRY_VERIFY_WITH_TIMEOUT(!n.isVisible(), 5000);
    }

    void fadesOutAfterTheDisplayTime()
    {
        CustomNotification n;
        n.showNotification(QStringLiteral("t"), QStringLiteral("news"), 30);
        QTRY_VERIFY_WITH_TIMEOUT(n.isFading(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!n.isVisible(), 5000);
        QVERIFY(label(n, "contentLabel")->text().isEmpty());
        QVERIFY(label(n, "titleLabel")->text().isEmpty());
        QCOMPARE(n.windowOpacity(), 0.0);
    }

    void newShowDuringTheFadeWins()
    {
        CustomNotification n;
        n.showNotification(QString(), QStringLiteral("old"), 10000);
        n.fadeOut();
        QVERIFY(n.isFading());
        QCoreApplication::processEvents();
        n.showNotification(QString(), QStringLiteral("new"), 10000);
        QVERIFY(!n.isFading());
        QCOMPARE(n.windowOpacity(), 1.0);
        QTest::qWait(400);
        QVERIFY(n.isVisible());
        QCOMPARE(label(n, "contentLabel")->text(), QStringLiteral("new"));
        QVERIFY(n.isCountingDown());
    }

    void clicks_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("clicked");
        QTest::addColumn<bool>("fades");
        QTest::newRow("left on the icon") << "iconLabel" << int(Qt::LeftButton) << true << true;
        QTest::newRow("left on the title") << "titleLabel" << int(Qt::LeftButton) << true << true;
        QTest::newRow("left on the margin") << "" << int(Qt::LeftButton) << true << true;
        QTest::newRow("left on the message selects text") << "contentLabel" << int(Qt::LeftButton) << false << false;
        QTest::newRow("close button") << "closeButton" << int(Qt::LeftButton) << false << true;
        QTest::newRow("right on the title") << "titleLabel" << int(Qt::RightButton) << false << false;
        QTest::newRow("middle on the margin") << "" << int(Qt::MiddleButton) << false << false;
    }
    void clicks()
    {
        QFETCH(QString, part);
        QFETCH(int, button);
        QFETCH(bool, clicked);
        QFETCH(bool, fades);
        CustomNotification n;
        QSignalSpy spy(&n, &CustomNotification::notificationClicked);
        n.showNotification(QString(), QStringLiteral("news"), 10000);
        QWidget *target = part.isEmpty() ? static_cast<QWidget *>(&n) : n.findChild<QWidget *>(part);
        QVERIFY(target);
        const QPoint at = part.isEmpty() ? QPoint(5, n.height() / 2) : target->rect().center();
        QTest::mouseClick(target, Qt::MouseButton(button), {}, at);
        QCOMPARE(spy.count(), clicked ? 1 : 0);
        QCOMPARE(n.isFading(), fades);
        QCOMPARE(n.isCountingDown(), !fades);
    }
};

VELARIX_TEST_MAIN(TestCustomNotification)
#include "tst_customnotification.moc"
