/*
 * Tests the XM player's volume column and effects by writing tiny modules, loading them, playing
 * whole ticks and comparing channel or song fields against values worked out per case. runTicks
 * drives render through the shared mix buffer; checkCases turns tables of Case rows into checks of
 * only the fields each row sets; startTicks, finalVolumes and visitedRows sample state tick by
 * tick or row by row. Unless a case changes it, speed 6 puts row n's start at tick 6n, and a tick
 * is 960 frames.
 */
#include "music/effects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "music/oscillator.h"
#include "music/periods.h"
#include "music/player.h"
#include "music/retrig.h"
#include "music/sequencer.h"
#include "music_test_support.h"

// The volume column and the effects, family by family. Each row of a table is
// a written module, the ticks to play and the fields expected afterwards.
namespace miravel::music {
namespace {

using testing::XmCell;
using testing::XmModule;

// Holds one stereo tick of up to 120,000 frames, well above the 3,750 frames of tempo 32, the
// slowest tempo used here. It is shared, so a test can inspect the last tick's mix.
std::vector<std::int32_t> gMix(2 * 120000);

// Plays whole ticks: the first frame of a tick runs its row start or later
// tick, the rest of its frames are then mixed.
void runTicks(Song& song, int ticks) {
    // Stops early once the song ends, so extra ticks never render past the end.
    for (int tick = 0; tick < ticks && !song.ended; ++tick) {
        std::fill(gMix.begin(), gMix.end(), 0);
        // One frame first, so the tick's row start or later-tick effects run before the tick's
        // remaining frames, counted by framesLeftInTick, are mixed. Each loop pass therefore
        // completes exactly one tick.
        render(song, gMix.data(), 1);
        render(song, gMix.data(), song.framesLeftInTick);
    }
}

constexpr XmCell kNote{49, 1, 0, 0, 0};  // C-4, 8,363 Hz on both tables, volume 64, panning 128
// On the linear table a semitone is 64 period units, so note 61 is kC4Linear - 12 x 64, and a
// smaller period sounds higher.
constexpr std::int32_t kC4Linear = 4608;
constexpr std::int32_t kC4Amiga = 1712;
// Samples a C-4 plays in one tick of 960 frames.
constexpr double kSamplesPerTick = 960.0 * 8363.0 / 48000.0;

// 20,000 samples, enough that the 512-sample offset of 902 lands inside while FF's 65,280 lands
// beyond.
testing::XmInstrument longLoopInstrument() {
    return testing::singleSampleInstrument(testing::sample8(std::vector<int>(20000, 64), 1, 0, 20000));
}

// Two empty rows follow the written ones, so the last written row ends and is followed by rows
// without effects. With one channel, the cells are in row order.
XmModule oneChannel(std::vector<XmCell> rows, bool linear = true, std::uint16_t speed = 6) {
    XmModule module;
    module.channels = 1;
    module.speed = speed;
    module.linearFrequencies = linear;
    testing::XmPattern pattern = testing::emptyPattern(static_cast<std::uint16_t>(rows.size() + 2), 1);
    std::copy(rows.begin(), rows.end(), pattern.cells.begin());
    module.patterns = {pattern};
    module.instruments = {longLoopInstrument()};
    return module;
}

XmModule withSample(XmModule module, std::uint8_t volume, std::uint8_t panning) {
    module.instruments[0].samples[0].volume = volume;
    module.instruments[0].samples[0].panning = panning;
    return module;
}

// Only the fields a row sets are compared; every other field is left unchecked.
struct Expect {
    std::optional<std::int32_t> volume{};
    std::optional<std::int32_t> volumeDelta{};
    std::optional<std::int32_t> panning{};
    std::optional<std::int32_t> period{};
    std::optional<std::int32_t> periodDelta{};
    std::optional<std::int32_t> envelopeVolume{};
    std::optional<std::int32_t> globalVolume{};
    std::optional<std::uint32_t> speed{};
    std::optional<std::uint32_t> framesPerTick{};
    std::optional<std::uint32_t> currentRow{};
    std::optional<int> activeVoice{};  // 0 or 1 of the channel's pair: flips at each restart of a sounding note
    std::optional<double> position{};  // of the active voice, within 2 samples
    std::optional<int> vibratoPosition{};
    std::optional<int> tremoloPosition{};
};

struct Case {
    std::string name;
    XmModule module;
    int ticks;
    Expect expect;
};

void checkCases(const std::vector<Case>& cases) {
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        auto loaded = test::loadModule(row.module);
        ASSERT_EQ(loaded.status, LoadStatus::ok);
        Song& song = loaded.song();
        runTicks(song, row.ticks);
        const ChannelState& channel = song.channels[0];
        const Expect& e = row.expect;
        if (e.volume) {
            EXPECT_EQ(channel.volume, *e.volume);
        }
        if (e.volumeDelta) {
            EXPECT_EQ(channel.volumeDelta, *e.volumeDelta);
        }
        if (e.panning) {
            EXPECT_EQ(channel.panning, *e.panning);
        }
        if (e.period) {
            EXPECT_EQ(channel.period, *e.period);
        }
        if (e.periodDelta) {
            EXPECT_EQ(channel.periodDelta, *e.periodDelta);
        }
        if (e.envelopeVolume) {
            EXPECT_EQ(channel.envelopeVolume, *e.envelopeVolume);
        }
        if (e.globalVolume) {
            EXPECT_EQ(song.globalVolume, *e.globalVolume);
        }
        if (e.speed) {
            EXPECT_EQ(song.speed, *e.speed);
        }
        if (e.framesPerTick) {
            EXPECT_EQ(song.framesPerTick, *e.framesPerTick);
        }
        if (e.currentRow) {
            EXPECT_EQ(song.currentRow, *e.currentRow);
        }
        if (e.activeVoice) {
            // Subtracting the voices array base gives the index, 0 or 1, of the channel's pair.
            EXPECT_EQ(channel.activeVoice - &song.voices[0], *e.activeVoice);
        }
        if (e.vibratoPosition) {
            EXPECT_EQ(channel.vibratoPosition, *e.vibratoPosition);
        }
        if (e.tremoloPosition) {
            EXPECT_EQ(channel.tremoloPosition, *e.tremoloPosition);
        }
        if (e.position) {
            const Voice& voice = *channel.activeVoice;
            // positionFraction is a 32-bit fraction of a sample, so dividing by 2^32 adds the
            // fractional part.
            EXPECT_NEAR(voice.position + voice.positionFraction / 4294967296.0, *e.position, 2.0);
        }
    }
}

TEST(Effects, VolumeColumn) {
    // Row 0 sets vibrato speed 8 and row 1 sets depth 4. vibratoGoesOn adds row 2's B0, which
    // reuses depth 4 and continues from position 40.
    const XmModule vibrato = oneChannel({{49, 1, 0xA8, 0, 0}, {0, 0, 0xB4, 0, 0}});
    const XmModule vibratoGoesOn = oneChannel({{49, 1, 0xA8, 0, 0}, {0, 0, 0xB4, 0, 0}, {0, 0, 0xB0, 0, 0}});
    // Row 1 glides towards note 53 = 4352 at 4 a later tick, reaching 4608 - 20 = 4588. Row 2's F2
    // then moves 128 a tick, 4588 to 4460, and the next step would pass 4352, so it stops there.
    const XmModule tonePortamento = oneChannel({kNote, {53, 0, 0, 3, 0x01}, {0, 0, 0xF2, 0, 0}});
    // clang-format off
    checkCases({
        // The slides move on later ticks only, as trackers play them.
        {"0x62 leaves the row start alone", oneChannel({kNote, {0, 0, 0x62, 0, 0}}), 7, {.volume = 64}},
        {"0x62 at speed 6 lowers by 2 on the five later ticks", oneChannel({kNote, {0, 0, 0x62, 0, 0}}), 12,
         {.volume = 54}},
        {"0x10 to 0x50 set the volume", oneChannel({{49, 1, 0x15, 0, 0}}), 1, {.volume = 5}},
        {"0x50 sets 64", withSample(oneChannel({{49, 1, 0x50, 0, 0}}), 3, 128), 1, {.volume = 64}},
        {"0x51 does nothing", withSample(oneChannel({{49, 1, 0x51, 0, 0}}), 3, 128), 6, {.volume = 3}},
        {"0x73 raises on every later tick", oneChannel({{49, 1, 0x20, 0, 0}, {0, 0, 0x73, 0, 0}}), 12, {.volume = 31}},
        {"0x6F stops at 0", oneChannel({{49, 1, 0x20, 0, 0}, {0, 0, 0x6F, 0, 0}}), 12, {.volume = 0}},
        {"0x85 lowers once", oneChannel({kNote, {0, 0, 0x85, 0, 0}}), 12, {.volume = 59}},
        {"0x94 raises once", oneChannel({{49, 1, 0x20, 0, 0}, {0, 0, 0x94, 0, 0}}), 12, {.volume = 20}},
        {"0xC4 sets panning 64", oneChannel({{49, 1, 0xC4, 0, 0}}), 3, {.panning = 64}},
        {"0xD2 slides left on every later tick", oneChannel({kNote, {0, 0, 0xD2, 0, 0}}), 12, {.panning = 118}},
        {"0xE3 slides right on every later tick", oneChannel({kNote, {0, 0, 0xE3, 0, 0}}), 12, {.panning = 143}},
        {"0xEF stops at 255", oneChannel({{49, 1, 0xCF, 0, 0}, {0, 0, 0xEF, 0, 0}}), 12, {.panning = 255}},
        {"0xDF stops at 0", oneChannel({{49, 1, 0xC0, 0, 0}, {0, 0, 0xDF, 0, 0}}), 12, {.panning = 0}},
        // Speed 8 from 0xA8; 0xB4 sets depth 4, holds at the row start and steps
        // on later ticks: positions 0, 8, 16, 24, 32 give 0, 90, 127, 90, 0 ->
        // 4 x wave / 16, lowering the pitch (a negative delta on the linear table).
        {"0xB4 row start holds position 0", vibrato, 7, {.periodDelta = 0}},
        {"0xB4 vibrato, second later tick", vibrato, 9, {.periodDelta = -22}},
        {"0xB4 vibrato, third later tick", vibrato, 10, {.periodDelta = -31}},
        {"0xB4 vibrato, fifth later tick", vibrato, 12, {.periodDelta = 0}},
        // 0xB0 goes on at the last depth, as both trackers play it: position
        // 40 at the row start, 48 on the second later tick.
        {"0xB0 holds the last depth at its row start", vibratoGoesOn, 13, {.periodDelta = 23}},
        {"0xB0 steps with the last depth", vibratoGoesOn, 15, {.periodDelta = 32}},
        // Row 1: 3xx with speed 1 moves 5 x 4 towards E-4; row 2: 0xF2 aims at
        // the same note at speed 32 (128 a tick) and stops there.
        {"0xF2 row start keeps the period", tonePortamento, 13, {.period = 4588}},
        {"0xF2 slides by 128", tonePortamento, 14, {.period = 4460}},
        {"0xF2 stops at the target", tonePortamento, 15, {.period = kC4Linear - 4 * 64}},
        {"0xF1 on a note's row neither restarts nor jumps", oneChannel({kNote, {53, 0, 0xF1, 0, 0}}), 7,
         {.period = kC4Linear, .activeVoice = 0, .position = 7 * kSamplesPerTick}},
    });
    // clang-format on
}

// The volume column's Fy on a row with a note glides exactly as 3xx with
// xx = 16 y does, and shares its speed memory: tick by tick the same period,
// the same voice and the same sample position.
TEST(Effects, VolumeColumnTonePortamentoGlidesLikeEffect3) {
    // Each row plays the same glide twice, once from the volume column and once from effect 3, so
    // any mismatch shows up on the first tick where they differ.
    struct Row {
        std::string name;
        std::vector<XmCell> volumeColumn;
        std::vector<XmCell> effect;
        bool linear;
    };
    // clang-format off
    const std::vector<Row> rows = {
        {"F2 up to G-4, linear", {kNote, {56, 0, 0xF2, 0, 0}, {0, 0, 0xF0, 0, 0}},
         {kNote, {56, 0, 0, 3, 0x20}, {0, 0, 0, 3, 0}}, true},
        {"F2 up to G-4, Amiga", {kNote, {56, 0, 0xF2, 0, 0}, {0, 0, 0xF0, 0, 0}},
         {kNote, {56, 0, 0, 3, 0x20}, {0, 0, 0, 3, 0}}, false},
        {"F1 down to C-3 with its instrument", {kNote, {37, 1, 0xF1, 0, 0}, {0, 0, 0xF0, 0, 0}},
         {kNote, {37, 1, 0, 3, 0x10}, {0, 0, 0, 3, 0}}, true},
        {"F0 takes the speed 3xx left", {kNote, {56, 0, 0, 3, 0x08}, {49, 0, 0xF0, 0, 0}},
         {kNote, {56, 0, 0, 3, 0x08}, {49, 0, 0, 3, 0}}, true},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto volumeColumn = test::loadModule(oneChannel(row.volumeColumn, row.linear));
        auto effect = test::loadModule(oneChannel(row.effect, row.linear));
        std::vector<std::int32_t> periods;
        // Both songs advance one tick at a time and are compared after every tick, not only at the
        // end.
        for (int tick = 0; tick < 24; ++tick) {
            runTicks(volumeColumn.song(), 1);
            runTicks(effect.song(), 1);
            const ChannelState& a = volumeColumn.song().channels[0];
            const ChannelState& b = effect.song().channels[0];
            ASSERT_EQ(a.period, b.period) << "tick " << tick;
            // The same voice index means neither glide restarted the note where the other did not.
            ASSERT_EQ(a.activeVoice - volumeColumn.song().voices, b.activeVoice - effect.song().voices);
            ASSERT_EQ(a.activeVoice->position, b.activeVoice->position);
            periods.push_back(a.period);
        }
        // It glides: more than two periods on the way.
        std::sort(periods.begin(), periods.end());
        // More than two distinct periods rules out a direct jump from the note to its target.
        EXPECT_GT(std::unique(periods.begin(), periods.end()) - periods.begin(), 2);
    }
}

TEST(Effects, VolumeEffects) {
    const XmModule tremolo = oneChannel({{49, 1, 0x20, 0, 0}, {0, 0, 0, 7, 0x44}, {}});
    // clang-format off
    const XmModule globalSlides =
        oneChannel({kNote, {0, 0, 0, 0x10, 0x3C}, {0, 0, 0, 0x11, 0x02}, {0, 0, 0, 0x11, 0x30},
                    {0, 0, 0, 0x11, 0x04}, {0, 0, 0, 0x11, 0}, {0, 0, 0, 0x11, 0x0F}});
    // Traces: 0x20 in the volume column gives 16, and A20 adds 2 on five later ticks to reach 26.
    // G3C sets 60, H02 takes it to 50, H30 stops at 64, H04 gives 44, H00 repeats 4 to 24, and H0F
    // clamps at 0.
    checkCases({
        {"A20 slides up by 2", oneChannel({{49, 1, 0x20, 0, 0}, {0, 0, 0, 0xA, 0x20}}), 12, {.volume = 26}},
        {"A03 slides down by 3", oneChannel({kNote, {0, 0, 0, 0xA, 0x03}}), 12, {.volume = 49}},
        {"A00 repeats the memory", oneChannel({kNote, {0, 0, 0, 0xA, 0x03}, {0, 0, 0, 0xA, 0}}), 18, {.volume = 34}},
        {"C20 sets 32", oneChannel({{49, 1, 0, 0xC, 0x20}}), 1, {.volume = 32}},
        {"C50 is held at 64", oneChannel({{49, 1, 0, 0xC, 0x50}}), 1, {.volume = 64}},
        {"EA3 then EB0 raises by 3 twice",
         oneChannel({{49, 1, 0x20, 0, 0}, {0, 0, 0, 0xE, 0xA3}, {0, 0, 0, 0xE, 0xB0}}), 18, {.volume = 22}},
        {"EB2 then EA0 lowers by 2 twice", oneChannel({kNote, {0, 0, 0, 0xE, 0xB2}, {0, 0, 0, 0xE, 0xA0}}), 18,
         {.volume = 60}},
        {"EC3 keeps the volume before tick 3", oneChannel({kNote, {0, 0, 0, 0xE, 0xC3}}), 9, {.volume = 64}},
        {"EC3 cuts at tick 3", oneChannel({kNote, {0, 0, 0, 0xE, 0xC3}}), 10, {.volume = 0}},
        {"EC0 cuts at the row start", oneChannel({kNote, {0, 0, 0, 0xE, 0xC0}}), 7, {.volume = 0}},
        {"EC0 cuts a volume set on its row", oneChannel({kNote, {0, 0, 0x30, 0xE, 0xC0}}), 7, {.volume = 0}},
        {"EC0 cuts a note of its row", oneChannel({{49, 1, 0, 0xE, 0xC0}}), 1, {.volume = 0}},
        // 744: positions 0, 4, 8, 12, 16 give 0, 49, 90, 117, 127 -> 4 x wave / 32.
        {"tremolo, first later tick", tremolo, 8, {.volume = 16, .volumeDelta = 0}},
        {"tremolo, second later tick", tremolo, 9, {.volume = 16, .volumeDelta = 6}},
        {"tremolo, fifth later tick", tremolo, 12, {.volume = 16, .volumeDelta = 15}},
        {"a row after the tremolo plays at the plain volume", tremolo, 13, {.volume = 16, .volumeDelta = 0}},
        {"E71 ramp tremolo starts at +127 on its row start",
         oneChannel({{49, 1, 0x20, 0xE, 0x71}, {0, 0, 0, 7, 0x84}}), 7, {.volumeDelta = 15}},
        {"E71 ramp tremolo, first later tick", oneChannel({{49, 1, 0x20, 0xE, 0x71}, {0, 0, 0, 7, 0x84}}), 8,
         {.volumeDelta = 15}},
        {"E71 ramp tremolo, second later tick", oneChannel({{49, 1, 0x20, 0xE, 0x71}, {0, 0, 0, 7, 0x84}}), 9,
         {.volumeDelta = 11}},
        {"E72 square tremolo, third later tick", oneChannel({{49, 1, 0x20, 0xE, 0x72}, {0, 0, 0, 7, 0x84}}), 10,
         {.volumeDelta = 15}},
        {"G20 sets 32", oneChannel({{49, 1, 0, 0x10, 0x20}}), 1, {.globalVolume = 32}},
        {"G50 is held at 64", oneChannel({{49, 1, 0, 0x10, 0x50}}), 1, {.globalVolume = 64}},
        {"H02 lowers by 2 on later ticks", globalSlides, 18, {.globalVolume = 50}},
        {"H30 stops at 64", globalSlides, 24, {.globalVolume = 64}},
        {"H04 lowers by 4", globalSlides, 30, {.globalVolume = 44}},
        {"H00 repeats the memory", globalSlides, 36, {.globalVolume = 24}},
        {"H0F stops at 0", globalSlides, 42, {.globalVolume = 0}},
        {"R13 retriggers at tick 3 one lower", oneChannel({kNote, {0, 0, 0, 0x1B, 0x13}}), 10,
         {.volume = 63, .activeVoice = 1, .position = kSamplesPerTick}},
        {"R03 retriggers without a volume change", oneChannel({kNote, {0, 0, 0, 0x1B, 0x03}}), 12,
         {.volume = 64, .activeVoice = 1, .position = 3 * kSamplesPerTick}},
        // Restarts at ticks 9, 12 (the next row's first) and 15.
        {"R00 repeats the interval and change", oneChannel({kNote, {0, 0, 0, 0x1B, 0x13}, {0, 0, 0, 0x1B, 0}}),
         18, {.volume = 61}},
    });
    // clang-format on
}

// The ticks at which the channel's note (re)starts, over the first ticks.
std::vector<int> startTicks(const XmModule& module, int ticks) {
    auto loaded = test::loadModule(module);
    Song& song = loaded.song();
    std::vector<int> starts;
    for (int tick = 0; tick < ticks; ++tick) {
        runTicks(song, 1);
        const Voice& voice = *song.channels[0].activeVoice;
        if (voice.sample != nullptr && voice.position < 1.5 * kSamplesPerTick) starts.push_back(tick);
    }
    return starts;
}

// Rxy counts its interval across rows, as trackers do: the count runs on
// through every row holding R, so a restart can fall on a row's first tick; a
// note, or a row of R after one without it, starts the count again.
TEST(Effects, MultiRetrigCountsAcrossRows) {
    const XmCell r02{0, 0, 0, 0x1B, 0x02};
    const XmCell r03{0, 0, 0, 0x1B, 0x03};
    const XmCell r82{0, 0, 0, 0x1B, 0x82};
    // clang-format off
    const struct {
        std::string name;
        XmModule module;
        std::vector<int> starts;
    } cases[] = {
        {"R02 from the note at speed 5", oneChannel({{49, 1, 0, 0x1B, 0x02}, r02, r02, r02}, true, 5),
         {0, 2, 4, 6, 8, 10, 12, 14, 16, 18}},
        {"R03 from the note at speed 5", oneChannel({{49, 1, 0, 0x1B, 0x03}, r03, r03, r03}, true, 5),
         {0, 3, 6, 9, 12, 15, 18}},
        {"notes on rows of R start the count again",
         oneChannel({kNote, {49, 1, 0, 0x1B, 0x03}, {49, 1, 0, 0x1B, 0x03}, r03}, true, 5),
         {0, 5, 8, 10, 13, 16, 19}},
        {"R82 after a row without R restarts on later rows' first ticks", oneChannel({kNote, r82, r82, r82}),
         {0, 8, 10, 12, 14, 16, 18, 20, 22}},
    };
    // clang-format on
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // 28 ticks span almost five rows at speed 6, enough to see counts carried over row starts.
        EXPECT_EQ(startTicks(row.module, 28), row.starts);
    }
}

