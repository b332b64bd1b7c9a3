// Tray icon, window state and the exit commands.

#include "velarixapp.h"

#include "ui_velarixapp.h"

#include "app/configmanager.h"
#include "news/speechmanager.h"
#include "news/windowrules.h"
#include "stock/stockanalysiswidget.h"
#include "platform/windowactivation.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWindow>

namespace {

// How long after a showing the window manager's frame is waited for (a loaded machine included).
constexpr int kFrameFitWaitMs = 3000;
constexpr int kFramePollMs = 30;

} // namespace

void VelarixApp::setupTrayIcon()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    trayIcon = new QSystemTrayIcon(this);
    QIcon icon(QStringLiteral(":/icons/app.ico"));
    if (icon.isNull())
        icon = QIcon(QStringLiteral(":/images/alert.png"));
    if (icon.isNull())
        icon = style()->standardIcon(QStyle::SP_ComputerIcon);
    trayIcon->setIcon(icon);
    trayIcon->setToolTip(QStringLiteral("澜岫数据"));

    trayMenu = new QMenu(this);
    connect(trayMenu, &QMenu::triggered, this, &VelarixApp::onTrayMenuTriggered);
    showAction = new QAction(QStringLiteral("显示主窗口"), this);
    hideAction = new QAction(QStringLiteral("隐藏窗口"), this);
    auto *keywordsAction = new QAction(QStringLiteral("关键词管理"), this);
    auto *settingsAction = new QAction(QStringLiteral("设置"), this);
    stayOnTopAction = new QAction(QStringLiteral("置顶"), this);
    stayOnTopAction->setCheckable(true);
    stayOnTopAction->setChecked(config.enableTopmost);
    auto *aboutAction = new QAction(QStringLiteral("关于"), this);
    quitAction = new QAction(QStringLiteral("退出"), this);
    trayMenu->addAction(showAction);
    trayMenu->addAction(hideAction);
    trayMenu->addSeparator();
    trayMenu->addAction(keywordsAction);
    trayMenu->addAction(settingsAction);
    trayMenu->addAction(stayOnTopAction);
    trayMenu->addSeparator();
    trayMenu->addAction(aboutAction);
    trayMenu->addAction(quitAction);

    trayIcon->setContextMenu(trayMenu);
    trayIcon->show();
}

void VelarixApp::onTrayMenuTriggered(QAction *action)
{
    if (!action)
        return;
    const QString text = action->text();
    auto is = [&text](std::initializer_list<const char *> names) {
        for (const char *name : names) {
            if (text == QString::fromUtf8(name))
                return true;
        }
        return false;
    };
    if (is({"显示主窗口", "Show"})) {
        showNormal();
        activateWindow();
        raise();
    } else if (is({"隐藏窗口", "Hide"})) {
        hide();
    } else if (is({"关键词管理", "Keywords"})) {
        onKeywordManagerClicked();
    } else if (is({"设置", "Settings"})) {
        onConfigButtonClicked();
    } else if (is({"关于", "About"})) {
        showAboutDialog();
    } else if (is({"退出", "Exit"})) {
        if (confirmExit())
            QCoreApplication::quit();
    } else if (is({"置顶", "取消置顶", "Always on Top", "Remove Always on Top"})) {
        const bool on = !windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        setStayOnTop(on);
        config.enableTopmost = on;
        ConfigManager::instance()->setEnableTopmost(on);
        ConfigManager::instance()->sync();
        if (ui)
            ui->topMostCheckBox->setChecked(on);
        if (stayOnTopAction) {
            stayOnTopAction->setChecked(on);
            stayOnTopAction->setText(on ? QStringLiteral("取消置顶") : QStringLiteral("置顶"));
        }
    }
}

void VelarixApp::onTrayIconActivated(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
    case QSystemTrayIcon::MiddleClick:
        onTrayMessageClicked();
        break;
    case QSystemTrayIcon::DoubleClick:
        if (isVisible() && !isMinimized())
            hide();
        else
            onTrayMessageClicked();
        break;
    default:
        break;
    }
}

void VelarixApp::onTrayMessageClicked()
{
    if (config.rememberWindowState && !isVisible()) {
        // Only a hidden window is placed again: one that is on screen, maximised or not,
        // stays where the user has it.
        ConfigManager *settings = ConfigManager::instance();
        const QByteArray geometry = settings->getWindowGeometry();
        if (!geometry.isEmpty()) {
            restoreStoredGeometry(geometry);
        } else {
            move(settings->getWindowPosition());
            resizeWithinScreen(settings->getWindowSize());
        }
    }
    QTimer::singleShot(100, this, [this] {
        if (isHidden())
            show();
        if (isMinimized())
            showNormal();
        QTimer::singleShot(100, this, &VelarixApp::bringToFront);
    });
}

void VelarixApp::bringToFront()
{
    WindowActivation::bringToFront(this);
}

bool VelarixApp::inCompactMode() const
{
    return stockAnalysisWidget && stockAnalysisWidget->isCompactMode();
}

void VelarixApp::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    ConfigManager *settings = ConfigManager::instance();
    if (isMinimized()) {
        if (config.rememberWindowState && !inCompactMode()) {
            settings->setWindowPosition(pos());
            settings->setWindowSize(size());
            settings->setWindowGeometry(saveGeometry());
        }
        // After the event: showMinimized() shows the window again once its state is set.
        QTimer::singleShot(0, this, [this] {
            if (isMinimized() && trayIcon && trayIcon->isVisible()) {
                hide();
                hiddenToTray = true;
            }
        });
    }
    // Coming back from a minimise or a maximise keeps the window manager's placement:
    // restoring the stored normal geometry here would undo a maximise.
}

