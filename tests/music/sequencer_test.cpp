/*
 * Tests the XM sequencer by building small modules with the XM writer helpers, loading them
 * through test::loadModule, rendering frames and then reading the song's channel and voice state.
 * Timing rests on speed 6 at tempo 125, where a tick is 960 frames and a row 5,760, so most tests
 * step through rows and ticks by frame counts alone. Other tests call the period, envelope,
 * auto-vibrato and tempo functions directly on hand-built records. Each test loads its own song;
 * the tests share only the scratch buffer gMix.
 */
#include "music/sequencer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "music/envelope.h"
#include "music/periods.h"
#include "music/player.h"
#include "music/voice_mixer.h"
#include "music_test_support.h"

namespace miravel::music {
namespace {

using testing::XmCell;
using testing::XmModule;

// Scratch stereo mix for renderFrames: 400,000 samples hold 200,000 interleaved frames, twice the
// largest piece renderFrames asks for, and nothing reads what lands here.
std::vector<std::int32_t> gMix(2 * 200000);

// Advances the song by exactly `frames` frames in pieces of at most 100,000, clearing each piece
// first so every render starts from silence.
void renderFrames(Song& song, std::uint32_t frames) {
    while (frames > 0) {
        const std::uint32_t piece = std::min<std::uint32_t>(frames, 100000);
        std::fill(gMix.begin(), gMix.begin() + 2 * piece, 0);
        render(song, gMix.data(), piece);
        frames -= piece;
    }
}

// One channel, one pattern with one cell per row in the given order, and `instrument` as the only
// instrument, which cells name as instrument 1.
XmModule oneChannelSong(std::vector<XmCell> rows, testing::XmInstrument instrument) {
    XmModule module;
    module.channels = 1;
    testing::XmPattern pattern = testing::emptyPattern(static_cast<std::uint16_t>(rows.size()), 1);
    pattern.cells = std::move(rows);
    module.patterns = {pattern};
    module.instruments = {std::move(instrument)};
    return module;
}

// One 8-bit sample held at a constant 64 for all of its 1,000 frames; the tests use it as a steady
// DC level.
testing::XmInstrument loopedInstrument() {
    return testing::singleSampleInstrument(testing::sample8(std::vector<int>(1000, 64), 1, 0, 1000));
}

TEST(Sequencer, SpeedSixTempo125Gives960FramesPerTickAnd5760PerRow) {
    auto loaded = test::loadModule(testing::busySong(4, 16));
    Song& song = loaded.song();
    // At 48,000 frames a second a tick lasts 2.5 / tempo seconds: 120,000 / 125 = 960 frames, and
    // speed 6 makes a row 5,760.
    EXPECT_EQ(song.framesPerTick, 960u);
    renderFrames(song, 5760);
    EXPECT_EQ(song.currentRow, 0u);
    // The row counter moves only on the first frame after row 0's 5,760, so a render that stops on
    // a row boundary leaves the old row current.
    renderFrames(song, 1);
    EXPECT_EQ(song.currentRow, 1u);
    renderFrames(song, 5759);
    EXPECT_EQ(song.currentRow, 1u);
    renderFrames(song, 1);
    EXPECT_EQ(song.currentRow, 2u);
    // Tempo 0 gives the same 120,000 frames as tempo 1, and tempo 255 gives 120,000 / 255 = 470.6,
    // truncated to 470.
    EXPECT_EQ(framesPerTickForTempo(0), 120000u);
    EXPECT_EQ(framesPerTickForTempo(255), 470u);

    XmModule speedZero = testing::busySong(2, 16);
    speedZero.speed = 0;  // every tick is a row start
    auto zero = test::loadModule(speedZero);
    // With every tick a row start, three ticks play rows 0 to 2 and the next frame starts row 3.
    renderFrames(zero.song(), 3 * 960 + 1);
    EXPECT_EQ(zero.song().currentRow, 3u);
}

TEST(Sequencer, Plays8363HzForTheReferencePeriods) {
    EXPECT_EQ(notePeriod(48, 0, false), 1712);
    EXPECT_EQ(periodFrequency(1712, 0, false), 8363u);
    EXPECT_EQ(notePeriod(48, 0, true), 4608);
    EXPECT_EQ(periodFrequency(4608, 0, true), 8363u);
    // Steps are 32.32 fixed point in samples per frame; at the output rate of 48,000 a 48,000 Hz
    // sample moves exactly one sample per frame.
    const VoiceStep step = stepForFrequency(48000);
    EXPECT_EQ(step.integer, 1u);
    EXPECT_EQ(step.fraction, 0u);
    // A zero period on the linear table, and an Amiga period driven to zero by a negative delta,
    // both give the 40 Hz floor.
    EXPECT_EQ(periodFrequency(0, 0, true), 40u);
    EXPECT_EQ(periodFrequency(5, -5, false), 40u);
    EXPECT_EQ(periodFrequency(1, 0, false), kHighestFrequency);  // held below 32 samples per frame

    // C-4 (cell note 49) on both tables reaches the voice as 8,363 Hz.
    for (const bool linear : {false, true}) {
        // Cell note 49 is note index 48 in notePeriod, the note whose periods give 8,363 Hz above.
        XmModule module = oneChannelSong({{49, 1, 0, 0, 0}}, loopedInstrument());
        module.linearFrequencies = linear;
        auto loaded = test::loadModule(module);
        renderFrames(loaded.song(), 1);
        const Voice& voice = *loaded.song().channels[0].activeVoice;
        // 8,363 Hz at 48,000 frames a second is less than one sample per frame, so the integer
        // part is 0 and the fraction carries all of it.
        EXPECT_EQ(voice.stepInteger, 0u);
        EXPECT_EQ(voice.stepFraction, stepForFrequency(8363).fraction) << linear;
    }
}

TEST(Sequencer, AmigaFinetuneInterpolatesTowardsTheNeighbourNotes) {
    // On the Amiga table finetune moves in 1/128 of the distance to the neighbouring note's
    // period: 127 goes 127/128 of the way towards note 49's period, and −128 lands exactly on note
    // 47's.
    EXPECT_EQ(notePeriod(48, 127, false), 1712 + 127 * (amigaNotePeriod(49) - 1712) / 128);
    EXPECT_EQ(notePeriod(48, -128, false), 1712 - 128 * (1712 - amigaNotePeriod(47)) / 128);
    // On the linear table −3 / 2 truncates to −1, and a lower finetune gives a longer period, so
    // 4,608 + 1.
    EXPECT_EQ(notePeriod(48, -3, true), 4608 + 1);  // f / 2 truncated towards zero
}

TEST(Sequencer, EnvelopeHoldsAtSustainUntilReleaseAndLoops) {
    InstrumentRecord instrument{};
    const std::pair<std::uint16_t, std::uint16_t> points[] = {{0, 0}, {4, 64}, {8, 32}, {12, 48}};
    for (int index = 0; index < 4; ++index) {
        instrument.volumeEnvelope.points[index] = {points[index].first, points[index].second};
    }
    instrument.volumePointCount = 4;
    // Sustain on point 1 (tick 4, value 64), with no loop.
    instrument.volumeType = kEnvelopeOn | kEnvelopeSustain;
    instrument.volumeSustainPoint = 1;
    EnvelopeState state{};
    std::int32_t output = -1;
    std::vector<int> outputs;
    // Each step advances one tick and interpolates linearly between points: 64 over 4 ticks is 16
    // a tick, so ticks 0 to 4 give 0, 16, 32, 48, 64, and the output then holds at the sustain
    // point while the note is not released.
    for (int tick = 0; tick < 8; ++tick) {
        stepEnvelope(state, volumeEnvelopeOf(instrument), false, output);
        outputs.push_back(output);
    }
    EXPECT_EQ(outputs, (std::vector<int>{0, 16, 32, 48, 64, 64, 64, 64}));
    outputs.clear();
    // The state carries over, so the released envelope runs on from tick 4: down 8 a tick to 32 at
    // tick 8, up 4 a tick to 48 at tick 12, then it holds its last value and marks itself done.
    for (int tick = 0; tick < 10; ++tick) {
        stepEnvelope(state, volumeEnvelopeOf(instrument), true, output);
        outputs.push_back(output);
    }
    EXPECT_EQ(outputs, (std::vector<int>{64, 56, 48, 40, 32, 36, 40, 44, 48, 48}));
    EXPECT_EQ(state.done, 1);

    instrument.volumeType = kEnvelopeOn | kEnvelopeLoop;
    instrument.volumeLoopStartPoint = 1;
    instrument.volumeLoopEndPoint = 2;
    state = {};
    outputs.clear();
    // With the loop from point 1 to point 2, reaching tick 8 jumps back to tick 4 before the
    // output is taken, so 64, 56, 48, 40 repeats and point 2's own 32 is never output.
    for (int tick = 0; tick < 14; ++tick) {
        stepEnvelope(state, volumeEnvelopeOf(instrument), false, output);
        outputs.push_back(output);
    }
    EXPECT_EQ(outputs, (std::vector<int>{0, 16, 32, 48, 64, 56, 48, 40, 64, 56, 48, 40, 64, 56}));
}

TEST(Sequencer, EnvelopePointsGoingBackInTimeStayBounded) {
    InstrumentRecord instrument{};
    instrument.volumeEnvelope.points[0] = {10, 0};
    instrument.volumeEnvelope.points[1] = {5, 64};
    instrument.volumeEnvelope.points[2] = {6, 0};
    instrument.volumePointCount = 3;
    instrument.volumeType = kEnvelopeOn;
    EnvelopeState state{};
    std::int32_t output = 0;
    // Point ticks fall from 10 to 5, so one span between points runs backwards in time; on every
    // one of 100,000 ticks the output must stay within 0 to 64, and the envelope must still
    // finish.
    for (int tick = 0; tick < 100000; ++tick) {
        stepEnvelope(state, volumeEnvelopeOf(instrument), false, output);
        ASSERT_GE(output, 0);
        ASSERT_LE(output, 64);
    }
    EXPECT_EQ(state.done, 1);
}

TEST(Sequencer, AutoVibratoFollowsTypeDepthSweepAndRate) {
    InstrumentRecord instrument{};
    instrument.autoVibratoDepth = 8;
    instrument.autoVibratoRate = 64;
    const struct {
        std::uint8_t type;
        std::vector<int> deltas;
    } cases[] = {
        {0, {0, 8, 0, -8, 0}},
        {1, {8, 8, -8, -8, 8}},
        {2, {0, -4, 8, 4, 0}},  // (128 - ((p - 128) mod 256)) / 2 at p = 0, 64, 128, 192
        {3, {0, 4, 8, -4, 0}},  // (128 - ((128 - p) mod 256)) / 2
    };
    // The linear table's deltas; the Amiga table's are their negatives, so that
    // both raise the pitch where the wave is positive.
    for (const bool linear : {true, false}) {
        // Rate 64 moves the phase a quarter of the 256-step wave each tick, so the five ticks read
        // it at positions 0, 64, 128, 192 and 0 again; depth 8 is the peak delta.
        for (const auto& row : cases) {
            instrument.autoVibratoType = row.type;
            ChannelState channel{};
            std::vector<int> deltas;
            for (std::size_t tick = 0; tick < row.deltas.size(); ++tick) {
                // Cleared before each step so each reading holds only that tick's vibrato.
                channel.periodDelta = 0;
                stepAutoVibrato(channel, instrument, linear);
                deltas.push_back(linear ? channel.periodDelta : -channel.periodDelta);
            }
            EXPECT_EQ(deltas, row.deltas) << int{row.type} << (linear ? " linear" : " amiga");
            EXPECT_EQ(channel.updateFlags & kUpdateFrequency, kUpdateFrequency);
        }
    }
    instrument.autoVibratoType = 1;
    // Rate 0 keeps the phase at 0, where the square wave is at its top, so the deltas show the
    // sweep alone: depth 8 over sweep 4 rises 2 a tick from 0 and holds at 8 from the fifth tick
    // on.
    instrument.autoVibratoSweep = 4;
    instrument.autoVibratoRate = 0;
    ChannelState channel{};
    std::vector<int> deltas;
    for (int tick = 0; tick < 6; ++tick) {
        channel.periodDelta = 0;
        stepAutoVibrato(channel, instrument, true);
        deltas.push_back(channel.periodDelta);
    }
    EXPECT_EQ(deltas, (std::vector<int>{0, 2, 4, 6, 8, 8}));
}

// Both trackers and ours agree on the depth; on the direction they disagree
// (one falls first on both tables, the other rises first on both), and rising
// first on both tables is the one that keeps Amiga-table songs closest to both.
TEST(Sequencer, AutoVibratoRisesFirstOnBothFrequencyTables) {
    testing::XmInstrument instrument = loopedInstrument();
    instrument.vibratoType = 0;  // sine
    instrument.vibratoDepth = 15;
    instrument.vibratoRate = 8;
    for (const bool linear : {true, false}) {
        XmModule module = oneChannelSong({{61, 1, 0, 0, 0}, {}}, instrument);
        module.linearFrequencies = linear;
        auto loaded = test::loadModule(module);
        Song& song = loaded.song();
        std::vector<std::uint64_t> steps;
        for (int tick = 0; tick < 12; ++tick) {
            // The first render of one frame starts the note; each later render of a tick's frames
            // plays the next tick, so steps[i] is the voice's step after tick i.
            renderFrames(song, tick == 0 ? 1 : song.framesPerTick);
            const Voice& voice = *song.channels[0].activeVoice;
            // Integer and fraction joined into one 64-bit value so that steps compare as plain
            // numbers.
            steps.push_back((std::uint64_t{voice.stepInteger} << 32) | voice.stepFraction);
        }
        // A quarter of the wave (rate 8: 8 ticks) climbs, then it turns back down.
        EXPECT_TRUE(std::is_sorted(steps.begin(), steps.begin() + 9)) << linear;
        EXPECT_GT(steps[8], steps[0]) << linear;
        EXPECT_LT(steps[11], steps[8]) << linear;
    }
}

TEST(Sequencer, KeyOffSilencesWithoutAVolumeEnvelopeAndFadesWithOne) {
    // Row 0 plays the note, row 1 releases it.
    const std::vector<XmCell> rows = {{49, 1, 0, 0, 0}, {97, 0, 0, 0, 0}, {}, {}};
    {
        auto loaded = test::loadModule(oneChannelSong(rows, loopedInstrument()));
        Song& song = loaded.song();
        // 5,761 frames reach the first frame of row 1, where the key-off has been read.
        renderFrames(song, 5761);
        EXPECT_EQ(song.channels[0].activeVoice->finalVolume, 0);
    }
    // The release silences the note before the row's volume column, so a
    // volume set on that row or later sounds it again; a tremolo does not.
    // Volume 32: final volume 63.
    // clang-format off
    const struct {
        const char* name;
        std::vector<XmCell> rows;
        std::int32_t finalAfterRow1;
        std::int32_t finalAfterRow2;
    } cases[] = {
        {"volume column on the key-off row", {{49, 1, 0, 0, 0}, {97, 0, 0x30, 0, 0}, {}, {}}, 63, 63},
        {"volume column a row later", {{49, 1, 0, 0, 0}, {97, 0, 0, 0, 0}, {0, 0, 0x30, 0, 0}, {}}, 0, 63},
        {"K00 then C20", {{49, 1, 0, 0, 0}, {0, 0, 0, 0x14, 0}, {0, 0, 0, 0xC, 0x20}, {}}, 0, 63},
        {"tremolo after the key-off", {{49, 1, 0, 0, 0}, {97, 0, 0, 7, 0x4F}, {0, 0, 0, 7, 0x4F}, {}}, 0, 0},
        {"a note without instrument after the key-off", {{49, 1, 0, 0, 0}, {97, 0, 0, 0, 0}, {50, 0, 0, 0, 0}, {}},
         0, 0},
    };
    // clang-format on
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        auto loaded = test::loadModule(oneChannelSong(row.rows, loopedInstrument()));
        Song& song = loaded.song();
        // Two rows of frames play rows 0 and 1 to their last tick without starting row 2; the
        // second check, one row later, sees row 2 played through.
        renderFrames(song, 2 * 5760);
        EXPECT_EQ(song.channels[0].activeVoice->finalVolume, row.finalAfterRow1);
        renderFrames(song, 5760);
        EXPECT_EQ(song.channels[0].activeVoice->finalVolume, row.finalAfterRow2);
    }
    testing::XmInstrument enveloped = loopedInstrument();
    enveloped.volumeEnvelope.points = {{0, 64}, {2, 64}, {100, 0}};
    enveloped.volumeEnvelope.type = kEnvelopeOn | kEnvelopeSustain;
    enveloped.volumeEnvelope.sustain = 1;
    enveloped.fadeout = 1000;  // 2,000 per tick once released
    auto loaded = test::loadModule(oneChannelSong(rows, enveloped));
    Song& song = loaded.song();
    // Still inside row 0: by its last tick the envelope has reached the sustain point at tick 2
    // and holds there, and the fadeout level is still the full 65,536.
    renderFrames(song, 5760);
    const ChannelState& channel = song.channels[0];
    EXPECT_EQ(channel.keyOff, 0);
    EXPECT_EQ(channel.volumeEnvelope.pointIndex, 1);  // held at the sustain point
    EXPECT_EQ(channel.fadeoutVolume, 65536);
    const std::int32_t heldFinal = channel.activeVoice->finalVolume;
    EXPECT_GT(heldFinal, 0);
    renderFrames(song, 1);  // row 1 start: released
    EXPECT_EQ(channel.keyOff, 1);
    // On the release tick the envelope still reads 64, while the fadeout has already taken its
    // first 2,000.
    EXPECT_EQ(channel.envelopeVolume, 64);
    EXPECT_EQ(channel.fadeoutVolume, 65536 - 2000);
    renderFrames(song, 960 * 5);  // five later ticks
    EXPECT_EQ(channel.fadeoutVolume, 65536 - 6 * 2000);
    // Released, the envelope leaves the sustain point and falls towards point 2 (tick 100, value
    // 0), which pulls the final volume below its held level.
    EXPECT_EQ(channel.volumeEnvelope.pointIndex, 2);
    EXPECT_LT(channel.envelopeVolume, 64);
    EXPECT_LT(channel.activeVoice->finalVolume, heldFinal);
}

// Kxx releases the note at tick xx of its row, as trackers play it; xx at or
// beyond the row's ticks never does.
TEST(Sequencer, KeyOffEffectReleasesAtItsTick) {
    testing::XmInstrument enveloped = loopedInstrument();
    enveloped.volumeEnvelope.points = {{0, 64}, {2, 64}, {100, 0}};
    enveloped.volumeEnvelope.type = kEnvelopeOn | kEnvelopeSustain;
    enveloped.volumeEnvelope.sustain = 1;
    // clang-format off
    const struct {
        const char* name;
        std::uint8_t parameter;
        testing::XmInstrument instrument;
        // Key-off count and final volume after each tick of the K row.
        std::vector<int> keyOffs;
        std::vector<std::int32_t> volumes;
    } cases[] = {
        {"K00 at the row start", 0x00, loopedInstrument(), {1, 1, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0}},
        {"K03 at tick 3", 0x03, loopedInstrument(), {0, 0, 0, 1, 1, 1}, {127, 127, 127, 0, 0, 0}},
        {"K05 at the last tick", 0x05, loopedInstrument(), {0, 0, 0, 0, 0, 1}, {127, 127, 127, 127, 127, 0}},
        {"K06 at speed 6 never", 0x06, loopedInstrument(), {0, 0, 0, 0, 0, 0}, {127, 127, 127, 127, 127, 127}},
        {"K02 with a volume envelope releases the sustain", 0x02, enveloped, {0, 0, 1, 1, 1, 1},
         {127, 127, 127, 127, 125, 123}},
    };
    // clang-format on
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Row 1 carries effect 0x14, XM's Kxx key-off effect, with the case's tick as its
        // parameter.
        auto loaded = test::loadModule(
            oneChannelSong({{49, 1, 0, 0, 0}, {0, 0, 0, 0x14, row.parameter}, {}, {}}, row.instrument));
        Song& song = loaded.song();
        // Plays row 0 whole, so each of the six one-tick renders that follow ends on tick 0 to 5
        // of the K row; 127 is the final volume of a note at full volume.
        renderFrames(song, 5760);
        std::vector<int> keyOffs;
        std::vector<std::int32_t> volumes;
        for (int tick = 0; tick < 6; ++tick) {
            renderFrames(song, 960);
            keyOffs.push_back(song.channels[0].keyOff);
            volumes.push_back(song.channels[0].activeVoice->finalVolume);
        }
        EXPECT_EQ(keyOffs, row.keyOffs);
        EXPECT_EQ(volumes, row.volumes);
    }
}