// The final volume (0..127) of the channel's active voice after each tick.
std::vector<std::int32_t> finalVolumes(const XmModule& module, int ticks) {
    auto loaded = test::loadModule(module);
    std::vector<std::int32_t> volumes;
    for (int tick = 0; tick < ticks; ++tick) {
        runTicks(loaded.song(), 1);
        volumes.push_back(loaded.song().channels[0].activeVoice->finalVolume);
    }
    return volumes;
}

// A note on row 0, then the same cell on every later row.
XmModule noteThen(XmCell note, XmCell rest) {
    std::vector<XmCell> rows(6, rest);
    rows[0] = note;
    return oneChannel(rows);
}

TEST(Effects, TremoloAndTremorStayWithinTheVolumeRange) {
    struct Row {
        std::string name;
        XmModule module;
        std::int32_t lowest;
        std::int32_t highest;
    };
    // 74F moves the volume by up to 60 down and 59 up over four rows.
    const std::vector<Row> rows = {
        {"74F at full volume stops at full scale", noteThen(kNote, {0, 0, 0, 7, 0x4F}), 7, 127},
        {"74F at volume 8 goes silent in its trough", noteThen({49, 1, 0x18, 0, 0}, {0, 0, 0, 7, 0x4F}), 0, 127},
        {"74F above 64 from the volume column", noteThen(kNote, {0, 0, 0x7F, 7, 0x4F}), 7, 127},
        {"T11 above 64 from the volume column", noteThen(kNote, {0, 0, 0x7F, 0x1D, 0x11}), 0, 127},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // 30 ticks cover the note's row and four rows of 74F or T11.
        const std::vector<std::int32_t> volumes = finalVolumes(row.module, 30);
        EXPECT_EQ(*std::min_element(volumes.begin(), volumes.end()), row.lowest);
        EXPECT_EQ(*std::max_element(volumes.begin(), volumes.end()), row.highest);
    }

    // T11 counts its later ticks only (on 2, off 2). Its silence lasts until a
    // step sounds again, through row starts and rows without tremor; a note
    // with an instrument ends it and starts the count again. Tick by tick as
    // both trackers play these rows (rows start at ticks 0, 6, 12, ...).
    const XmCell t11{0, 0, 0, 0x1D, 0x11};
    // clang-format off
    const struct {
        std::string name;
        std::vector<XmCell> cells;
        std::string heard;
    } tremorRows[] = {
        {"T11 on every row", {kNote, t11, t11, t11, t11, t11, t11}, "+++++++++--+++--+++--++---++---++--+++--"},
        {"a row without tremor stays silent", {kNote, t11, t11, t11, {}, t11, t11},
         "+++++++++--+++--+++--++---------++---++-"},
        {"a note without instrument stays silent", {kNote, t11, t11, t11, {61, 0, 0, 0, 0}, t11, t11},
         "+++++++++--+++--+++--++---------++---++-"},
        {"a note with instrument sounds and counts again", {kNote, t11, t11, t11, kNote, t11, t11},
         "+++++++++--+++--+++--++-+++++++++--+++--"},
    };
    // clang-format on
    for (const auto& row : tremorRows) {
        SCOPED_TRACE(row.name);
        std::string heard;
        for (const std::int32_t volume : finalVolumes(oneChannel(row.cells), 40)) {
            // Any value other than full or zero shows as '?', so a tremor step that only lowers
            // the volume also fails.
            heard += volume == 127 ? '+' : volume == 0 ? '-' : '?';
        }
        EXPECT_EQ(heard, row.heard);
    }
}

