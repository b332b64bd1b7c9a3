// Windows implementation of WindowSystem: EnumWindows for the list, registered window
// messages, and SendMessageTimeoutW so a hung receiver never holds the caller.

#include "win32text.h"
#include "windowsystem.h"

#include <windows.h>

#include <algorithm>
#include <chrono>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

BOOL CALLBACK collect(HWND window, LPARAM data)
{
    auto &out = *reinterpret_cast<std::vector<WindowInfo> *>(data);
    WindowInfo info;
    info.id = uint64_t(reinterpret_cast<uintptr_t>(window));
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    info.pid = uint32_t(pid);
    info.visible = IsWindowVisible(window) != FALSE;
    // For a window of another process this reads the stored caption without a message, so
    // a hung program cannot stall the listing.
    wchar_t text[512] = {};
    const int length = GetWindowTextW(window, text, int(std::size(text)));
    if (length > 0)
        info.title = win32::toUtf8(std::wstring(text, size_t(length)));
    wchar_t name[256] = {};
    const int n = GetClassNameW(window, name, int(std::size(name)));
    if (n > 0)
        info.className = win32::toUtf8(std::wstring(name, size_t(n)));
    out.push_back(std::move(info));
    return TRUE;
}

class Win32WindowSystem final : public WindowSystem {
public:
    bool topLevelWindows(std::vector<WindowInfo> &out) override
    {
        out.clear();
        // EnumWindows reports in Z order, topmost first.
        return EnumWindows(collect, reinterpret_cast<LPARAM>(&out)) != FALSE;
    }

    uint32_t registerMessage(const std::string &name) override
    {
        if (name.empty())
            return 0;
        return uint32_t(RegisterWindowMessageW(win32::fromUtf8(name).c_str()));
    }

    SendStatus sendMessage(uint64_t window, uint32_t message, uint64_t wParam, uint64_t lParam, int timeoutMs,
                           uint64_t *result) override
    {
        const HWND target = reinterpret_cast<HWND>(uintptr_t(window));
        if (!IsWindow(target))
            return SendStatus::Failed;
        DWORD_PTR answer = 0;
        SetLastError(ERROR_SUCCESS);
        const LRESULT ok = SendMessageTimeoutW(target, message, WPARAM(wParam), LPARAM(lParam), SMTO_ABORTIFHUNG,
                                               UINT(std::max(timeoutMs, 1)), &answer);
        if (!ok) {
            const DWORD error = GetLastError();
            // A timed-out send sets ERROR_TIMEOUT; a window judged hung fails at once, often
            // with no error set: both are a receiver that does not answer.
            if (error == ERROR_TIMEOUT || (error == ERROR_SUCCESS && IsWindow(target)))
                return SendStatus::TimedOut;
            return SendStatus::Failed;
        }
        if (result)
            *result = uint64_t(answer);
        return SendStatus::Answered;
    }

    bool broadcastMessage(uint32_t message, uint64_t wParam, uint64_t lParam, int timeoutMs,
                          std::vector<uint64_t> *answered) override
    {
        std::vector<WindowInfo> windows;
        if (!topLevelWindows(windows))
            return false;
        // One window at a time with what is left of the budget, so the whole call stays
        // within timeoutMs, as HWND_BROADCAST (a time-out per window) would not.
        const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
        std::vector<uint64_t> got;
        for (const WindowInfo &w : windows) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                break;
            if (sendMessage(w.id, message, wParam, lParam, int(left), nullptr) == SendStatus::Answered)
                got.push_back(w.id);
        }
        if (answered)
            *answered = got;
        return true;
    }
};

} // namespace

WindowSystem &WindowSystem::system()
{
    static Win32WindowSystem windows;
    return windows;
}

} // namespace platform
