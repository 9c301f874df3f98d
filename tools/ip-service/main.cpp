#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>

#include "ip_service.h"

int main(int argc, char** argv) {
    std::string error;
    const auto options = miravel::ipservice::parseOptions({argv + 1, argv + argc}, error);
    if (!options) {
        if (!error.empty()) std::cerr << error << "\n";
        (error.empty() ? std::cout : std::cerr) << miravel::ipservice::usage();
        return error.empty() ? 0 : 2;
    }
    // The server's threads inherit this mask, so only the waiter below sees
    // the stop signals and can stop the server outside a signal handler.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    miravel::ipservice::IpService service(*options);
    const int port = service.bind();
    if (port < 0) {
        std::cerr << "No se puede escuchar en " << options->listenAddress << ":" << options->port << "\n";
        return 1;
    }
    std::cout << "Escuchando en " << options->listenAddress << ":" << port << std::endl;
    std::atomic<bool> serveEnded{false};
    std::thread waiter([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        // A stop before the server is serving would be lost.
        while (!service.isServing() && !serveEnded) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        service.stop();
    });
    const bool served = service.serve();
    serveEnded = true;
    if (!served) pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    return served ? 0 : 1;
}
