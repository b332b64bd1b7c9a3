#include "devserver.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <thread>

namespace {
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }
}

int main(int argc, char **argv)
{
    int port = 8888;
    std::string host = "127.0.0.1";
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--port") && i + 1 < argc)
            port = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--host") && i + 1 < argc)
            host = argv[++i];
        else {
            std::cerr << "usage: velarix-devserver [--port N] [--host ADDR]\n";
            return 2;
        }
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    DevServer server;
    if (!server.start(port, host)) {
        std::cerr << "cannot listen on " << host << ":" << port << "\n";
        return 1;
    }
    const DevUser &demo = server.demoUser();
    std::cout << "velarix-devserver listening on " << server.baseUrl() << "\n"
              << "demo account: e-mail " << demo.email << ", user name " << demo.username
              << ", password " << demo.password << "\n"
              << "demo access key: " << demo.apiKey << std::endl;
    while (!g_stop)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server.stop();
    return 0;
}
