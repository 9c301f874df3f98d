/*
 * Renders every fixture song and the program's tune, a set of single voices and a spread of raw
 * accumulators, hashes each render with SHA-256, and compares the named digests with the pins read
 * from a text file. computePins gathers the digests in a fixed order. printPins writes them as
 * lines of digest, two spaces and name, and pinnedDigests reads that same form back, so the two
 * must stay in step. The two tests run the same comparison, first on the portable render path and
 * then on AVX2, and the fixture restores the earlier path afterwards. main either prints fresh
 * pins, always from the portable path, or runs the tests.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "music/block_producer.h"
#include "music/render_path.h"
#include "music/sequencer.h"
#include "music/voice_mixer.h"
#include "music_test_support.h"
#include "platform/program_resources.h"
#include "xm_fixture_set.h"

// Every byte the engine renders, pinned: SHA-256 digests of the fixture songs
// and the program's tune (their mix accumulators, their 16-bit output through
// the block producer and at several master levels), of voices driven straight
// through the mixer's corner cases, and of the conversion over every kind of
// accumulator. Both code paths (vector and portable) must give the pinned
// bytes. The pins live in golden_renders.txt; after a deliberate change of
// sound, rewrite them with
//   build/bin/music_golden_render_test --print-pins > tests/music/golden_renders.txt
namespace miravel::music {
namespace {

constexpr std::uint32_t kBlocksPerSong = 1500;  // 32 s: every fixture song plays through
// Master-level multipliers: unity and levels 20, 11 and 1 of the level table.
constexpr std::uint32_t kMasterLevels[] = {kUnityMasterLevel, 10362, 1305, 130};

using Pins = std::vector<std::pair<std::string, std::string>>;

// Feeds the raw bytes of values into one running SHA-256, so a pin depends on every bit, on the
// order of the calls and on the width of each type: the same numbers added as int16 and as int32
// give different digests.
class Digest {
public:
    template <typename Value>
    void add(const Value* values, std::size_t count) {
        // The byte count is narrowed to Qt's qsizetype for QByteArrayView.
        const auto bytes = static_cast<qsizetype>(count * sizeof(Value));
        hash_.addData(QByteArrayView(reinterpret_cast<const char*>(values), bytes));
    }
    template <typename Value>
    void add(Value value) {
        // Hashes the value's whole object representation, sizeof(Value) bytes, so a bool adds one
        // byte and a struct adds all of its bytes.
        add(&value, 1);
    }
    // Lowercase hex of the digest over everything added so far; this is the text that the pins
    // file stores.
    std::string hex() const { return hash_.result().toHex().toStdString(); }

private:
    QCryptographicHash hash_{QCryptographicHash::Sha256};
};

// Each fixture module is written out as XM bytes under its fixture name, in the set's order, and
// the program's own tune is copied from raw-data resource 101 and added last as "theme".
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> songs() {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> list;
    for (const auto& [name, module] : testing::xmFixtureSet()) list.emplace_back(name, testing::writeXm(module));
    const auto theme = platform::findResource(platform::kProgramModule, platform::kResourceTypeRawData, 101);
    // Copied so that every song, whether fixture or resource, reaches addSongPins as the same kind
    // of owned byte vector.
    std::vector<std::uint8_t> themeBytes(theme.size());
    std::memcpy(themeBytes.data(), theme.data(), theme.size());
    list.emplace_back("theme", std::move(themeBytes));
    return list;
}

// Adds six pins per song in this order: "<name> output", "<name> accumulators", then one "<name>
// level <n>" for each of the four master levels.
void addSongPins(const std::string& name, const std::vector<std::uint8_t>& bytes, Pins& pins) {
    // The block producer's output and level words, as the player and miravel-xm get them.
    {
        // Loaded on its own because producing advances the song; the second load below starts
        // again from the beginning for the accumulator pass.
        auto loaded = test::loadBytes(bytes);
        Digest digest;
        std::array<std::int16_t, 2 * kFramesPerBlock> block{};
        for (std::uint32_t index = 0; index < kBlocksPerSong; ++index) {
            const BlockReport report = loaded.producer->produce(block, false, kUnityMasterLevel);
            // Each block's samples are hashed, then its report's levels and position, so a change
            // in what the producer reports breaks the pin even when the sound stays the same.
            digest.add(block.data(), block.size());
            digest.add(report.levels);
            digest.add(report.position);
        }
        pins.emplace_back(name + " output", digest.hex());
    }
    // The accumulators, and their conversion at each master level.
    auto loaded = test::loadBytes(bytes);
    Digest accumulators;
    std::vector<Digest> levels(std::size(kMasterLevels));
    std::array<std::int32_t, 2 * kFramesPerBlock> mix{};
    std::array<std::int16_t, 2 * kFramesPerBlock> block{};
    for (std::uint32_t index = 0; index < kBlocksPerSong; ++index) {
        // Cleared before every block, so each accumulator hash covers only what render wrote for
        // this block.
        mix.fill(0);
        render(loaded.song(), mix.data(), kFramesPerBlock);
        accumulators.add(mix.data(), mix.size());
        for (std::size_t level = 0; level < std::size(kMasterLevels); ++level) {
            // One block of accumulators is converted at all four levels, and each level keeps its
            // own digest of convertBlock's return value followed by the 16-bit block.
            levels[level].add(convertBlock(mix.data(), kMasterLevels[level], block.data()));
            levels[level].add(block.data(), block.size());
        }
    }
    pins.emplace_back(name + " accumulators", accumulators.hex());
    for (std::size_t level = 0; level < std::size(kMasterLevels); ++level) {
        pins.emplace_back(name + " level " + std::to_string(kMasterLevels[level]), levels[level].hex());
    }
}

// One mixer scenario: the sample's loop, the voice's step as an integer and a 32-bit fraction, its
// starting direction and position, and a factor for the gain targets.
struct VoiceCase {
    const char* name;
    std::uint8_t loopType;
    std::uint32_t loopStart;
    std::uint32_t loopLength;
    std::uint32_t stepInteger;
    std::uint32_t stepFraction;
    // 0 in most cases; the cases named as starting backward set 1.
    std::uint8_t direction;
    std::uint32_t position;
    // Gain targets, multiplied into the target pattern (whole units of the final
    // volume, 256 side-gain steps each): beyond the mixer's range on both sides,
    // where the targets are held within it.
    std::int32_t targetScale;
};

// Every case plays the same 2,000 values, with loops placed at the edges of step, loop length and
// sample end; for example, 1985 plus a length of 15 ends exactly at value 2000.
constexpr VoiceCase kVoiceCases[] = {
    {"forward step 1", kForwardLoop, 200, 800, 1, 0, 0, 0, 1},
    {"forward fraction", kForwardLoop, 1, 1999, 0, 0x9E3779B9, 0, 0, 1},
    {"forward loop of one at the fastest step", kForwardLoop, 10, 1, 31, 0xFFFFFFFF, 0, 0, 1},
    {"ping-pong fraction", kPingPongLoop, 100, 800, 2, 0x4CCCCCCD, 0, 0, 1},
    {"ping-pong loop of one", kPingPongLoop, 500, 1, 0, 0xB3333333, 0, 499, 1},
    {"ping-pong fastest step", kPingPongLoop, 10, 290, 31, 0xFFFFFFFF, 0, 0, 1},
    {"ping-pong starting backward", kPingPongLoop, 300, 600, 1, 0x80000000, 1, 700, 1},
    {"ping-pong loop of sixteen, reached from before it", kPingPongLoop, 600, 16, 0, 0x6B851EB8, 0, 590, 1},
    {"ping-pong loop of five, turning in most groups", kPingPongLoop, 40, 5, 1, 0x40000000, 0, 40, 1},
    {"ping-pong loop of twelve, starting backward at its end", kPingPongLoop, 1300, 12, 2, 0x0A3D70A4, 1, 1312, 1},
    {"ping-pong step as long as the loop", kPingPongLoop, 100, 3, 3, 0, 0, 100, 1},
    {"ping-pong backward on the loop start", kPingPongLoop, 200, 40, 0, 0x9E3779B9, 1, 200, 1},
    {"ping-pong loop ending at the sample's end", kPingPongLoop, 1985, 15, 1, 0x08000000, 0, 1985, 1},
    {"zero step plays at 40 Hz", kForwardLoop, 0, 2000, 0, 0, 0, 0, 1},
    {"unlooped end", kNoLoop, 0, 0, 1, 0x80000000, 0, 0, 1},
    {"played to the loop end", kPlayToLoopEnd, 100, 700, 3, 0x12345678, 0, 0, 1},
    {"large and negative targets", kForwardLoop, 0, 2000, 1, 0x11111111, 0, 0, -37},
    {"targets beyond full scale", kForwardLoop, 0, 2000, 1, 0x11111111, 0, 0, 3},
};

// Full-scale values with every kind of neighbour: steps from one extreme to
// the other, a sine and a rough pseudo-random stretch.
std::vector<std::int16_t> voiceCaseValues() {
    // The seed advances at every index, not only in the random part, so the stretch from 1200 on
    // depends on the steps before it. Index 0 gives -32768 and index 1 gives 32767.
    std::vector<std::int16_t> values(2000);
    std::uint32_t seed = 1;
    for (std::size_t index = 0; index < values.size(); ++index) {
        seed = seed * 1103515245u + 12345u;
        if (index < 500) {
            values[index] = static_cast<std::int16_t>(index % 2 ? 32767 : -32768);
        } else if (index < 1200) {
            // Sine of the index times 0.05 radians, scaled to 32767 and rounded to the nearest
            // integer.
            values[index] = static_cast<std::int16_t>(std::lround(32767 * std::sin(index * 0.05)));
        } else {
            // The seed's top 16 bits, reinterpreted as a signed value.
            values[index] = static_cast<std::int16_t>(seed >> 16);
        }
    }
    return values;
}

// Each case makes 30 mixVoice calls of varying lengths on one voice. The voice's state (position,
// fraction, direction, gains, sample) is hashed after every call, so anything carried from one
// call to the next is pinned.
void addVoicePins(Pins& pins) {
    // Run lengths cycle through this list three times; 1, 2, 63 and 65 sit beside round counts.
    constexpr std::uint32_t kRuns[] = {1, 13, 64, 100, 250, 1024, 2, 63, 65, 777};
    constexpr std::pair<std::int32_t, std::int32_t> kTargets[] = {{64, 64}, {127, 0},   {0, 127}, {30, 91},
                                                                  {0, 0},   {127, 127}, {1, 2},   {0, 0}};
    const std::vector<std::int16_t> values = voiceCaseValues();
    for (const VoiceCase& voiceCase : kVoiceCases) {
        test::OwnedSample sample(values, voiceCase.loopType, voiceCase.loopStart, voiceCase.loopLength);
        Voice voice{};
        voice.sample = &sample.record;
        voice.stepInteger = voiceCase.stepInteger;
        voice.stepFraction = voiceCase.stepFraction;
        voice.direction = voiceCase.direction;
        voice.position = voiceCase.position;
        Digest digest;
        std::array<std::int32_t, 2 * kFramesPerBlock> mix{};
        for (std::size_t run = 0; run < 3 * std::size(kRuns); ++run) {
            if (run % 2 == 0) {
                // Targets change on even runs only, so each pair of runs shares a target. Run 2k
                // takes pair k mod 8, so run 20 takes pair 2, {0, 127}.
                const auto& [left, right] = kTargets[run / 2 % std::size(kTargets)];
                // With a scale of -37, a target of 127 becomes 127 * 256 * -37 = -1,202,944.
                voice.leftTarget = left * 256 * voiceCase.targetScale;
                voice.rightTarget = right * 256 * voiceCase.targetScale;
            }
            const std::uint32_t frames = kRuns[run % std::size(kRuns)];
            // Each run starts from a different nonzero fill (run 3 starts from 0x03030303), so the
            // digest depends on how the mixer treats what the buffer already holds.
            mix.fill(static_cast<std::int32_t>(run * 0x01010101u));
            mixVoice(voice, mix.data(), frames);
            // Only the 2 * frames values this run covers are hashed; the rest of the buffer is
            // just the fill.
            digest.add(mix.data(), 2 * frames);
            digest.add(voice.position);
            digest.add(voice.positionFraction);
            digest.add(voice.direction);
            digest.add(voice.leftGain);
            digest.add(voice.rightGain);
            // Hashed as a one-byte bool, so the pin records whether the voice still points at a
            // sample after each run.
            digest.add(voice.sample != nullptr);
        }
        pins.emplace_back(std::string("voice: ") + voiceCase.name, digest.hex());
    }
}

// Accumulators of every size and sign, the extremes and the rounding edges.
void addConversionPins(Pins& pins) {
    // Values from -300,000 to 300,000 in steps of 7 come first, then both signs around multiples
    // of 8160 at offsets -1, 0, 1 and 4079 to 4081; quotient 32768 at offset 0 gives 267,386,880.
    std::vector<std::int32_t> accumulators;
    for (std::int32_t value = -300000; value <= 300000; value += 7) accumulators.push_back(value);
    for (std::int32_t quotient : {0, 1, 2, 1000, 32766, 32767, 32768}) {
        for (std::int32_t offset : {-1, 0, 1, 4079, 4080, 4081}) {
            accumulators.push_back(quotient * 8160 + offset);
            accumulators.push_back(-(quotient * 8160 + offset));
        }
    }
    std::uint32_t seed = 7;
    // Random values pad the list until it is four short of a whole block, so the four extremes
    // appended next end it exactly on a block boundary and every convertBlock call below reads a
    // full block.
    while (accumulators.size() % (2 * kFramesPerBlock) != 2 * kFramesPerBlock - 4) {
        seed = seed * 1664525u + 1013904223u;
        // Shifting right by 0 to 7 bits, chosen from the seed itself, spreads the sizes of the
        // random values.
        accumulators.push_back(static_cast<std::int32_t>(seed) >> (seed % 8));
    }
    accumulators.insert(accumulators.end(), {INT32_MIN, INT32_MAX, INT32_MIN + 1, -8160 * 32767 - 4080});
    // Eight levels from 1 up to the largest 32-bit value, each pinned under its decimal value.
    for (std::uint32_t level : {kUnityMasterLevel, 26029u, 16423u, 1305u, 130u, 1u, 40000u, 0xFFFFFFFFu}) {
        Digest digest;
        std::array<std::int16_t, 2 * kFramesPerBlock> block{};
        for (std::size_t first = 0; first < accumulators.size(); first += block.size()) {
            digest.add(convertBlock(accumulators.data() + first, level, block.data()));
            digest.add(block.data(), block.size());
        }
        pins.emplace_back("conversion at level " + std::to_string(level), digest.hex());
    }
}

// The order here fixes the order of lines in a printed pins file: songs, then voices, then
// conversions.
Pins computePins() {
    Pins pins;
    for (const auto& [name, bytes] : songs()) addSongPins(name, bytes, pins);
    addVoicePins(pins);
    addConversionPins(pins);
    return pins;
}

void printPins(const Pins& pins, std::FILE* file) {
    std::fprintf(file, "# SHA-256 of the engine's renders (tests/music/golden_render_test.cpp).\n");
    // Two spaces separate the digest from the name, which is the gap pinnedDigests looks for;
    // names themselves may hold single spaces.
    for (const auto& [name, digest] : pins) std::fprintf(file, "%s  %s\n", digest.c_str(), name.c_str());
}

std::map<std::string, std::string> pinnedDigests() {
    std::map<std::string, std::string> pinned;
    // If the file can't be opened, the loop reads nothing and the map comes back empty.
    std::ifstream file(MIRAVEL_GOLDEN_PINS);
    std::string line;
    while (std::getline(file, line)) {
        // Skips blank lines and the "#" header that printPins writes.
        if (line.empty() || line[0] == '#') continue;
        const std::size_t gap = line.find("  ");
        // Splits at the first double space; a line without one is ignored, and a name listed twice
        // keeps its later digest.
        if (gap != std::string::npos) pinned[line.substr(gap + 2)] = line.substr(0, gap);
    }
    return pinned;
}

void expectPinnedBytes() {
    const std::map<std::string, std::string> pinned = pinnedDigests();
    // An empty map fails here at once, rather than reporting every render as not pinned.
    ASSERT_FALSE(pinned.empty()) << "no pins read from " << MIRAVEL_GOLDEN_PINS;
    const Pins pins = computePins();
    std::ostringstream changed;
    for (const auto& [name, digest] : pins) {
        const auto found = pinned.find(name);
        if (found == pinned.end()) {
            changed << "  not pinned: " << name << "\n";
        } else if (found->second != digest) {
            changed << "  changed: " << name << "\n";
        }
    }
    // A pin left in the file for a render that no longer exists shows up only through this count.
    if (pinned.size() != pins.size()) changed << "  " << pinned.size() << " pins for " << pins.size() << " renders\n";
    if (!changed.str().empty()) {
        // Every current pin is printed, not only the changed ones, so the output can replace the
        // whole file.
        std::printf("The renders differ from %s. If the change of sound is deliberate, the new pins are:\n",
                    MIRAVEL_GOLDEN_PINS);
        printPins(pins, stdout);
        std::printf("(or rewrite them all: build/bin/music_golden_render_test --print-pins > %s)\n",
                    "tests/music/golden_renders.txt");
        ADD_FAILURE() << "renders differ from their pins:\n" << changed.str();
    }
}

// Saves the render path when each test is built and restores it in TearDown, so one test's choice
// of path doesn't carry into the next.
class GoldenRender : public ::testing::Test {
protected:
    void TearDown() override { setRenderPath(initialPath_); }
    RenderPath initialPath_ = renderPath();
};

TEST_F(GoldenRender, PortableCodeGivesThePinnedBytes) {
    setRenderPath(RenderPath::portable);
    expectPinnedBytes();
}

TEST_F(GoldenRender, VectorCodeGivesThePinnedBytes) {
    // setRenderPath returns the path in use afterwards; if that is anything other than AVX2, the
    // test is skipped rather than failed.
    if (setRenderPath(RenderPath::avx2) != RenderPath::avx2) GTEST_SKIP() << "this processor has no AVX2";
    expectPinnedBytes();
}

}  // namespace
}  // namespace miravel::music

int main(int argc, char** argv) {
    for (int index = 1; index < argc; ++index) {
        if (std::strcmp(argv[index], "--print-pins") == 0) {
            // Pins are always printed from the portable path, and the AVX2 test then checks that
            // path's output against them.
            miravel::music::setRenderPath(miravel::music::RenderPath::portable);
            miravel::music::printPins(miravel::music::computePins(), stdout);
            return 0;
        }
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