// An envelope of one point holds that point's value, also before its tick
// and after a key-off, as trackers play it: with fadeout 0 the note sounds on.
TEST(Sequencer, AOnePointEnvelopeHoldsItsValue) {
    struct Row {
        std::string name;
        testing::XmEnvelope volumeEnvelope;
        testing::XmEnvelope panningEnvelope;
        std::uint16_t fadeout;
        // Final volume and panning of the active voice after each tick; the
        // key-off comes at tick 6.
        std::vector<std::int32_t> volumes;
        std::int32_t panning;
    };
    // Volume 48 of 64 at full sample volume: (48 x 64 x 64 x 255 x 65536) >> 35.
    constexpr std::int32_t k48 = 95;
    // A one-point envelope switched on, with neither sustain nor loop.
    auto onePoint = [](std::uint16_t tick, std::uint16_t value) {
        testing::XmEnvelope envelope;
        envelope.points = {{tick, value}};
        envelope.type = kEnvelopeOn;
        return envelope;
    };
    // clang-format off
    const std::vector<Row> rows = {
        {"volume point (0, 48), fadeout 0", onePoint(0, 48), {}, 0, std::vector<std::int32_t>(12, k48), 128},
        {"volume point (5, 48) holds from the start", onePoint(5, 48), {}, 0,
         std::vector<std::int32_t>(12, k48), 128},
        {"volume point (0, 48), fadeout 8192 fades after the key-off", onePoint(0, 48), {}, 8192,
         {k48, k48, k48, k48, k48, k48, 71, 47, 23, 0, 0, 0}, 128},
        {"panning point (0, 0) pans hard left", {}, onePoint(0, 0), 0,
         {127, 127, 127, 127, 127, 127, 0, 0, 0, 0, 0, 0}, 0},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testing::XmInstrument instrument = loopedInstrument();
        instrument.volumeEnvelope = row.volumeEnvelope;
        instrument.panningEnvelope = row.panningEnvelope;
        // A fadeout of 8,192 takes 16,384 of 65,536 each tick after the release, so the held 95
        // falls to 71, 47, 23 and 0 over four ticks, the first on the key-off tick itself.
        instrument.fadeout = row.fadeout;
        auto loaded = test::loadModule(oneChannelSong({{49, 1, 0, 0, 0}, {97, 0, 0, 0, 0}, {}}, instrument));
        Song& song = loaded.song();
        std::vector<std::int32_t> volumes;
        // Twelve one-tick renders cover rows 0 and 1; the key-off row starts on the seventh tick,
        // so index 6 is the first reading after the release. With only a panning envelope, the
        // key-off silences the note as it does without any envelope.
        for (int tick = 0; tick < 12; ++tick) {
            renderFrames(song, 960);
            volumes.push_back(song.channels[0].activeVoice->finalVolume);
        }
        EXPECT_EQ(volumes, row.volumes);
        EXPECT_EQ(song.channels[0].activeVoice->finalPanning, row.panning);
    }
}

