#include "commands.h"

#include "music/player.h"
#include "music/player_holdings.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string_view>

namespace miravel::xmtool {

namespace {

volatile sig_atomic_t interrupted = 0;

void onInterrupt(int) { interrupted = 1; }

void catchInterrupts() {
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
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

// A song that ended under MUSIC_NO_LOOP has closed the device.
bool songOver() { return !music::playerHoldings().device; }

// Waits up to timeoutMs for a key; 0 when none came.
char readKey(int timeoutMs) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, timeoutMs) <= 0) return 0;
    char key = 0;
    return read(STDIN_FILENO, &key, 1) == 1 ? key : 0;
}

void showStatus(bool paused) {
    const std::uint32_t position = music::MusicPosition();
    const std::uint32_t levels = music::MusicLevels();
    const std::uint32_t elapsed = music::MusicElapsedMs();
    std::printf("\r%-20s  order %3u  row %3u  %2u:%02u.%u  L %5u  R %5u%s\033[K", music::MusicTitle(), position >> 16,
                position & 0xFFFF, elapsed / 60'000, elapsed / 1'000 % 60, elapsed / 100 % 10, levels >> 16,
                levels & 0xFFFF, paused ? "  [paused]" : "");
    std::fflush(stdout);
}

void playOnTerminal() {
    RawTerminal raw;
    bool paused = false;
    while (!interrupted && !songOver()) {
        showStatus(paused);
        const char key = readKey(100);
        if (key == 'q' || key == 'Q') break;
        if (key == ' ') {
            paused = !paused;
            paused ? music::MusicPause() : music::MusicResume();
        }
    }
    std::printf("\n");
}

void playWithoutTerminal() {
    while (!interrupted && !songOver()) poll(nullptr, 0, 100);
}

}  // namespace

// miravel-xm play FILE [--no-loop]: plays a module on the default sound
// device. On a terminal it shows order, row, elapsed time and levels on one
// line, space pauses and resumes, q quits; without one it plays until the song
// ends (--no-loop) or a SIGINT or SIGTERM arrives. Every way out goes through
// the player's stop.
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
    const std::uint32_t flags = music::MUSIC_SOURCE_FILE | (noLoop ? music::MUSIC_NO_LOOP : 0);
    if (music::MusicPlay(reinterpret_cast<std::uintptr_t>(path), 0, flags) == 0) {
        std::fprintf(stderr, "miravel-xm: cannot play %s (not a playable module, or no sound device)\n", path);
        return 1;
    }
    if (isatty(STDIN_FILENO)) playOnTerminal();
    else playWithoutTerminal();
    music::MusicPlay(0, 0, 0);
    return 0;
}

}  // namespace miravel::xmtool
