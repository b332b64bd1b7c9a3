// The main window in the tray on a real X server: closing to the tray, the exit
// confirmation, stay on top from the tray menu, its place on the screen, and a second start
// of the program.

#include "app/appresources.h"
#include "app/configmanager.h"
#include "news/speechmanager.h"
#include "news/velarixapp.h"
#include "platform/windowsystem.h"
#include "devserver.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QMainWindow>
#include <QScreen>
#include <QStatusBar>
#include <QCheckBox>
#include <QDir>
#include <QMenu>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QSystemTrayIcon>

#include <memory>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

using testsupport::waitFor;

namespace {

// A panel along the bottom edge of the screen, as a desktop's task bar: a dock window that
// reserves its rows, so the window manager takes them from the available area.
class BottomPanel {
public:
    explicit BottomPanel(int height)
        : m_display(XOpenDisplay(nullptr))
    {
        if (!m_display || height <= 0)
            return;
        const int screen = DefaultScreen(m_display);
        const int width = DisplayWidth(m_display, screen);
        m_window = XCreateSimpleWindow(m_display, RootWindow(m_display, screen), 0,
                                       DisplayHeight(m_display, screen) - height, unsigned(width), unsigned(height), 0,
                                       0, 0x303030);
        const Atom dock = XInternAtom(m_display, "_NET_WM_WINDOW_TYPE_DOCK", False);
        XChangeProperty(m_display, m_window, XInternAtom(m_display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char *>(&dock), 1);
        const long strut[12] = {0, 0, 0, height, 0, 0, 0, 0, 0, 0, 0, width - 1};
        XChangeProperty(m_display, m_window, XInternAtom(m_display, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char *>(strut), 12);
        XChangeProperty(m_display, m_window, XInternAtom(m_display, "_NET_WM_STRUT", False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char *>(strut), 4);
        XMapWindow(m_display, m_window);
        XFlush(m_display);
    }
    ~BottomPanel()
    {
        if (m_window)
            XDestroyWindow(m_display, m_window);
        if (m_display)
            XCloseDisplay(m_display);
    }
    BottomPanel(const BottomPanel &) = delete;
    BottomPanel &operator=(const BottomPanel &) = delete;

private:
    Display *m_display;
    Window m_window = 0;
};

QString rectText(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The status bar's last row lies on the screen's available area.
bool statusBarInSight(VelarixApp &w)
{
    const QStatusBar *bar = w.statusBar();
    return bar->isVisible() && w.screen()->availableGeometry().contains(bar->mapToGlobal(QPoint(0, bar->height() - 1)));
}

} // namespace

class TestVelarixAppTray : public QObject {
    Q_OBJECT

    DevServer server;
    std::unique_ptr<testsupport::ModalAnswerer> answerer;
    QString answer; // the text of the exit box's button to press

    std::unique_ptr<VelarixApp> shownWindow()
    {
        auto w = std::make_unique<VelarixApp>();
        w->onTrayMessageClicked();
        // The routine shows the window after 100 ms and brings it to the front 100 ms later:
        // two timers of that length, the second set when the first fires, end after both steps,
        // however late a loaded machine runs them.
        bool routineDone = false;
        QTimer::singleShot(100, w.get(), [&] { QTimer::singleShot(100, w.get(), [&] { routineDone = true; }); });
        if (!waitFor([&] { return routineDone && w->isVisible() && w->isActiveWindow(); }, 15000))
            return nullptr;
        return w;
    }

    static bool moveTo(VelarixApp &w, const QPoint &to)
    {
        w.move(to);
        return waitFor([&] { return w.pos() == to; }, 2000);
    }

    static QAction *trayAction(VelarixApp &w, const QString &text)
    {
        for (QMenu *menu : w.findChildren<QMenu *>()) {
            for (QAction *a : menu->actions()) {
                if (a->text() == text && menu->objectName().isEmpty())
                    return a;
            }
        }
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        initAppResources();
        registerNewsMetaTypes();
        QVERIFY2(waitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 3000), "no tray host");
        QVERIFY(server.start(0));
        answerer = std::make_unique<testsupport::ModalAnswerer>(QMessageBox::Cancel);
        answerer->setHandler([this](QWidget *widget) {
            auto *box = qobject_cast<QMessageBox *>(widget);
            if (!box || box->windowTitle() != QStringLiteral("确认退出"))
                return false;
            for (QAbstractButton *b : box->buttons()) {
                if (b->text() == answer) {
                    b->click();
                    return true;
                }
            }
            return false;
        });
    }

    void init()
    {
        ConfigManager *s = ConfigManager::instance();
        QString url = QString::fromStdString(server.baseUrl());
        url.chop(1);
        s->setServerUrl(url);
        s->setApiKey(QString());
        s->setEnableNotification(true);
        s->setEnableTopmost(false);
        s->setRememberWindowState(true);
        s->setWindowGeometry(QByteArray());
        s->sync();
        answerer->clear();
    }

    void closeHidesToTrayWithoutAsking()
    {
        auto w = shownWindow();
        QVERIFY(w);
        QVERIFY(moveTo(*w, QPoint(220, 140)));
        const QRect before = w->geometry();
        QVERIFY(!w->close()); // refused: the window only goes to the tray
        QVERIFY(!w->isVisible());
        QTest::qWait(150);
        // The start's own sign-in flow may put up its method choice meanwhile; what must not
        // come is the question whether to quit.
        for (const auto &box : answerer->seen())
            QVERIFY2(box.className != QLatin1String("QMessageBox"), qPrintable(box.title + ": " + box.text));

        // It comes back where it was closed.
        w->onTrayMessageClicked();
        QVERIFY(waitFor([&] { return w->isVisible(); }, 2000));
        QVERIFY(waitFor([&] { return w->geometry() == before; }, 2000));
    }

    void minimiseGoesToTheTrayAndComesBack()
    {
        auto w = shownWindow();
        QVERIFY(w);
        QVERIFY(moveTo(*w, QPoint(260, 180)));
        const QRect before = w->geometry();
        w->showMinimized();
        QVERIFY2(waitFor([&] { return !w->isVisible(); }, 2000),
                 qPrintable(QString("state %1 visible %2").arg(int(w->windowState())).arg(w->isVisible())));
        QVERIFY(!ConfigManager::instance()->getWindowGeometry().isEmpty());
        QCOMPARE(ConfigManager::instance()->getWindowPosition(), QPoint(260, 180));

        w->onTrayMessageClicked();
        QVERIFY(waitFor([&] { return w->isVisible() && !w->isMinimized(); }, 3000));
        QVERIFY(waitFor([&] { return w->geometry() == before; }, 2000));
    }

    void doubleClickOnTheIconTogglesTheWindow()
    {
        auto w = shownWindow();
        QVERIFY(w);
        w->onTrayIconActivated(QSystemTrayIcon::DoubleClick);
        QVERIFY(!w->isVisible());
        w->onTrayIconActivated(QSystemTrayIcon::DoubleClick);
        QVERIFY(waitFor([&] { return w->isVisible(); }, 2000));
        // The context-menu request does nothing by itself.
        w->onTrayIconActivated(QSystemTrayIcon::Context);
        QVERIFY(w->isVisible());
    }

    void stayOnTopFromTheTrayMenu()
    {
        auto w = shownWindow();
        QVERIFY(w);
        QVERIFY(moveTo(*w, QPoint(300, 200)));
        const QRect before = w->geometry();
        QAction *onTop = trayAction(*w, QStringLiteral("置顶"));
        QVERIFY(onTop);
        onTop->trigger(); // the menu's triggered signal comes from the action
        QVERIFY(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(waitFor([&] { return w->isVisible() && w->geometry() == before; }, 2000));
        QVERIFY(w->findChild<QCheckBox *>("topMostCheckBox")->isChecked());
        QCOMPARE(onTop->text(), QStringLiteral("取消置顶"));
        QVERIFY(onTop->isChecked());
        QVERIFY(ConfigManager::instance()->getEnableTopmost());

        onTop->trigger();
        QVERIFY(!w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(waitFor([&] { return w->isVisible() && w->geometry() == before; }, 2000));
        QVERIFY(!w->findChild<QCheckBox *>("topMostCheckBox")->isChecked());
        QCOMPARE(onTop->text(), QStringLiteral("置顶"));
        QVERIFY(!ConfigManager::instance()->getEnableTopmost());
    }

    void maximisedStaysMaximised()
    {
        auto w = shownWindow();
        QVERIFY(w);
        // A stored normal geometry must not undo the maximise, nor a later bring-back.
        ConfigManager::instance()->setWindowGeometry(w->saveGeometry());
        w->showMaximized();
        QVERIFY(waitFor([&] { return w->isMaximized(); }, 2000));
        QTest::qWait(300);
        QVERIFY(w->isMaximized());
        w->onTrayMessageClicked();
        QTest::qWait(300);
        QVERIFY(w->isMaximized());
    }

    // The first size (the settings' 750 x 980, nothing stored about the place) on a 1000 px
    // screen, with and without a panel at its bottom: the framed window fits the available
    // area and its status bar stays in sight.
    void firstSizeFitsTheScreen_data()
    {
        QTest::addColumn<int>("panel");
        QTest::newRow("no panel") << 0;
        QTest::newRow("a 40 px panel") << 40;
    }
    void firstSizeFitsTheScreen()
    {
        QFETCH(int, panel);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        BottomPanel bar(panel);
        QVERIFY2(waitFor([&] { return QGuiApplication::primaryScreen()->availableGeometry().height() == screen.height() - panel; },
                         3000),
                 qPrintable(rectText(QGuiApplication::primaryScreen()->availableGeometry())));
        ConfigManager::instance()->setWindowSize(QSize(750, screen.height() - 20));
        auto w = shownWindow();
        QVERIFY(w);
        const QRect area = w->screen()->availableGeometry();
        QVERIFY2(waitFor([&] { return area.contains(w->frameGeometry()) && w->frameGeometry().height() > w->height(); }, 3000),
                 qPrintable(rectText(w->frameGeometry()) + " in " + rectText(area)));
        QVERIFY(statusBarInSight(*w));
        QCOMPARE(w->width(), 750);
        QVERIFY2(w->frameGeometry().height() > area.height() - 30, qPrintable(rectText(w->frameGeometry())));
    }

    // A stored place is the user's: kept as the restore gives it, also partly below the edge;
    // only one larger than the screen (stored on another) is brought inside.
    void storedPlace_data()
    {
        QTest::addColumn<QRect>("stored");
        QTest::addColumn<bool>("keptAsStored");
        QTest::newRow("inside") << QRect(120, 60, 760, 800) << true;
        QTest::newRow("partly below the bottom edge") << QRect(200, 400, 760, 800) << true;
        QTest::newRow("larger than the screen") << QRect(0, 0, 760, 1400) << false;
    }
    void storedPlace()
    {
        QFETCH(QRect, stored);
        QFETCH(bool, keptAsStored);
        QByteArray geometry;
        {
            QWidget probe;
            probe.setGeometry(stored);
            geometry = probe.saveGeometry();
        }
        ConfigManager::instance()->setWindowGeometry(geometry);
        auto w = shownWindow();
        QVERIFY(w);
        if (keptAsStored) {
            // What the restore alone gives, on a window that fits nothing.
            QMainWindow plain;
            plain.restoreGeometry(geometry);
            plain.show();
            QVERIFY(QTest::qWaitForWindowExposed(&plain));
            QVERIFY2(waitFor([&] { return w->geometry() == plain.geometry(); }, 2000),
                     qPrintable(rectText(w->geometry()) + " vs " + rectText(plain.geometry())));
        } else {
            // Its bottom and right edges come inside (where it stands at the top and left is the
            // window manager's placement).
            const QRect area = w->screen()->availableGeometry();
            QVERIFY2(waitFor([&] { return area.contains(w->frameGeometry().bottomRight()); }, 3000),
                     qPrintable(rectText(w->frameGeometry()) + " in " + rectText(area)));
            QVERIFY(w->frameGeometry().height() <= area.height());
            QVERIFY(statusBarInSight(*w));
        }
    }

    void secondStartBringsTheWindowBack()
    {
        // The real program, twice: the first one starts hidden, the second asks it to show.
        const QString program = QCoreApplication::applicationDirPath() + "/../velarix";
        QVERIFY(QFileInfo::exists(program));
        const QString dataDir = qEnvironmentVariable("XDG_DATA_HOME") + "/Dunmerrow/Velarix";
        QDir().mkpath(dataDir);
        {
            QSettings ini(dataDir + "/velarix.ini", QSettings::IniFormat);
            QString url = QString::fromStdString(server.baseUrl());
            url.chop(1);
            ini.setValue("API/ServerUrl", url);
            ini.setValue("Features/TTS", false);
        }
        QProcess first;
        first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        first.start(program, QStringList());
        QVERIFY(first.waitForStarted(3000));
        const qint64 pid = first.processId();
        auto mainWindowShown = [pid] {
            std::vector<platform::WindowInfo> windows;
            platform::WindowSystem::system().topLevelWindows(windows);
            for (const auto &w : windows) {
                if (w.pid == uint32_t(pid) && w.visible && w.title == "澜岫数据")
                    return true;
            }
            return false;
        };
        QTest::qWait(800);
        QVERIFY(!mainWindowShown());

        QProcess second;
        second.start(program, QStringList());
        QVERIFY(second.waitForFinished(5000));
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(waitFor(mainWindowShown, 3000));
        QCOMPARE(first.state(), QProcess::Running);
        first.kill();
        first.waitForFinished(3000);
    }

    // These two end with quit(): they run last.
    void exitConfirmation_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("quits");
        QTest::addColumn<bool>("visibleAfter");
        QTest::newRow("minimise") << QStringLiteral("否，最小化") << false << false;
        QTest::newRow("cancel") << QStringLiteral("取消") << false << true;
        // Last: once quit() was called no modal box of this process runs any more.
        QTest::newRow("exit") << QStringLiteral("是，退出程序") << true << true;
    }
    void exitConfirmation()
    {
        QFETCH(QString, button);
        QFETCH(bool, quits);
        QFETCH(bool, visibleAfter);
        auto w = shownWindow();
        QVERIFY(w);
        auto *speech = w->findChild<SpeechManager *>();
        speech->setEnabled(true);
        answer = button;
        bool quitAsked = false;
        // quit() ends every event loop of the thread, so only record that it was asked.
        w->findChild<QAction *>("actionExit")->trigger();
        quitAsked = !speech->isEnabled(); // the menu's exit switches speech off just before quitting
        QCOMPARE(answerer->seen().size(), 1);
        QCOMPARE(answerer->seen().first().title, QStringLiteral("确认退出"));
        QCOMPARE(answerer->seen().first().text,
                 QStringLiteral("确定要退出程序吗？\n\n提示：您可以最小化到系统托盘继续监控新闻。"));
        QCOMPARE(quitAsked, quits);
        QCOMPARE(w->isVisible(), visibleAfter);
    }

    void exitWithoutNotificationsDoesNotAsk()
    {
        ConfigManager::instance()->setEnableNotification(false);
        auto w = shownWindow();
        QVERIFY(w);
        auto *speech = w->findChild<SpeechManager *>();
        speech->setEnabled(true);
        w->findChild<QAction *>("actionExit")->trigger();
        QVERIFY(answerer->seen().isEmpty());
        QVERIFY(!speech->isEnabled());
    }
};

VELARIX_TEST_MAIN(TestVelarixAppTray)
#include "tst_velarixapp_tray.moc"
