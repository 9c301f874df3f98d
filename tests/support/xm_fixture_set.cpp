/*
 * Builds the named XM module descriptions that writeXm later turns into bytes. wave, packedNoise
 * and envelopedInstrument make samples and instruments, and featureSong combines them into
 * patterns, orders and tempo settings. effectHeavySong and everyEffectSong build on the writer's
 * busySong, emptyPattern, sample8 and singleSampleInstrument. xmFixtureSet puts each song under a
 * name, deriving some entries from others by changing a few fields after building them.
 */
#include "xm_fixture_set.h"

#include <cmath>
#include <iterator>

namespace miravel::testing {

namespace {

// Values are amplitude·sin(2π·index/period), truncated toward zero, so the amplitude must fit the
// encoding's range. The loop covers the middle half: length 2000 gives loopStart 500 and
// loopLength 1000.
XmSample wave(XmSampleEncoding encoding, std::uint8_t loopType, int length, int period, int amplitude) {
    XmSample sample;
    sample.encoding = encoding;
    for (int index = 0; index < length; ++index) {
        sample.values.push_back(static_cast<int>(amplitude * std::sin(index * 6.283185307 / period)));
    }
    sample.loopType = loopType;
    sample.loopStart = static_cast<std::uint32_t>(length / 4);
    sample.loopLength = static_cast<std::uint32_t>(length / 2);
    return sample;
}

// A packed4 sample with a 16-entry delta table, 301 packed bytes and a packedLength of 601, looped
// forward from 100 for 400.
XmSample packedNoise() {
    XmSample sample;
    sample.encoding = XmSampleEncoding::packed4;
    sample.packedDeltas = {0, 1, 2, 4, 8, 16, 32, 64, -64, -32, -16, -8, -4, -2, -1, 0};
    sample.packedLength = 601;
    // Each byte is index·37+11 taken modulo 256, so index 7 gives 270, which becomes 14.
    for (int index = 0; index < 301; ++index) sample.packedBytes.push_back(static_cast<std::uint8_t>(index * 37 + 11));
    sample.loopType = 1;
    sample.loopStart = 100;
    sample.loopLength = 400;
    return sample;
}

// Four samples, each with a different encoding and loop type, including a type-3 loop and the
// packed sample.
XmInstrument envelopedInstrument() {
    XmInstrument instrument;
    instrument.samples = {wave(XmSampleEncoding::bits16, 2, 2000, 50, 20000),
                          wave(XmSampleEncoding::bits8, 1, 700, 33, 100), packedNoise(),
                          wave(XmSampleEncoding::bits8, 3, 900, 20, 90)};
    // Notes cycle through the four samples: note 5 maps to sample 1 and note 8 to sample 0.
    for (std::size_t note = 0; note < instrument.keyMap.size(); ++note) {
        instrument.keyMap[note] = static_cast<std::uint8_t>(note % 4);
    }
    instrument.volumeEnvelope.points = {{0, 0}, {4, 64}, {10, 40}, {20, 50}, {40, 0}};
    // On, sustain and loop are all set. Sustain holds at point 2 (tick 10, value 40), and the loop
    // runs from point 1 to point 3 (ticks 4 to 20).
    instrument.volumeEnvelope.type = 1 | 2 | 4;
    instrument.volumeEnvelope.sustain = 2;
    instrument.volumeEnvelope.loopStart = 1;
    instrument.volumeEnvelope.loopEnd = 3;
    instrument.panningEnvelope.points = {{0, 32}, {8, 0}, {16, 64}, {24, 32}};
    // Panning is on and loops over all four points, with no sustain.
    instrument.panningEnvelope.type = 1 | 4;
    instrument.panningEnvelope.loopStart = 0;
    instrument.panningEnvelope.loopEnd = 3;
    instrument.vibratoType = 0;
    instrument.vibratoSweep = 16;
    instrument.vibratoDepth = 6;
    instrument.vibratoRate = 20;
    instrument.fadeout = 800;
    return instrument;
}

// Six channels, speed 5 and tempo 140, with two instruments and three patterns: a full 32-row
// pattern, a sparse 16-row one and one with no cells.
XmModule featureSong(bool linear, bool packedPatterns) {
    XmModule module;
    module.title = linear ? "features linear" : "features amiga";
    module.channels = 6;
    module.linearFrequencies = linear;
    module.speed = 5;
    module.tempo = 140;
    module.instruments = {envelopedInstrument(),
                          singleSampleInstrument(wave(XmSampleEncoding::bits16, 1, 3000, 120, 30000))};
    // Gives the second instrument its own auto-vibrato, so both instruments have one.
    module.instruments[1].vibratoType = 2;
    module.instruments[1].vibratoDepth = 15;
    module.instruments[1].vibratoRate = 60;
    XmPattern first = emptyPattern(32, 6);
    XmPattern second = emptyPattern(16, 6);
    for (std::uint16_t row = 0; row < 32; ++row) {
        for (std::uint16_t channel = 0; channel < 6; ++channel) {
            XmCell& cell = first.cells[row * 6u + channel];
            // Row 1 on channel 2 gives (1+2)%3 == 0, so it gets note 1+(7+26)%96 = 34, instrument
            // 1+3%2 = 2 and volume 0x10+5 = 0x15. The volume stays within 0x10 to 0x50.
            if ((row + channel) % 3 == 0) {
                cell.note = static_cast<std::uint8_t>(1 + (row * 7 + channel * 13) % 96);
                cell.instrument = static_cast<std::uint8_t>(1 + (row + channel) % 2);
                cell.volume = static_cast<std::uint8_t>(0x10 + (row * 5) % 0x41);
            } else if ((row + channel) % 7 == 0) {
                // Cells that are multiples of 7 but not of 3 get note 97 as a key-off, with no
                // instrument or volume.
                cell.note = 97;
            }
            // Every cell gets an effect, including the note cells. Row 1 on channel 2 gets effect
            // (3+2)%36 = 5 and parameter 29+6 = 35, and the parameter wraps past 255.
            cell.effect = static_cast<std::uint8_t>((row * 3 + channel) % 36);
            cell.parameter = static_cast<std::uint8_t>(row * 29 + channel * 3);
        }
    }
    // Only channel 0 is used, on rows 0, 4, 8 and 12, with note 49 and instrument 2.
    for (std::uint16_t row = 0; row < 16; row += 4) second.cells[row * 6u] = {49, 2, 0, 0, 0};
    first.packed = packedPatterns;
    second.packed = packedPatterns;
    // Left without cells, so the writer stores this pattern with packed size 0.
    XmPattern noCells;
    noCells.rows = 8;
    module.patterns = {first, second, noCells};
    // The orders name pattern 4, which lies past the three patterns stored.
    module.orders = {0, 1, 2, 0, 4, 1};
    module.restartPosition = 1;
    return module;
}

}  // namespace

// Keeps busySong's notes, which fall on every eighth row, and overwrites the effect, parameter and
// volume column of every cell in its single pattern.
XmModule effectHeavySong(std::uint16_t channelCount, std::uint16_t rows) {
    // Slides alternate up and down so that notes keep sounding.
    constexpr std::pair<std::uint8_t, std::uint8_t> kEffects[] = {
        {0x0, 0x37},  {0x4, 0x48}, {0x7, 0x46},  {0x1, 0x02},  {0x2, 0x02},  {0x3, 0x10},  {0x6, 0x10},
        {0x5, 0x01},  {0xA, 0x20}, {0xA, 0x01},  {0x19, 0x21}, {0x1D, 0x31}, {0x1B, 0x83}, {0x11, 0x01},
        {0x11, 0x10}, {0xE, 0x93}, {0x21, 0x12}, {0x21, 0x21}, {0x8, 0x60},  {0x4, 0x00}};
    constexpr std::uint8_t kVolumeColumn[] = {0x40, 0x61, 0x71, 0xB4, 0xD1, 0xE1, 0xF4, 0xA2, 0x81, 0x91, 0x00};
    // busySong's pattern is rows × channelCount cells, row after row, which the index below relies
    // on.
    XmModule module = busySong(channelCount, rows);
    for (std::uint16_t row = 0; row < rows; ++row) {
        for (std::uint16_t channel = 0; channel < channelCount; ++channel) {
            XmCell& cell = module.patterns[0].cells[std::size_t{row} * channelCount + channel];
            // The effect index is (row+channel)%20 and the volume index is (row·3+channel)%11. Row
            // 2 on channel 1 gets effect 0x1 with parameter 0x02 and volume 0xA2. Index 10 leaves
            // the volume column empty.
            const auto& [effect, parameter] = kEffects[(row + channel) % std::size(kEffects)];
            cell.effect = effect;
            cell.parameter = parameter;
            cell.volume = kVolumeColumn[(row * 3u + channel) % std::size(kVolumeColumn)];
        }
    }
    return module;
}

// Uses one channel, two instruments and sixteen one-channel patterns, with each pattern played
// once in order.
XmModule everyEffectSong(bool linear) {
    XmModule module;
    module.title = linear ? "every effect linear" : "every effect amiga";
    module.channels = 1;
    module.linearFrequencies = linear;
    std::vector<int> sine;
    for (int index = 0; index < 2048; ++index) {
        // 2048 values of a 32-sample sine with amplitude 100, rounded. The sample loops forward
        // over all 2048.
        sine.push_back(static_cast<int>(std::lround(100 * std::sin(index * 6.283185307179586 / 32))));
    }
    XmInstrument plain = singleSampleInstrument(sample8(sine, 1, 0, 2048));
    // A copy of the plain instrument with a volume envelope that falls from 64 to 0 over 64 ticks,
    // plus a fadeout, so that the key-off and envelope-position effects have something to act on.
    XmInstrument enveloped = plain;
    enveloped.volumeEnvelope.points = {{0, 64}, {64, 0}};
    enveloped.volumeEnvelope.type = 1;
    enveloped.fadeout = 2000;
    module.instruments = {plain, enveloped};

    // 49 and 61 are twelve notes apart, one octave.
    constexpr std::uint8_t kC4 = 49, kC5 = 61;
    // Rows 1 onward get the fill cell and then the listed cells overwrite their rows. Row 0 stays
    // empty unless a listed cell names it.
    auto section = [](std::uint16_t rows, std::vector<std::pair<std::uint16_t, XmCell>> cells, XmCell fill = {}) {
        XmPattern pattern = emptyPattern(rows, 1);
        for (std::uint16_t row = 1; row < rows; ++row) pattern.cells[row] = fill;
        for (const auto& [row, cell] : cells) pattern.cells[row] = cell;
        return pattern;
    };
    // clang-format off
    module.patterns = {
        // 0 to 2: portamento up 101 from C-4, down 201 from C-5, tone portamento 302 from C-4 to G-4.
        section(16, {{0, {kC4, 1, 0, 0, 0}}}, {0, 0, 0, 0x1, 0x01}),
        section(16, {{0, {kC5, 1, 0, 0, 0}}}, {0, 0, 0, 0x2, 0x01}),
        section(16, {{0, {kC4, 1, 0, 0, 0}}, {1, {56, 0, 0, 0x3, 0x02}}}, {0, 0, 0, 0x3, 0}),
        // 3 to 5: vibrato 44F on C-5 with the sine, ramp and square.
        section(16, {{0, {kC5, 1, 0, 0xE, 0x40}}}, {0, 0, 0, 0x4, 0x4F}),
        section(16, {{0, {kC5, 1, 0, 0xE, 0x41}}}, {0, 0, 0, 0x4, 0x4F}),
        section(16, {{0, {kC5, 1, 0, 0xE, 0x42}}}, {0, 0, 0, 0x4, 0x4F}),
        // 6 and 7: tremolo 748 at volume 32 with the sine and the ramp.
        section(16, {{0, {kC5, 1, 0x30, 0xE, 0x70}}}, {0, 0, 0, 0x7, 0x48}),
        section(16, {{0, {kC5, 1, 0x30, 0xE, 0x71}}}, {0, 0, 0, 0x7, 0x48}),
        // 8: arpeggio 047.
        section(16, {{0, {kC5, 1, 0, 0x0, 0x47}}}, {0, 0, 0, 0x0, 0x47}),
        // 9: volume slide A02 on rows 1 to 7, then A10.
        section(16, {{0, {kC5, 1, 0, 0, 0}}, {1, {0, 0, 0, 0xA, 0x02}}, {2, {0, 0, 0, 0xA, 0}}, {3, {0, 0, 0, 0xA, 0}},
                     {4, {0, 0, 0, 0xA, 0}}, {5, {0, 0, 0, 0xA, 0}}, {6, {0, 0, 0, 0xA, 0}}, {7, {0, 0, 0, 0xA, 0}}},
                {0, 0, 0, 0xA, 0x10}),
        // 10: panning 800, then panning slide P40.
        section(16, {{0, {kC5, 1, 0, 0x8, 0x00}}}, {0, 0, 0, 0x19, 0x40}),
        // 11: the rest, for listening: fine and extra fine portamento, sample offset, tremor,
        // retrigs, note delay, note cut, envelope position, key off, global volume.
        section(16, {{0, {kC5, 1, 0, 0xE, 0x13}}, {1, {0, 0, 0, 0xE, 0x23}}, {2, {0, 0, 0, 0x21, 0x13}},
                     {3, {0, 0, 0, 0x21, 0x23}}, {4, {kC5, 1, 0, 0x9, 0x04}}, {5, {0, 0, 0, 0x1D, 0x21}},
                     {6, {0, 0, 0, 0x1B, 0x13}}, {7, {0, 0, 0, 0xE, 0x93}}, {8, {63, 1, 0x28, 0xE, 0xD3}},
                     {9, {0, 0, 0, 0xE, 0xC3}}, {10, {kC5, 2, 0, 0, 0}}, {11, {0, 0, 0, 0x15, 0x20}},
                     {12, {0, 0, 0, 0x14, 0}}, {13, {kC5, 1, 0, 0x10, 0x20}}, {14, {0, 0, 0, 0x11, 0x04}},
                     {15, {0, 0, 0, 0x10, 0x40}}}),
        // 12 to 15: speed 3, rows 2 to 4 three times (E60, E62), D05 to row 5 of
        // order 13, whose row 5 lasts three rows (EE2) and jumps over order 14 (B0F).
        section(16, {{0, {kC5, 1, 0, 0xF, 0x03}}, {2, {0, 0, 0, 0xE, 0x60}}, {4, {0, 0, 0, 0xE, 0x62}},
                     {6, {0, 0, 0, 0xD, 0x05}}}),
        section(8, {{5, {kC4, 1, 0, 0xE, 0xE2}}, {6, {0, 0, 0, 0xB, 0x0F}}}),
        section(4, {{0, {1, 1, 0, 0, 0}}}),
        section(4, {{0, {kC5, 1, 0, 0xF, 0x06}}, {3, {0, 0, 0, 0xE, 0xC1}}}),
    };
    // clang-format on
    module.orders.clear();
    // Order n plays pattern n, for all sixteen patterns.
    for (std::uint8_t order = 0; order < 16; ++order) module.orders.push_back(order);
    return module;
}

// busy4 takes busySong's default of 64 rows, and busy32 has 32 channels and 16 rows.
std::vector<std::pair<std::string, XmModule>> xmFixtureSet() {
    std::vector<std::pair<std::string, XmModule>> set;
    set.emplace_back("busy4", busySong(4));
    set.emplace_back("busy32", busySong(32, 16));
    set.emplace_back("features-linear-packed", featureSong(true, true));
    set.emplace_back("features-amiga-plain", featureSong(false, false));
    // A module with no instruments, one empty 4-row pattern and the default single order.
    XmModule empty;
    empty.channels = 2;
    empty.patterns = {emptyPattern(4, 2)};
    set.emplace_back("no-instruments", empty);
    // Based on the linear packed feature song. Speed 1, tempo 255 and a 300-byte header make the
    // writer pad instrument 0's header past its 241 written bytes.
    XmModule fast = featureSong(true, true);
    fast.speed = 1;
    fast.tempo = 255;
    fast.instruments[0].headerSize = 300;
    // Inserting an empty instrument at position 1 moves the sine instrument to position 3, so
    // cells that name instrument 2 now point at the empty one.
    fast.instruments.insert(fast.instruments.begin() + 1, XmInstrument{});
    set.emplace_back("fast-with-empty-instrument", fast);
    set.emplace_back("effects8", effectHeavySong(8, 32));
    set.emplace_back("every-effect-linear", everyEffectSong(true));
    set.emplace_back("every-effect-amiga", everyEffectSong(false));
    return set;
}

}  // namespace miravel::testing
