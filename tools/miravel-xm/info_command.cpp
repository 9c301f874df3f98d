/*
 * Prints a summary of one XM module. It loads the file as a song that does not loop, counts the
 * samples that are present across all instruments, and prints the header fields. Last, it measures
 * how long the song plays, capped at one hour, and prints that time as minutes, seconds,
 * milliseconds and frames at 48 kHz.
 */
#include <cstdio>
#include <memory>

#include "commands.h"
#include "module_file.h"
#include "music/player.h"
#include "music/song_length.h"

namespace miravel::xmtool {

namespace {

constexpr std::uint64_t kRate = 48000;
// One hour of frames at 48 kHz is 3600 * 48000 = 172,800,000; measuring stops there, so a song
// that never ends still returns.
constexpr std::uint64_t kLongestSongFrames = 3600 * kRate;

// "duration: 1:39.250 (4764000 frames)": minutes, seconds and milliseconds
// (rounded down) and the exact frame count at 48 kHz.
void printDuration(const music::MeasuredLength& length) {
    // A limited result hit the cap, so it prints the cap itself: 172,800,000 / 48000 / 60 = 60
    // minutes.
    if (length.limited) {
        std::printf("duration: more than %llu:00.000 (the song does not end within an hour)\n",
                    static_cast<unsigned long long>(kLongestSongFrames / kRate / 60));
        return;
    }
    // Multiplying before dividing keeps millisecond precision: 4,764,000 frames * 1000 / 48000 =
    // 99,250 ms, printed as 1:39.250.
    const std::uint64_t milliseconds = length.frames * 1000 / kRate;
    std::printf("duration: %llu:%02llu.%03llu (%llu frames)\n", static_cast<unsigned long long>(milliseconds / 60'000),
                static_cast<unsigned long long>(milliseconds / 1000 % 60),
                static_cast<unsigned long long>(milliseconds % 1000), static_cast<unsigned long long>(length.frames));
}

}  // namespace

int runInfo(std::span<const char* const> arguments) {
    // Exactly one argument, the file; any other count prints the usage and returns status 2.
    if (arguments.size() != 1) {
        std::fprintf(stderr, "usage: miravel-xm info FILE\n");
        return 2;
    }
    auto producer = std::make_unique<music::BlockProducer>();
    // Loaded as a song that ends at the end of its order table, for its length.
    if (!loadModuleFile(arguments[0], *producer, music::MUSIC_NO_LOOP)) return 1;
    const music::Song& song = *producer->song();
    std::uint32_t samples = 0;
    for (std::uint32_t index = 0; index < song.instrumentCount; ++index) {
        // Empty sample slots are null and add nothing; each present sample adds 1 through the
        // bool-to-integer conversion.
        for (const music::SampleRecord* sample : song.instruments[index].samples) samples += sample != nullptr;
    }
    std::printf("title: %s\n", song.title);
    std::printf("channels: %u\n", song.channelCount);
    std::printf("patterns: %u (%u stored)\n", song.patternCount, song.storedPatternCount);
    std::printf("instruments: %u (%u samples)\n", song.instrumentCount, samples);
    std::printf("frequency table: %s\n", song.linearFrequencies ? "linear" : "amiga");
    std::printf("song length: %u (restart at %u)\n", unsigned{song.songLength}, unsigned{song.restartPosition});
    std::printf("speed: %u, tempo: %u\n", unsigned{song.defaultSpeed}, unsigned{song.defaultTempo});
    printDuration(music::measureSongLength(*producer, kLongestSongFrames));
    return 0;
}

}  // namespace miravel::xmtool
