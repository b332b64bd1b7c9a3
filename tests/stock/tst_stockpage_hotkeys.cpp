// The stock page's two global hotkeys under a real X server: grabbed while auto refresh
// runs, released when it stops, pressed with xdotool, and a grab another program holds.

#include "stockpagefixture.h"

#include "platform/globalhotkey.h"

#include <QProcess>
#include <QSignalSpy>

#include <X11/Xlib.h>
#include <X11/XF86keysym.h>
#include <X11/keysym.h>

using namespace stockpage;

namespace {

int g_grabErrors = 0;
int countErrors(Display *, XErrorEvent *)
{
    ++g_grabErrors;
    return 0;
}

// Another X client; while it holds a key nobody else can grab it.
class OtherClient {
public:
    OtherClient() : m_display(XOpenDisplay(nullptr)) {}
    ~OtherClient() { XCloseDisplay(m_display); }
    // Grabs the key without modifiers; false when someone else holds it.
    bool grab(KeySym sym)
    {
        const int code = XKeysymToKeycode(m_display, sym);
        XSync(m_display, False);
        g_grabErrors = 0;
        auto previous = XSetErrorHandler(countErrors);
        XGrabKey(m_display, code, 0, DefaultRootWindow(m_display), True, GrabModeAsync, GrabModeAsync);
        XSync(m_display, False);
        XSetErrorHandler(previous);
        return g_grabErrors == 0;
    }
    void release(KeySym sym)
    {
        XUngrabKey(m_display, XKeysymToKeycode(m_display, sym), 0, DefaultRootWindow(m_display));
        XSync(m_display, False);
    }

private:
    Display *m_display;
};

bool othersCanGrab(KeySym sym)
{
    OtherClient other;
    const bool ok = other.grab(sym);
    if (ok)
        other.release(sym);
    return ok;
}

} // namespace

class TestStockPageHotkeys : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("version")}) != 0)
            QSKIP("needs xdotool");
        QVERIFY(server.start());
        signIn(server, server.issueToken(server.demoUser().id));
        StockApiConfig::instance()->setTdxOffsetAddr(QString::number(kOffset, 16));
        ConfigManager::instance()->setCurrentSoftware("tdx");
    }

    void init()
    {
        // Keys this server's keyboard has (it has no F13).
        ConfigManager::instance()->setThemeDialogHotkey("HomePage");
        ConfigManager::instance()->setDynamicAnalysisHotkey("LauchMail");
        fakes = std::make_unique<FakePrograms>();
        page = std::make_unique<StockAnalysisWidget>(fakes->processes, fakes->windows);
    }

    void cleanup()
    {
        page.reset();
        fakes.reset();
    }

    void grabbedWhileOnReleasedWhenOff()
    {
        QVERIFY(othersCanGrab(XK_Home));
        QVERIFY(page->findChildren<QHotkey *>().isEmpty()); // not before auto refresh starts
        autoRefresh(true);
        QCOMPARE(registeredKeys(), (QList<Qt::Key>{Qt::Key_Home, Qt::Key_LaunchMail}));
        QVERIFY(!othersCanGrab(XK_Home));
        QVERIFY(!othersCanGrab(XF86XK_Mail));
        autoRefresh(false);
        QVERIFY(page->findChildren<QHotkey *>().isEmpty());
        QVERIFY(othersCanGrab(XK_Home));
        QVERIFY(othersCanGrab(XF86XK_Mail));
    }

    void keyPressReachesThePage()
    {
        autoRefresh(true);
        QHotkey *theme = nullptr;
        for (QHotkey *h : page->findChildren<QHotkey *>())
            theme = h->currentKey() == Qt::Key_Home ? h : theme;
        QVERIFY(theme);
        QSignalSpy pressed(theme, &QHotkey::activated);
        QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Home")}), 0);
        QVERIFY(pressed.wait(2000));
        QCOMPARE(pressed.count(), 1);
        // The page's slot is what the key runs.
        QVERIFY(QObject::disconnect(theme, &QHotkey::activated, page.get(), &StockAnalysisWidget::onThemeButtonClicked));
    }

    void startingAgainKeepsOneOfEachKind()
    {
        autoRefresh(true);
        page->onAutoRefreshToggled(true); // e.g. a configuration arriving while the poll runs
        QCOMPARE(registeredKeys(), (QList<Qt::Key>{Qt::Key_Home, Qt::Key_LaunchMail}));
        autoRefresh(false);
        QVERIFY(othersCanGrab(XK_Home));
    }

    void refusedGrabIsSaidOnce()
    {
        OtherClient other;
        QVERIFY(other.grab(XK_Home));
        autoRefresh(true);
        QCOMPARE(status(*page), QStringLiteral("全局热键注册失败（可能已被其他程序占用）: HomePage"));
        QCOMPARE(registeredKeys(), QList<Qt::Key>{Qt::Key_LaunchMail});
        autoRefresh(false);
        autoRefresh(true);
        QCOMPARE(status(*page), QStringLiteral("没有可查询的股票"));
        other.release(XK_Home);
    }

private:
    void autoRefresh(bool on) { child<QCheckBox>(*page, "autoRefreshCheckBox")->setChecked(on); }

    QList<Qt::Key> registeredKeys()
    {
        QList<Qt::Key> keys;
        for (QHotkey *h : page->findChildren<QHotkey *>())
            if (h->isRegistered())
                keys << h->currentKey();
        std::sort(keys.begin(), keys.end());
        return keys;
    }

    DevServer server;
    std::unique_ptr<FakePrograms> fakes;
    std::unique_ptr<StockAnalysisWidget> page;
};

VELARIX_TEST_MAIN(TestStockPageHotkeys)
#include "tst_stockpage_hotkeys.moc"
