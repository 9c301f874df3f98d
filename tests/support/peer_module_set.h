#pragma once

#include <string>
#include <utility>
#include <vector>

#include "xm_writer.h"

namespace miravel::testing {

// Songs that sound like music, written to be played side by side with other
// trackers (tools/compare-peers) and to be rendered for speed. Together they
// use every volume-column command and every effect family, volume envelopes
// with sustain and loops, one-point envelopes, panning envelopes, fadeout,
// auto-vibrato, key-offs (note 97 and Kxx), both frequency tables, unlooped,
// forward, ping-pong and type-3 loops on 8- and 16-bit samples, a
// multi-sample instrument, jumps, pattern loops and delays, and typical songs
// of 4, 8, 16 and 32 channels. Each song lasts about 30 seconds before it
// loops; the sections of each are listed in the source.
std::vector<std::pair<std::string, XmModule>> peerModuleSet();

}  // namespace miravel::testing
