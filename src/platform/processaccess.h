#pragma once

// Access to other processes: listing, 32/64-bit, module bases, memory reads and writes,
// and memory blocks allocated inside them. Plain C++17 so the fixtures and tools can use it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct ProcessEntry {
    uint32_t pid = 0;
    std::string name; // file name of the executable, as the system reports it
};

enum class Bitness { Unknown, Bits32, Bits64 };

// An open process. Destroying it closes it; nothing stays open behind it.
class ProcessHandle {
public:
    virtual ~ProcessHandle() = default;
    virtual uint32_t pid() const = 0;
    virtual Bitness bitness() = 0;
    // Load address of the module of that file name (case-insensitive): its lowest mapping. 0: none.
    virtual uint64_t moduleBase(const std::string &moduleName) = 0;
    // Both return the number of bytes transferred; on a short count lastError() tells why.
    virtual size_t read(uint64_t address, void *buffer, size_t size) = 0;
    virtual size_t write(uint64_t address, const void *data, size_t size) = 0;
    // A zero-filled read-write block inside the process; 0 on failure.
    virtual uint64_t allocate(size_t size) = 0;
    virtual bool release(uint64_t address, size_t size) = 0;
    // errno-style number of the last failure, and a sentence for developers.
    virtual int lastError() const = 0;
    virtual std::string lastErrorText() const = 0;
};

class ProcessAccess {
public:
    enum Rights { ReadOnly, ReadWrite };

    virtual ~ProcessAccess() = default;
    // False when the process list cannot be taken at all.
    virtual bool listProcesses(std::vector<ProcessEntry> &out) = 0;
    // Full path of the executable; empty when it cannot be read.
    virtual std::string executablePath(uint32_t pid) = 0;
    // Null when the process does not exist or may not be opened; error holds why.
    virtual std::unique_ptr<ProcessHandle> open(uint32_t pid, Rights rights, int *error = nullptr) = 0;

    // The implementation of this system.
    static ProcessAccess &system();
};

// Lower-cased copy (ASCII only, as executable names are compared).
std::string asciiLower(std::string text);

} // namespace platform