TEST(Sequencer, ANewNoteCrossfadesFromTheVoiceStillPlaying) {
    auto loaded = test::loadModule(oneChannelSong({{49, 1, 0, 0, 0}, {61, 1, 0, 0, 0}}, loopedInstrument()));
    Song& song = loaded.song();
    renderFrames(song, 5761);
    // Channel 0 uses voices[0] and voices[1]; the new note takes the other voice of the pair, so
    // the old one ramps to a target of 0 while keeping its sample.
    Voice* pair = &song.voices[0];
    ASSERT_EQ(song.channels[0].activeVoice, &pair[1]);
    EXPECT_NE(pair[0].sample, nullptr);
    EXPECT_EQ(pair[0].leftTarget, 0);
    EXPECT_GT(pair[1].leftTarget, 0);
    renderFrames(song, kRampDownFrames);
    EXPECT_EQ(pair[0].leftGain, 0);
    // Gains carry 16 more fraction bits than the targets, so a finished ramp ends exactly at
    // target << 16.
    EXPECT_EQ(pair[1].leftGain, pair[1].leftTarget << 16);
}

// Every change of level ramps instead of stepping within one frame: rising
// over kRampUpFrames, falling over kRampDownFrames, from the first frame of
// the tick that makes it. A DC sample shows the gains themselves.
TEST(Sequencer, LevelChangesRampFromTheirFirstFrame) {
    struct Ramp {
        double from, to;  // in full volume at the centre
        std::uint32_t frames;
    };
    // Hard panning's side gain as a multiple of the centre gain, the level a hard-panned voice
    // reaches on its side in the units used below.
    const double hardSide = static_cast<double>(kFullSideGain) / kCentreGain;
    const struct {
        const char* name;
        std::vector<XmCell> rows;  // the event is on the last row
        std::vector<Ramp> left, right;
    } cases[] = {
        {"note start", {{49, 1, 0, 0, 0}}, {{0, 1, kRampUpFrames}}, {{0, 1, kRampUpFrames}}},
        {"offset start", {{49, 1, 0, 9, 2}}, {{0, 1, kRampUpFrames}}, {{0, 1, kRampUpFrames}}},
        {"note cut", {{49, 1, 0, 0, 0}, {0, 0, 0, 0xE, 0xC0}}, {{1, 0, kRampDownFrames}}, {{1, 0, kRampDownFrames}}},
        {"key-off to silence",
         {{49, 1, 0, 0, 0}, {97, 0, 0, 0, 0}},
         {{1, 0, kRampDownFrames}},
         {{1, 0, kRampDownFrames}}},
        {"volume falls",
         {{49, 1, 0, 0, 0}, {0, 0, 0, 0xC, 32}},
         {{1, 0.5, kRampDownFrames}},
         {{1, 0.5, kRampDownFrames}}},
        {"volume rises",
         {{49, 1, 0x20, 0, 0}, {0, 0, 0, 0xC, 64}},
         {{0.25, 1, kRampUpFrames}},
         {{0.25, 1, kRampUpFrames}}},
        {"panning jumps hard left",
         {{49, 1, 0, 0, 0}, {0, 0, 0, 8, 0}},
         {{1, hardSide, kRampUpFrames}},
         {{1, 0, kRampUpFrames}}},
        {"a note replaces a sounding one",
         {{49, 1, 0, 0, 0}, {49, 2, 0, 0, 0}},
         {{1, 0, kRampDownFrames}, {0, -1, kRampUpFrames}},
         {{1, 0, kRampDownFrames}, {0, -1, kRampUpFrames}}},
    };
    testing::XmInstrument positive = loopedInstrument();
    testing::XmInstrument negative =
        testing::singleSampleInstrument(testing::sample8(std::vector<int>(1000, -64), 1, 0, 1000));
    constexpr double kFullCentre = (16384.0 * kCentreGain) / 8;  // a DC of 64 in 8 bits
    for (const auto& event : cases) {
        SCOPED_TRACE(event.name);
        XmModule module = oneChannelSong(event.rows, positive);
        // Instrument 2 plays the same DC negated, so in the replaced-note case the new voice's
        // ramp from 0 to −1 is told apart from the old voice's fall.
        module.instruments.push_back(negative);
        auto loaded = test::loadModule(module);
        Song& song = loaded.song();
        // Plays every row but the last to its end, so the render below starts on the first frame
        // of the tick that carries the event.
        renderFrames(song, static_cast<std::uint32_t>(5760 * (event.rows.size() - 1)));
        // The checked span is twice the length of a downward ramp.
        constexpr std::uint32_t kFrames = 2 * kRampDownFrames;
        std::vector<std::int32_t> mix(2 * kFrames, 0);
        render(song, mix.data(), kFrames);
        // Expected level at a frame: each ramp moves linearly from `from` to `to` over its frames
        // and then stays at `to`; overlapping ramps, as those of the old and the new voice of a
        // replaced note, add.
        const auto expected = [](const std::vector<Ramp>& ramps, std::uint32_t frame) {
            double level = 0;
            for (const Ramp& ramp : ramps) {
                level += ramp.from + (ramp.to - ramp.from) * std::min(1.0, static_cast<double>(frame) / ramp.frames);
            }
            return level;
        };
        for (std::uint32_t frame = 0; frame < kFrames; ++frame) {
            // Left and right samples interleave; dividing by kFullCentre gives full volume at the
            // centre as 1, checked within 0.002.
            EXPECT_NEAR(mix[2 * frame] / kFullCentre, expected(event.left, frame), 0.002) << "frame " << frame;
            EXPECT_NEAR(mix[2 * frame + 1] / kFullCentre, expected(event.right, frame), 0.002) << "frame " << frame;
        }
    }
}

