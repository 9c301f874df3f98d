#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "commands.h"
#include "module_file.h"
#include "music/player.h"
#include "wav_writer.h"

namespace miravel::xmtool {

namespace {

constexpr std::uint32_t kRate = 48000;
constexpr double kDefaultSeconds = 60;
// A song that ends by itself is rendered to its end, but never beyond this.
constexpr double kLongestSongSeconds = 3600;

struct PositionPrinter {
    std::int64_t lastOrder = -1;
    std::int64_t lastRow = -1;

    static void onRow(void* context, const music::Song& song) {
        auto& printer = *static_cast<PositionPrinter*>(context);
        if (song.currentOrder == printer.lastOrder && song.currentRow == printer.lastRow) return;
        printer.lastOrder = song.currentOrder;
        printer.lastRow = song.currentRow;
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
        } else if (argument.starts_with("--")) {
            return usage();
        } else if (input == nullptr) {
            input = arguments[index];
        } else if (output == nullptr) {
            output = arguments[index];
        } else {
            return usage();
        }
    }
    if (input == nullptr || output == nullptr) return usage();
    if (seconds < 0) seconds = noLoop ? kLongestSongSeconds : kDefaultSeconds;

    auto producer = std::make_unique<music::BlockProducer>();
    if (!loadModuleFile(input, *producer, noLoop ? music::MUSIC_NO_LOOP : 0)) return 1;
    PositionPrinter printer;
    if (positions) {
        producer->song()->rowObserver = &PositionPrinter::onRow;
        producer->song()->rowObserverContext = &printer;
    }
    std::FILE* file = std::fopen(output, "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "miravel-xm: cannot write %s: %s\n", output, std::strerror(errno));
        return 1;
    }
    WavWriter wav(file);
    auto framesLeft = static_cast<std::uint64_t>(seconds * kRate);
    std::array<std::int16_t, 2 * music::kFramesPerBlock> block{};
    while (framesLeft > 0) {
        const music::BlockReport report = producer->produce(block, false, music::kUnityMasterLevel);
        const auto frames = static_cast<std::size_t>(std::min<std::uint64_t>(framesLeft, report.frames));
        wav.write(std::span<const std::int16_t>(block.data(), 2 * frames));
        framesLeft -= frames;
        if (report.songEnded) break;
    }
    const bool written = wav.finish();
    if (std::fclose(file) != 0 || !written) {
        std::fprintf(stderr, "miravel-xm: writing %s failed\n", output);
        return 1;
    }
    return 0;
}

}  // namespace miravel::xmtool
