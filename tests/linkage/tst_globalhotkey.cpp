// System-wide hotkeys under a real X server, pressed with xdotool.

#include "platform/globalhotkey.h"

#include "testsupport.h"

#include <QProcess>
#include <QX11Info>
#include <QSignalSpy>
#include <QtTest>

#include <X11/XF86keysym.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

void press(const QString &keys)
{
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}), 0);
}

int g_grabErrors = 0;
int countErrors(Display *, XErrorEvent *)
{
    ++g_grabErrors;
    return 0;
}

// Whether another X client can grab the key (no modifiers) right now; it lets go at once.
bool otherClientCanGrab(KeySym sym)
{
    Display *d = XOpenDisplay(nullptr);
    const int code = XKeysymToKeycode(d, sym);
    XSync(d, False);
    g_grabErrors = 0;
    auto previous = XSetErrorHandler(countErrors);
    XGrabKey(d, code, 0, DefaultRootWindow(d), True, GrabModeAsync, GrabModeAsync);
    XSync(d, False);
    const bool ok = g_grabErrors == 0;
    XUngrabKey(d, code, 0, DefaultRootWindow(d));
    XSync(d, False);
    XSetErrorHandler(previous);
    XCloseDisplay(d);
    return ok;
}

} // namespace

class TestGlobalHotkey : public QObject {
    Q_OBJECT
private slots:
    void activatesOnItsKeyOnly();
    void twoHoldersOfOneKeyBothReceiveIt();
    void keyWithoutKeyCodeStaysUnregistered();
    void keyHeldByAnotherProgramStaysUnregistered();
    void changingTheShortcutMovesTheGrab();
};

void TestGlobalHotkey::activatesOnItsKeyOnly()
{
    QHotkey hotkey(QKeySequence(QStringLiteral("Ctrl+Shift+Home")), true);
    QVERIFY(hotkey.isRegistered());
    QSignalSpy activated(&hotkey, &QHotkey::activated);
    press(QStringLiteral("Home"));
    press(QStringLiteral("ctrl+shift+Home"));
    QVERIFY(testsupport::waitFor([&] { return activated.count() >= 1; }, 2000));
    QTest::qWait(50);
    QCOMPARE(activated.count(), 1);

    QVERIFY(hotkey.setRegistered(false));
    QVERIFY(!hotkey.isRegistered());
    press(QStringLiteral("ctrl+shift+Home"));
    QTest::qWait(100);
    QCOMPARE(activated.count(), 1);
}

void TestGlobalHotkey::twoHoldersOfOneKeyBothReceiveIt()
{
    auto *first = new QHotkey(Qt::Key_LaunchMail, Qt::NoModifier, true);
    QHotkey second(Qt::Key_LaunchMail, Qt::NoModifier, true);
    QVERIFY(first->isRegistered());
    QVERIFY(second.isRegistered());
    QSignalSpy firstSpy(first, &QHotkey::activated);
    QSignalSpy secondSpy(&second, &QHotkey::activated);
    press(QStringLiteral("XF86Mail"));
    QVERIFY(testsupport::waitFor([&] { return firstSpy.count() == 1 && secondSpy.count() == 1; }, 2000));

    // Deleting one holder keeps the key for the other; deleting both releases it.
    delete first;
    QVERIFY(!otherClientCanGrab(XF86XK_Mail));
    press(QStringLiteral("XF86Mail"));
    QVERIFY(testsupport::waitFor([&] { return secondSpy.count() == 2; }, 2000));
    QVERIFY(second.setRegistered(false));
    QVERIFY(otherClientCanGrab(XF86XK_Mail));
}

void TestGlobalHotkey::keyWithoutKeyCodeStaysUnregistered()
{
    if (XKeysymToKeycode(QX11Info::display(), XK_F13) != 0)
        QSKIP("this keyboard has an F13 key");
    QHotkey hotkey(QKeySequence(Qt::Key_F13), true);
    QVERIFY(!hotkey.isRegistered());
    QVERIFY(!hotkey.setRegistered(true));
    QCOMPARE(hotkey.shortcut(), QKeySequence(Qt::Key_F13));
}

void TestGlobalHotkey::keyHeldByAnotherProgramStaysUnregistered()
{
    Display *other = XOpenDisplay(nullptr);
    const int code = XKeysymToKeycode(other, XF86XK_Search);
    QVERIFY(code != 0);
    XGrabKey(other, code, 0, DefaultRootWindow(other), True, GrabModeAsync, GrabModeAsync);
    XSync(other, False);

    QHotkey hotkey(Qt::Key_Search, Qt::NoModifier, true);
    QVERIFY(!hotkey.isRegistered());
    XCloseDisplay(other); // its grab ends with it
    QVERIFY(hotkey.setRegistered(true));
    QSignalSpy activated(&hotkey, &QHotkey::activated);
    press(QStringLiteral("XF86Search"));
    QVERIFY(testsupport::waitFor([&] { return activated.count() == 1; }, 2000));
}

void TestGlobalHotkey::changingTheShortcutMovesTheGrab()
{
    QHotkey hotkey(QKeySequence(QStringLiteral("Ctrl+End")), true);
    QVERIFY(hotkey.isRegistered());
    QSignalSpy activated(&hotkey, &QHotkey::activated);
    QVERIFY(hotkey.setShortcut(QKeySequence(QStringLiteral("Ctrl+Insert"))));
    QVERIFY(hotkey.isRegistered());
    press(QStringLiteral("ctrl+End"));
    press(QStringLiteral("ctrl+Insert"));
    QVERIFY(testsupport::waitFor([&] { return activated.count() >= 1; }, 2000));
    QTest::qWait(50);
    QCOMPARE(activated.count(), 1);
}

VELARIX_TEST_MAIN(TestGlobalHotkey)
#include "tst_globalhotkey.moc"
