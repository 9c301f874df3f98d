#pragma once

#include <cstdint>
#include <memory>

namespace miravel::music {
class Player;
}

// The about window's door to the music player: the sound device count and the
// calls that start, stop, pause and resume the window's music. None of them
// waits for the sound device. The window is handed the control it uses; tests
// hand it a recorder.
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

// The program's own player, made once and shared by every opening of the
// about window.
class PlayerMusicControl final : public MusicControl {
public:
    PlayerMusicControl();
    ~PlayerMusicControl() override;
    PlayerMusicControl(const PlayerMusicControl&) = delete;
    PlayerMusicControl& operator=(const PlayerMusicControl&) = delete;

    int deviceCount() override;
    void play(std::uintptr_t resource) override;
    void stop() override;
    void pause() override;
    void resume() override;

private:
    std::unique_ptr<music::Player> player_;
};

}  // namespace miravel::about
