// A program for the termination tests: the about window open over a running
// event loop, as "Acerca" opens it, with the real player behind a control that
// reports its calls on standard output, and the program's signal handling.
//
//     termination_probe               prints "ready" once the about window shows
//     termination_probe --block       then blocks the window thread for good
//     termination_probe --real-music  the about window's own music control, silent
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <iostream>

#include <QApplication>
#include <QTimer>

#include "about/about_window.h"
#include "about/music_control.h"
#include "music/player.h"
#include "platform/shell_open.h"
#include "platform/system_about_box.h"
#include "platform/termination_signals.h"
#include "platform/wave_output.h"

namespace {

class ReportingMusicControl final : public miravel::about::MusicControl {
public:
    int deviceCount() override { return miravel::platform::waveOutputDeviceCount(); }
    void play(std::uintptr_t resource) override {
        const bool started = miravel::music::MusicPlay(resource, 0, 0) != 0;
        std::cout << (started ? "playing" : "not playing") << std::endl;
    }
    void stop() override {
        miravel::music::MusicPlay(0, 0, 0);
        std::cout << "stopped" << std::endl;
    }
    void pause() override { miravel::music::MusicPause(); }
    void resume() override { miravel::music::MusicResume(); }
};

}  // namespace

int main(int argc, char** argv) {
    const bool block = argc > 1 && std::strcmp(argv[1], "--block") == 0;
    const bool realMusic = argc > 1 && std::strcmp(argv[1], "--real-music") == 0;
    // The about window's services outlive the application and its windows.
    ReportingMusicControl reportingMusic;
    miravel::about::PlayerMusicControl playerMusic;
    miravel::platform::DesktopShellOpener shell;
    miravel::platform::QtSystemAboutBox systemAboutBox;
    miravel::about::MusicControl& music =
        realMusic ? static_cast<miravel::about::MusicControl&>(playerMusic) : reportingMusic;
    const miravel::about::AboutServices services{music, shell, systemAboutBox};
    QApplication app(argc, argv);
    const miravel::platform::TerminationSignals terminationSignals;
    QTimer::singleShot(0, &app, [block, &services] {
        miravel::about::AboutWindow* about = miravel::about::showAboutWindow(nullptr, services);
        QObject::connect(about, &QDialog::finished, [] { std::cout << "about window closed" << std::endl; });
        QTimer::singleShot(0, about, [block] {
            std::cout << "ready" << std::endl;
            while (block) pause();
        });
    });
    const int status = app.exec();
    std::cout << "left the event loop" << std::endl;
    return status;
}
