// X11 implementation of WindowSystem on a connection of its own, so a wait for an answer
// never runs the application's event loop.

#include "windowsystem.h"
#include "x11messages.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <set>

#include <poll.h>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

class X11WindowSystem : public WindowSystem {
public:
    ~X11WindowSystem() override
    {
        if (m_display)
            XCloseDisplay(m_display);
    }

    bool topLevelWindows(std::vector<WindowInfo> &out) override
    {
        out.clear();
        Display *d = display();
        if (!d)
            return false;
        x11msg::ErrorTrap trap(d);
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count))
            return false;
        // XQueryTree lists bottom to top; windows are reported topmost first.
        for (unsigned int i = count; i-- > 0;) {
            const Window client = clientOf(d, children[i], 3);
            WindowInfo info;
            if (describe(d, client ? client : children[i], info))
                out.push_back(std::move(info));
        }
        if (children)
            XFree(children);
        return true;
    }

    uint32_t registerMessage(const std::string &name) override
    {
        Display *d = display();
        if (!d || name.empty())
            return 0;
        return uint32_t(XInternAtom(d, name.c_str(), False));
    }

    SendStatus sendMessage(uint64_t window, uint32_t message, uint64_t wParam, uint64_t lParam, int timeoutMs,
                           uint64_t *result) override
    {
        Display *d = display();
        if (!d)
            return SendStatus::Failed;
        std::vector<uint64_t> answered;
        std::vector<uint64_t> results;
        {
            x11msg::ErrorTrap trap(d);
            if (!x11msg::takesMessages(d, Window(window))) {
                if (trap.failed())
                    return SendStatus::Failed;
                if (result) // a window without a message loop of ours handles it by default
                    *result = 0;
                return SendStatus::Answered;
            }
        }
        if (!sendAndWait(d, {window}, message, wParam, lParam, timeoutMs, answered, &results))
            return SendStatus::Failed;
        if (answered.empty())
            return SendStatus::TimedOut;
        if (result)
            *result = results.front();
        return SendStatus::Answered;
    }

    bool broadcastMessage(uint32_t message, uint64_t wParam, uint64_t lParam, int timeoutMs,
                          std::vector<uint64_t> *answered) override
    {
        std::vector<WindowInfo> windows;
        if (!topLevelWindows(windows))
            return false;
        Display *d = display();
        std::vector<uint64_t> targets;
        {
            x11msg::ErrorTrap trap(d);
            for (const WindowInfo &w : windows)
                if (x11msg::takesMessages(d, Window(w.id)))
                    targets.push_back(w.id);
        }
        std::vector<uint64_t> got;
        const bool ok = targets.empty() || sendAndWait(d, targets, message, wParam, lParam, timeoutMs, got, nullptr);
        if (answered)
            *answered = got;
        return ok;
    }

