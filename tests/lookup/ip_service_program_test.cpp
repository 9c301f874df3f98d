// The installed program itself: started on a free port, asked, attacked and
// stopped by a signal, as a service manager would.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ip_service_test_client.h"

extern char** environ;

namespace {

using miravel::ipservice::testing::Connection;
using miravel::ipservice::testing::get;
using miravel::ipservice::testing::request;

class ServiceProcess {
public:
    ServiceProcess() {
        int output[2];
        if (::pipe(output) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, output[0]);
        const std::string program = MIRAVEL_IP_SERVICE_PROGRAM;
        char* arguments[] = {const_cast<char*>(program.c_str()), const_cast<char*>("--port"), const_cast<char*>("0"),
                             nullptr};
        const bool spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, arguments, environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(output[1]);
        if (!spawned) {
            ::close(output[0]);
            pid_ = -1;
            return;
        }
        // "Escuchando en 127.0.0.1:<port>"
        FILE* lines = ::fdopen(output[0], "r");
        char line[256] = {};
        const bool started = std::fgets(line, sizeof line, lines) != nullptr;
        std::fclose(lines);
        announced_ = line;
        const auto colon = announced_.rfind(':');
        if (started && colon != std::string::npos) port_ = std::stoi(announced_.substr(colon + 1));
    }
    ~ServiceProcess() {
        if (pid_ > 0 && !exitStatus_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    int port() const { return port_; }
    const std::string& announced() const { return announced_; }

    // The process's peak resident memory so far (VmHWM), in KiB.
    long peakKiB() const {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
        }
        return -1;
    }

    // Sends the signal and waits for the end; the exit status, or nothing if
    // the process still runs after a generous guard (then it is killed).
    std::optional<int> stopWith(int signal) {
        ::kill(pid_, signal);
        for (int i = 0; i < 3000; ++i) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) return exitStatus_ = status;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::nullopt;
    }

private:
    pid_t pid_ = -1;
    int port_ = -1;
    std::string announced_;
    std::optional<int> exitStatus_;
};

bool exitedCleanly(const std::optional<int>& status) {
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

TEST(IpServiceProgram, ServesOnTheGivenPortAndStopsCleanlyOnSigterm) {
    ServiceProcess service;
    EXPECT_TRUE(service.announced().starts_with("Escuchando en 127.0.0.1:")) << service.announced();
    ASSERT_GT(service.port(), 0);
    const auto reply = get(service.port(), "/ip/");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->body, "127.0.0.1");
    EXPECT_TRUE(exitedCleanly(service.stopWith(SIGTERM)));
}

TEST(IpServiceProgram, SlowClientsCrowdNoOneOutAndSignalsStillEndIt) {
    for (const int signal : {SIGTERM, SIGINT}) {
        ServiceProcess service;
        ASSERT_GT(service.port(), 0);
        // Each sends part of a head and then waits, as a client dripping its
        // head a byte at a time does; far more of them than the service has
        // threads.
        std::vector<std::unique_ptr<Connection>> slow;
        for (int i = 0; i < 300; ++i) {
            slow.push_back(std::make_unique<Connection>(service.port()));
            slow.back()->send("GET /ip/ HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Goteo: a");
        }
        for (const auto& connection : slow) connection->send("a");
        const auto reply = get(service.port(), "/ip/");
        ASSERT_TRUE(reply) << "signal " << signal;
        EXPECT_EQ(reply->body, "127.0.0.1");
        EXPECT_TRUE(exitedCleanly(service.stopWith(signal))) << "signal " << signal;
    }
}

TEST(IpServiceProgram, ABodyOf100MBIsRefusedWithoutBeingRead) {
    ServiceProcess service;
    ASSERT_GT(service.port(), 0);
    constexpr std::size_t kBodyBytes = 100u << 20;
    Connection connection(service.port());
    ASSERT_TRUE(connection.send(
        "GET /ip/ HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(kBodyBytes) + "\r\n\r\n"));
    const auto reply = connection.readReply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 413);
    // The client pushes its body regardless; the service has stopped reading.
    const std::string chunk(1 << 20, '0');
    std::size_t sent = 0;
    while (sent < kBodyBytes && connection.send(chunk)) sent += chunk.size();
    EXPECT_LT(sent, kBodyBytes);
    EXPECT_LT(service.peakKiB(), 64 * 1024);
    EXPECT_GT(service.peakKiB(), 0);
    EXPECT_TRUE(exitedCleanly(service.stopWith(SIGTERM)));
}

}  // namespace
