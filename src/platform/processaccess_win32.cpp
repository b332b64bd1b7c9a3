// Windows implementation of ProcessAccess: the Toolhelp snapshot for the list, PSAPI for
// modules, ReadProcessMemory/WriteProcessMemory and VirtualAllocEx/VirtualFreeEx.

#include "processaccess.h"
#include "win32text.h"

#include <windows.h>

#include <psapi.h>
#include <tlhelp32.h>

#include <vector>

namespace platform {

namespace {

class Win32Process final : public ProcessHandle {
public:
    Win32Process(uint32_t pid, HANDLE handle) : m_pid(pid), m_handle(handle) {}
    ~Win32Process() override { CloseHandle(m_handle); }
    Win32Process(const Win32Process &) = delete;
    Win32Process &operator=(const Win32Process &) = delete;

    uint32_t pid() const override { return m_pid; }

    Bitness bitness() override
    {
        BOOL wow64 = FALSE;
        if (!IsWow64Process(m_handle, &wow64)) {
            fail("IsWow64Process");
            return Bitness::Unknown;
        }
        // A 32-bit process on 64-bit Windows runs under WOW64; this layer is built for 64 bits only.
        return wow64 ? Bitness::Bits32 : Bitness::Bits64;
    }

    uint64_t moduleBase(const std::string &moduleName) override
    {
        const DWORD filter = bitness() == Bitness::Bits32 ? LIST_MODULES_32BIT : LIST_MODULES_64BIT;
        std::vector<HMODULE> modules(256);
        for (int round = 0; round < 4; ++round) {
            DWORD needed = 0;
            const DWORD bytes = DWORD(modules.size() * sizeof(HMODULE));
            if (!K32EnumProcessModulesEx(m_handle, modules.data(), bytes, &needed, filter)) {
                fail("EnumProcessModulesEx");
                return 0;
            }
            if (needed <= bytes) {
                modules.resize(needed / sizeof(HMODULE));
                break;
            }
            modules.resize(needed / sizeof(HMODULE) + 16); // modules loaded meanwhile
        }
        const std::string wanted = asciiLower(moduleName);
        for (HMODULE module : modules) {
            char name[MAX_PATH] = {};
            if (K32GetModuleBaseNameA(m_handle, module, name, MAX_PATH) > 0 && asciiLower(name) == wanted)
                return uint64_t(reinterpret_cast<uintptr_t>(module));
        }
        return 0;
    }

    size_t read(uint64_t address, void *buffer, size_t size) override
    {
        SIZE_T done = 0;
        if (!ReadProcessMemory(m_handle, reinterpret_cast<LPCVOID>(uintptr_t(address)), buffer, size, &done) ||
            done != size)
            fail("ReadProcessMemory");
        return size_t(done);
    }

    size_t write(uint64_t address, const void *data, size_t size) override
    {
        SIZE_T done = 0;
        if (!WriteProcessMemory(m_handle, reinterpret_cast<LPVOID>(uintptr_t(address)), data, size, &done) ||
            done != size)
            fail("WriteProcessMemory");
        return size_t(done);
    }

    uint64_t allocate(size_t size) override
    {
        void *block = VirtualAllocEx(m_handle, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        if (!block)
            fail("VirtualAllocEx");
        return uint64_t(reinterpret_cast<uintptr_t>(block));
    }

    bool release(uint64_t address, size_t) override
    {
        // MEM_RELEASE frees the whole block VirtualAllocEx reserved; the size must be 0.
        if (VirtualFreeEx(m_handle, reinterpret_cast<LPVOID>(uintptr_t(address)), 0, MEM_RELEASE))
            return true;
        fail("VirtualFreeEx");
        return false;
    }

    int lastError() const override { return m_error; }
    std::string lastErrorText() const override { return m_errorText; }

private:
    void fail(const char *call)
    {
        m_error = int(GetLastError());
        m_errorText = std::string(call) + ": " + win32::errorText(DWORD(m_error));
    }

    uint32_t m_pid;
    HANDLE m_handle;
    int m_error = 0;
    std::string m_errorText;
};

class Win32ProcessAccess final : public ProcessAccess {
public:
    bool listProcesses(std::vector<ProcessEntry> &out) override
    {
        out.clear();
        HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        if (snapshot == INVALID_HANDLE_VALUE)
            return false;
        PROCESSENTRY32W entry{};
        entry.dwSize = sizeof entry;
        for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
            out.push_back({uint32_t(entry.th32ProcessID), win32::toUtf8(entry.szExeFile)});
        CloseHandle(snapshot);
        return true;
    }

    std::string executablePath(uint32_t pid) override
    {
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
        if (!process)
            return {};
        std::wstring path(32768, L'\0');
        DWORD size = DWORD(path.size());
        const bool ok = QueryFullProcessImageNameW(process, 0, path.data(), &size);
        CloseHandle(process);
        if (!ok)
            return {};
        path.resize(size);
        return win32::toUtf8(path);
    }

    std::unique_ptr<ProcessHandle> open(uint32_t pid, Rights rights, int *error) override
    {
        DWORD access = PROCESS_QUERY_INFORMATION | PROCESS_VM_READ;
        if (rights == ReadWrite)
            access |= PROCESS_VM_WRITE | PROCESS_VM_OPERATION;
        HANDLE handle = pid ? OpenProcess(access, FALSE, pid) : nullptr;
        if (!handle) {
            if (error)
                *error = pid ? int(GetLastError()) : int(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        if (error)
            *error = 0;
        return std::make_unique<Win32Process>(pid, handle);
    }
};

} // namespace

std::string win32::errorText(DWORD code)
{
    wchar_t *buffer = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    std::wstring text = n && buffer ? std::wstring(buffer, n) : std::wstring();
    if (buffer)
        LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' || text.back() == L'.'))
        text.pop_back();
    return text.empty() ? "error " + std::to_string(code) : win32::toUtf8(text) + " (" + std::to_string(code) + ")";
}

std::string win32::toUtf8(const std::wstring &text)
{
    if (text.empty())
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring win32::fromUtf8(const std::string &text)
{
    if (text.empty())
        return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring out(size_t(n > 0 ? n : 0), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n);
    return out;
}

ProcessAccess &ProcessAccess::system()
{
    static Win32ProcessAccess access;
    return access;
}

} // namespace platform
