#include "fakeplatform.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {

class FakeProcessHandle : public ProcessHandle {
public:
    FakeProcessHandle(FakeProcessAccess &access, uint32_t pid) : m_access(access), m_pid(pid)
    {
        ++m_access.openHandles;
    }
    ~FakeProcessHandle() override { --m_access.openHandles; }

    uint32_t pid() const override { return m_pid; }

    Bitness bitness() override
    {
        auto *p = alive();
        return p ? p->bitness : Bitness::Unknown;
    }

    uint64_t moduleBase(const std::string &moduleName) override
    {
        auto *p = alive();
        if (!p)
            return 0;
        const auto it = p->modules.find(asciiLower(moduleName));
        return it == p->modules.end() ? 0 : it->second;
    }

    size_t read(uint64_t address, void *buffer, size_t size) override
    {
        m_access.reads.push_back({m_pid, address, size});
        if (auto *p = alive(); p && p->readRefused) {
            m_error = EPERM;
            return 0;
        }
        size_t n = 0;
        auto *region = locate(address, n);
        if (!region)
            return 0;
        n = std::min(size, n);
        std::memcpy(buffer, region, n);
        if (n < size)
            m_error = EFAULT;
        return n;
    }

    size_t write(uint64_t address, const void *data, size_t size) override
    {
        size_t n = 0;
        auto *region = locate(address, n);
        if (!region)
            return 0;
        n = std::min(size, n);
        std::memcpy(region, data, n);
        if (n < size)
            m_error = EFAULT;
        return n;
    }

    uint64_t allocate(size_t size) override
    {
        auto *p = alive();
        if (!p)
            return 0;
        const uint64_t address = m_access.m_nextAllocation;
        m_access.m_nextAllocation += 0x1000;
        p->regions[address] = std::vector<uint8_t>(size, 0);
        m_access.m_allocations[m_pid].push_back(address);
        return address;
    }

    bool release(uint64_t address, size_t) override
    {
        auto *p = alive();
        if (!p)
            return false;
        auto &list = m_access.m_allocations[m_pid];
        const auto it = std::find(list.begin(), list.end(), address);
        if (it == list.end()) {
            m_error = EINVAL;
            return false;
        }
        list.erase(it);
        p->regions.erase(address);
        return true;
    }

    int lastError() const override { return m_error; }
    std::string lastErrorText() const override { return std::strerror(m_error); }

private:
    FakeProcessAccess::Process *alive()
    {
        auto *p = m_access.process(m_pid);
        if (!p)
            m_error = ESRCH;
        return p;
    }

    // Pointer to the byte at address and how many bytes follow it in its region.
    uint8_t *locate(uint64_t address, size_t &available)
    {
        auto *p = alive();
        if (!p)
            return nullptr;
        auto it = p->regions.upper_bound(address);
        if (it == p->regions.begin()) {
            m_error = EFAULT;
            return nullptr;
        }
        --it;
        const uint64_t offset = address - it->first;
        if (offset >= it->second.size()) {
            m_error = EFAULT;
            return nullptr;
        }
        available = size_t(it->second.size() - offset);
        return it->second.data() + offset;
    }

    FakeProcessAccess &m_access;
    uint32_t m_pid;
    int m_error = 0;
};

FakeProcessAccess::Process &FakeProcessAccess::addProcess(uint32_t pid, const std::string &name,
                                                          const std::string &path)
{
    Process p;
    p.pid = pid;
    p.name = name;
    p.path = path;
    m_processes.push_back(std::move(p));
    return m_processes.back();
}

void FakeProcessAccess::removeProcess(uint32_t pid)
{
    m_processes.erase(std::remove_if(m_processes.begin(), m_processes.end(),
                                     [pid](const Process &p) { return p.pid == pid; }),
                      m_processes.end());
    m_allocations.erase(pid);
}

FakeProcessAccess::Process *FakeProcessAccess::process(uint32_t pid)
{
    for (Process &p : m_processes)
        if (p.pid == pid)
            return &p;
    return nullptr;
}

