#pragma once

#include <cstdint>

#include "music/render_path.h"
#include "music/song.h"

// Voices turn samples into sound: linear interpolation, gain ramps, forward
// and ping-pong loops.
namespace miravel::music {

// A side gain of kCentreGain is full volume at the centre; kFullSideGain is
// full volume panned hard to one side.
inline constexpr std::int32_t kCentreGain = 16384;
inline constexpr std::int32_t kFullSideGain = 32512;
// The mixer takes targets up to here; its products stay within 32 bits.
inline constexpr std::int32_t kMaxSideGain = 32767;
// Gain changes ramp linearly instead of stepping within one frame, which
// clicks: short when a side gets louder (a note start, an offset start, a
// volume or panning rise), longer when the voice falls quieter (a cut, a
// release to silence, a volume fall, the old voice of a replaced note).
inline constexpr std::uint16_t kRampUpFrames = 48;
inline constexpr std::uint16_t kRampDownFrames = 96;
// The step of 40 Hz, taken by a voice whose step is too small to size a run.
inline constexpr std::uint32_t kSlowestStepFraction = 3579136;

// Starts a note on a channel's voice pair. When the active voice still sounds,
// the other voice takes over and the old one fades out.
void startNote(Voice*& activeVoice, Voice* pair, const SampleRecord* sample);

// Adds frameCount frames of the voice into the interleaved stereo mix buffer,
// with the vector code of path.
void mixVoice(Voice& voice, std::int32_t* mixBuffer, std::uint32_t frameCount, RenderPath path = renderPath());

}  // namespace miravel::music
