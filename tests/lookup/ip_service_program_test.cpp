// The installed program itself: started on a free port, asked, and stopped by
// a signal, as a service manager would.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>
#include <httplib.h>

extern char** environ;

namespace {

TEST(IpServiceProgram, ServesOnTheGivenPortAndStopsCleanlyOnSigterm) {
    int output[2];
    ASSERT_EQ(::pipe(output), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    const std::string program = MIRAVEL_IP_SERVICE_PROGRAM;
    char* arguments[] = {const_cast<char*>(program.c_str()), const_cast<char*>("--port"), const_cast<char*>("0"),
                         nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, arguments, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);

    // "Escuchando en 127.0.0.1:<port>"
    FILE* lines = ::fdopen(output[0], "r");
    char line[256] = {};
    const bool started = std::fgets(line, sizeof line, lines) != nullptr;
    std::fclose(lines);
    const std::string announced = line;
    const auto colon = announced.rfind(':');
    const int port = started && colon != std::string::npos ? std::stoi(announced.substr(colon + 1)) : -1;
    EXPECT_TRUE(announced.starts_with("Escuchando en 127.0.0.1:")) << announced;

    if (port > 0) {
        httplib::Client client("127.0.0.1", port);
        auto reply = client.Get("/ip/");
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->body, "127.0.0.1");
    }
    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
