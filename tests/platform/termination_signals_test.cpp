#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/wave_output.h"
#include "support/audio_test_support.h"

// SIGINT and SIGTERM end the program through its windows' own unloading, also
// while the about window plays music; the sound device leaves them alone.
namespace {

using miravel::testing::eventually;

// The probe program, its standard output read line by line. Every wait is
// bounded only so that a broken build fails instead of hanging.
class Probe {
public:
    explicit Probe(const char* mode, bool ignoringInterrupts = false) {
        int output[2];
        if (pipe(output) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            // Whatever this test was started with (a background job ignores
            // SIGINT), the probe starts as a program run from a terminal does.
            signal(SIGINT, ignoringInterrupts ? SIG_IGN : SIG_DFL);
            signal(SIGTERM, SIG_DFL);
            dup2(output[1], STDOUT_FILENO);
            close(output[0]);
            close(output[1]);
            execl(MIRAVEL_TERMINATION_PROBE, MIRAVEL_TERMINATION_PROBE, mode, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(output[1]);
        output_ = output[0];
    }
    ~Probe() {
        if (pid_ > 0 && !status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (output_ >= 0) close(output_);
    }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    // Reads until a line equal to `line` came, or the output ended.
    bool waitForLine(const std::string& line) {
        for (int attempt = 0; attempt < 600; ++attempt) {
            const auto end = text_.find(line + "\n");
            if (end != std::string::npos && (end == 0 || text_[end - 1] == '\n')) return true;
            pollfd readable{output_, POLLIN, 0};
            if (poll(&readable, 1, 100) <= 0) continue;
            char chunk[256];
            const ssize_t count = read(output_, chunk, sizeof chunk);
            if (count <= 0) return false;
            text_.append(chunk, static_cast<std::size_t>(count));
        }
        return false;
    }

    void send(int signalNumber) const { kill(pid_, signalNumber); }

    // Whether the signal is set in any of the probe's signal masks in /proc
    // named by `fields` ("SigPnd:", "SigCgt:" ...).
    bool inMask(int signalNumber, std::initializer_list<std::string_view> fields) const {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        const unsigned long long bit = 1ull << (signalNumber - 1);
        for (std::string line; std::getline(status, line);) {
            for (const std::string_view field : fields) {
                if (line.starts_with(field) && (std::stoull(line.substr(field.size()), nullptr, 16) & bit)) return true;
            }
        }
        return false;
    }
    // Whether a signal sent to the probe has reached its handler.
    bool delivered(int signalNumber) const { return !inMask(signalNumber, {"SigPnd:", "ShdPnd:"}); }

    // The wait status once the probe has ended.
    std::optional<int> ended() {
        const bool done = eventually([&] {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
            status_ = status;
            return true;
        });
        if (!done) return std::nullopt;
        return status_;
    }

    const std::string& text() const { return text_; }

private:
    pid_t pid_ = -1;
    int output_ = -1;
    std::string text_;
    std::optional<int> status_;
};

TEST(TerminationSignals, EndTheProgramThroughTheAboutWindowsUnloadAndThePlayersStop) {
    for (const int signalNumber : {SIGTERM, SIGINT}) {
        Probe probe("--run");
        ASSERT_TRUE(probe.waitForLine("ready")) << probe.text();
        ASSERT_TRUE(probe.waitForLine("playing")) << "the about window started no music:\n" << probe.text();
        probe.send(signalNumber);
        const auto status = probe.ended();
        ASSERT_TRUE(status) << "signal " << signalNumber << " did not end the program:\n" << probe.text();
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "signal " << signalNumber;
        probe.waitForLine("left the event loop");
        EXPECT_EQ(probe.text(), "playing\nready\nstopped\nabout window closed\nleft the event loop\n")
            << "signal " << signalNumber;
    }
}

TEST(TerminationSignals, ASecondSignalEndsAProgramWhoseWindowThreadIsBlocked) {
    Probe probe("--block");
    ASSERT_TRUE(probe.waitForLine("ready")) << probe.text();
    probe.send(SIGTERM);
    ASSERT_TRUE(eventually([&] { return probe.delivered(SIGTERM); }));
    probe.send(SIGTERM);
    const auto status = probe.ended();
    ASSERT_TRUE(status) << "a second SIGTERM did not end the program";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM);
}

TEST(TerminationSignals, AnInterruptIgnoredFromTheStartStaysIgnored) {
    Probe probe("--run", true);
    ASSERT_TRUE(probe.waitForLine("ready")) << probe.text();
    EXPECT_TRUE(probe.inMask(SIGINT, {"SigIgn:"}));
    EXPECT_FALSE(probe.inMask(SIGINT, {"SigCgt:"}));
    EXPECT_TRUE(probe.inMask(SIGTERM, {"SigCgt:"}));
}

TEST(TerminationSignals, AnOpenSoundDeviceLeavesTheirHandlingAlone) {
    const miravel::testing::ScopedEnvironment driver("SDL_AUDIODRIVER", "dummy");
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigaction(SIGINT, &defaultAction, nullptr);
    sigaction(SIGTERM, &defaultAction, nullptr);
    miravel::platform::WaveOutput device;
    ASSERT_TRUE(device.open());
    for (const int signalNumber : {SIGINT, SIGTERM}) {
        struct sigaction current {};
        sigaction(signalNumber, nullptr, &current);
        EXPECT_EQ(current.sa_handler, SIG_DFL) << "signal " << signalNumber;
    }
    device.close();
}

}  // namespace
