#include "about/music_control.h"

#include "music/player.h"
#include "platform/program_resources.h"
#include "platform/wave_output.h"

#include <chrono>

namespace miravel::about {
namespace {

// The window counts devices while it loads, on its own thread, and must not
// wait on a sound server that does not answer. When the sound system takes
// longer than this it assumes a device: the player then opens it beside the
// window, and waits for it when there is none yet.
constexpr std::chrono::milliseconds kCountPatience{40};

class PlayerMusicControl final : public MusicControl {
public:
    int deviceCount() override { return platform::waveOutputDeviceCountWithin(kCountPatience).value_or(1); }
    void play(std::uintptr_t resource) override {
        player_.play(platform::findResource(platform::kProgramModule, platform::kResourceTypeRawData,
                                            static_cast<std::uint32_t>(resource)));
    }
    void stop() override { player_.stop(); }
    void pause() override { player_.pause(); }
    void resume() override { player_.resume(); }

private:
    music::Player player_;
};

MusicControl* current = nullptr;

MusicControl& realPlayer() {
    static PlayerMusicControl control;
    return control;
}

}  // namespace

MusicControl& musicControl() { return current ? *current : realPlayer(); }

MusicControl* replaceMusicControl(MusicControl* replacement) {
    MusicControl* previous = current;
    current = replacement;
    return previous;
}

}  // namespace miravel::about