// The global volume reaches every channel on every tick it changes, also the
// channels before the one whose effect changed it. Channel 0 plays the note.
TEST(Effects, GlobalVolumeChangesReachEveryChannelOnTheirTick) {
    // Copies the note channel's rows into channel 0's even cells and puts the second cell on
    // channel 1 from row 1 onwards, so the effect starts on the same row on either channel.
    auto twoChannels = [](XmCell onNoteChannel, XmCell onSecondChannel) {
        XmModule module = noteThen(kNote, onNoteChannel);
        module.channels = 2;
        testing::XmPattern pattern = testing::emptyPattern(6, 2);
        for (std::size_t row = 0; row < 6; ++row) {
            pattern.cells[2 * row] = module.patterns[0].cells[row];
            if (row > 0) pattern.cells[2 * row + 1] = onSecondChannel;
        }
        module.patterns = {pattern};
        return module;
    };
    // Final volume at global volume g: g x 127.5 / 64, rounded down. H02 takes
    // 2 on each later tick: 62, 60, 58, 56, 54, then 52 after the row start.
    const std::vector<std::int32_t> slide = {127, 127, 127, 127, 127, 127, 127, 123, 119, 115, 111, 107, 107, 103};
    // G10 sets 16, and 16 x 127.5 / 64 = 31.875 rounds down to 31 from row 1's first tick onwards.
    const std::vector<std::int32_t> set = {127, 127, 127, 127, 127, 127, 31, 31, 31, 31, 31, 31, 31, 31};
    const struct {
        std::string name;
        XmModule module;
        const std::vector<std::int32_t>& expected;
    } rows[] = {
        {"H02 on the note's channel", twoChannels({0, 0, 0, 0x11, 0x02}, {}), slide},
        {"H02 on a later channel", twoChannels({}, {0, 0, 0, 0x11, 0x02}), slide},
        {"G10 on a later channel", twoChannels({}, {0, 0, 0, 0x10, 0x10}), set},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(finalVolumes(row.module, 14), row.expected);
    }
}

