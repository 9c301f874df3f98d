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

}  // namespace miravel::testing
