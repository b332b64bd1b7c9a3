// Linux implementation of ProcessAccess: procfs for lists, paths and mappings,
// process_vm_readv/writev for memory, and mmap/munmap injected with ptrace on x86-64.

#include "processaccess.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {

namespace {

std::string procPath(uint32_t pid, const char *leaf)
{
    return "/proc/" + std::to_string(pid) + "/" + leaf;
}

std::string baseName(const std::string &path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string stripDeleted(std::string path)
{
    static const std::string suffix = " (deleted)";
    if (path.size() > suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
        path.resize(path.size() - suffix.size());
    return path;
}

std::string readLink(const std::string &path)
{
    char buffer[4096];
    const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer - 1);
    if (n <= 0)
        return {};
    return stripDeleted(std::string(buffer, size_t(n)));
}

// Name of the executable: from the exe link when we may read it, else argv[0], else comm.
std::string processName(uint32_t pid)
{
    std::string exe = readLink(procPath(pid, "exe"));
    if (!exe.empty())
        return baseName(exe);
    std::ifstream cmdline(procPath(pid, "cmdline"), std::ios::binary);
    std::string argv0;
    if (std::getline(cmdline, argv0, '\0') && !argv0.empty())
        return baseName(argv0);
    std::ifstream comm(procPath(pid, "comm"));
    std::string name;
    std::getline(comm, name);
    return name;
}

struct Mapping {
    uint64_t start = 0, end = 0;
    std::string perms, path;
};

bool readMappings(uint32_t pid, std::vector<Mapping> &out)
{
    std::ifstream maps(procPath(pid, "maps"));
    if (!maps)
        return false;
    std::string line;
    while (std::getline(maps, line)) {
        Mapping m;
        char perms[8] = {};
        unsigned long long start = 0, end = 0;
        int pathAt = 0;
        if (std::sscanf(line.c_str(), "%llx-%llx %7s %*s %*s %*s %n", &start, &end, perms, &pathAt) < 3)
            continue;
        m.start = start;
        m.end = end;
        m.perms = perms;
        if (pathAt > 0 && size_t(pathAt) <= line.size())
            m.path = stripDeleted(line.substr(size_t(pathAt)));
        out.push_back(std::move(m));
    }
    return true;
}

int pidfdOpen(uint32_t pid)
{
#ifdef SYS_pidfd_open
    return int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

bool pidfdAlive(int pidfd, uint32_t pid)
{
#ifdef SYS_pidfd_send_signal
    if (pidfd >= 0)
        return ::syscall(SYS_pidfd_send_signal, pidfd, 0, nullptr, 0) == 0;
#endif
    (void)pidfd;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

class LinuxProcessHandle : public ProcessHandle {
public:
    LinuxProcessHandle(uint32_t pid, int pidfd) : m_pid(pid), m_pidfd(pidfd) {}
    ~LinuxProcessHandle() override
    {
        if (m_pidfd >= 0)
            ::close(m_pidfd);
    }

    uint32_t pid() const override { return m_pid; }

    Bitness bitness() override
    {
        std::ifstream exe(procPath(m_pid, "exe"), std::ios::binary);
        unsigned char ident[5] = {};
        if (!exe.read(reinterpret_cast<char *>(ident), sizeof ident)) {
            fail(errno ? errno : EACCES, "cannot read the executable of the process");
            return Bitness::Unknown;
        }
        if (std::memcmp(ident, "\177ELF", 4) != 0) {
            fail(ENOEXEC, "the executable is not an ELF file");
            return Bitness::Unknown;
        }
        if (ident[4] == 1)
            return Bitness::Bits32;
        if (ident[4] == 2)
            return Bitness::Bits64;
        fail(ENOEXEC, "unknown ELF class");
        return Bitness::Unknown;
    }

    uint64_t moduleBase(const std::string &moduleName) override
    {
        std::vector<Mapping> maps;
        if (!readMappings(m_pid, maps)) {
            fail(errno ? errno : EACCES, "cannot read the memory map of the process");
            return 0;
        }
        const std::string wanted = asciiLower(moduleName);
        uint64_t base = 0;
        for (const Mapping &m : maps) {
            if (m.path.empty() || m.path[0] != '/' || asciiLower(baseName(m.path)) != wanted)
                continue;
            if (base == 0 || m.start < base)
                base = m.start;
        }
        return base;
    }

    size_t read(uint64_t address, void *buffer, size_t size) override
    {
        iovec local{buffer, size};
        iovec remote{reinterpret_cast<void *>(address), size};
        const ssize_t n = ::process_vm_readv(pid_t(m_pid), &local, 1, &remote, 1, 0);
        if (n < 0) {
            const int e = errno;
            fail(e, e == EPERM ? "reading the memory of the process was refused (other user, or "
                                 "kernel.yama.ptrace_scope)"
                               : "cannot read the memory of the process");
            return 0;
        }
        if (!pidfdAlive(m_pidfd, m_pid)) { // the pid may now be another process
            fail(ESRCH, "the process has ended");
            return 0;
        }
        if (size_t(n) < size)
            fail(EFAULT, "only part of the memory could be read");
        return size_t(n);
    }

    size_t write(uint64_t address, const void *data, size_t size) override
    {
        if (!pidfdAlive(m_pidfd, m_pid)) {
            fail(ESRCH, "the process has ended");
            return 0;
        }
        iovec local{const_cast<void *>(data), size};
        iovec remote{reinterpret_cast<void *>(address), size};
        const ssize_t n = ::process_vm_writev(pid_t(m_pid), &local, 1, &remote, 1, 0);
        if (n < 0) {
            fail(errno, "cannot write the memory of the process");
            return 0;
        }
        if (size_t(n) < size)
            fail(EFAULT, "only part of the memory could be written");
        return size_t(n);
    }

    uint64_t allocate(size_t size) override
    {
        long result = 0;
        if (!remoteSyscall(SYS_mmap, {0, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, uint64_t(-1), 0},
                           result))
            return 0;
        if (result < 0 && result > -4096) {
            fail(int(-result), "mmap failed inside the process");
            return 0;
        }
        return uint64_t(result);
    }

    bool release(uint64_t address, size_t size) override
    {
        long result = 0;
        if (!remoteSyscall(SYS_munmap, {address, size, 0, 0, 0, 0}, result))
            return false;
        if (result != 0) {
            fail(int(-result), "munmap failed inside the process");
            return false;
        }
        return true;
    }

    int lastError() const override { return m_error; }
    std::string lastErrorText() const override { return m_errorText; }

private:
    void fail(int error, const std::string &what)
    {
        m_error = error;
        m_errorText = what + ": " + std::strerror(error);
    }

    // Waits for the tracee to stop, up to a short deadline. Returns the wait status or -1.
    int waitStop()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
        for (;;) {
            int status = 0;
            const pid_t r = ::waitpid(pid_t(m_pid), &status, __WALL | WNOHANG);
            if (r == pid_t(m_pid)) {
                if (WIFSTOPPED(status))
                    return status;
                return -1; // it ended
            }
            if (r < 0 && errno != EINTR)
                return -1;
            if (std::chrono::steady_clock::now() > deadline) {
                errno = ETIMEDOUT;
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

#if defined(__x86_64__)
    // A "syscall" instruction in the tracee: the one it is stopped in, else one in its vDSO.
    uint64_t findSyscallInstruction(const user_regs_struct &regs)
    {
        errno = 0;
        if (long(regs.orig_rax) >= 0) {
            const long word = ::ptrace(PTRACE_PEEKTEXT, pid_t(m_pid), reinterpret_cast<void *>(regs.rip - 2), nullptr);
            if (errno == 0 && (word & 0xffff) == 0x050f)
                return regs.rip - 2;
        }
        std::vector<Mapping> maps;
        readMappings(m_pid, maps);
        for (const Mapping &m : maps) {
            if (m.path != "[vdso]")
                continue;
            std::vector<unsigned char> code(size_t(m.end - m.start));
            iovec local{code.data(), code.size()};
            iovec remote{reinterpret_cast<void *>(m.start), code.size()};
            const ssize_t n = ::process_vm_readv(pid_t(m_pid), &local, 1, &remote, 1, 0);
            for (ssize_t i = 0; i + 1 < n; ++i)
                if (code[size_t(i)] == 0x0f && code[size_t(i) + 1] == 0x05)
                    return m.start + uint64_t(i);
        }
        return 0;
    }
#endif

    // Runs one system call inside the process's main thread and puts every register back.
    bool remoteSyscall(long number, std::initializer_list<uint64_t> args, long &result)
    {
#if defined(__x86_64__)
        if (bitness() != Bitness::Bits64) {
            fail(ENOTSUP, "memory can be allocated only in 64-bit processes");
            return false;
        }
        if (!pidfdAlive(m_pidfd, m_pid)) {
            fail(ESRCH, "the process has ended");
            return false;
        }
        if (::ptrace(PTRACE_SEIZE, pid_t(m_pid), nullptr, nullptr) != 0) {
            const int e = errno;
            fail(e, e == EPERM ? "attaching to the process was refused (already traced, other user, or "
                                 "kernel.yama.ptrace_scope)"
                               : "cannot attach to the process");
            return false;
        }
        int pendingSignal = 0;
        bool ok = false;
        user_regs_struct saved{};
        bool regsSaved = false;
        do {
            const int stop = ::ptrace(PTRACE_INTERRUPT, pid_t(m_pid), nullptr, nullptr) == 0 ? waitStop() : -1;
            if (stop < 0) {
                fail(errno ? errno : ESRCH, "the process did not stop for the call");
                break;
            }
            if ((stop >> 16) == 0 && WSTOPSIG(stop) != SIGTRAP)
                pendingSignal = WSTOPSIG(stop);
            if (::ptrace(PTRACE_GETREGS, pid_t(m_pid), nullptr, &saved) != 0) {
                fail(errno, "cannot read the registers of the process");
                break;
            }
            regsSaved = true;
            const uint64_t insn = findSyscallInstruction(saved);
            if (insn == 0) {
                fail(ENOEXEC, "no system-call instruction found in the process");
                break;
            }
            user_regs_struct call = saved;
            const uint64_t *a = args.begin();
            call.rax = uint64_t(number);
            call.orig_rax = uint64_t(-1); // no restart of the interrupted call on our way in
            call.rdi = a[0];
            call.rsi = a[1];
            call.rdx = a[2];
            call.r10 = a[3];
            call.r8 = a[4];
            call.r9 = a[5];
            call.rip = insn;
            if (::ptrace(PTRACE_SETREGS, pid_t(m_pid), nullptr, &call) != 0) {
                fail(errno, "cannot set the registers of the process");
                break;
            }
            bool stepped = false;
            for (int attempt = 0; attempt < 8 && !stepped; ++attempt) {
                if (::ptrace(PTRACE_SINGLESTEP, pid_t(m_pid), nullptr, nullptr) != 0)
                    break;
                const int status = waitStop();
                if (status < 0)
                    break;
                user_regs_struct after{};
                if (::ptrace(PTRACE_GETREGS, pid_t(m_pid), nullptr, &after) != 0)
                    break;
                if (WSTOPSIG(status) == SIGTRAP && after.rip != insn) {
                    result = long(after.rax);
                    stepped = true;
                } else if (WSTOPSIG(status) != SIGTRAP && (status >> 16) == 0) {
                    pendingSignal = WSTOPSIG(status); // delivered again when we leave
                }
            }
            if (!stepped) {
                fail(errno ? errno : ETIMEDOUT, "the system call did not complete in the process");
                break;
            }
            ok = true;
        } while (false);
        if (regsSaved && ::ptrace(PTRACE_SETREGS, pid_t(m_pid), nullptr, &saved) != 0 && ok) {
            fail(errno, "cannot restore the registers of the process");
            ok = false;
        }
        if (::ptrace(PTRACE_DETACH, pid_t(m_pid), nullptr, reinterpret_cast<void *>(long(pendingSignal))) != 0 &&
            errno == ESRCH && waitStop() >= 0) {
            // It had not stopped yet (a slow stop): once stopped it must not stay ours, frozen.
            if (regsSaved)
                ::ptrace(PTRACE_SETREGS, pid_t(m_pid), nullptr, &saved);
            ::ptrace(PTRACE_DETACH, pid_t(m_pid), nullptr, reinterpret_cast<void *>(long(pendingSignal)));
        }
        return ok;
#else
        (void)number;
        (void)args;
        (void)result;
        fail(ENOSYS, "allocating memory in another process is built for x86-64 only");
        return false;
#endif
    }

    uint32_t m_pid;
    int m_pidfd;
    int m_error = 0;
    std::string m_errorText;
};

class LinuxProcessAccess : public ProcessAccess {
    struct KnownName {
        std::string name;
        int listings = 0; // how often the process was listed
    };
    static constexpr uint64_t kRecheckEvery = 64;
    std::mutex m_namesMutex;
    std::map<uint32_t, KnownName> m_names; // executable names as last read
    uint64_t m_listings = 0;

public:
    bool listProcesses(std::vector<ProcessEntry> &out) override
    {
        out.clear();
        DIR *dir = ::opendir("/proc");
        if (!dir)
            return false;
        std::vector<uint32_t> pids;
        while (dirent *entry = ::readdir(dir)) {
            char *end = nullptr;
            const unsigned long pid = std::strtoul(entry->d_name, &end, 10);
            if (end && *end == '\0' && pid > 0)
                pids.push_back(uint32_t(pid));
        }
        ::closedir(dir);
        std::sort(pids.begin(), pids.end());

        // A name is read when the process is new and at its next two listings (a fresh
        // process may not have run exec yet), then trusted, but read again every
        // kRecheckEvery listings (spread by pid) in case it replaced itself by exec later.
        // A poll that lists every second so stays cheap on a machine with many processes.
        std::lock_guard<std::mutex> lock(m_namesMutex);
        ++m_listings;
        std::map<uint32_t, KnownName> names;
        for (uint32_t pid : pids) {
            const auto it = m_names.find(pid);
            KnownName known = it != m_names.end() ? it->second : KnownName{};
            if (known.listings < 3 || (pid + m_listings) % kRecheckEvery == 0)
                known.name = processName(pid);
            if (known.name.empty())
                continue; // gone meanwhile
            ++known.listings;
            out.push_back({pid, known.name});
            names.emplace(pid, std::move(known));
        }
        m_names.swap(names); // processes that ended are forgotten
        return true;
    }

    std::string executablePath(uint32_t pid) override { return readLink(procPath(pid, "exe")); }

    std::unique_ptr<ProcessHandle> open(uint32_t pid, Rights, int *error) override
    {
        auto setError = [error](int e) {
            if (error)
                *error = e;
        };
        if (pid == 0) {
            setError(EINVAL);
            return nullptr;
        }
        const int pidfd = pidfdOpen(pid);
        if (pidfd < 0 && errno != ENOSYS) {
            setError(errno);
            return nullptr;
        }
        // Reading the map needs the same permission as reading the memory: refuse early.
        const int maps = ::open(procPath(pid, "maps").c_str(), O_RDONLY | O_CLOEXEC);
        if (maps < 0) {
            setError(errno == ENOENT ? ESRCH : errno);
            if (pidfd >= 0)
                ::close(pidfd);
            return nullptr;
        }
        ::close(maps);
        setError(0);
        return std::make_unique<LinuxProcessHandle>(pid, pidfd);
    }
};

} // namespace

ProcessAccess &ProcessAccess::system()
{
    static LinuxProcessAccess access;
    return access;
}

} // namespace platform
