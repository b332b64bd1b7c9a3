#include "childprocess.h"

#include <chrono>
#include <cstring>
#include <sstream>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace contract {

namespace {
using Clock = std::chrono::steady_clock;
}

bool endsWithNoCase(const std::string &text, const std::string &tail)
{
    if (tail.size() > text.size())
        return false;
    for (size_t i = 0; i < tail.size(); ++i) {
        char a = text[text.size() - tail.size() + i], b = tail[i];
        if (a >= 'A' && a <= 'Z')
            a = char(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z')
            b = char(b - 'A' + 'a');
        if (a != b)
            return false;
    }
    return true;
}

ChildProcess::~ChildProcess()
{
    stop();
}

std::string ChildProcess::field(const std::string &key) const
{
    std::istringstream in(m_ready);
    std::string word;
    while (in >> word)
        if (word.compare(0, key.size() + 1, key + "=") == 0)
            return word.substr(key.size() + 1);
    return {};
}

std::string ChildProcess::waitFor(const std::string &prefix, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string line;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || !readLine(line, int(left)))
            return {};
        if (line.compare(0, prefix.size(), prefix) == 0)
            return line;
    }
}

#ifdef _WIN32

void pauseMs(int ms)
{
    Sleep(DWORD(ms));
}

bool underWine()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

std::string programFolder()
{
    wchar_t path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, n);
    folder.resize(folder.find_last_of(L"\\/") + 1);
    const int size = WideCharToMultiByte(CP_UTF8, 0, folder.data(), int(folder.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, folder.data(), int(folder.size()), out.data(), size, nullptr, nullptr);
    return out;
}

bool ChildProcess::start(const std::string &name, const std::vector<std::string> &arguments)
{
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE childIn = nullptr, ourIn = nullptr, ourOut = nullptr, childOut = nullptr;
    if (!CreatePipe(&childIn, &ourIn, &inherit, 0) || !CreatePipe(&ourOut, &childOut, &inherit, 0))
        return false;
    SetHandleInformation(ourIn, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(ourOut, HANDLE_FLAG_INHERIT, 0);
    const std::string exe = endsWithNoCase(name, ".exe") ? name : name + ".exe";
    std::string command = "\"" + programFolder() + "fixtures\\" + exe + "\"";
    for (const std::string &a : arguments)
        command += " \"" + a + "\"";
    const int size = MultiByteToWideChar(CP_UTF8, 0, command.data(), int(command.size()), nullptr, 0);
    std::wstring wide(size_t(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, command.data(), int(command.size()), wide.data(), size);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childIn;
    startup.hStdOutput = childOut;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION info{};
    const BOOL ok = CreateProcessW(nullptr, wide.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info);
    CloseHandle(childIn);
    CloseHandle(childOut);
    m_in = intptr_t(ourIn);
    m_out = intptr_t(ourOut);
    if (!ok)
        return false;
    CloseHandle(info.hThread);
    m_process = intptr_t(info.hProcess);
    m_pid = uint32_t(info.dwProcessId);
    // The first start in a fresh Wine prefix takes seconds.
    m_ready = waitFor("ready", 30000);
    return !m_ready.empty();
}

void ChildProcess::send(const std::string &line)
{
    const std::string data = line + "\n";
    DWORD written = 0;
    WriteFile(HANDLE(m_in), data.data(), DWORD(data.size()), &written, nullptr);
}

bool ChildProcess::readLine(std::string &line, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto eol = m_pending.find('\n');
        if (eol != std::string::npos) {
            line = m_pending.substr(0, eol);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            m_pending.erase(0, eol + 1);
            return true;
        }
        DWORD available = 0;
        if (!PeekNamedPipe(HANDLE(m_out), nullptr, 0, nullptr, &available, nullptr))
            return false;
        if (available > 0) {
            char buffer[512];
            DWORD n = 0;
            if (!ReadFile(HANDLE(m_out), buffer, std::min<DWORD>(available, sizeof buffer), &n, nullptr) || n == 0)
                return false;
            m_pending.append(buffer, n);
            continue;
        }
        if (Clock::now() >= deadline)
            return false;
        Sleep(5);
    }
}

void ChildProcess::stop()
{
    if (m_process != -1) {
        send("quit");
        if (WaitForSingleObject(HANDLE(m_process), 3000) != WAIT_OBJECT_0)
            TerminateProcess(HANDLE(m_process), 1);
        CloseHandle(HANDLE(m_process));
        m_process = -1;
    }
    if (m_in != -1)
        CloseHandle(HANDLE(m_in));
    if (m_out != -1)
        CloseHandle(HANDLE(m_out));
    m_in = m_out = -1;
}

#else

void pauseMs(int ms)
{
    usleep(useconds_t(ms) * 1000);
}

bool underWine()
{
    return false;
}

std::string programFolder()
{
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string folder(path, size_t(n > 0 ? n : 0));
    folder.resize(folder.rfind('/') + 1);
    return folder;
}

bool ChildProcess::start(const std::string &name, const std::vector<std::string> &arguments)
{
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0)
        return false;
    const std::string path = programFolder() + "fixtures/" + name;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(toChild[0], STDIN_FILENO);
        dup2(fromChild[1], STDOUT_FILENO);
        close(toChild[0]);
        close(toChild[1]);
        close(fromChild[0]);
        close(fromChild[1]);
        std::vector<char *> argv{const_cast<char *>(path.c_str())};
        for (const std::string &a : arguments)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    m_in = toChild[1];
    m_out = fromChild[0];
    if (pid < 0)
        return false;
    m_process = pid;
    m_pid = uint32_t(pid);
    m_ready = waitFor("ready", 10000);
    return !m_ready.empty();
}

void ChildProcess::send(const std::string &line)
{
    const std::string data = line + "\n";
    [[maybe_unused]] const ssize_t n = write(int(m_in), data.data(), data.size());
}

bool ChildProcess::readLine(std::string &line, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto eol = m_pending.find('\n');
        if (eol != std::string::npos) {
            line = m_pending.substr(0, eol);
            m_pending.erase(0, eol + 1);
            return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd fd{int(m_out), POLLIN, 0};
        if (poll(&fd, 1, int(left)) <= 0)
            return false;
        char buffer[512];
        const ssize_t n = read(int(m_out), buffer, sizeof buffer);
        if (n <= 0)
            return false;
        m_pending.append(buffer, size_t(n));
    }
}

void ChildProcess::stop()
{
    if (m_process != -1) {
        send("quit");
        int status = 0;
        bool ended = false;
        for (int i = 0; i < 300 && !ended; ++i) {
            ended = waitpid(pid_t(m_process), &status, WNOHANG) == pid_t(m_process);
            if (!ended)
                usleep(10000);
        }
        if (!ended) {
            kill(pid_t(m_process), SIGKILL);
            waitpid(pid_t(m_process), &status, 0);
        }
        m_process = -1;
    }
    if (m_in != -1)
        close(int(m_in));
    if (m_out != -1)
        close(int(m_out));
    m_in = m_out = -1;
}

#endif

} // namespace contract