private:
    Display *display()
    {
        if (!m_display && !m_tried) {
            m_tried = true;
            m_display = XOpenDisplay(nullptr);
        }
        return m_display;
    }

    static bool hasProperty(Display *d, Window w, Atom property)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        const int status = XGetWindowProperty(d, w, property, 0, 0, False, AnyPropertyType, &type, &format, &count,
                                              &after, &data);
        if (data)
            XFree(data);
        return status == Success && type != None;
    }

    // The application window inside a window manager's frame: the one with WM_STATE, or,
    // before the manager has set that, the one with WM_CLASS.
    static Window clientOf(Display *d, Window w, int depth)
    {
        const Window managed = findWith(d, w, XInternAtom(d, "WM_STATE", False), depth);
        return managed ? managed : findWith(d, w, XA_WM_CLASS, depth);
    }

    static Window findWith(Display *d, Window w, Atom property, int depth)
    {
        if (hasProperty(d, w, property))
            return w;
        if (depth == 0)
            return 0;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(d, w, &root, &parent, &children, &count))
            return 0;
        Window found = 0;
        for (unsigned int i = 0; i < count && !found; ++i)
            found = findWith(d, children[i], property, depth - 1);
        if (children)
            XFree(children);
        return found;
    }

    static std::string textProperty(Display *d, Window w, Atom property, Atom type)
    {
        Atom actual = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        std::string text;
        if (XGetWindowProperty(d, w, property, 0, 1024, False, type, &actual, &format, &count, &after, &data) ==
                Success &&
            actual == type && format == 8 && data)
            text.assign(reinterpret_cast<const char *>(data), count);
        if (data)
            XFree(data);
        return text;
    }

    static std::string legacyName(Display *d, Window w)
    {
        XTextProperty prop{};
        std::string text;
        if (!XGetWMName(d, w, &prop) || !prop.value)
            return text;
        char **list = nullptr;
        int n = 0;
        if (Xutf8TextPropertyToTextList(d, &prop, &list, &n) >= Success && n > 0 && list && list[0])
            text = list[0];
        if (list)
            XFreeStringList(list);
        XFree(prop.value);
        return text;
    }

    static bool describe(Display *d, Window w, WindowInfo &info)
    {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(d, w, &attributes))
            return false;
        info.id = w;
        info.visible = attributes.map_state == IsViewable;
        info.title = textProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), XInternAtom(d, "UTF8_STRING", False));
        if (info.title.empty())
            info.title = legacyName(d, w);
        XClassHint hint{};
        if (XGetClassHint(d, w, &hint)) {
            if (hint.res_class)
                info.className = hint.res_class;
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL, &type, &format,
                               &count, &after, &data) == Success &&
            type == XA_CARDINAL && format == 32 && count == 1 && data)
            info.pid = uint32_t(*reinterpret_cast<const unsigned long *>(data));
        if (data)
            XFree(data);
        return true;
    }

    bool sendAndWait(Display *d, const std::vector<uint64_t> &targets, uint32_t message, uint64_t wParam,
                     uint64_t lParam, int timeoutMs, std::vector<uint64_t> &answered, std::vector<uint64_t> *results)
    {
        // A fresh reply window per call: a late answer to an earlier call cannot be taken for ours.
        const Window reply = XCreateSimpleWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, 0, 0);
        std::set<uint64_t> pending;
        {
            x11msg::ErrorTrap trap(d);
            for (uint64_t target : targets) {
                x11msg::Request request;
                request.target = Window(target);
                request.replyTo = reply;
                request.message = message;
                request.wParam = uint32_t(wParam);
                request.lParam = lParam;
                XEvent event = x11msg::makeRequest(d, request);
                XSendEvent(d, Window(target), False, NoEventMask, &event);
                pending.insert(target);
            }
            if (trap.failed() && targets.size() == 1) {
                XDestroyWindow(d, reply);
                XFlush(d);
                return false;
            }
        }
        const Atom answerType = x11msg::answerAtom(d);
        const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
        while (!pending.empty()) {
            while (!pending.empty() && XPending(d) > 0) {
                XEvent event;
                XNextEvent(d, &event);
                if (event.type != ClientMessage || event.xclient.window != reply ||
                    event.xclient.message_type != answerType || uint32_t(event.xclient.data.l[0]) != message)
                    continue;
                const uint64_t from = uint64_t(uint32_t(event.xclient.data.l[3]));
                if (pending.erase(from)) {
                    answered.push_back(from);
                    if (results)
                        results->push_back(uint64_t(uint32_t(event.xclient.data.l[1])) |
                                           (uint64_t(uint32_t(event.xclient.data.l[2])) << 32));
                }
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (pending.empty() || left <= 0)
                break;
            pollfd fd{ConnectionNumber(d), POLLIN, 0};
            ::poll(&fd, 1, int(left));
        }
        XDestroyWindow(d, reply);
        XFlush(d);
        return true;
    }

    Display *m_display = nullptr;
    bool m_tried = false;
};

} // namespace

WindowSystem &WindowSystem::system()
{
    static X11WindowSystem windows;
    return windows;
}

} // namespace platform
