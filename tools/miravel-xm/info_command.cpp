#include <cstdio>
#include <memory>

#include "commands.h"
#include "module_file.h"

namespace miravel::xmtool {

int runInfo(std::span<const char* const> arguments) {
    if (arguments.size() != 1) {
        std::fprintf(stderr, "usage: miravel-xm info FILE\n");
        return 2;
    }
    auto producer = std::make_unique<music::BlockProducer>();
    if (!loadModuleFile(arguments[0], *producer, 0)) return 1;
    const music::Song& song = *producer->song();
    std::uint32_t samples = 0;
    for (std::uint32_t index = 0; index < song.instrumentCount; ++index) {
        for (const music::SampleRecord* sample : song.instruments[index].samples) samples += sample != nullptr;
    }
    std::printf("title: %s\n", song.title);
    std::printf("channels: %u\n", song.channelCount);
    std::printf("patterns: %u (%u stored)\n", song.patternCount, song.storedPatternCount);
    std::printf("instruments: %u (%u samples)\n", song.instrumentCount, samples);
    std::printf("frequency table: %s\n", song.linearFrequencies ? "linear" : "amiga");
    std::printf("song length: %u (restart at %u)\n", unsigned{song.songLength}, unsigned{song.restartPosition});
    std::printf("speed: %u, tempo: %u\n", unsigned{song.defaultSpeed}, unsigned{song.defaultTempo});
    return 0;
}

}  // namespace miravel::xmtool