// A slow fade (the instrument's fadeout after a release) falls in steps that
// no ear hears: under 0.2 dB from tick to tick wherever the fade itself moves
// by less than 0.1 dB a tick, on either side and at any panning.
TEST(Sequencer, FadesFallInStepsUnderAFifthOfADecibel) {
    const struct {
        std::uint16_t fadeout;
        std::uint8_t panning;
    } cases[] = {{16, 128}, {16, 0}, {16, 40}, {8, 200}, {24, 255}};
    for (const auto& fade : cases) {
        SCOPED_TRACE(::testing::Message() << "fadeout " << fade.fadeout << ", panning " << int{fade.panning});
        testing::XmInstrument instrument = loopedInstrument();
        instrument.samples[0].panning = fade.panning;
        instrument.volumeEnvelope.points = {{0, 64}, {10, 64}};
        instrument.volumeEnvelope.type = 1;
        instrument.fadeout = fade.fadeout;
        // 256 rows at speed 31 give 7,936 ticks, more than the 31 of row 0 plus the 4,096 a
        // fadeout of 8 needs, so the fade ends before the pattern does.
        std::vector<XmCell> rows(256);
        rows[0] = {49, 1, 0, 0, 0};
        rows[1] = {97, 0, 0, 0, 0};
        XmModule module = oneChannelSong(rows, instrument);
        module.speed = 31;
        auto loaded = test::loadModule(module);
        Song& song = loaded.song();
        // Plays row 0 to its end, so the first tick rendered below starts row 1 with its key-off.
        renderFrames(song, 31 * song.framesPerTick);
        // One level a tick, read after each tick's ramp has ended.
        const std::uint32_t fadeTicks = 65536 / (2 * fade.fadeout);
        std::vector<std::int32_t> tick(2 * song.framesPerTick);
        std::vector<std::pair<double, double>> levels;
        for (std::uint32_t index = 0; index < fadeTicks; ++index) {
            std::fill(tick.begin(), tick.end(), 0);
            render(song, tick.data(), song.framesPerTick);
            // The tick's last frame, read once the ramp started at that tick has ended.
            levels.emplace_back(tick[tick.size() - 2], tick[tick.size() - 1]);
        }
        double quietest = 1;
        for (std::uint32_t index = 1; index < levels.size(); ++index) {
            const double remaining = 1.0 - (index + 1.0) / fadeTicks;  // after this tick's fadeout
            // The dB step of a perfectly smooth fade between this tick and the one before; once it
            // reaches 0.1 dB the checks stop. For a fadeout of 16 (a step of 1/2,048) that happens
            // when about 87 ticks are left, around 4.3% of the level, or −27 dB.
            const double idealStep = 20 * std::log10(remaining / (remaining - 1.0 / fadeTicks));
            if (idealStep >= 0.1) break;
            for (const auto& [before, after] : {std::pair{levels[index - 1].first, levels[index].first},
                                                std::pair{levels[index - 1].second, levels[index].second}}) {
                // A side that was already silent, as the right side at hard left, has no level to
                // compare.
                if (before == 0) continue;
                EXPECT_LE(after, before) << "tick " << index;
                EXPECT_LT(20 * std::log10(before / after), 0.2) << "tick " << index;
                // Measured against the louder side on the first tick, so the check below shows how
                // far the fade was followed.
                quietest = std::min(quietest, after / std::max(levels[0].first, levels[0].second));
            }
        }
        EXPECT_LT(quietest, 0.1);  // the fade was followed below -20 dB
    }
}

