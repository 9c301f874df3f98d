#include "about/music_control.h"

#include "music/player.h"
#include "platform/wave_output.h"

namespace miravel::about {
namespace {

class PlayerMusicControl final : public MusicControl {
public:
    int deviceCount() override { return platform::waveOutputDeviceCount(); }
    void play(std::uintptr_t resource) override { music::MusicPlay(resource, 0, 0); }
    void stop() override { music::MusicPlay(0, 0, 0); }
    void pause() override { music::MusicPause(); }
    void resume() override { music::MusicResume(); }
};

PlayerMusicControl realPlayer;
MusicControl* current = nullptr;

}  // namespace

MusicControl& musicControl() { return current ? *current : realPlayer; }

MusicControl* replaceMusicControl(MusicControl* replacement) {
    MusicControl* previous = current;
    current = replacement;
    return previous;
}

}  // namespace miravel::about
