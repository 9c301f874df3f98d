/*
 * Checks the XM loader through BlockProducer. Each test builds a module description with the
 * testing XM types, writes it to bytes, loads it through the test helpers, and inspects the
 * returned LoadStatus, the heap use or the loaded Song. The tests cover the rejection table and
 * the limits just inside it, empty and cut-short sources, and allocation failure. They also cover
 * pattern and cell unpacking, instrument and sample headers with their loop rules, sample decoding
 * with its guard values, the title, envelopes, and the state in which a song starts. A rejected
 * load is expected to leave the producer unloaded with nothing used on its heap.
 */
#include "music/loader.h"

#include <gtest/gtest.h>

#include <functional>

#include "music/sequencer.h"
#include "music_test_support.h"

namespace miravel::music {
namespace {

using testing::XmModule;
using testing::XmSample;
using testing::XmSampleEncoding;

// Every test below starts from busySong(4, 16) and edits its first instrument's first sample,
// which holds 4,096 values, as the instrument-header test shows.
XmModule validModule() {
    XmModule module = testing::busySong(4, 16);
    return module;
}

// Each row starts from a fresh valid module and breaks one field, so the status seen belongs to
// that field alone. A rejection must also leave the producer unloaded and its heap at zero use,
// whatever part of the module had been read before the failure.
TEST(Loader, RejectsEveryCaseOfTheFailureTable) {
    const struct {
        const char* name;
        std::function<void(XmModule&)> breakIt;
        LoadStatus expected;
    } cases[] = {
        {"pattern count 0", [](XmModule& m) { m.patternCountOverride = 0; }, LoadStatus::noPatterns},
        {"song length 0", [](XmModule& m) { m.songLengthOverride = 0; }, LoadStatus::badSongLength},
        {"song length 257", [](XmModule& m) { m.songLengthOverride = 257; }, LoadStatus::badSongLength},
        {"channels 0", [](XmModule& m) { m.channelCountOverride = 0; }, LoadStatus::badChannelCount},
        {"channels 65", [](XmModule& m) { m.channelCountOverride = 65; }, LoadStatus::badChannelCount},
        {"channels 256 (low byte 0)", [](XmModule& m) { m.channelCountOverride = 256; }, LoadStatus::badChannelCount},
        {"pattern of 0 rows", [](XmModule& m) { m.patterns[0].rows = 0; }, LoadStatus::badPatternRowCount},
        {"pattern of 257 rows", [](XmModule& m) { m.patterns[0] = testing::emptyPattern(257, m.channels); },
         LoadStatus::badPatternRowCount},
        {"17 samples", [](XmModule& m) { m.instruments[0].sampleCountOverride = 17; }, LoadStatus::tooManySamples},
        {"sample header of 41 bytes", [](XmModule& m) { m.instruments[0].sampleHeaderSize = 41; },
         LoadStatus::sampleHeaderTooLarge},
        {"8-bit sample of 4,194,304",
         [](XmModule& m) {
             // The limit counts values, not bytes: 4,194,304 8-bit bytes and 2 * 4,194,304 16-bit
             // bytes both give 4,194,304 values and are rejected, while 4,194,303 16-bit values
             // load.
             m.instruments[0].samples[0].encoding = XmSampleEncoding::bits8;
             m.instruments[0].samples[0].rawLength = 4194304;
         },
         LoadStatus::sampleTooLong},
        {"16-bit sample of 4,194,304", [](XmModule& m) { m.instruments[0].samples[0].rawLength = 2 * 4194304; },
         LoadStatus::sampleTooLong},
        {"huge length", [](XmModule& m) { m.instruments[0].samples[0].rawLength = 0xFFFFFFFF; },
         LoadStatus::sampleTooLong},
    };
    for (const auto& row : cases) {
        XmModule module = validModule();
        row.breakIt(module);
        const auto loaded = test::loadModule(module);
        EXPECT_EQ(loaded.status, row.expected) << row.name;
        EXPECT_FALSE(loaded.producer->loaded()) << row.name;
        EXPECT_EQ(loaded.producer->heap().used(), 0u) << row.name;
    }
}

// Each edit moves one field to the last value that still loads: 256 orders, 64 channels, 256 rows,
// 16 samples and 4,194,303 16-bit values.
TEST(Loader, AcceptsTheLimitsJustInside) {
    const std::function<void(XmModule&)> edits[] = {
        [](XmModule& m) { m.orders.assign(256, 0); },
        [](XmModule& m) {
            // A 64-channel busy song replaces the whole module, so the channel count is checked
            // with 64 channels of pattern data present.
            m = testing::busySong(64, 16);
            m.channelCountOverride = 0x0140;  // low byte 64
        },
        [](XmModule& m) { m.patterns[0] = testing::emptyPattern(256, m.channels); },
        [](XmModule& m) { m.instruments[0].samples.resize(16, m.instruments[0].samples[0]); },
        [](XmModule& m) { m.instruments[0].samples[0].rawLength = 2 * 4194303; },
    };
    for (const auto& edit : edits) {
        XmModule module = validModule();
        edit(module);
        EXPECT_EQ(test::loadModule(module).status, LoadStatus::ok);
    }
}

// An empty buffer, a file that doesn't open and a resource id that isn't found all give
// badSongLength, the same status as a song length of 0, rather than a status of their own.
TEST(Loader, EmptySourcesAreRejectedBySongLength) {
    BlockProducer producer;
    EXPECT_EQ(producer.loadMemory(nullptr, 0, 0), LoadStatus::badSongLength);
    SourceReader file;
    file.openFile("/nonexistent/miravel.xm");
    EXPECT_EQ(producer.load(file, 0), LoadStatus::badSongLength);
    SourceReader resource;
    resource.openResource(0, 999999);
    EXPECT_EQ(producer.load(resource, 0), LoadStatus::badSongLength);
}

// needed is the heap use of a full load. Every capacity tested below it, including 0 and 100,
// gives outOfMemory with the heap back at zero use, and exactly needed loads, so needed is the
// least capacity that works.
TEST(Loader, AllocationFailureRejectsCleanlyAtAnyPoint) {
    const auto bytes = testing::writeXm(validModule());
    const auto full = test::loadBytes(bytes);
    ASSERT_EQ(full.status, LoadStatus::ok);
    const std::size_t needed = full.producer->heap().used();
    for (std::size_t capacity : {std::size_t{0}, std::size_t{100}, needed / 2, needed - 1}) {
        const auto loaded = test::loadBytes(bytes, 0, capacity);
        EXPECT_EQ(loaded.status, LoadStatus::outOfMemory) << capacity;
        EXPECT_EQ(loaded.producer->heap().used(), 0u);
    }
    EXPECT_EQ(test::loadBytes(bytes, 0, needed).status, LoadStatus::ok);
}

// The orders name pattern 5 while only patterns 0 and 1 are stored, so the song gets six patterns;
// each missing one, 2 to 5, is an empty pattern of 64 rows with its cells allocated.
TEST(Loader, OrderTableBeyondTheStoredPatternsAddsEmptyPatterns) {
    XmModule module;
    module.channels = 2;
    module.orders = {0, 5, 1};
    module.patterns = {testing::emptyPattern(8, 2), testing::emptyPattern(4, 2)};
    auto loaded = test::loadModule(module);
    ASSERT_EQ(loaded.status, LoadStatus::ok);
    Song& song = loaded.song();
    EXPECT_EQ(song.patternCount, 6u);
    for (int index = 2; index <= 5; ++index) {
        EXPECT_EQ(song.patterns[index].rowCount, 64);
        ASSERT_NE(song.patterns[index].cells, nullptr);
        // Index 127 is the last cell of 64 rows by 2 channels.
        EXPECT_EQ(song.patterns[index].cells[64 * 2 - 1].note, 0);
    }
    // A stored pattern keeps its own row count.
    EXPECT_EQ(song.patterns[1].rowCount, 4);
}

// The pattern states 300 rows but carries no cell data, and it loads with that count and null
// cells, while a 257-row emptyPattern is rejected; code that reads patterns must therefore handle
// null cells whatever rowCount says.
TEST(Loader, PatternWithoutCellsKeepsItsUnvalidatedRowCount) {
    XmModule module;
    module.channels = 2;
    testing::XmPattern pattern;
    pattern.rows = 300;
    module.patterns = {pattern};
    auto loaded = test::loadModule(module);
    ASSERT_EQ(loaded.status, LoadStatus::ok);
    EXPECT_EQ(loaded.song().patterns[0].rowCount, 300);
    EXPECT_EQ(loaded.song().patterns[0].cells, nullptr);
}

// Pattern 0 is written unpacked and pattern 1 packed, and both must come back in the same Cell
// layout. An instrument number above the instrument count is dropped to 0 while the cell's note is
// kept.
TEST(Loader, UnpacksMaskedAndPlainCellsAndDropsUnknownInstruments) {
    XmModule module;
    module.channels = 2;
    module.instruments = {testing::singleSampleInstrument(testing::sample8({1, 2, 3}))};
    testing::XmPattern plain = testing::emptyPattern(2, 2);
    plain.packed = false;  // 0x00 followed by four bytes
    // With two channels per row, cell 1 is row 0, channel 1.
    plain.cells[1] = {0, 1, 0x40, 0x0C, 0x20};
    plain.cells[2] = {49, 2, 0, 0, 0};                        // instrument 2 of 1
    testing::XmPattern packed = testing::emptyPattern(2, 2);  // 0x80: one byte per cell
    packed.cells[3] = {97, 0, 0, 0x14, 0};
    module.patterns = {plain, packed};
    module.orders = {0, 1};
    auto loaded = test::loadModule(module);
    ASSERT_EQ(loaded.status, LoadStatus::ok);
    const Cell* cells = loaded.song().patterns[0].cells;
    EXPECT_EQ(cells[1].instrument, 1);
    EXPECT_EQ(cells[1].volume, 0x40);
    EXPECT_EQ(cells[1].effect, 0x0C);
    EXPECT_EQ(cells[1].parameter, 0x20);
    EXPECT_EQ(cells[2].note, 49);
    EXPECT_EQ(cells[2].instrument, 0);
    const Cell* second = loaded.song().patterns[1].cells;
    // An untouched cell of the packed pattern reads back with note 0.
    EXPECT_EQ(second[0].note, 0);
    EXPECT_EQ(second[3].note, 97);
    EXPECT_EQ(second[3].effect, 0x14);
    EXPECT_EQ(loaded.song().instruments[0].samples[0]->length, 3u);
}

// An empty instrument is put first, which moves busySong's instrument to index 1 and the added one
// to index 2, so both records after it show whether reading resumed at the right byte.
TEST(Loader, InstrumentHeaderShorterThanWhatWasReadSeeksBack) {
    XmModule module = validModule();
    testing::XmInstrument empty;
    empty.headerSize = 29;  // the loader reads 33 bytes and seeks back 4
    module.instruments.insert(module.instruments.begin(), empty);
    module.instruments.push_back(testing::singleSampleInstrument(testing::sample8({5, 6, 7, 8})));
    auto loaded = test::loadModule(module);
    ASSERT_EQ(loaded.status, LoadStatus::ok);
    const Song& song = loaded.song();
    // An instrument without samples has null sample pointers.
    EXPECT_EQ(song.instruments[0].samples[0], nullptr);
    EXPECT_EQ(song.instruments[1].samples[0]->length, 4096u);
    const SampleRecord& last = *song.instruments[2].samples[0];
    EXPECT_EQ(last.length, 4u);
    // 8-bit values are stored scaled by 256, so 8 becomes 2,048.
    EXPECT_EQ(last.values[3], 8 << 8);
}

TEST(Loader, SampleHeadersFollowTheLoopRules) {
    // Loads the sample as the only instrument of a valid module and returns a copy of its record.
    const auto loadOne = [](XmSample sample) {
        XmModule module = validModule();
        module.instruments = {testing::singleSampleInstrument(sample)};
        auto loaded = test::loadModule(module);
        EXPECT_EQ(loaded.status, LoadStatus::ok);
        return *loaded.song().instruments[0].samples[0];
    };
    XmSample odd16;  // 1,001 bytes of 16-bit data: 500 samples, loop values halved too
    odd16.encoding = XmSampleEncoding::bits16;
    odd16.values.assign(501, 100);
    odd16.rawLength = 1001;
    odd16.rawLoopStart = 201;
    odd16.rawLoopLength = 101;
    odd16.loopType = 1;
    SampleRecord record = loadOne(odd16);
    // 1,001 / 2 rounds down to 500, and 201 and 101 halve down to 100 and 50 in the same way.
    EXPECT_EQ(record.length, 500u);
    EXPECT_EQ(record.is16Bit, 1);
    EXPECT_EQ(record.loopStart, 100u);
    EXPECT_EQ(record.loopLength, 50u);
    EXPECT_EQ(record.loopType, kForwardLoop);

    const struct {
        std::uint32_t loopStart, loopLength;
        std::uint8_t type;
        std::uint32_t expectedStart, expectedLength;
        std::uint8_t expectedType;
    } loops[] = {
        {20, 5, 1, 20, 5, kForwardLoop},
        {20, 90, 2, 20, 80, kPingPongLoop},       // cut to the end
        {150, 10, 1, 0, 100, kNoLoop},            // starts beyond the end: no loop
        {0xFFFFFF00, 0x200, 1, 0, 100, kNoLoop},  // a "negative" start is beyond the end too
        {10, 0, 2, 0, 100, kNoLoop},              // length 0
        {10, 20, 0, 0, 100, kNoLoop},             // type 0
        {10, 20, 3, 10, 20, kPingPongLoop},       // both loop bits: ping-pong
    };
    // Each row loads a 100-value 8-bit sample. A loop that can't play becomes no loop over the
    // whole sample, start 0 and length 100; {20, 90} would end at 110, so its length becomes 100 -
    // 20 = 80.
    for (const auto& loop : loops) {
        XmSample sample = testing::sample8(std::vector<int>(100, 1), loop.type);
        sample.rawLoopStart = loop.loopStart;
        sample.rawLoopLength = loop.loopLength;
        record = loadOne(sample);
        EXPECT_EQ(record.loopStart, loop.expectedStart) << loop.loopStart;
        EXPECT_EQ(record.loopLength, loop.expectedLength) << loop.loopStart;
        EXPECT_EQ(record.loopType, loop.expectedType) << loop.loopStart;
    }
}

TEST(Loader, LoopTypeThreePlaysAsPingPong) {
    // A ramp whose loop is 10..30: once past the loop end a stopped sample is
    // silent, a ping-pong one sounds on, sample for sample as type 2 does.
    std::vector<int> ramp(40);
    // Values run from -60 at index 0 to 57 at index 39 in steps of 3, so each position in the loop
    // holds a different value.
    for (int i = 0; i < 40; ++i) ramp[i] = 3 * i - 60;
    const auto renderWithLoopType = [&](std::uint8_t loopType) {
        XmModule module;
        module.channels = 1;
        module.patterns = {testing::emptyPattern(4, 1)};
        // Note 49 with instrument 1 in the first cell starts the sample on the first row.
        module.patterns[0].cells[0] = {49, 1, 0, 0, 0};
        module.instruments = {testing::singleSampleInstrument(testing::sample8(ramp, loopType, 10, 20))};
        auto loaded = test::loadModule(module);
        EXPECT_EQ(loaded.status, LoadStatus::ok);
        // 4,800 frames of two values each are rendered into a zeroed buffer.
        std::vector<std::int32_t> mix(2 * 4800, 0);
        render(loaded.song(), mix.data(), 4800);
        return mix;
    };
    const std::vector<std::int32_t> pingPong = renderWithLoopType(2);
    EXPECT_EQ(renderWithLoopType(3), pingPong);
    // The first value of the last frame is still nonzero, so the ping-pong loop is still sounding
    // 4,800 frames in.
    EXPECT_NE(pingPong[2 * 4799], 0);
}

TEST(Loader, DecodesDeltasAndWritesLoopGuards) {
    XmModule module = validModule();
    XmSample bits8 = testing::sample8({10, -20, 127, -128, 5}, 1, 1, 3);  // forward: guard at 4 := value at 1
    XmSample bits16;
    bits16.encoding = XmSampleEncoding::bits16;
    bits16.values = {1000, -32768, 32767, 7, 9};
    bits16.loopType = 2;  // ping-pong: guard at 4 := value at 3
    bits16.loopStart = 1;
    bits16.loopLength = 3;
    XmSample packed;
    packed.encoding = XmSampleEncoding::packed4;
    packed.packedDeltas = {0, 1, 2, 3, 4, 5, 6, 7, -8, -7, -6, -5, -4, -3, -2, -1};
    packed.packedLength = 3;  // two bytes hold four values, the last into the first guard
    // Low nibble first: 0x21 gives table indices 1 then 2, and 0xF8 gives 8 then 15, that is
    // deltas of +1, +2, -8 and -1.
    packed.packedBytes = {0x21, 0xF8};
    module.instruments = {testing::XmInstrument{}};
    module.instruments[0].samples = {bits8, bits16, packed};
    auto loaded = test::loadModule(module);
    ASSERT_EQ(loaded.status, LoadStatus::ok);
    const InstrumentRecord& instrument = loaded.song().instruments[0];
    const auto valuesOf = [](const SampleRecord& sample) {
        // Reads past the length through the guard values too: 5 values give 8 entries and 3 give
        // 6, so there are three guards.
        return std::vector<int>(sample.values, sample.values + sample.length + kSampleGuardValues);
    };
    // Index 4 is both the sample's last value and the first guard, so the guard replaces 5. 8-bit
    // values come out shifted left by 8, while 16-bit ones are stored as they are.
    EXPECT_EQ(valuesOf(*instrument.samples[0]),
              (std::vector<int>{10 << 8, -20 * 256, 127 << 8, -128 * 256, -20 * 256, 0, 0, 0}));
    EXPECT_EQ(valuesOf(*instrument.samples[1]), (std::vector<int>{1000, -32768, 32767, 7, 7, 0, 0, 0}));
    // running value: +1, +2, -8, -1 -> 1, 3, -5, -6
    EXPECT_EQ(valuesOf(*instrument.samples[2]), (std::vector<int>{1 << 8, 3 << 8, -5 * 256, -6 * 256, 0, 0}));
}

// Bytes from 32 up to 127 are kept and the rest are dropped: 0xE1, 7, 31 and 0xFF vanish while 127
// stays.
TEST(Loader, TitleKeepsOnlyPrintableBytes) {
    XmModule module = validModule();
    module.rawTitle = std::array<std::uint8_t, 20>{'C', 0xE1, 'n',  't', 'i', 'c', 'o', 0x07, ' ', 'A',
                                                   127, 31,   0xFF, 'z', 0,   0,   0,   0,    0,   0};
    EXPECT_STREQ(test::loadModule(module).producer->title(), "Cntico A\x7Fz");
    module.rawTitle.reset();
    // A title of 20 spaces keeps all 20, so trailing spaces aren't trimmed.
    module.title = std::string(20, ' ');
    EXPECT_STREQ(test::loadModule(module).producer->title(), "                    ");
}

// One load covers several envelope limits: a stated count of 13 loads as 12, the value 500 at
// point 3 is held to 64, and type 7 reads as kEnvelopeOn. A second instrument's envelope of type 1
// with no points loads as off.
TEST(Loader, EnvelopeLimitsAreAppliedAtLoad) {
    XmModule module = validModule();
    testing::XmEnvelope& volume = module.instruments[0].volumeEnvelope;
    // Points at x = 0, 4, ..., 44, each with value 32 except for 500 at point 3.
    for (std::uint16_t point = 0; point < 12; ++point) volume.points.emplace_back(point * 4, point == 3 ? 500 : 32);
    volume.pointCountOverride = 13;
    volume.type = 7;
    volume.sustain = 12;  // beyond the count: no sustain
    volume.loopStart = 2;
    volume.loopEnd = 40;  // beyond the count: no loop
    testing::XmEnvelope& panning = module.instruments[0].panningEnvelope;
    panning.points = {{0, 32}};
    panning.type = 1;  // one point: on, it holds its value
    testing::XmInstrument second = module.instruments[0];
    second.volumeEnvelope = {};
    second.volumeEnvelope.type = 1;  // no point: off
    module.instruments.push_back(second);
    auto loaded = test::loadModule(module);
    ASSERT_EQ(loaded.status, LoadStatus::ok);
    const InstrumentRecord& instrument = loaded.song().instruments[0];
    EXPECT_EQ(instrument.volumePointCount, 12);
    EXPECT_EQ(instrument.volumeType, kEnvelopeOn);
    EXPECT_EQ(instrument.volumeEnvelope.points[3].value, 64);
    EXPECT_EQ(instrument.panningType, kEnvelopeOn);
    EXPECT_EQ(loaded.song().instruments[1].volumeType, 0);
}

// Fadeout is stored doubled, so 1000 becomes 2000. With a header size of 300, the first note of
// pattern 0 still matches what was written, which shows the extra header bytes are skipped.
TEST(Loader, FadeoutIsDoubledAndHeaderSizeMovesToTheFirstPattern) {
    XmModule module = validModule();
    module.instruments[0].fadeout = 1000;
    module.headerSize = 300;  // 24 unknown header bytes before the first pattern
    auto loaded = test::loadModule(module);
    ASSERT_EQ(loaded.status, LoadStatus::ok);
    EXPECT_EQ(loaded.song().instruments[0].fadeout, 2000);
    EXPECT_EQ(loaded.song().patterns[0].cells[0].note, module.patterns[0].cells[0].note);
}

// With a sample header size of 0 and a sample count of 2, two records still exist, unlike the null
// pointers of an instrument without samples, and each is empty and unlooped.
TEST(Loader, SampleHeaderSizeZeroGivesEmptySamples) {
    XmModule module = validModule();
    module.instruments[0].sampleHeaderSize = 0;
    module.instruments[0].samples = {};
    module.instruments[0].sampleCountOverride = 2;
    auto loaded = test::loadModule(module);
    ASSERT_EQ(loaded.status, LoadStatus::ok);
    for (int index = 0; index < 2; ++index) {
        const SampleRecord* sample = loaded.song().instruments[0].samples[index];
        ASSERT_NE(sample, nullptr);
        EXPECT_EQ(sample->length, 0u);
        EXPECT_EQ(sample->loopType, kNoLoop);
    }
}

TEST(Loader, ModulesCutShortLoadOrRejectAndPlaySafely) {
    const auto bytes = testing::writeXm(testing::busySong(3, 8));
    // Prefixes of 0, 97, 194 and so on, up to but not including the whole file, either fail with a
    // status or load; every one that loads must then produce eight blocks.
    for (std::size_t length = 0; length < bytes.size(); length += 97) {
        const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
        auto loaded = test::loadBytes(cut);
        if (loaded.status != LoadStatus::ok) continue;
        std::array<std::int16_t, 2048> block{};
        for (int index = 0; index < 8; ++index) loaded.producer->produce(block, false, kUnityMasterLevel);
    }
    // Cut inside the sample data: the missing values read as 0.
    const std::vector<std::uint8_t> cut(bytes.begin(), bytes.end() - 4096);
    auto loaded = test::loadBytes(cut);
    ASSERT_EQ(loaded.status, LoadStatus::ok);
    const SampleRecord& sample = *loaded.song().instruments[0].samples[0];
    EXPECT_EQ(sample.length, 4096u);
    EXPECT_NE(sample.values[100], 0);
}

TEST(Loader, SongStartsReadyAtOrderZeroRowZero) {
    auto loaded = test::loadModule(validModule());
    ASSERT_EQ(loaded.status, LoadStatus::ok);
    Song& song = loaded.song();
    // 960 frames per tick, speed 6 and global volume 64 are the starting state before any row is
    // played.
    EXPECT_EQ(song.framesPerTick, 960u);
    EXPECT_EQ(song.speed, 6u);
    EXPECT_EQ(song.globalVolume, 64);
    EXPECT_EQ(song.next.order(), 0);
    EXPECT_EQ(song.next.row(), 0);
    // Each channel has two voices, 2 * channel and the one after it; the first is active with step
    // 1 and the second has step 0.
    for (std::uint32_t channel = 0; channel < song.channelCount; ++channel) {
        EXPECT_EQ(song.channels[channel].activeVoice, &song.voices[2 * channel]);
        EXPECT_EQ(song.voices[2 * channel].stepInteger, 1u);
        EXPECT_EQ(song.voices[2 * channel + 1].stepInteger, 0u);
    }
}

}  // namespace
}  // namespace miravel::music
