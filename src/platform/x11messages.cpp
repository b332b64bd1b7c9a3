#include "x11messages.h"

#include <X11/Xatom.h>

namespace platform::x11msg {

namespace {
int g_errors = 0;
int countError(Display *, XErrorEvent *)
{
    ++g_errors;
    return 0;
}

XEvent clientMessage(Display *display, Window window, Atom type)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = window;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    return event;
}
} // namespace

Atom requestAtom(Display *display) { return XInternAtom(display, "_VELARIX_WINDOW_MESSAGE", False); }
Atom answerAtom(Display *display) { return XInternAtom(display, "_VELARIX_WINDOW_MESSAGE_ANSWER", False); }
Atom advertAtom(Display *display) { return XInternAtom(display, "_VELARIX_WINDOW_MESSAGES", False); }

void advertise(Display *display, Window window)
{
    const long one = 1;
    XChangeProperty(display, window, advertAtom(display), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(&one), 1);
}

bool takesMessages(Display *display, Window window)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    const int status = XGetWindowProperty(display, window, advertAtom(display), 0, 1, False, XA_CARDINAL, &type,
                                          &format, &count, &after, &data);
    if (data)
        XFree(data);
    return status == Success && type == XA_CARDINAL && count == 1;
}

XEvent makeRequest(Display *display, const Request &request)
{
    XEvent event = clientMessage(display, request.target, requestAtom(display));
    event.xclient.data.l[0] = long(request.message);
    event.xclient.data.l[1] = long(request.wParam);
    event.xclient.data.l[2] = long(request.lParam & 0xffffffffu);
    event.xclient.data.l[3] = long(request.lParam >> 32);
    event.xclient.data.l[4] = long(request.replyTo);
    return event;
}

bool parseRequest(Display *display, const XEvent &event, Request &out)
{
    if (event.type != ClientMessage || event.xclient.format != 32 || event.xclient.message_type != requestAtom(display))
        return false;
    const auto word = [&](int i) { return uint64_t(uint32_t(event.xclient.data.l[i])); };
    out.target = event.xclient.window;
    out.message = uint32_t(word(0));
    out.wParam = uint32_t(word(1));
    out.lParam = word(2) | (word(3) << 32);
    out.replyTo = Window(word(4));
    return true;
}

void answer(Display *display, const Request &request, uint64_t result)
{
    if (!request.replyTo)
        return;
    XEvent event = clientMessage(display, request.replyTo, answerAtom(display));
    event.xclient.data.l[0] = long(request.message);
    event.xclient.data.l[1] = long(result & 0xffffffffu);
    event.xclient.data.l[2] = long(result >> 32);
    event.xclient.data.l[3] = long(request.target);
    ErrorTrap trap(display);
    XSendEvent(display, request.replyTo, False, NoEventMask, &event);
    trap.failed();
}

ErrorTrap::ErrorTrap(Display *display) : m_display(display)
{
    XSync(m_display, False);
    g_errors = 0;
    m_previous = XSetErrorHandler(countError);
}

ErrorTrap::~ErrorTrap()
{
    XSync(m_display, False);
    XSetErrorHandler(m_previous);
}

bool ErrorTrap::failed()
{
    XSync(m_display, False);
    return g_errors != 0;
}

} // namespace platform::x11msg
