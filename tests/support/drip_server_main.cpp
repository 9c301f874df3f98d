// A loopback web service for the desktop checks of the lookup: it prints
// "port N" once it listens on 127.0.0.1, then "request PATH" for every request
// it receives, and runs until SIGINT or SIGTERM.
//
//   /ip/, /ip/HostName.php             answer at once
//   /drip/ip/, /drip/ip/HostName.php   drip their answer, one byte every 500 ms
//   /fail/ip/                          answer with status 500
#include <signal.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <map>
#include <string>
#include <thread>

#include "support/loopback_http_server.h"

namespace {

std::atomic<bool> stopping{false};

extern "C" void stop(int) { stopping = true; }

}  // namespace

int main() {
    using miravel::testing::LoopbackHttpServer;
    signal(SIGINT, stop);
    signal(SIGTERM, stop);
    LoopbackHttpServer server;
    const std::chrono::milliseconds drip(500);
    server.serve("/ip/", {.body = "198.51.100.1"});
    server.serve("/ip/HostName.php", {.body = "primario.example"});
    server.serve("/drip/ip/", {.body = "198.51.100.1", .dripEvery = drip});
    server.serve("/drip/ip/HostName.php", {.body = "primario.example", .dripEvery = drip});
    server.serve("/fail/ip/", {.status = 500, .body = "fallo"});
    std::cout << "port " << server.port() << std::endl;
    std::map<std::string, int> reported;
    int total = 0;
    while (!stopping) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (server.requests() == total) continue;
        total = server.requests();
        for (const char* path : {"/ip/", "/ip/HostName.php", "/drip/ip/", "/drip/ip/HostName.php", "/fail/ip/"}) {
            for (int& seen = reported[path]; seen < server.requests(path); ++seen) {
                std::cout << "request " << path << std::endl;
            }
        }
    }
}
