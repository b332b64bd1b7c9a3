// What the linkage code relies on from the plain platform part, checked against the fake
// trading programs on the system this is built for (X11 on Linux, Win32 under Wine).

#include "childprocess.h"
#include "contract.h"

#include "platform/processaccess.h"
#include "platform/windowsystem.h"

#include <chrono>
#include <cstring>

using namespace platform;
using contract::ChildProcess;

namespace {

const ProcessEntry *findPid(const std::vector<ProcessEntry> &list, uint32_t pid)
{
    for (const ProcessEntry &e : list)
        if (e.pid == pid)
            return &e;
    return nullptr;
}

const WindowInfo *findWindow(const std::vector<WindowInfo> &list, uint64_t id)
{
    for (const WindowInfo &w : list)
        if (w.id == id)
            return &w;
    return nullptr;
}

std::string readText(ProcessHandle &process, uint64_t address, size_t size)
{
    std::string text(size, '\0');
    text.resize(process.read(address, text.data(), size));
    return text;
}

void start(ChildProcess &child, const std::string &name)
{
    EXPECT_TRUE_WHY(child.start(name), name + " did not start");
}

} // namespace

CONTRACT_CASE(listsTheProgramsWithNamesAndPaths)
{
    ChildProcess tdx, ths;
    start(tdx, "tdxw.exe");
    start(ths, "hexin.exe");
    std::vector<ProcessEntry> list;
    EXPECT_TRUE(ProcessAccess::system().listProcesses(list));
    const ProcessEntry *t = findPid(list, tdx.pid());
    const ProcessEntry *h = findPid(list, ths.pid());
    EXPECT_TRUE(t && h);
    EXPECT_EQ(asciiLower(t->name), std::string("tdxw.exe"));
    EXPECT_EQ(asciiLower(h->name), std::string("hexin.exe"));
    const std::string path = ProcessAccess::system().executablePath(tdx.pid());
    EXPECT_TRUE_WHY(contract::endsWithNoCase(path, "fixtures/tdxw.exe") ||
                        contract::endsWithNoCase(path, "fixtures\\tdxw.exe"),
                    path);
    EXPECT_EQ(ProcessAccess::system().executablePath(0x7ffffff0u), std::string());
}

CONTRACT_CASE(opensOnlyWhatExists)
{
    int error = 0;
    EXPECT_TRUE(!ProcessAccess::system().open(0x7ffffff0u, ProcessAccess::ReadOnly, &error));
    EXPECT_TRUE(error != 0);
    EXPECT_TRUE(!ProcessAccess::system().open(0, ProcessAccess::ReadOnly, &error));
}

CONTRACT_CASE(readsTheCodeAtItsOffsetFromTheModule)
{
    ChildProcess tdx;
    start(tdx, "tdxw.exe");
    auto process = ProcessAccess::system().open(tdx.pid(), ProcessAccess::ReadOnly);
    EXPECT_TRUE(process);
    EXPECT_TRUE(process->bitness() == Bitness::Bits64);
    const uint64_t base = process->moduleBase("VIEWTHEM64.DLL"); // names compare without case
    EXPECT_TRUE(base != 0);
    EXPECT_EQ(process->moduleBase("nosuchmodule.dll"), uint64_t(0));
    EXPECT_EQ(readText(*process, base + tdx.offset(), 6), std::string("000001"));
    tdx.send("code 600519");
    EXPECT_TRUE(!tdx.waitFor("code", 5000).empty());
    EXPECT_EQ(readText(*process, base + tdx.offset(), 6), std::string("600519"));
}

CONTRACT_CASE(followsAPointerInTheMainModule)
{
    ChildProcess ths;
    start(ths, "hexin.exe");
    auto process = ProcessAccess::system().open(ths.pid(), ProcessAccess::ReadOnly);
    EXPECT_TRUE(process);
    const uint64_t base = process->moduleBase("hexin.exe");
    EXPECT_TRUE(base != 0);
    uint32_t pointer = 0;
    EXPECT_EQ(process->read(base + ths.offset(), &pointer, sizeof pointer), sizeof pointer);
    EXPECT_TRUE(pointer != 0);
    EXPECT_EQ(readText(*process, pointer, 7), std::string("\x21" "000001"));
}

CONTRACT_CASE(writesReadsBackAllocatesAndReleases)
{
    ChildProcess ths;
    start(ths, "hexin.exe");
    auto process = ProcessAccess::system().open(ths.pid(), ProcessAccess::ReadWrite);
    EXPECT_TRUE(process);
    const uint64_t block = process->allocate(64);
    EXPECT_TRUE_WHY(block != 0, process->lastErrorText());
    EXPECT_EQ(readText(*process, block, 8), std::string(8, '\0')); // zero-filled
    const char record[] = "\x11" "600519";
    EXPECT_EQ(process->write(block, record, 7), size_t(7));
    EXPECT_EQ(readText(*process, block, 7), std::string(record, 7));
    EXPECT_TRUE_WHY(process->release(block, 64), process->lastErrorText());
    if (!contract::underWine()) {
        // Wine reads another process's memory through the host system, which still sees
        // the released pages: there the read succeeds.
        char byte = 0;
        EXPECT_EQ(process->read(block, &byte, 1), size_t(0)); // gone with the release
        EXPECT_TRUE(process->lastError() != 0);
        EXPECT_TRUE(!process->lastErrorText().empty());
    }
    // A failed read says why, on every system.
    char byte = 0;
    EXPECT_EQ(process->read(0, &byte, 1), size_t(0));
    EXPECT_TRUE(process->lastError() != 0);
    EXPECT_TRUE(!process->lastErrorText().empty());
}

