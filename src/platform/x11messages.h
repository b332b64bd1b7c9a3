#pragma once

// The window-message convention between our program and the windows it talks to on X11.
// A window that takes messages carries the property _VELARIX_WINDOW_MESSAGES. A message is a
// ClientMessage (format 32) of type _VELARIX_WINDOW_MESSAGE sent to it:
//   l[0] message number, l[1] wParam (32 bits), l[2] lParam low half, l[3] lParam high half,
//   l[4] the sender's reply window.
// The receiver answers with a ClientMessage of type _VELARIX_WINDOW_MESSAGE_ANSWER sent to the
// reply window: l[0] message number, l[1] result low half, l[2] result high half, l[3] the
// window that handled it. Plain Xlib, so the test programs can use it without Qt.

#include <X11/Xlib.h>

#include <cstdint>

namespace platform::x11msg {

struct Request {
    Window target = 0;
    Window replyTo = 0;
    uint32_t message = 0;
    uint32_t wParam = 0;
    uint64_t lParam = 0;
};

Atom requestAtom(Display *display);
Atom answerAtom(Display *display);
Atom advertAtom(Display *display);

// Marks a window as one that takes messages.
void advertise(Display *display, Window window);
bool takesMessages(Display *display, Window window);

XEvent makeRequest(Display *display, const Request &request);
bool parseRequest(Display *display, const XEvent &event, Request &out);
// Answers a request; a reply window that is gone is ignored.
void answer(Display *display, const Request &request, uint64_t result);

// Catches X errors on a display while it lives (Xlib's default handler ends the process).
class ErrorTrap {
public:
    explicit ErrorTrap(Display *display);
    ~ErrorTrap();
    ErrorTrap(const ErrorTrap &) = delete;
    ErrorTrap &operator=(const ErrorTrap &) = delete;
    // Flushes the requests made so far and tells whether any of them failed.
    bool failed();

private:
    Display *m_display;
    int (*m_previous)(Display *, XErrorEvent *);
};

} // namespace platform::x11msg
