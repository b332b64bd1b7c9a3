#include "devserver.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <thread>

namespace {
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }

bool isHex(const std::string &text)
{
    return !text.empty() && text.size() <= 16 && text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}
}

int main(int argc, char **argv)
{
    int port = 8888;
    std::string host = "127.0.0.1";
    // The code offsets of the demo trading programs, as they print them at start.
    std::string tdxOffset, thsOffset;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--port") && i + 1 < argc)
            port = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--host") && i + 1 < argc)
            host = argv[++i];
        else if (!std::strcmp(argv[i], "--tdx-offset") && i + 1 < argc && isHex(argv[i + 1]))
            tdxOffset = argv[++i];
        else if (!std::strcmp(argv[i], "--ths-offset") && i + 1 < argc && isHex(argv[i + 1]))
            thsOffset = argv[++i];
        else {
            std::cerr << "usage: velarix-devserver [--port N] [--host ADDR] [--tdx-offset HEX] [--ths-offset HEX]\n";
            return 2;
        }
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    DevServer server;
    addDemoTradingVersions(server, tdxOffset, thsOffset);
    if (!server.start(port, host)) {
        std::cerr << "cannot listen on " << host << ":" << port << "\n";
        return 1;
    }
    const DevUser &demo = server.demoUser();
    std::cout << "velarix-devserver listening on " << server.baseUrl() << "\n"
              << "demo account: e-mail " << demo.email << ", user name " << demo.username
              << ", password " << demo.password << "\n"
              << "demo access key: " << demo.apiKey << "\n";
    if (!tdxOffset.empty() || !thsOffset.empty())
        std::cout << "demo trading programs: version \"演示版\" at offset " << (tdxOffset.empty() ? "-" : tdxOffset)
                  << " (通达信) and " << (thsOffset.empty() ? "-" : thsOffset) << " (同花顺), chosen for the demo account\n";
    std::cout << std::flush;
    while (!g_stop)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server.stop();
    return 0;
}