// The final volume is the product's top bits; each side's gain is rounded
// from the whole product in 256 steps to a unit of final volume, so quiet
// volumes keep their level as trackers play them: volume 1 (or global volume
// 1) at -36 dB, volume 2 at -30 dB; full volume at the centre is 16,384.
TEST(Sequencer, FinalVolumeAndGainsFollowTheProduct) {
    const struct {
        const char* name;
        std::uint8_t volume;
        std::uint8_t panning;
        std::uint8_t globalVolume;
        std::int32_t finalVolume, left, right;
    } cases[] = {
        {"full volume, centre", 64, 128, 64, 127, 16384, 16384},
        {"volume 48, panning 200", 48, 200, 64, 95, 5376, 19200},
        {"hard right", 64, 255, 64, 127, 0, 32512},
        {"hard left", 64, 0, 64, 127, 32512, 0},
        {"volume 1 sounds", 1, 128, 64, 1, 256, 256},
        {"volume 2 is twice volume 1", 2, 128, 64, 3, 512, 512},
        {"volume 3", 3, 128, 64, 5, 768, 768},
        {"global volume 1 sounds", 64, 128, 1, 1, 256, 256},
        {"volume 1 at global volume 1 sounds at -72 dB", 1, 128, 1, 0, 4, 4},
        {"volume 0", 0, 128, 64, 0, 0, 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        testing::XmInstrument instrument = loopedInstrument();
        instrument.samples[0].volume = row.volume;
        instrument.samples[0].panning = row.panning;
        // Effect 0x10 is XM's Gxx, set global volume; placed on the note's own row, it is in force
        // on the first frame.
        XmModule module = oneChannelSong({{49, 1, 0, 0x10, row.globalVolume}}, instrument);
        auto loaded = test::loadModule(module);
        // The note's row is read and its target gains are set on the first frame, so one frame is
        // enough.
        renderFrames(loaded.song(), 1);
        const Voice& voice = *loaded.song().channels[0].activeVoice;
        EXPECT_EQ(voice.finalVolume, row.finalVolume);
        EXPECT_EQ(voice.finalPanning, row.panning);
        EXPECT_EQ(voice.leftTarget, row.left);
        EXPECT_EQ(voice.rightTarget, row.right);
    }
}

// Installs a row observer that appends (order, row) at every row start, then plays rowsToPlay
// rows' worth of frames at the song's current speed and tick length.
std::vector<std::pair<std::uint32_t, std::uint32_t>> visitedRows(Song& song, std::uint32_t rowsToPlay) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> rows;
    song.rowObserverContext = &rows;
    song.rowObserver = [](void* context, const Song& playing) {
        static_cast<std::vector<std::pair<std::uint32_t, std::uint32_t>>*>(context)->emplace_back(playing.currentOrder,
                                                                                                  playing.currentRow);
    };
    renderFrames(song, rowsToPlay * song.framesPerTick * song.speed);
    return rows;
}

