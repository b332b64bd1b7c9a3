#include "windowactivation.h"

#include <QWidget>
#include <QX11Info>

#include <X11/Xlib.h>

namespace {

void requestActivationFromWindowManager(QWidget *window)
{
    if (!QX11Info::isPlatformX11())
        return;
    Display *display = QX11Info::display();
    if (!display)
        return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = static_cast<Window>(window->winId());
    event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2; // source: pager, which window managers obey
    event.xclient.data.l[1] = static_cast<long>(QX11Info::appUserTime());
    event.xclient.data.l[2] = 0;
    XSendEvent(display, static_cast<Window>(QX11Info::appRootWindow()), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}

} // namespace

namespace WindowActivation {

void bringToFront(QWidget *window)
{
    if (!window)
        return;
    if (window->isMinimized())
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
    requestActivationFromWindowManager(window);
}

} // namespace WindowActivation
