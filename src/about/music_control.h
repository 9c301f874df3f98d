#pragma once

#include <cstdint>

// The about window's door to the music player: the sound device count and the
// calls that start, stop, pause and resume the window's music. None of them
// waits for the sound device. Tests install a recorder in its place.
namespace miravel::about {

// The program's own tune: resource 101 of the raw-data type.
inline constexpr std::uintptr_t kThemeModuleResource = 101;

class MusicControl {
public:
    virtual ~MusicControl() = default;
    virtual int deviceCount() = 0;
    // Starts the module held in the resource: the song loops and plays at
    // once (as soon as a sound device takes it).
    virtual void play(std::uintptr_t resource) = 0;
    // Stops the song; the sound device closes beside the window.
    virtual void stop() = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
};

// The control in use: the real player unless a replacement was installed.
MusicControl& musicControl();
// Installs a replacement (nullptr restores the real player); returns the previous one.
MusicControl* replaceMusicControl(MusicControl* replacement);

}  // namespace miravel::about
