#pragma once

#include <cstdint>

#include "music/block_producer.h"

namespace miravel::xmtool {

// Loads a module file into the producer; on failure prints why to stderr and
// returns false.
bool loadModuleFile(const char* path, music::BlockProducer& producer, std::uint32_t flags);

}  // namespace miravel::xmtool
