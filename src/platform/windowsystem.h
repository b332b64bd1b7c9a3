#pragma once

// Top-level windows of the desktop and synchronous window messages with a bounded wait.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct WindowInfo {
    uint64_t id = 0;
    std::string title;     // UTF-8
    std::string className;
    uint32_t pid = 0;      // owner process; 0 when unknown
    bool visible = false;
};

enum class SendStatus {
    Answered, // the receiver handled it and answered
    TimedOut, // no answer within the time-out (a hung or busy window)
    Failed,   // the window is gone or the window system is unreachable
};

class WindowSystem {
public:
    virtual ~WindowSystem() = default;
    // In the system's order, topmost first. False when the window system cannot be reached.
    virtual bool topLevelWindows(std::vector<WindowInfo> &out) = 0;
    // The same number for the same name in every process; 0 on failure.
    virtual uint32_t registerMessage(const std::string &name) = 0;
    // Sends a message and waits for the receiver's answer, at most timeoutMs.
    virtual SendStatus sendMessage(uint64_t window, uint32_t message, uint64_t wParam, uint64_t lParam,
                                   int timeoutMs, uint64_t *result = nullptr) = 0;
    // Sends to every top-level window that takes messages and waits, at most timeoutMs in all,
    // until they have answered. False when nothing could be sent; answered lists who answered.
    virtual bool broadcastMessage(uint32_t message, uint64_t wParam, uint64_t lParam, int timeoutMs,
                                  std::vector<uint64_t> *answered = nullptr) = 0;

    // The implementation of this system (X11 on the display of $DISPLAY).
    static WindowSystem &system();
};

} // namespace platform
