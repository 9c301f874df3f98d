#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/audio_test_support.h"
#include "xm_writer.h"

// `miravel-xm play` without a terminal: it plays until the song ends under
// --no-loop or until SIGINT or SIGTERM, and leaves through the player's stop
// with status 0 either way.
namespace {

using miravel::testing::eventually;

class XmPlayCommand : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream(module_.path(), std::ios::binary)
            .write(reinterpret_cast<const char*>(song_.data()), static_cast<std::streamsize>(song_.size()));
    }

    // Starts the tool with standard input from /dev/null.
    pid_t start(const std::vector<std::string>& arguments) {
        const pid_t child = fork();
        if (child == 0) {
            const int input = open("/dev/null", O_RDONLY);
            dup2(input, STDIN_FILENO);
            std::vector<char*> argv{const_cast<char*>(MIRAVEL_XM_TOOL), const_cast<char*>("play")};
            for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            execv(MIRAVEL_XM_TOOL, argv.data());
            _exit(127);
        }
        return child;
    }

    static int exitStatus(pid_t child) {
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Whether the child catches SIGINT and SIGTERM yet, from the caught
    // signals mask in /proc.
    static bool catchesInterrupts(pid_t child) {
        std::ifstream status("/proc/" + std::to_string(child) + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("SigCgt:", 0) != 0) continue;
            const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
            const unsigned long long wanted = (1ull << (SIGINT - 1)) | (1ull << (SIGTERM - 1));
            return (caught & wanted) == wanted;
        }
        return false;
    }

    miravel::testing::ScopedEnvironment driver_{"SDL_AUDIODRIVER", "dummy"};
    miravel::testing::TemporaryFile module_{"play-command.xm"};
    std::vector<std::uint8_t> song_ = miravel::testing::writeXm(miravel::testing::busySong(2, 4));
};

TEST_F(XmPlayCommand, PlaysToTheSongsEndUnderNoLoop) {
    EXPECT_EQ(exitStatus(start({module_.path().string(), "--no-loop"})), 0);
}

TEST_F(XmPlayCommand, AnInterruptEndsALoopingSong) {
    for (const int signal : {SIGINT, SIGTERM}) {
        const pid_t child = start({module_.path().string()});
        ASSERT_TRUE(eventually([&] { return catchesInterrupts(child); }));
        kill(child, signal);
        EXPECT_EQ(exitStatus(child), 0) << "signal " << signal;
    }
}

TEST_F(XmPlayCommand, AFileThatIsNoModuleFails) {
    EXPECT_EQ(exitStatus(start({"/nonexistent/song.xm"})), 1);
    EXPECT_EQ(exitStatus(start({})), 2);
}

}  // namespace