TEST(Effects, RetrigVolumeChangesFollowTheirTable) {
    // Indexed by change: 1 to 5 subtract 1, 2, 4, 8 and 16; 6 takes two thirds (40 to 26); 7
    // halves; 9 to 13 add 1 to 16; 14 multiplies by 1.5 and 15 doubles.
    const std::vector<std::int32_t> expected = {40, 39, 38, 36, 32, 24, 26, 20, 40, 41, 42, 44, 48, 56, 60, 80};
    for (std::uint8_t change = 0; change < 16; ++change) EXPECT_EQ(retrigVolume(40, change), expected[change]);
    // -3 / 2 = -1.5 becomes -2, rounded down, not truncated to -1.
    EXPECT_EQ(retrigVolume(-3, 7), -2);  // halves round down
    // -10 / 3 = -3.33 becomes -3, truncated towards zero.
    EXPECT_EQ(retrigVolume(-5, 6), -3);  // thirds truncate
}

TEST(Effects, PitchEffects) {
    // Row 2's 601 keeps row 1's vibrato going while sliding the volume down by 1 per later tick.
    const XmModule vibrato = oneChannel({kNote, {0, 0, 0, 4, 0x84}, {0, 0, 0, 6, 0x01}});
    // clang-format off
    checkCases({
        {"1 slides up 4 x xx a later tick", oneChannel({kNote, {0, 0, 0, 1, 0x02}}), 12, {.period = 4568}},
        {"1 stays at least 1 (linear)", oneChannel({kNote, {0, 0, 0, 1, 0xFF}}), 12, {.period = 1}},
        {"1 stays at least 1 (Amiga)", oneChannel({kNote, {0, 0, 0, 1, 0xFF}}, false), 12, {.period = 1}},
        {"2 slides down (Amiga)", oneChannel({kNote, {0, 0, 0, 2, 0x02}}, false), 12, {.period = kC4Amiga + 40}},
        {"20 repeats the shared memory", oneChannel({kNote, {0, 0, 0, 1, 0x02}, {0, 0, 0, 2, 0}}), 18,
         {.period = kC4Linear}},
        {"3 slides to the note without restarting it", oneChannel({kNote, {53, 0, 0, 3, 0x10}}), 9,
         {.period = 4480, .activeVoice = 0}},
        {"3 stops at the target (linear)", oneChannel({kNote, {53, 0, 0, 3, 0x10}}), 12, {.period = 4352}},
        {"3 stops at the target (Amiga)", oneChannel({kNote, {53, 0, 0, 3, 0x40}}, false), 12,
         {.period = notePeriod(52, 0, false)}},
        {"3 slides down to a lower note (Amiga)", oneChannel({kNote, {37, 0, 0, 3, 0x02}}, false), 12,
         {.period = kC4Amiga + 40}},
        // 304 sets speed 4 and aims at C-4 itself; 502 aims at G-4 at that speed and slides the volume.
        {"5 slides pitch and volume", oneChannel({kNote, {0, 0, 0, 3, 0x04}, {57, 0, 0, 5, 0x02}}), 18,
         {.volume = 54, .period = kC4Linear - 80}},
        // 484 holds at the row start, then positions 0, 8, 16, ... 40 on later
        // ticks -> 4 x wave / 16, rounded down, negated on the linear table.
        {"4 holds at the row start", vibrato, 7, {.periodDelta = 0}},
        {"4 vibrato, second later tick", vibrato, 9, {.periodDelta = -22}},
        {"6 holds position 40 at its row start, rounded down", vibrato, 13, {.volume = 64, .periodDelta = 23}},
        {"6 slides the volume", vibrato, 18, {.volume = 59, .periodDelta = -22}},
        {"E13 lowers the period once", oneChannel({kNote, {0, 0, 0, 0xE, 0x13}}), 12, {.period = 4596}},
        {"E22 then E20", oneChannel({kNote, {0, 0, 0, 0xE, 0x22}, {0, 0, 0, 0xE, 0x20}}), 18, {.period = 4624}},
        {"X13 lowers the period by 3 once", oneChannel({kNote, {0, 0, 0, 0x21, 0x13}}), 12, {.period = 4605}},
        {"X22 then X20", oneChannel({kNote, {0, 0, 0, 0x21, 0x22}, {0, 0, 0, 0x21, 0x20}}), 18, {.period = 4612}},
        {"X32 does nothing", oneChannel({kNote, {0, 0, 0, 0x21, 0x32}}), 12, {.period = kC4Linear}},
    });
    // clang-format on
}

