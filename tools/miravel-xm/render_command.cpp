#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "commands.h"
#include "module_file.h"
#include "music/player.h"
#include "music/song_length.h"
#include "wav_writer.h"

namespace miravel::xmtool {

namespace {

constexpr std::uint32_t kRate = 48000;
// A render without --seconds lasts the song's length, but never beyond this.
constexpr double kLongestSongSeconds = 3600;
// Blocks are rendered straight into a chunk of the file that is written
// whole: one system call per 64 KiB, and no copy through stdio's buffer.
constexpr std::size_t kBlocksPerWrite = 16;

// Told of every row start: ends the song's length where it returns to a row
// already played (without --seconds) and prints the positions (--positions).
struct RowWatch {
    bool measureLength = false;
    bool printPositions = false;
    music::SongLength length;
    std::int64_t lastOrder = -1;
    std::int64_t lastRow = -1;

    static void onRow(void* context, const music::Song& song) {
        auto& watch = *static_cast<RowWatch*>(context);
        if (watch.measureLength && !watch.length.rowStarted(song)) return;
        if (!watch.printPositions) return;
        if (song.currentOrder == watch.lastOrder && song.currentRow == watch.lastRow) return;
        watch.lastOrder = song.currentOrder;
        watch.lastRow = song.currentRow;
        std::printf("%u %u %u\n", song.elapsedMs, song.currentOrder, song.currentRow);
    }
};

int usage() {
    std::fprintf(stderr, "usage: miravel-xm render FILE OUT.wav [--seconds N] [--no-loop] [--positions]\n");
    return 2;
}

}  // namespace

int runRender(std::span<const char* const> arguments) {
    const char* input = nullptr;
    const char* output = nullptr;
    double seconds = -1;
    bool noLoop = false;
    bool positions = false;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string_view argument = arguments[index];
        if (argument == "--no-loop") {
            noLoop = true;
        } else if (argument == "--positions") {
            positions = true;
        } else if (argument == "--seconds" && index + 1 < arguments.size()) {
            char* end = nullptr;
            seconds = std::strtod(arguments[++index], &end);
            if (end == nullptr || *end != '\0' || !(seconds >= 0) || seconds > kLongestSongSeconds * 24) return usage();
        } else if (argument.starts_with("--") || (input != nullptr && output != nullptr)) {
            return usage();  // an unknown option or a third file
        } else if (input == nullptr) {
            input = arguments[index];
        } else {
            output = arguments[index];
        }
    }
    if (input == nullptr || output == nullptr) return usage();
    // Without --seconds the render lasts the song's length, as `info` tells
    // it: to the end of the order table or to the first return to a row
    // already played, whichever comes first.
    const bool measureLength = seconds < 0;
    if (measureLength) {
        seconds = kLongestSongSeconds;
        noLoop = true;
    }

    auto producer = std::make_unique<music::BlockProducer>();
    if (!loadModuleFile(input, *producer, noLoop ? music::MUSIC_NO_LOOP : 0)) return 1;
    auto watch = std::make_unique<RowWatch>();
    watch->measureLength = measureLength;
    watch->printPositions = positions;
    producer->song()->rowObserver = &RowWatch::onRow;
    producer->song()->rowObserverContext = watch.get();
    std::FILE* file = std::fopen(output, "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "miravel-xm: cannot write %s: %s\n", output, std::strerror(errno));
        return 1;
    }
    WavWriter wav(file);
    auto framesLeft = static_cast<std::uint64_t>(seconds * kRate);
    std::uint64_t framesWritten = 0;
    constexpr std::size_t kBlockSamples = 2 * music::kFramesPerBlock;
    std::vector<std::int16_t> chunk(kBlocksPerWrite * kBlockSamples);
    std::size_t chunkSamples = 0;
    while (framesLeft > 0) {
        const std::span<std::int16_t, kBlockSamples> block(chunk.data() + chunkSamples, kBlockSamples);
        const music::BlockReport report = producer->produce(block, false, music::kUnityMasterLevel);
        std::uint64_t frames = std::min<std::uint64_t>(framesLeft, report.frames);
        const std::optional<std::uint64_t> lengthEnd = watch->length.endFrame();
        if (lengthEnd) frames = std::min(frames, *lengthEnd - framesWritten);
        chunkSamples += 2 * static_cast<std::size_t>(frames);
        framesLeft -= frames;
        framesWritten += frames;
        const bool ends = report.songEnded || lengthEnd || framesLeft == 0;
        if (ends || chunkSamples + kBlockSamples > chunk.size()) {
            wav.write(std::span<const std::int16_t>(chunk.data(), chunkSamples));
            chunkSamples = 0;
        }
        if (ends) break;
    }
    const bool written = wav.finish();
    if (std::fclose(file) != 0 || !written) {
        std::fprintf(stderr, "miravel-xm: writing %s failed\n", output);
        return 1;
    }
    return 0;
}

}  // namespace miravel::xmtool
