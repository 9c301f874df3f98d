#pragma once

#include <string>
#include <utility>
#include <vector>

#include "xm_writer.h"

namespace miravel::testing {

// A set of named modules that together use every feature the writer knows:
// packed and plain patterns, patterns without cells, 8-bit, 16-bit and 4-bit
// packed samples, forward, ping-pong and type-3 loops, envelopes with sustain
// and loops, auto-vibrato, key-offs, both frequency tables. The fuzz corpus and
// the command-line tests start from these.
std::vector<std::pair<std::string, XmModule>> xmFixtureSet();

// busySong with a volume-column command and a lasting effect (slides,
// portamento, vibrato, tremolo, arpeggio, tremor, retrigs) in every cell, and
// no jumps: the effect-heavy song of the benchmark.
XmModule effectHeavySong(std::uint16_t channelCount, std::uint16_t rows = 64);

// One channel playing a 32-sample sine, one order per family of effects, at
// speed 6 and tempo 125 (20 ms ticks), so that a render can be measured tick
// by tick (tools/check_effect_render.py). The sections are listed in the source.
XmModule everyEffectSong(bool linear);

}  // namespace miravel::testing
