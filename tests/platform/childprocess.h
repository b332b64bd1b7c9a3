#pragma once

// A fake trading program run by a contract test: started with pipes on stdin and stdout,
// driven by command lines, read line by line with a time-out.

#include <cstdint>
#include <string>
#include <vector>

namespace contract {

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // Starts <folder of this test>/fixtures/<name> and waits for its "ready" line.
    bool start(const std::string &name, const std::vector<std::string> &arguments = {});
    void send(const std::string &line);
    // The next line that starts with prefix (others are skipped); empty after timeoutMs.
    std::string waitFor(const std::string &prefix, int timeoutMs);
    // A field "key=value" of the ready line.
    std::string field(const std::string &key) const;
    uint32_t pid() const { return m_pid; }
    uint64_t window() const { return std::stoull(field("window")); }
    uint64_t offset() const { return std::stoull(field("offset"), nullptr, 16); }
    void stop();

private:
    bool readLine(std::string &line, int timeoutMs);

    uint32_t m_pid = 0;
    std::string m_ready;
    std::string m_pending;
    intptr_t m_in = -1;     // our end of its stdin
    intptr_t m_out = -1;    // our end of its stdout
    intptr_t m_process = -1;
};

// Folder of the running test program, with a trailing separator.
std::string programFolder();
void pauseMs(int ms);
// True for a Windows build running under Wine.
bool underWine();
// Case-insensitive "ends with", as executable names and paths compare.
bool endsWithNoCase(const std::string &text, const std::string &tail);

} // namespace contract