// E5y plays the note of its row at finetune (y - 8) x 16, as both trackers
// do; later notes, with or without an instrument, play the sample's own.
TEST(Effects, FinetuneActsOnTheNoteOfItsRow) {
    // The sample's finetune is 64, while E58 sets 0 for row 0's note only. Row 1's note without an
    // instrument must fall back to 64, which on the linear table is 32 units lower.
    XmModule finetune64 = oneChannel({{49, 1, 0, 0xE, 0x58}, {49, 0, 0, 0, 0}});
    finetune64.instruments[0].samples[0].finetune = 64;
    // clang-format off
    checkCases({
        {"E5F raises the row's note by 7/8 semitone", oneChannel({{49, 1, 0, 0xE, 0x5F}}), 1, {.period = 4552}},
        {"E50 lowers it a semitone", oneChannel({{49, 1, 0, 0xE, 0x50}}), 1, {.period = 4672}},
        {"E50 on the Amiga table gives B-3's period", oneChannel({{49, 1, 0, 0xE, 0x50}}, false), 1,
         {.period = 1814}},
        {"E58 plays a sample of finetune 64 at 0", finetune64, 1, {.period = kC4Linear}},
        {"the next note plays the sample's finetune again", finetune64, 7, {.period = kC4Linear - 32}},
        {"a later note after E5F plays finetune 0", oneChannel({{49, 1, 0, 0xE, 0x5F}, {49, 1, 0, 0, 0}}), 7,
         {.period = kC4Linear}},
        {"E5F without a note changes nothing", oneChannel({kNote, {0, 0, 0, 0xE, 0x5F}, {49, 0, 0, 0, 0}}), 13,
         {.period = kC4Linear}},
        {"E5F with a volume-column glide aims at the finetuned note",
         oneChannel({kNote, {53, 0, 0xFF, 0xE, 0x5F}}), 12, {.period = kC4Linear - 4 * 64 - 56}},
    });
    // clang-format on
    // The song's samples are never rewritten, so the next loop sounds as the first.
    auto loaded = test::loadModule(oneChannel({{49, 1, 0, 0xE, 0x50}}));
    runTicks(loaded.song(), 12);
    // Checked after E50 has played, since a finetune written back to the sample would leave it at
    // -128.
    EXPECT_EQ(loaded.song().instruments[0].samples[0]->finetune, 0);
}

// 4xF on C-4 swings as both trackers play it: about +11.3 % and -10.2 % on the
// linear table, +7.5 % and -6.5 % on the Amiga table, going down first.
TEST(Effects, VibratoSwingsAsTrackersPlayIt) {
    struct Row {
        std::string name;
        std::vector<XmCell> cells;  // row 0, then row 1 on every later row
        bool linear;
        double highest;  // frequency / the note's frequency
        double lowest;
    };
    const XmCell c4Fifteen{49, 1, 0, 4, 0x4F};
    const std::vector<Row> rows = {
        {"44F linear", {kNote, {0, 0, 0, 4, 0x4F}}, true, 1.113, 0.898},
        {"44F Amiga", {kNote, {0, 0, 0, 4, 0x4F}}, false, 1.075, 0.935},
        {"600 after 44F", {c4Fifteen, {0, 0, 0, 6, 0}}, true, 1.113, 0.898},
        {"E42 square wave", {{49, 1, 0, 0xE, 0x42}, {0, 0, 0, 4, 0x4F}}, true, 1.113, 0.898},
        {"volume column A4, BF", {{49, 1, 0xA4, 0, 0}, {0, 0, 0xBF, 0, 0}}, true, 1.113, 0.898},
        {"volume column A4, BF, Amiga", {{49, 1, 0xA4, 0, 0}, {0, 0, 0xBF, 0, 0}}, false, 1.075, 0.935},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<XmCell> cells(8, row.cells[1]);
        cells[0] = row.cells[0];
        auto loaded = test::loadModule(oneChannel(cells, row.linear));
        Song& song = loaded.song();
        std::vector<double> ratios;
        for (int tick = 0; tick < 48; ++tick) {
            runTicks(song, 1);
            const ChannelState& channel = song.channels[0];
            // Each tick's frequency is divided by 8363, C-4's frequency on both tables, giving the
            // ratio to the unbent note.
            ratios.push_back(periodFrequency(channel.period, channel.periodDelta, row.linear) / 8363.0);
        }
        EXPECT_NEAR(*std::max_element(ratios.begin(), ratios.end()), row.highest, 0.003);
        EXPECT_NEAR(*std::min_element(ratios.begin(), ratios.end()), row.lowest, 0.003);
        // The first tick that moves at all must go below 1, whichever waveform row it is.
        const auto firstMove = std::find_if(ratios.begin(), ratios.end(), [](double r) { return r != 1.0; });
        ASSERT_NE(firstMove, ratios.end());
        EXPECT_LT(*firstMove, 1.0) << "a vibrato goes down first";
    }
}

