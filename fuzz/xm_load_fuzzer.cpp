#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "music/block_producer.h"
#include "music/player.h"
#include "music/render_path.h"
#include "music/song_length.h"
#include "xm_writer.h"

// Loads any bytes as a module and renders its first seconds, seeking once on
// the way. Odd sizes play without looping so that the song end is reached too.
// Then the same bytes become the cells (volume column, effect and parameter
// included) of a well-formed written song, with envelopes, loops and patterns
// of different lengths, so that every run also plays rows of random effects.
namespace {

constexpr std::size_t kFuzzHeapCapacity = std::size_t{64} << 20;
constexpr int kBlocksToRender = 50;  // about 1.1 seconds

using miravel::testing::XmCell;
using miravel::testing::XmModule;

void play(miravel::music::BlockProducer& producer, const std::uint8_t* data, std::size_t size, std::uint32_t flags) {
    if (producer.loadMemory(data, size, flags) != miravel::music::LoadStatus::ok) return;
    // The song-length rule of miravel-xm follows the row starts too.
    miravel::music::SongLength length;
    producer.song()->rowObserverContext = &length;
    producer.song()->rowObserver = [](void* context, const miravel::music::Song& song) {
        static_cast<miravel::music::SongLength*>(context)->rowStarted(song);
    };
    std::array<std::int16_t, 2 * miravel::music::kFramesPerBlock> block{};
    for (int index = 0; index < kBlocksToRender; ++index) {
        if (index == kBlocksToRender / 2) producer.seekOrder(size % 7);
        const auto report = producer.produce(block, index % 17 == 16, miravel::music::kUnityMasterLevel);
        if (report.songEnded) break;
    }
    producer.unload();
}

miravel::testing::XmInstrument effectInstrument() {
    std::vector<int> values(600);
    for (std::size_t index = 0; index < values.size(); ++index) values[index] = static_cast<int>(index * 7 % 200) - 100;
    miravel::testing::XmInstrument instrument =
        miravel::testing::singleSampleInstrument(miravel::testing::sample8(values, 2, 100, 300));
    instrument.samples.push_back(miravel::testing::sample8({1, 2, 3}, 0));
    for (std::size_t note = 48; note < instrument.keyMap.size(); ++note) instrument.keyMap[note] = 1;
    instrument.volumeEnvelope.points = {{0, 0}, {3, 64}, {9, 20}, {12, 40}};
    instrument.volumeEnvelope.type = 1 | 2 | 4;
    instrument.volumeEnvelope.sustain = 1;
    instrument.volumeEnvelope.loopStart = 1;
    instrument.volumeEnvelope.loopEnd = 3;
    instrument.panningEnvelope.points = {{0, 0}, {5, 64}};
    instrument.panningEnvelope.type = 1;
    instrument.vibratoDepth = 4;
    instrument.vibratoRate = 9;
    instrument.fadeout = 300;
    return instrument;
}

// Channels, speed, tempo and table from the first bytes; cells from the rest.
XmModule effectSong(const std::uint8_t* data, std::size_t size) {
    auto byte = [&](std::size_t index) -> std::uint8_t { return index < size ? data[index] : 0; };
    XmModule module;
    module.channels = static_cast<std::uint16_t>(1 + byte(0) % 8);
    module.speed = byte(1) % 8;
    module.tempo = byte(2);
    module.linearFrequencies = (byte(3) & 1) != 0;
    module.restartPosition = byte(3) >> 5;
    module.orders = {0, 1, 0, 2, 1};
    module.instruments = {effectInstrument(), miravel::testing::XmInstrument{}};
    const std::size_t cellBytes = size > 4 ? size - 4 : 0;
    const auto rows = static_cast<std::uint16_t>(std::clamp<std::size_t>(cellBytes / (5 * module.channels), 1, 256));
    miravel::testing::XmPattern first = miravel::testing::emptyPattern(rows, module.channels);
    for (std::size_t cell = 0; cell < first.cells.size(); ++cell) {
        const std::size_t at = 4 + 5 * cell;
        // Notes above 127 would read as a mask byte in an unpacked cell.
        first.cells[cell] =
            XmCell{static_cast<std::uint8_t>(byte(at) & 0x7F), byte(at + 1), byte(at + 2), byte(at + 3), byte(at + 4)};
    }
    miravel::testing::XmPattern second = miravel::testing::emptyPattern(4, module.channels);
    std::copy_n(first.cells.begin(), std::min(first.cells.size(), second.cells.size()), second.cells.begin());
    miravel::testing::XmPattern noCells;
    noCells.rows = 3;
    module.patterns = {first, second, noCells};
    return module;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static auto producer = std::make_unique<miravel::music::BlockProducer>(kFuzzHeapCapacity);
    const std::uint32_t flags = (size & 1) ? miravel::music::MUSIC_NO_LOOP : 0;
    // Both mixers read the samples their own way: each gets half the inputs
    // (the vector one only where the processor has it).
    miravel::music::setRenderPath((size & 2) ? miravel::music::RenderPath::portable : miravel::music::RenderPath::avx2);
    play(*producer, data, size, flags);
    const std::vector<std::uint8_t> written =
        miravel::testing::writeXm(effectSong(data, std::min<std::size_t>(size, 4096)));
    play(*producer, written.data(), written.size(), flags);
    return 0;
}
