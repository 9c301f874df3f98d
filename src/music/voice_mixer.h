#pragma once

#include <cstdint>

#include "music/song.h"

// Voices turn samples into sound: linear interpolation, 64-frame gain ramps,
// forward and ping-pong loops.
namespace miravel::music {

inline constexpr std::uint16_t kRampFrames = 64;
// The step of 40 Hz, taken by a voice whose step is too small to size a run.
inline constexpr std::uint32_t kSlowestStepFraction = 3579136;

// Starts a note on a channel's voice pair. When the active voice still sounds,
// the other voice takes over and the old one fades out.
void startNote(Voice*& activeVoice, Voice* pair, const SampleRecord* sample);

// Adds frameCount frames of the voice into the interleaved stereo mix buffer.
void mixVoice(Voice& voice, std::int32_t* mixBuffer, std::uint32_t frameCount);

}  // namespace miravel::music
