#pragma once

// In-memory stand-ins of ProcessAccess and WindowSystem for unit tests: processes with
// named modules and memory regions, windows with message handlers, and a record of the calls.

#include "platform/processaccess.h"
#include "platform/windowsystem.h"

#include <functional>
#include <map>

namespace platform {

class FakeProcessAccess : public ProcessAccess {
public:
    struct Process {
        uint32_t pid = 0;
        std::string name;
        std::string path;
        Bitness bitness = Bitness::Bits64;
        bool openable = true;
        bool readRefused = false; // memory reads fail with EPERM
        std::map<std::string, uint64_t> modules; // lower-case file name -> base
        std::map<uint64_t, std::vector<uint8_t>> regions; // start -> bytes
    };
    struct Read {
        uint32_t pid;
        uint64_t address;
        size_t size;
    };

    Process &addProcess(uint32_t pid, const std::string &name, const std::string &path = {});
    void removeProcess(uint32_t pid);
    Process *process(uint32_t pid);
    void addModule(uint32_t pid, const std::string &moduleName, uint64_t base, size_t size);
    // Writes bytes into an existing region of the process.
    void poke(uint32_t pid, uint64_t address, const std::vector<uint8_t> &bytes);
    std::vector<uint8_t> peek(uint32_t pid, uint64_t address, size_t size);
    // Blocks made by allocate() and not released yet.
    size_t liveAllocations(uint32_t pid) const;

    bool listFails = false;
    int openHandles = 0; // handles not yet destroyed
    int opens = 0;       // successful opens
    int lists = 0;       // process lists taken
    std::vector<Read> reads;

    bool listProcesses(std::vector<ProcessEntry> &out) override;
    std::string executablePath(uint32_t pid) override;
    std::unique_ptr<ProcessHandle> open(uint32_t pid, Rights rights, int *error) override;

private:
    friend class FakeProcessHandle;
    std::vector<Process> m_processes; // in list order
    std::map<uint32_t, std::vector<uint64_t>> m_allocations;
    uint64_t m_nextAllocation = 0x7f0000000000ull;
};

class FakeWindowSystem : public WindowSystem {
public:
    using Handler = std::function<uint64_t(uint32_t message, uint64_t wParam, uint64_t lParam)>;
    struct Window {
        WindowInfo info;
        bool takesMessages = true;
        bool hung = false; // never answers
        Handler handler;
    };
    struct Sent {
        uint64_t window;
        uint32_t message;
        uint64_t wParam;
        uint64_t lParam;
        int timeoutMs;
    };

    // Appended below the windows added before (the first one added is topmost).
    Window &addWindow(uint64_t id, uint32_t pid, const std::string &title, const std::string &className,
                      bool visible = true);
    Window *window(uint64_t id);

    bool unreachable = false;
    bool registerFails = false;
    std::vector<Sent> sent; // every message delivered, in order

    bool topLevelWindows(std::vector<WindowInfo> &out) override;
    uint32_t registerMessage(const std::string &name) override;
    SendStatus sendMessage(uint64_t window, uint32_t message, uint64_t wParam, uint64_t lParam, int timeoutMs,
                           uint64_t *result) override;
    bool broadcastMessage(uint32_t message, uint64_t wParam, uint64_t lParam, int timeoutMs,
                          std::vector<uint64_t> *answered) override;

private:
    std::vector<Window> m_windows;
    std::map<std::string, uint32_t> m_registered;
};

} // namespace platform
