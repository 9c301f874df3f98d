#include "about/music_control.h"

#include <chrono>

#include "music/player.h"
#include "platform/program_resources.h"
#include "platform/wave_output.h"

namespace miravel::about {
namespace {

// The window counts devices while it loads, on its own thread, and must not
// wait on a sound server that does not answer. When the sound system takes
// longer than this it assumes a device: the player then opens it beside the
// window, and waits for it when there is none yet.
constexpr std::chrono::milliseconds kCountPatience{40};

}  // namespace

PlayerMusicControl::PlayerMusicControl() : player_(std::make_unique<music::Player>()) {}

PlayerMusicControl::~PlayerMusicControl() = default;

int PlayerMusicControl::deviceCount() { return platform::waveOutputDeviceCountWithin(kCountPatience).value_or(1); }

void PlayerMusicControl::play(std::uintptr_t resource) {
    player_->play(platform::findResource(platform::kProgramModule, platform::kResourceTypeRawData,
                                         static_cast<std::uint32_t>(resource)));
}

void PlayerMusicControl::stop() { player_->stop(); }
void PlayerMusicControl::pause() { player_->pause(); }
void PlayerMusicControl::resume() { player_->resume(); }

}  // namespace miravel::about