// A glide's row starts no note, with an instrument too: the vibrato and
// tremolo run on from their positions (4 x 5 later ticks = 20), as trackers
// play them; a note, with or without an instrument, starts them again.
TEST(Effects, GlideWithAnInstrumentKeepsTheModulationRunning) {
    // The note rows start vibrato or tremolo at depth F, so by tick 13 the position has advanced 4
    // on each of 5 later ticks.
    const XmCell vibrato{49, 1, 0, 4, 0x4F};
    const XmCell tremolo{49, 1, 0, 7, 0x4F};
    // clang-format off
    checkCases({
        {"3xx with an instrument", oneChannel({vibrato, {53, 1, 0, 3, 0x10}}), 13,
         {.volume = 64, .vibratoPosition = 20}},
        {"volume-column glide with an instrument", oneChannel({vibrato, {53, 1, 0xF1, 0, 0}}), 13,
         {.vibratoPosition = 20}},
        {"5xy with an instrument keeps the tremolo", oneChannel({tremolo, {53, 1, 0, 5, 0x01}}), 13,
         {.tremoloPosition = 20}},
        {"a note with an instrument starts again", oneChannel({vibrato, {53, 1, 0, 0, 0}}), 13,
         {.vibratoPosition = 0}},
        {"a note without an instrument starts the vibrato again", oneChannel({vibrato, {53, 0, 0, 0, 0}}), 13,
         {.vibratoPosition = 0}},
        {"and the tremolo", oneChannel({tremolo, {53, 0, 0, 0, 0}}), 13, {.tremoloPosition = 0}},
        {"unless E44 keeps the vibrato running", oneChannel({{49, 1, 0, 0xE, 0x44}, {0, 0, 0, 4, 0x4F}, {53, 0, 0, 0, 0}}),
         19, {.vibratoPosition = 20}},
    });
    // clang-format on
}

TEST(Effects, ArpeggioPlaysBaseFourAndSevenSemitonesOnBothTables) {
    for (const bool linear : {true, false}) {
        SCOPED_TRACE(linear ? "linear" : "amiga");
        // 047 adds 0, 4 and 7 semitones on ticks 0, 1 and 2 of the row, then repeats.
        auto loaded = test::loadModule(oneChannel({{49, 1, 0, 0, 0x47}}, linear));
        Song& song = loaded.song();
        const std::vector<int> semitones = {0, 4, 7, 0, 4, 7};
        for (int tick = 0; tick < 6; ++tick) {
            runTicks(song, 1);
            const ChannelState& channel = song.channels[0];
            if (linear) {
                EXPECT_EQ(channel.periodDelta, 64 * semitones[tick]);
            } else {
                // Amiga index 48 is C-4 (note 49 minus one), so the expected delta is the gap
                // between table periods.
                EXPECT_EQ(channel.periodDelta, amigaNotePeriod(48 + semitones[tick]) - kC4Amiga);
            }
            const double frequency = periodFrequency(channel.period, channel.periodDelta, linear);
            // The frequency must be within 0.3% of the equal-tempered ratio on both tables.
            EXPECT_NEAR(frequency, 8363 * std::exp2(semitones[tick] / 12.0), 8363 * 0.003) << tick;
        }
    }
}

TEST(Effects, PanningEffects) {
    // Traces: P40 adds 4 on 5 later ticks, 128 to 148. P0F subtracts 15 five times, 128 to 53. P02
    // then P00 subtract 2 on ten later ticks, 128 to 108.
    checkCases({
        {"840 sets 64", oneChannel({{49, 1, 0, 8, 0x40}}), 1, {.panning = 64}},
        {"E8F sets 240", oneChannel({{49, 1, 0, 0xE, 0x8F}}), 1, {.panning = 240}},
        {"P40 slides right by 4", oneChannel({kNote, {0, 0, 0, 0x19, 0x40}}), 12, {.panning = 148}},
        {"P0F slides left by 15", oneChannel({kNote, {0, 0, 0, 0x19, 0x0F}}), 12, {.panning = 53}},
        {"P00 repeats", oneChannel({kNote, {0, 0, 0, 0x19, 0x02}, {0, 0, 0, 0x19, 0}}), 18, {.panning = 108}},
        {"P stops at 255", oneChannel({{49, 1, 0, 8, 0xF0}, {0, 0, 0, 0x19, 0xF0}}), 12, {.panning = 255}},
        {"P stops at 0", oneChannel({{49, 1, 0, 8, 0x10}, {0, 0, 0, 0x19, 0x0F}}), 12, {.panning = 0}},
    });
}

TEST(Effects, SpeedTempoAndPatternDelay) {
    // Row 1 lowers the volume by 1 once and EE2 repeats the row twice more; 3 x 6 = 18 ticks from
    // tick 6 still leave row 1 playing at tick 23. The volume stays 63 because the cells are read
    // only once.
    const XmModule delayed = oneChannel({kNote, {0, 0, 0x81, 0xE, 0xE2}, {}});
    // clang-format off
    checkCases({
        {"F00 makes every tick a row start", oneChannel({{0, 0, 0, 0xF, 0}, {}, {}, {}}), 3,
         {.speed = 0, .currentRow = 2}},
        {"F1F sets speed 31", oneChannel({{0, 0, 0, 0xF, 0x1F}}), 1, {.speed = 31, .framesPerTick = 960}},
        {"F20 sets tempo 32", oneChannel({{0, 0, 0, 0xF, 0x20}}), 1, {.speed = 6, .framesPerTick = 3750}},
        {"FFF sets tempo 255", oneChannel({{0, 0, 0, 0xF, 0xFF}}), 1, {.framesPerTick = 470}},
        {"EE2 at speed 6: the row still plays at tick 17", delayed, 24, {.volume = 63, .currentRow = 1}},
        {"EE2 at speed 6: 18 ticks, cells read once", delayed, 25, {.volume = 63, .currentRow = 2}},
    });
    // clang-format on
}

