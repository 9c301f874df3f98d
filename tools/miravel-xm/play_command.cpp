#include "commands.h"

#include "music/player.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace miravel::xmtool {

namespace {

volatile sig_atomic_t interrupted = 0;

void onInterrupt(int) { interrupted = 1; }

// SIGINT and SIGTERM are held back everywhere but in this thread's waits
// (the player's and SDL's threads start with them blocked), so an interrupt
// ends a wait at once and the waits can be long.
sigset_t waitingMask;

void catchInterrupts() {
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigset_t interrupts;
    sigemptyset(&interrupts);
    sigaddset(&interrupts, SIGINT);
    sigaddset(&interrupts, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &interrupts, &waitingMask);
    sigdelset(&waitingMask, SIGINT);
    sigdelset(&waitingMask, SIGTERM);
}

// Waits for the descriptors (none: only for the time or an interrupt).
int waitFor(pollfd* descriptors, nfds_t count, int timeoutMs) {
    const timespec timeout{timeoutMs / 1000, timeoutMs % 1000 * 1'000'000L};
    return ppoll(descriptors, count, &timeout, &waitingMask);
}

// Raw keys without echo for as long as it lives; the terminal's own settings
// come back when it goes, also after an interrupt. Ctrl-C still interrupts.
class RawTerminal {
public:
    RawTerminal() {
        if (tcgetattr(STDIN_FILENO, &saved_) != 0) return;
        termios raw = saved_;
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        active_ = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
    }
    ~RawTerminal() {
        if (active_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
    }
    RawTerminal(const RawTerminal&) = delete;
    RawTerminal& operator=(const RawTerminal&) = delete;

private:
    termios saved_{};
    bool active_ = false;
};

// Waits up to timeoutMs for a key; 0 when none came.
char readKey(int timeoutMs) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (waitFor(&input, 1, timeoutMs) <= 0 || (input.revents & POLLIN) == 0) return 0;
    char key = 0;
    return read(STDIN_FILENO, &key, 1) == 1 ? key : '\0';
}

// Exit statuses besides 0 and the usage's 2.
constexpr int kUnplayableFile = 1;
constexpr int kNoSoundDevice = 3;

bool songOver(const music::Player& player) { return player.state() == music::PlayerState::ended; }

// A device lost mid-song, as the status line and standard error say it.
std::string deviceLostText(const music::Player& player) {
    const auto error = player.deviceError();
    return "sound device lost (" + (error ? error->reason : std::string("no reason given")) +
           "), trying again every second";
}

void showStatus(const music::Player& player) {
    const music::HeardBlock heard = player.heard();
    const std::string_view title = player.title();
    const music::PlayerState state = player.state();
    const std::string note = state == music::PlayerState::paused             ? "  [paused]"
                             : state == music::PlayerState::waitingForDevice ? "  [" + deviceLostText(player) + "]"
                                                                             : "";
    std::printf("\r%-20.*s  order %3u  row %3u  %2u:%02u.%u  L %5u  R %5u%s\033[K", static_cast<int>(title.size()),
                title.data(), heard.order, heard.row, heard.elapsedMs / 60'000, heard.elapsedMs / 1'000 % 60,
                heard.elapsedMs / 100 % 10, heard.leftLevel, heard.rightLevel, note.c_str());
    std::fflush(stdout);
}

void playOnTerminal(music::Player& player) {
    RawTerminal raw;
    while (!interrupted && !songOver(player)) {
        showStatus(player);
        const char key = readKey(100);
        if (key == 'q' || key == 'Q') break;
        if (key == ' ') {
            player.state() == music::PlayerState::paused ? player.resume() : player.pause();
        }
    }
    std::printf("\n");
}

// Without a terminal the loss of the device and its return go to standard
// error, one line each, seen within half a second: the program wakes twice a
// second while it plays.
void playWithoutTerminal(music::Player& player) {
    bool away = false;
    while (!interrupted && !songOver(player)) {
        const bool waiting = player.state() == music::PlayerState::waitingForDevice;
        if (waiting != away) {
            if (waiting) std::fprintf(stderr, "miravel-xm: %s\n", deviceLostText(player).c_str());
            else std::fprintf(stderr, "miravel-xm: sound device back\n");
            away = waiting;
        }
        waitFor(nullptr, 0, 500);
    }
}

// Waits for the device's first answer: true once it plays, false when it
// failed to open (or an interrupt came first).
bool deviceOpened(const music::Player& player) {
    while (!interrupted && player.state() == music::PlayerState::waitingForDevice && !player.deviceError()) {
        waitFor(nullptr, 0, 20);
    }
    return player.state() != music::PlayerState::waitingForDevice;
}

}  // namespace

// miravel-xm play FILE [--no-loop]: plays a module on the default sound
// device. On a terminal it shows order, row, elapsed time and levels on one
// line, space pauses and resumes, q quits; without one it plays until the song
// ends (--no-loop) or a SIGINT or SIGTERM arrives. A device lost mid-song is
// said on the status line (or standard error) and the song goes on when it is
// back. Every way out goes through the player's stop, which waits only a
// moment for the device to close.
int runPlay(std::span<const char* const> arguments) {
    const char* path = nullptr;
    bool noLoop = false;
    for (const char* argument : arguments) {
        if (std::string_view(argument) == "--no-loop") noLoop = true;
        else if (path == nullptr) path = argument;
        else path = "";
    }
    if (path == nullptr || *path == '\0') {
        std::fprintf(stderr, "usage: miravel-xm play FILE [--no-loop]\n");
        return 2;
    }
    catchInterrupts();
    music::Player player;
    if (const auto error = player.playFile(path, {.loop = !noLoop})) {
        if (error->failure == music::PlayerFailure::unreadable) {
            std::fprintf(stderr, "miravel-xm: cannot read %s: %s\n", path, error->reason.c_str());
        } else if (error->failure == music::PlayerFailure::notAModule) {
            std::fprintf(stderr, "miravel-xm: %s: not a playable module: %s\n", path, error->reason.c_str());
        } else {
            std::fprintf(stderr, "miravel-xm: cannot play %s: %s\n", path, error->reason.c_str());
        }
        return kUnplayableFile;
    }
    if (!deviceOpened(player)) {
        if (interrupted) return 0;
        const auto error = player.deviceError();
        std::fprintf(stderr, "miravel-xm: no sound device: %s\n", error ? error->reason.c_str() : "");
        return kNoSoundDevice;
    }
    if (isatty(STDIN_FILENO)) playOnTerminal(player);
    else playWithoutTerminal(player);
    return 0;
}

}  // namespace miravel::xmtool