// Orders 0, 1, 0 over a two-row and a one-row pattern at speed 1, so each row is one 960-frame
// tick and one pass plays five rows.
XmModule threeOrderSong(std::uint16_t restart) {
    XmModule module;
    module.channels = 1;
    module.speed = 1;
    module.orders = {0, 1, 0};
    module.restartPosition = restart;
    module.patterns = {testing::emptyPattern(2, 1), testing::emptyPattern(1, 1)};
    return module;
}

TEST(Sequencer, EndOfTheOrderTableLoopsToTheRestartPosition) {
    using Rows = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    auto loaded = test::loadModule(threeOrderSong(1));
    // One pass is 2 + 1 + 2 rows; the sixth row is order 1, the restart position, and the pass
    // from there repeats orders 1 and 2.
    EXPECT_EQ(visitedRows(loaded.song(), 8), (Rows{{0, 0}, {0, 1}, {1, 0}, {2, 0}, {2, 1}, {1, 0}, {2, 0}, {2, 1}}));
    auto beyond = test::loadModule(threeOrderSong(3));  // not below the song length: order 0
    EXPECT_EQ(visitedRows(beyond.song(), 7), (Rows{{0, 0}, {0, 1}, {1, 0}, {2, 0}, {2, 1}, {0, 0}, {0, 1}}));
}