TEST(Effects, NoteEffects) {
    testing::XmInstrument enveloped = longLoopInstrument();
    enveloped.volumeEnvelope.points = {{0, 64}, {10, 32}, {20, 0}};
    enveloped.volumeEnvelope.type = kEnvelopeOn;
    // Puts Lxx with the given position on row 1 behind a C-4 played with the enveloped instrument.
    auto envelopeSong = [&](std::uint8_t position) {
        XmModule module = oneChannel({kNote, {0, 0, 0, 0x15, position}});
        module.instruments = {enveloped};
        return module;
    };
    // Row 0 plays at volume 16. Row 1's note 61 waits until tick 3 of its row, tick 9, then plays
    // at 0x30 - 0x10 = 32 on the second voice.
    const XmModule delayedNote = oneChannel({{49, 1, 0x20, 0, 0}, {61, 1, 0x30, 0xE, 0xD3}});
    // E92 restarts the note every second tick of row 1, at ticks 8 and 10, and each restart flips
    // the active voice.
    const XmModule retrig = oneChannel({kNote, {0, 0, 0, 0xE, 0x92}});
    // clang-format off
    checkCases({
        {"902 starts 512 samples in", oneChannel({{49, 1, 0, 9, 0x02}}), 1, {.position = 512 + kSamplesPerTick}},
        {"900 repeats the offset", oneChannel({{49, 1, 0, 9, 0x02}, {49, 1, 0, 9, 0}}), 7,
         {.activeVoice = 1, .position = 512 + kSamplesPerTick}},
        {"an offset beyond the loop end starts no note and rewinds", oneChannel({kNote, {49, 1, 0, 9, 0xFF}}), 7,
         {.activeVoice = 0, .position = kSamplesPerTick}},
        {"ED3 keeps the row's values until tick 3", delayedNote, 9,
         {.volume = 16, .period = kC4Linear, .activeVoice = 0}},
        {"ED3 starts the note at tick 3 with its volume column", delayedNote, 10,
         {.volume = 32, .period = kC4Linear - 12 * 64, .activeVoice = 1}},
        {"ED0 starts the note at the row start", oneChannel({kNote, {61, 1, 0x20, 0xE, 0xD0}}), 7,
         {.volume = 16, .period = kC4Linear - 12 * 64, .activeVoice = 1, .position = 2 * kSamplesPerTick}},
        {"ED0 without a note restarts nothing", oneChannel({kNote, {0, 0, 0, 0xE, 0xD0}}), 12,
         {.activeVoice = 0, .position = 12 * kSamplesPerTick}},
        {"ED3 without a note restarts at tick 3 at the channel's volume",
         oneChannel({kNote, {0, 0, 0, 0xC, 0x20}, {0, 0, 0, 0xE, 0xD3}}), 16,
         {.volume = 32, .activeVoice = 1, .position = kSamplesPerTick}},
        {"ED2 with a note and no instrument keeps the channel's volume",
         oneChannel({{49, 1, 0x20, 0, 0}, {61, 0, 0, 0xE, 0xD2}}), 9,
         {.volume = 16, .period = kC4Linear - 12 * 64, .activeVoice = 1, .position = 2 * kSamplesPerTick}},
        {"ED2 with an instrument restarts at the sample's volume",
         oneChannel({{49, 1, 0x20, 0, 0}, {0, 1, 0, 0xE, 0xD2}}), 9,
         {.volume = 64, .activeVoice = 1, .position = kSamplesPerTick}},
        {"ED6 at speed 6 never starts the note", oneChannel({kNote, {61, 1, 0, 0xE, 0xD6}}), 12,
         {.period = kC4Linear, .activeVoice = 0}},
        {"ED on an empty channel plays nothing until its tick", oneChannel({{49, 1, 0, 0xE, 0xD2}}), 2,
         {.activeVoice = 0, .position = 0}},
        {"E92 restarts at tick 2", retrig, 9, {.activeVoice = 1, .position = kSamplesPerTick}},
        {"E92 restarts again at tick 4", retrig, 11, {.activeVoice = 0, .position = kSamplesPerTick}},
        // Points (0, 64), (10, 32), (20, 0): the envelope has stepped once at the row start before L moves it.
        {"L05 in the first segment", envelopeSong(5), 7, {.envelopeVolume = 48}},
        {"L05 goes on from there", envelopeSong(5), 8, {.envelopeVolume = 44}},
        {"L0F in the second segment", envelopeSong(15), 7, {.envelopeVolume = 16}},
        {"L beyond the last point ends the envelope there", envelopeSong(0x30), 12, {.envelopeVolume = 0}},
        {"L without a volume envelope does nothing", oneChannel({kNote, {0, 0, 0, 0x15, 0x30}}), 12,
         {.envelopeVolume = 64}},
    });
    // clang-format on
}

// Lxx puts the volume envelope anywhere, before its first point too, and it
// stays within its points' values from there on, tick by tick.
TEST(Effects, SetEnvelopePositionStaysWithinTheEnvelope) {
    struct Row {
        std::string name;
        std::vector<std::pair<std::uint16_t, std::uint16_t>> points;
        std::uint8_t position;
        std::int32_t first;  // the envelope volume on the row of Lxx
        std::int32_t lowest;
        std::int32_t highest;
    };
    // Points need not rise in tick order: the backwards row puts a point at tick 10 before one at
    // tick 5, and the envelope must still stay between the points' values.
    const std::vector<Row> rows = {
        {"L00 before the first point holds it", {{16, 32}, {24, 64}, {40, 16}}, 0x00, 32, 16, 64},
        {"L04 before the first point holds it", {{16, 32}, {24, 64}, {40, 16}}, 0x04, 32, 16, 64},
        {"L14 in the first segment", {{16, 32}, {24, 64}, {40, 16}}, 0x14, 48, 16, 64},
        {"L1C in the second segment", {{16, 32}, {24, 64}, {40, 16}}, 0x1C, 52, 16, 52},
        {"L30 beyond the last point", {{16, 32}, {24, 64}, {40, 16}}, 0x30, 16, 16, 16},
        {"L0C where ticks go backwards", {{10, 0}, {5, 64}, {20, 0}}, 0x0C, 34, 0, 34},
        {"L05 on a one-point envelope", {{0, 40}}, 0x05, 40, 40, 40},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testing::XmInstrument instrument = longLoopInstrument();
        instrument.volumeEnvelope.points = row.points;
        instrument.volumeEnvelope.type = kEnvelopeOn;
        std::vector<XmCell> cells(8);
        cells[0] = {49, 1, 0, 0x15, row.position};
        XmModule module = oneChannel(cells);
        module.instruments = {instrument};
        auto loaded = test::loadModule(module);
        Song& song = loaded.song();
        std::vector<std::int32_t> volumes;
        for (int tick = 0; tick < 48; ++tick) {
            runTicks(song, 1);
            volumes.push_back(song.channels[0].envelopeVolume);
            // Checked every tick, so even a transient overshoot of the envelope fails immediately.
            ASSERT_LE(song.channels[0].activeVoice->finalVolume, 127);
        }
        EXPECT_EQ(volumes.front(), row.first);
        EXPECT_EQ(*std::min_element(volumes.begin(), volumes.end()), row.lowest);
        EXPECT_EQ(*std::max_element(volumes.begin(), volumes.end()), row.highest);
    }
}

TEST(Effects, FinetuneOnTheSilentSampleStaysSilent) {
    XmModule module = oneChannel({{0, 0, 0, 0xE, 0x5F}, {49, 0, 0, 0, 0}});
    // Without instruments every note plays the song's silent sample, so every mixed value must
    // stay zero.
    module.instruments.clear();
    auto loaded = test::loadModule(module);
    Song& song = loaded.song();
    for (int tick = 0; tick < 12; ++tick) {
        runTicks(song, 1);
        for (const std::int32_t value : gMix) ASSERT_EQ(value, 0);
    }
    // E5F must not have written a finetune into the shared silent sample.
    EXPECT_EQ(song.silentSample.finetune, 0);
}

// Where the rows go: (order, row) of every row start.
using Rows = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

Rows visitedRows(Song& song, int rowCount) {
    Rows rows;
    song.rowObserverContext = &rows;
    // The capture-less lambda converts to a plain function pointer, and the vector is reached
    // through rowObserverContext. It records order and row at each row start.
    song.rowObserver = [](void* context, const Song& playing) {
        static_cast<Rows*>(context)->emplace_back(playing.currentOrder, playing.currentRow);
    };
    while (static_cast<int>(rows.size()) < rowCount && !song.ended) runTicks(song, 1);
    return rows;
}

XmModule jumpSong(std::uint16_t channels, std::vector<std::uint8_t> orders, std::vector<std::uint16_t> patternRows) {
    XmModule module;
    module.channels = channels;
    // Speed 1 makes every row a single tick, so visitedRows gets one row start per tick.
    module.speed = 1;
    module.orders = std::move(orders);
    for (const std::uint16_t rows : patternRows) module.patterns.push_back(testing::emptyPattern(rows, channels));
    return module;
}

Rows range(std::uint32_t order, std::uint32_t first, std::uint32_t last) {
    Rows rows;
    for (std::uint32_t row = first; row <= last; ++row) rows.emplace_back(order, row);
    return rows;
}

Rows join(std::initializer_list<Rows> parts) {
    Rows rows;
    for (const Rows& part : parts) rows.insert(rows.end(), part.begin(), part.end());
    return rows;
}

