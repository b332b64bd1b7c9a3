// Bringing a window to the front on a real X server with a window manager.

#include "platform/windowactivation.h"
#include "testsupport.h"

#include <QProcess>
#include <QWidget>

class TestWindowActivation : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void raisesAndFocusesABackWindow();
    void restoresAMinimisedWindow_data();
    void restoresAMinimisedWindow();
    void showsAHiddenWindow();
    void comesForwardOverAnotherProgram();

private:
    QWidget *makeWindow(const QString &title)
    {
        auto *w = new QWidget;
        w->setWindowTitle(title);
        w->resize(320, 200);
        m_windows << w;
        return w;
    }
    QList<QWidget *> m_windows;
    QWidget *m_other = nullptr;
    QWidget *m_target = nullptr;
};

void TestWindowActivation::init()
{
    m_other = makeWindow("other");
    m_target = makeWindow("target");
    m_target->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_target));
    m_other->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_other));
    m_other->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_other));
}

void TestWindowActivation::cleanup()
{
    qDeleteAll(m_windows);
    m_windows.clear();
}

void TestWindowActivation::raisesAndFocusesABackWindow()
{
    QVERIFY(!m_target->isActiveWindow());
    WindowActivation::bringToFront(m_target);
    QVERIFY(testsupport::waitFor([&] { return m_target->isActiveWindow(); }, 3000));
}

void TestWindowActivation::restoresAMinimisedWindow_data()
{
    QTest::addColumn<bool>("maximised");
    QTest::newRow("normal") << false;
    QTest::newRow("maximised") << true;
}

void TestWindowActivation::restoresAMinimisedWindow()
{
    QFETCH(bool, maximised);
    if (maximised) {
        m_target->showMaximized();
        // Qt reports the state at once; the size tells that the window manager has done it.
        QVERIFY(testsupport::waitFor([&] { return m_target->isMaximized() && m_target->width() > 1000; }, 3000));
    }
    m_target->showMinimized();
    QVERIFY(testsupport::waitFor([&] { return m_target->isMinimized(); }, 3000));
    m_other->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_other));

    WindowActivation::bringToFront(m_target);
    QVERIFY(testsupport::waitFor([&] { return !m_target->isMinimized() && m_target->isActiveWindow(); }, 3000));
    // The window manager reports the maximised state again a moment after mapping.
    testsupport::waitFor([&] { return m_target->isMaximized() == maximised; }, 2000);
    QCOMPARE(m_target->isMaximized(), maximised);
}

void TestWindowActivation::showsAHiddenWindow()
{
    m_target->hide();
    WindowActivation::bringToFront(m_target);
    QVERIFY(m_target->isVisible());
    QVERIFY(testsupport::waitFor([&] { return m_target->isActiveWindow(); }, 3000));
}

// Another program has the focus: the window manager must still let ours come forward.
void TestWindowActivation::comesForwardOverAnotherProgram()
{
    QProcess other;
    other.start("xmessage", {"-geometry", "400x300+0+0", "another program"});
    QVERIFY(other.waitForStarted(3000));
    QVERIFY(testsupport::waitFor([&] { return !m_other->isActiveWindow() && !m_target->isActiveWindow(); }, 3000));

    WindowActivation::bringToFront(m_target);
    QVERIFY(testsupport::waitFor([&] { return m_target->isActiveWindow(); }, 3000));
    other.kill();
    other.waitForFinished(2000);
}

VELARIX_TEST_MAIN(TestWindowActivation)
#include "tst_windowactivation.moc"