TEST(Sequencer, NoLoopEndsOnceTheLastRowHasPlayed) {
    auto loaded = test::loadModule(threeOrderSong(1), MUSIC_NO_LOOP);
    Song& song = loaded.song();
    renderFrames(song, 5 * 960);  // five rows of one tick
    EXPECT_FALSE(song.ended);
    EXPECT_EQ(song.currentOrder, 2u);
    EXPECT_EQ(song.currentRow, 1u);
    renderFrames(song, 1);
    EXPECT_TRUE(song.ended);
    // Five one-tick rows are 5 × 960 = 4,800 frames, which is 100 ms at 48,000 frames a second.
    EXPECT_EQ(song.elapsedMs, 100u);
}

TEST(Sequencer, ASeekDuringTheLastRowKeepsTheSongGoing) {
    auto loaded = test::loadModule(threeOrderSong(1), MUSIC_NO_LOOP);
    Song& song = loaded.song();
    // Starts the fifth and last row (order 2, row 1); the seek comes before the end is found, so
    // the song goes on at order 1 instead of ending.
    renderFrames(song, 4 * 960 + 1);  // the last row plays
    loaded.producer->seekOrder(1);
    renderFrames(song, 960);
    EXPECT_FALSE(song.ended);
    EXPECT_EQ(song.currentOrder, 1u);
}