TEST(Effects, JumpsAndLoops) {
    struct JumpCase {
        std::string name;
        XmModule module;
        std::uint32_t flags;
        Rows expected;
    };
    std::vector<JumpCase> cases;

    // Five orders of two-row patterns, where B05 points one order past the end.
    XmModule b05 = jumpSong(1, {0, 0, 0, 0, 1}, {2, 2});
    b05.patterns[1].cells[1] = {0, 0, 0, 0xB, 0x05};
    cases.push_back(
        {"B05 in a song of length 5 goes to order 0 under MUSIC_NO_LOOP", b05, MUSIC_NO_LOOP,
         join({range(0, 0, 1), range(1, 0, 1), range(2, 0, 1), range(3, 0, 1), range(4, 0, 1), range(0, 0, 1)})});

    XmModule b01 = jumpSong(1, {0, 1, 1}, {2, 2});
    b01.patterns[0].cells[0] = {0, 0, 0, 0xB, 0x02};
    cases.push_back({"B02 jumps to row 0 of order 2", b01, 0, join({{{0, 0}}, range(2, 0, 1), range(0, 0, 0)})});

    XmModule d32 = jumpSong(1, {0, 1}, {4, 40});
    d32.patterns[0].cells[1] = {0, 0, 0, 0xD, 0x32};
    cases.push_back({"D32 goes to row 32 of the next order", d32, 0, join({range(0, 0, 1), range(1, 32, 34)})});

    XmModule dLast = jumpSong(1, {0, 1}, {2, 2});
    dLast.restartPosition = 1;
    dLast.patterns[1].cells[0] = {0, 0, 0, 0xD, 0x01};
    // The restart position is 1, yet the jump from the last order goes to order 0, landing on row
    // 1.
    cases.push_back({"D on the last order goes to order 0, not the restart position", dLast, MUSIC_NO_LOOP,
                     join({range(0, 0, 1), range(1, 0, 0), range(0, 1, 1), range(1, 0, 0)})});

    XmModule bThenD = jumpSong(2, {0, 1, 2}, {4, 4, 4});
    bThenD.patterns[0].cells[0] = {0, 0, 0, 0xB, 0x02};
    bThenD.patterns[0].cells[1] = {0, 0, 0, 0xD, 0x03};
    cases.push_back({"B then D on one row: B's order, D's row", bThenD, 0, {{0, 0}, {2, 3}, {0, 0}, {2, 3}}});

    XmModule dThenB = jumpSong(2, {0, 1, 2}, {4, 4, 4});
    dThenB.patterns[0].cells[0] = {0, 0, 0, 0xD, 0x03};
    dThenB.patterns[0].cells[1] = {0, 0, 0, 0xB, 0x02};
    cases.push_back({"D then B on one row: B alone", dThenB, 0, join({{{0, 0}}, range(2, 0, 1)})});

    XmModule loop = jumpSong(1, {0}, {20});
    loop.patterns[0].cells[8] = {0, 0, 0, 0xE, 0x60};
    loop.patterns[0].cells[15] = {0, 0, 0, 0xE, 0x62};
    // E60 marks row 8 and E62 loops back twice, so rows 8 to 15 play three times before the song
    // goes on to row 16.
    cases.push_back({"E60 on row 8 and E62 on row 15 play rows 8 to 15 three times", loop, 0,
                     join({range(0, 0, 15), range(0, 8, 15), range(0, 8, 17)})});

    XmModule breakBeyond = jumpSong(1, {0, 1}, {2, 8});
    breakBeyond.patterns[0].cells[0] = {0, 0, 0, 0xD, 0x50};
    cases.push_back(
        {"a break to a row the next pattern lacks plays its row 0", breakBeyond, 0, join({{{0, 0}}, range(1, 0, 2)})});

    XmModule breakBeyondCells = jumpSong(1, {0, 1}, {2, 0});
    breakBeyondCells.patterns[1].rows = 8;  // stored without cells
    breakBeyondCells.patterns[0].cells[0] = {0, 0, 0, 0xD, 0x99};
    cases.push_back({"a break beyond a pattern without cells plays its row 0", breakBeyondCells, 0,
                     join({{{0, 0}}, range(1, 0, 1)})});

    XmModule loopBeyond = jumpSong(1, {0, 1}, {16, 4});
    loopBeyond.patterns[0].cells[10] = {0, 0, 0, 0xE, 0x60};
    loopBeyond.patterns[1].cells[2] = {0, 0, 0, 0xE, 0x61};
    cases.push_back({"a loop row kept from a longer pattern plays row 0 of a shorter one", loopBeyond, 0,
                     join({range(0, 0, 15), range(1, 0, 2), range(1, 0, 3), range(0, 0, 0)})});

    for (const JumpCase& row : cases) {
        SCOPED_TRACE(row.name);
        auto loaded = test::loadModule(row.module, row.flags);
        ASSERT_EQ(loaded.status, LoadStatus::ok);
        EXPECT_EQ(visitedRows(loaded.song(), static_cast<int>(row.expected.size())), row.expected);
        // No case ends the song, even under MUSIC_NO_LOOP, because each one jumps back before the
        // last row.
        EXPECT_FALSE(loaded.song().ended);
    }
}

TEST(Effects, OscillatorWaveforms) {
    const std::vector<int> sineStart = {0, 12, 25, 37};
    for (std::uint8_t position = 0; position < 4; ++position) {
        // The sine wave's second half mirrors its first with the sign reversed: position p + 32
        // gives minus the value at p.
        EXPECT_EQ(oscillatorWave(0, position), sineStart[position]);
        EXPECT_EQ(oscillatorWave(0, static_cast<std::uint8_t>(position + 32)), -sineStart[position]);
    }
    EXPECT_EQ(oscillatorWave(0, 16), 127);
    EXPECT_EQ(oscillatorWave(0, 48), -127);
    // Waveforms 2 and 3 are the same square: +127 for positions 0 to 31 and -127 for 32 to 63.
    for (const std::uint8_t square : {2, 3}) {
        EXPECT_EQ(oscillatorWave(square, 0), 127);
        EXPECT_EQ(oscillatorWave(square, 31), 127);
        EXPECT_EQ(oscillatorWave(square, 32), -127);
        EXPECT_EQ(oscillatorWave(square, 63), -127);
    }
    // The ramp falls evenly from +127 to -127 over the 64 positions.
    EXPECT_EQ(oscillatorWave(1, 0), 127);
    EXPECT_EQ(oscillatorWave(1, 63), -127);
    for (std::uint8_t position = 0; position < 64; ++position) {
        const int wave = oscillatorWave(1, position);
        EXPECT_EQ(oscillatorWave(1, static_cast<std::uint8_t>(63 - position)), -wave);
        EXPECT_EQ(wave > 0, position < 32) << int{position};
        if (position > 0) {
            const int fall = oscillatorWave(1, static_cast<std::uint8_t>(position - 1)) - wave;
            // Each step of the ramp falls by 3 to 5, which spreads the 254 drop over 63 steps.
            EXPECT_GE(fall, 3);
            EXPECT_LE(fall, 5);
        }
    }

    ChannelState channel{};
    channel.vibratoSpeed = 40;
    channel.vibratoDepth = 15;
    channel.vibratoPosition = 40;
    channel.waveformControl = 0x20;  // vibrato sine, tremolo square
    Oscillator vibrato = vibratoOf(channel);
    // Position 40 reads the sine at -90; (15 x -90 - 63) / 64 = -1413 / 64 truncates to -22, the
    // same as the floor of -1350 / 64.
    EXPECT_EQ(vibrato.value(64), (15 * -90 - 63) / 64);  // rounded towards minus infinity
    vibrato.advance();
    EXPECT_EQ(channel.vibratoPosition, 16);  // (40 + 40) mod 64
    // 0x20 places 2 in the tremolo's waveform bits, so tremoloOf reads a square wave while the
    // vibrato stays on sine.
    EXPECT_EQ(tremoloOf(channel).waveform, 2);
}

}  // namespace
}  // namespace miravel::music