void VelarixApp::closeEvent(QCloseEvent *event)
{
    if (config.rememberWindowState && !isMaximized() && !isMinimized() && !inCompactMode()) {
        ConfigManager *settings = ConfigManager::instance();
        settings->setWindowPosition(pos());
        settings->setWindowSize(size());
        // Keep the place the window was closed at: it comes back there from the tray.
        settings->setWindowGeometry(saveGeometry());
    }
    if (trayIcon && trayIcon->isVisible() && config.enableNotification) {
        hide();
        event->ignore();
        return;
    }
    if (!trayIcon || !trayIcon->isVisible()) {
        // Without a tray a closed window could never be brought back: closing it ends the
        // program, after the same confirmation as the menu's exit.
        if (confirmExit()) {
            event->accept();
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        } else {
            event->ignore();
        }
        return;
    }
    if (confirmExit())
        event->accept();
    else
        event->ignore();
}

bool VelarixApp::confirmExit()
{
    if (!(config.enableNotification && trayIcon && trayIcon->isVisible()))
        return true;
    QMessageBox box(this);
    box.setWindowTitle(QStringLiteral("确认退出"));
    box.setText(QStringLiteral("确定要退出程序吗？\n\n提示：您可以最小化到系统托盘继续监控新闻。"));
    box.setIcon(QMessageBox::Question);
    QPushButton *yes = box.addButton(QStringLiteral("是，退出程序"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("否，最小化"), QMessageBox::NoRole);
    QPushButton *cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    box.setDefaultButton(no);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == yes)
        return true;
    if (box.clickedButton() == no)
        hide();
    return false;
}

void VelarixApp::onExitClicked()
{
    if (!confirmExit())
        return;
    if (speechManager)
        speechManager->setEnabled(false);
    QCoreApplication::quit();
}

void VelarixApp::onTerminationRequested()
{
    if (speechManager)
        speechManager->setEnabled(false);
    if (trayIcon)
        trayIcon->hide();
    QCoreApplication::quit();
}

void VelarixApp::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    if (config.rememberWindowState && !isMaximized() && !isMinimized() && !inCompactMode())
        ConfigManager::instance()->setWindowPosition(pos());
}

void VelarixApp::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    if (config.rememberWindowState && !isMaximized() && !isMinimized() && !inCompactMode())
        ConfigManager::instance()->setWindowSize(size());
}

void VelarixApp::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    const bool backFromTray = hiddenToTray;
    hiddenToTray = false;
    if (config.rememberWindowState && !backFromTray && !event->spontaneous() && !isMaximized()) {
        const QByteArray geometry = ConfigManager::instance()->getWindowGeometry();
        if (!geometry.isEmpty())
            restoreStoredGeometry(geometry);
        else if (size() != sizeWithinScreen(config.windowSize))
            resizeWithinScreen(config.windowSize);
    }
    if (frameFitOnShow) {
        frameFitOnShow = false;
        fitFrameWhenShown(frameFitOversizedOnly);
    }
}

QSize VelarixApp::sizeWithinScreen(const QSize &wanted) const
{
    const QScreen *where = screen();
    if (!where)
        return wanted;
    // Until the window manager has framed the window its frame is not known: a title bar of
    // the style's height stands in for it.
    const QWindow *handle = windowHandle();
    const QMargins frame = handle && !handle->frameMargins().isNull()
                               ? handle->frameMargins()
                               : QMargins(0, style()->pixelMetric(QStyle::PM_TitleBarHeight), 0, 0);
    return windowrules::fittedClientSize(wanted, frame, where->availableGeometry().size());
}

void VelarixApp::resizeWithinScreen(const QSize &wanted)
{
    resize(sizeWithinScreen(wanted));
    fitFrameWhenShown(false);
}

void VelarixApp::restoreStoredGeometry(const QByteArray &geometry)
{
    // Kept as stored, also partly off the screen where the user put it; only one larger than
    // the screen (stored on another) is brought inside it.
    restoreGeometry(geometry);
    fitFrameWhenShown(true);
}

void VelarixApp::fitFrameWhenShown(bool oversizedOnly)
{
    frameFitOversizedOnly = oversizedOnly;
    if (!isVisible()) {
        frameFitOnShow = true;
        return;
    }
    frameFitUntil = QDeadlineTimer(kFrameFitWaitMs);
    fitFrameIfFramed();
}

void VelarixApp::fitFrameIfFramed()
{
    if (frameFitUntil.hasExpired() || !isVisible() || !screen() || isMaximized() || isFullScreen() || isMinimized())
        return;
    const QWindow *handle = windowHandle();
    if (!handle || handle->frameMargins().isNull()) {
        // Not framed yet; the window manager tells no one when it is, so look again shortly.
        QTimer::singleShot(kFramePollMs, this, &VelarixApp::fitFrameIfFramed);
        return;
    }
    frameFitUntil = QDeadlineTimer(); // once per showing
    const QRect frame = frameGeometry();
    const QRect area = screen()->availableGeometry();
    if (frameFitOversizedOnly && frame.width() <= area.width() && frame.height() <= area.height())
        return;
    const QRect fitted = windowrules::fittedFrame(frame, area);
    if (fitted != frame)
        setGeometry(fitted.marginsRemoved(handle->frameMargins()));
}
