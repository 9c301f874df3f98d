#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>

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
    // Every open connection is a file: take all that the system allows us.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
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
    std::thread waiter([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        service.stop();
    });
    const bool served = service.serve();
    if (!served) {
        std::cerr << "No se puede servir en " << options->listenAddress << ":" << port << "\n";
        // The waiter takes SIGTERM in sigwait: this wakes it, it does not end it.
        pthread_kill(waiter.native_handle(), SIGTERM);  // NOLINT(bugprone-bad-signal-to-kill-thread)
    }
    waiter.join();
    return served ? 0 : 1;
}
