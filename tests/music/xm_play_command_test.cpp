#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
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

    // Starts the tool with standard input from /dev/null and standard error
    // into errors_.
    pid_t start(const std::vector<std::string>& arguments) {
        const pid_t child = fork();
        if (child == 0) {
            const int input = open("/dev/null", O_RDONLY);
            dup2(input, STDIN_FILENO);
            const int errors = open(errors_.path().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0600);
            dup2(errors, STDERR_FILENO);
            std::vector<char*> argv{const_cast<char*>(MIRAVEL_XM_TOOL), const_cast<char*>("play")};
            for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            execv(MIRAVEL_XM_TOOL, argv.data());
            _exit(127);
        }
        return child;
    }

    // The exit status; -1 for a child that did not exit by itself (killed
    // after the bound that keeps a broken build from hanging).
    static int exitStatus(pid_t child) {
        int status = 0;
        if (!eventually([&] { return waitpid(child, &status, WNOHANG) == child; })) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string errors() const {
        std::ifstream in(errors_.path());
        return {std::istreambuf_iterator<char>(in), {}};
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
    miravel::testing::TemporaryFile errors_{"play-command.err"};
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

TEST_F(XmPlayCommand, AFileThatIsNoModuleAndAMissingDeviceFailEachInItsOwnWay) {
    EXPECT_EQ(exitStatus(start({"/nonexistent/song.xm"})), 1);
    EXPECT_NE(errors().find("cannot read /nonexistent/song.xm: "), std::string::npos) << errors();
    const miravel::testing::TemporaryFile zeros("zeros.xm");
    std::ofstream(zeros.path(), std::ios::binary) << std::string(400, '\0');
    EXPECT_EQ(exitStatus(start({zeros.path().string()})), 1);
    EXPECT_NE(errors().find("not a playable module: "), std::string::npos) << errors();
    EXPECT_EQ(exitStatus(start({})), 2);

    const miravel::testing::ScopedEnvironment driver("SDL_AUDIODRIVER", "no-such-driver");
    EXPECT_EQ(exitStatus(start({module_.path().string()})), 3);
    EXPECT_NE(errors().find("miravel-xm: no sound device: "), std::string::npos) << errors();
    EXPECT_GT(errors().size(), std::string("miravel-xm: no sound device: \n").size())
        << "with the sound system's reason";
}

// A FIFO as the disk driver's file: opening the device waits for a reader,
// as it waits on a stopped sound server.
class XmPlayOnAFifo : public XmPlayCommand {
protected:
    void SetUp() override {
        XmPlayCommand::SetUp();
        std::string pattern = (std::filesystem::temp_directory_path() / "miravel-play-XXXXXX").string();
        folder_ = mkdtemp(pattern.data());
        ASSERT_EQ(mkfifo(fifo().c_str(), 0600), 0);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::filesystem::path fifo() const { return folder_ / "device"; }

    std::filesystem::path folder_;
    miravel::testing::ScopedEnvironment diskDriver_{"SDL_AUDIODRIVER", "disk"};
};

TEST_F(XmPlayOnAFifo, AnInterruptEndsItWhileTheDeviceIsStillOpening) {
    const miravel::testing::ScopedEnvironment file("SDL_DISKAUDIOFILE", fifo().string());
    for (const int signal : {SIGINT, SIGTERM}) {
        const pid_t child = start({module_.path().string()});
        ASSERT_TRUE(eventually([&] { return catchesInterrupts(child); }));
        kill(child, signal);
        EXPECT_EQ(exitStatus(child), 0) << "signal " << signal;
    }
}

TEST_F(XmPlayOnAFifo, SaysWhenTheDeviceIsLostAndWhenItIsBack) {
    const miravel::testing::ScopedEnvironment file("SDL_DISKAUDIOFILE", fifo().string());
    // Listens until `enough` says so, then goes away: the device is lost. A
    // device the player has not closed yet may be the first to write and
    // then close: the listener waits on for the next one.
    const auto listen = [&](const auto& enough) {
        const int reader = open(fifo().c_str(), O_RDONLY | O_CLOEXEC);
        std::vector<char> chunk(4096);
        int chunks = 0;
        eventually([&] {
            if (::read(reader, chunk.data(), chunk.size()) > 0) ++chunks;
            else std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return enough(chunks);
        });
        close(reader);
    };
    const auto said = [&](const char* text) { return errors().find(text) != std::string::npos; };
    const pid_t child = start({module_.path().string()});
    listen([](int chunks) { return chunks >= 20; });
    ASSERT_TRUE(eventually([&] { return said("sound device lost"); })) << errors();
    listen([&](int chunks) { return chunks >= 20 && said("sound device back"); });
    EXPECT_TRUE(said("sound device back")) << errors();
    kill(child, SIGTERM);
    EXPECT_EQ(exitStatus(child), 0);
}

}  // namespace