CONTRACT_CASE(listsTheWindowOfAnotherProcess)
{
    ChildProcess tdx;
    start(tdx, "tdxw.exe");
    std::vector<WindowInfo> windows;
    EXPECT_TRUE(WindowSystem::system().topLevelWindows(windows));
    const WindowInfo *w = findWindow(windows, tdx.window());
    EXPECT_TRUE(w);
    EXPECT_EQ(w->title, std::string("通达信金融终端"));
    EXPECT_EQ(w->className, std::string("TdxW_MainFrame_Class"));
    EXPECT_EQ(w->pid, tdx.pid());
    EXPECT_TRUE(w->visible);
    tdx.send("hide");
    EXPECT_TRUE(!tdx.waitFor("hidden", 5000).empty());
    // A window manager gives a withdrawn window back to the desktop a moment later.
    bool hidden = false;
    for (int i = 0; i < 200 && !hidden; ++i) {
        EXPECT_TRUE(WindowSystem::system().topLevelWindows(windows));
        w = findWindow(windows, tdx.window());
        hidden = w && !w->visible;
        if (!hidden)
            contract::pauseMs(10);
    }
    EXPECT_TRUE(hidden);
}

CONTRACT_CASE(registeredMessageIsAnswered)
{
    ChildProcess tdx;
    start(tdx, "tdxw.exe");
    const uint32_t stock = WindowSystem::system().registerMessage("Stock");
    EXPECT_TRUE(stock != 0);
    EXPECT_EQ(WindowSystem::system().registerMessage("Stock"), stock);
    EXPECT_EQ(WindowSystem::system().registerMessage(""), uint32_t(0));
    uint64_t result = 0;
    EXPECT_TRUE(WindowSystem::system().sendMessage(tdx.window(), stock, 6000002, 0, 2000, &result) ==
                SendStatus::Answered);
    EXPECT_EQ(result, uint64_t(1));
    EXPECT_EQ(tdx.waitFor("stock", 2000), std::string("stock 6000002 000002"));
}

CONTRACT_CASE(recordWrittenIntoTheProgramIsTakenByItsMessage)
{
    ChildProcess ths;
    start(ths, "hexin.exe");
    auto process = ProcessAccess::system().open(ths.pid(), ProcessAccess::ReadWrite);
    EXPECT_TRUE(process);
    const uint64_t block = process->allocate(16);
    EXPECT_TRUE(block != 0);
    const char record[] = "\x11" "600519";
    EXPECT_EQ(process->write(block, record, 7), size_t(7));
    uint64_t result = 0;
    EXPECT_TRUE(WindowSystem::system().sendMessage(ths.window(), 0x490, 0, block, 2000, &result) ==
                SendStatus::Answered);
    EXPECT_EQ(result, uint64_t(1));
    EXPECT_TRUE(!ths.waitFor("record 11 600519", 2000).empty());
    EXPECT_TRUE(process->release(block, 16));
}

CONTRACT_CASE(hungWindowTimesOut)
{
    ChildProcess decoy;
    start(decoy, "decoy");
    decoy.send("hang 1500");
    EXPECT_TRUE(!decoy.waitFor("hanging", 5000).empty());
    const auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(WindowSystem::system().sendMessage(decoy.window(), 0x401, 0, 0, 200) == SendStatus::TimedOut);
    const auto took = std::chrono::steady_clock::now() - before;
    EXPECT_TRUE(took < std::chrono::milliseconds(1000));
    // A broadcast keeps to its budget too, however many windows there are.
    const auto broadcastStart = std::chrono::steady_clock::now();
    std::vector<uint64_t> answered;
    WindowSystem::system().broadcastMessage(0x402, 0, 0, 200, &answered);
    EXPECT_TRUE(std::chrono::steady_clock::now() - broadcastStart < std::chrono::milliseconds(1000));
    for (uint64_t id : answered)
        EXPECT_TRUE(id != decoy.window());
    EXPECT_TRUE(!decoy.waitFor("awake", 5000).empty());
    EXPECT_TRUE(WindowSystem::system().sendMessage(decoy.window(), 0x403, 0, 0, 2000) == SendStatus::Answered);
}

CONTRACT_CASE(broadcastListsWhoAnswered)
{
    ChildProcess tdx, ths;
    start(tdx, "tdxw.exe");
    start(ths, "hexin.exe");
    std::vector<uint64_t> answered;
    EXPECT_TRUE(WindowSystem::system().broadcastMessage(0x404, 0, 0, 3000, &answered));
    bool sawTdx = false, sawThs = false;
    for (uint64_t id : answered) {
        sawTdx = sawTdx || id == tdx.window();
        sawThs = sawThs || id == ths.window();
    }
    EXPECT_TRUE(sawTdx && sawThs);
}

CONTRACT_CASE(sendToAGoneWindowFails)
{
    uint64_t window = 0;
    {
        ChildProcess decoy;
        start(decoy, "decoy");
        window = decoy.window();
    }
    EXPECT_TRUE(WindowSystem::system().sendMessage(window, 0x405, 0, 0, 500) == SendStatus::Failed);
}

int main(int argc, char **argv)
{
    return contract::run(argc, argv);
}