void FakeProcessAccess::addModule(uint32_t pid, const std::string &moduleName, uint64_t base, size_t size)
{
    Process *p = process(pid);
    p->modules[asciiLower(moduleName)] = base;
    p->regions[base] = std::vector<uint8_t>(size, 0);
}

void FakeProcessAccess::poke(uint32_t pid, uint64_t address, const std::vector<uint8_t> &bytes)
{
    FakeProcessHandle handle(*this, pid);
    handle.write(address, bytes.data(), bytes.size());
}

std::vector<uint8_t> FakeProcessAccess::peek(uint32_t pid, uint64_t address, size_t size)
{
    FakeProcessHandle handle(*this, pid);
    std::vector<uint8_t> bytes(size);
    const size_t reads = this->reads.size();
    bytes.resize(handle.read(address, bytes.data(), size));
    this->reads.resize(reads); // a test's own look is not the code's read
    return bytes;
}

size_t FakeProcessAccess::liveAllocations(uint32_t pid) const
{
    const auto it = m_allocations.find(pid);
    return it == m_allocations.end() ? 0 : it->second.size();
}

bool FakeProcessAccess::listProcesses(std::vector<ProcessEntry> &out)
{
    out.clear();
    ++lists;
    if (listFails)
        return false;
    for (const Process &p : m_processes)
        out.push_back({p.pid, p.name});
    return true;
}

std::string FakeProcessAccess::executablePath(uint32_t pid)
{
    const Process *p = process(pid);
    return p && p->openable ? p->path : std::string();
}

std::unique_ptr<ProcessHandle> FakeProcessAccess::open(uint32_t pid, Rights, int *error)
{
    const Process *p = process(pid);
    if (!p || !p->openable) {
        if (error)
            *error = p ? EPERM : ESRCH;
        return nullptr;
    }
    ++opens;
    return std::make_unique<FakeProcessHandle>(*this, pid);
}

FakeWindowSystem::Window &FakeWindowSystem::addWindow(uint64_t id, uint32_t pid, const std::string &title,
                                                      const std::string &className, bool visible)
{
    Window w;
    w.info.id = id;
    w.info.pid = pid;
    w.info.title = title;
    w.info.className = className;
    w.info.visible = visible;
    m_windows.push_back(std::move(w));
    return m_windows.back();
}

FakeWindowSystem::Window *FakeWindowSystem::window(uint64_t id)
{
    for (Window &w : m_windows)
        if (w.info.id == id)
            return &w;
    return nullptr;
}

bool FakeWindowSystem::topLevelWindows(std::vector<WindowInfo> &out)
{
    out.clear();
    if (unreachable)
        return false;
    for (const Window &w : m_windows)
        out.push_back(w.info);
    return true;
}

uint32_t FakeWindowSystem::registerMessage(const std::string &name)
{
    if (unreachable || registerFails || name.empty())
        return 0;
    const auto it = m_registered.find(name);
    if (it != m_registered.end())
        return it->second;
    const uint32_t number = 0xC000u + uint32_t(m_registered.size());
    m_registered[name] = number;
    return number;
}

SendStatus FakeWindowSystem::sendMessage(uint64_t id, uint32_t message, uint64_t wParam, uint64_t lParam,
                                         int timeoutMs, uint64_t *result)
{
    Window *w = unreachable ? nullptr : window(id);
    if (!w)
        return SendStatus::Failed;
    uint64_t answer = 0;
    if (w->takesMessages) {
        sent.push_back({id, message, wParam, lParam, timeoutMs});
        if (w->hung)
            return SendStatus::TimedOut;
        if (w->handler)
            answer = w->handler(message, wParam, lParam);
    }
    if (result)
        *result = answer;
    return SendStatus::Answered;
}

bool FakeWindowSystem::broadcastMessage(uint32_t message, uint64_t wParam, uint64_t lParam, int timeoutMs,
                                        std::vector<uint64_t> *answered)
{
    if (unreachable)
        return false;
    if (answered)
        answered->clear();
    for (Window &w : m_windows) {
        if (!w.takesMessages)
            continue;
        if (sendMessage(w.info.id, message, wParam, lParam, timeoutMs, nullptr) == SendStatus::Answered && answered)
            answered->push_back(w.info.id);
    }
    return true;
}

} // namespace platform