TEST(Sequencer, SeeksAndJumpsToMissingRowsStayInsideThePattern) {
    auto loaded = test::loadModule(threeOrderSong(0));
    Song& song = loaded.song();
    // Each 960-frame render is one row at speed 1, and a seek shows at the next row start.
    renderFrames(song, 960);
    loaded.producer->seekOrder(1);
    renderFrames(song, 960);
    EXPECT_EQ(song.currentOrder, 1u);
    EXPECT_EQ(song.currentRow, 0u);
    loaded.producer->seekOrder(3);  // beyond the song: order 0
    renderFrames(song, 960);
    EXPECT_EQ(song.currentOrder, 0u);
    song.next.set(2, 100);  // pattern 0 has two rows: row 0 plays
    renderFrames(song, 960);
    EXPECT_EQ(song.currentOrder, 2u);
    EXPECT_EQ(song.currentRow, 0u);
    renderFrames(song, 960);
    EXPECT_EQ(song.currentRow, 1u);
}

TEST(Sequencer, SongsWithoutInstrumentsOrCellsPlaySilence) {
    XmModule module;
    module.channels = 3;
    testing::XmPattern pattern = testing::emptyPattern(4, 3);
    // The module has no instruments, so the note naming instrument 1 has none to play; cell 4 is
    // row 1, channel 1 (three cells a row), a key-off with no note.
    pattern.cells[0] = {49, 1, 0, 0, 0};
    pattern.cells[4] = {97, 0, 0, 0, 0};
    testing::XmPattern noCells;
    noCells.rows = 0;
    module.patterns = {pattern, noCells};
    module.orders = {0, 1};
    auto loaded = test::loadModule(module);
    ASSERT_EQ(loaded.status, LoadStatus::ok);
    // Filled with 7 so that a sample left unwritten by produce would show as non-zero.
    std::vector<std::int16_t> block(2048, 7);
    for (int index = 0; index < 50; ++index) {
        loaded.producer->produce(std::span<std::int16_t, 2048>(block), false, kUnityMasterLevel);
        for (std::int16_t value : block) ASSERT_EQ(value, 0);
    }
}

TEST(Sequencer, NoteWithInstrumentOnATonePortamentoRowKeepsNoteAndInstrument) {
    XmModule module = oneChannelSong({{49, 1, 0, 0, 0}, {61, 2, 0, 3, 0}}, loopedInstrument());
    testing::XmInstrument second = loopedInstrument();
    second.samples[0].volume = 10;
    module.instruments.push_back(second);
    module.instruments[0].samples[0].volume = 40;
    auto loaded = test::loadModule(module);
    Song& song = loaded.song();
    // Reaches the first frame of row 1, the tone-portamento row, where the new note and instrument
    // are read.
    renderFrames(song, 5761);
    const ChannelState& channel = song.channels[0];
    EXPECT_EQ(channel.note, 48);
    EXPECT_EQ(channel.instrument, 0);
    EXPECT_EQ(channel.volume, 40);  // the old sample's default volume again
    // The new note only sets the slide's target period; the sounding period is still note 48's.
    EXPECT_EQ(channel.notePeriod, notePeriod(60, 0, true));
    EXPECT_EQ(channel.period, notePeriod(48, 0, true));
}

}  // namespace
}  // namespace miravel::music
