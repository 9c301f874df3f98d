/*
 * Builds a fixed set of XM modules in memory for comparing playback. Samples are computed from
 * sine sums and a seeded noise source, then wrapped in instruments with envelopes, fadeout and
 * auto-vibrato. Grid fills one pattern cell by cell. Each song function writes its sections into
 * Grids, most over a shared backing from addBacking. songOf joins the patterns into a module that
 * plays them in order. peerModuleSet names and returns every song, and nothing depends on time or
 * outside state, so each call builds the same modules.
 */
#include "peer_module_set.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace miravel::testing {

namespace {

constexpr double kTau = 6.283185307179586;
// note() for octaves 0 to 7 gives values 1 to 96 (note(7, 11) = 96), so 97 lies above every note
// played here. Songs write it into a cell's note field on its own.
constexpr std::uint8_t kKeyOff = 97;
constexpr std::uint16_t kSectionRows = 32;
constexpr int kSections = 8;  // 8 x 32 rows at speed 6, tempo 125: 30.72 s

// Effect numbers as stored in the cells (Gxx is 16, Hxy 17, ... Xxy 33).
enum Effect : std::uint8_t {
    // Values 0x0 to 0xF match the letters 0 to F. The rest continue in letter order after F, as
    // the comment above counts: K is 20, L 21, P 25, R 27, T 29, X 33.
    kArpeggio = 0x0,
    kPortaUp = 0x1,
    kPortaDown = 0x2,
    kTonePorta = 0x3,
    kVibrato = 0x4,
    kTonePortaVolume = 0x5,
    kVibratoVolume = 0x6,
    kTremolo = 0x7,
    kPanning = 0x8,
    kOffset = 0x9,
    kVolumeSlide = 0xA,
    kJump = 0xB,
    kSetVolume = 0xC,
    kBreak = 0xD,
    kExtended = 0xE,
    kSpeed = 0xF,
    kGlobalVolume = 16,
    kGlobalSlide = 17,
    kKeyOffAt = 20,
    kEnvelopePosition = 21,
    kPanSlide = 25,
    kMultiRetrig = 27,
    kTremor = 29,
    kExtraFine = 33,
};

// These numbers match the positions in bandInstruments plus one, so kLead is instrument 1 and
// kSplit 8. Songs that build their own instrument list renumber to match.
enum Instrument : std::uint8_t { kLead = 1, kPad, kBass, kDrum, kHat, kBell, kOrgan, kSplit };

// For example, note(4, 0) is 49 and note(5, 4) is 65. A semitone above 11 also works: note(4, 16)
// is 65 as well.
std::uint8_t note(int octave, int semitone) { return static_cast<std::uint8_t>(1 + 12 * octave + semitone); }

// --- samples ---

// `cycles` periods of a tone of the given partials (amplitudes of harmonics 1, 2, ...).
std::vector<int> harmonicTone(int period, int cycles, const std::vector<double>& partials, int amplitude) {
    // The sum of the absolute partials bounds the size of each value, so results stay within plus
    // or minus amplitude. The lead's partials sum to 2.44, which keeps its 8-bit values within
    // -100..100.
    double sum = 0;
    for (double partial : partials) sum += std::abs(partial);
    std::vector<int> values;
    for (int index = 0; index < period * cycles; ++index) {
        double value = 0;
        for (std::size_t harmonic = 0; harmonic < partials.size(); ++harmonic) {
            // Harmonic index h completes h + 1 cycles per period, so a length of period * cycles
            // holds only whole cycles of every partial.
            value += partials[harmonic] * std::sin(kTau * static_cast<double>(harmonic + 1) * index / period);
        }
        values.push_back(static_cast<int>(std::lround(amplitude * value / sum)));
    }
    return values;
}

class Noise {
public:
    double next() {
        // The state wraps modulo 2^32 as unsigned arithmetic. The fixed seed gives every new Noise
        // the same sequence.
        state_ = state_ * 1664525u + 1013904223u;
        // The top 24 bits divided by 2^23 fall in [0, 2), and subtracting 1 gives [-1, 1).
        return static_cast<double>(state_ >> 8) / 8388608.0 - 1.0;
    }

private:
    std::uint32_t state_ = 12345;
};

XmSample makeSample(XmSampleEncoding encoding, std::vector<int> values, std::uint8_t loopType = 0,
                    std::uint32_t loopStart = 0, std::uint32_t loopLength = 0) {
    XmSample sample;
    sample.encoding = encoding;
    sample.values = std::move(values);
    sample.loopType = loopType;
    sample.loopStart = loopStart;
    sample.loopLength = loopLength;
    return sample;
}

// A bright 8-bit tone of 32 samples a cycle (C-4 sounds at 261 Hz), forward loop.
XmSample leadSample() {
    // 32 * 64 = 2048 values. The forward loop covers the second half, values 1024 to 2047.
    return makeSample(XmSampleEncoding::bits8, harmonicTone(32, 64, {1, 0.5, 0.33, 0.25, 0.2, 0.16}, 100), 1, 1024,
                      1024);
}

// A soft 16-bit tone whose loudness swells across the sample, ping-pong loop.
XmSample padSample() {
    std::vector<int> values = harmonicTone(64, 64, {1, 0.4, 0.3, 0.1}, 20000);
    for (std::size_t index = 0; index < values.size(); ++index) {
        // The factor 0.65 + 0.35 sin makes one full sine over the sample, so loudness ranges from
        // 0.3 to 1.0 and peaks a quarter of the way in.
        values[index] = static_cast<int>(values[index] * (0.65 + 0.35 * std::sin(kTau * index / values.size())));
    }
    // 64 * 64 = 4096 values. The ping-pong loop starts at 512 and runs 3584 values, ending at the
    // sample's end.
    XmSample sample = makeSample(XmSampleEncoding::bits16, std::move(values), 2, 512, 3584);
    // At 64 samples a cycle the pad sounds an octave below the lead's 32. A relative note of 12
    // semitones brings it level.
    sample.relativeNote = 12;
    return sample;
}

// A square-ish 16-bit bass of 64 samples a cycle, forward loop over all of it.
XmSample bassSample() {
    // Only odd harmonics give the square-ish shape. 64 * 32 = 2048 values, all inside the loop.
    return makeSample(XmSampleEncoding::bits16, harmonicTone(64, 32, {1, 0, 0.3, 0, 0.15, 0, 0.08}, 26000), 1, 0, 2048);
}

// An 8-bit kick: a falling sine with a click of noise, no loop.
XmSample drumSample() {
    Noise noise;
    std::vector<int> values;
    double phase = 0;
    for (int index = 0; index < 5000; ++index) {
        const double decay = std::exp(-index / 1400.0);
        // The frequency falls from 220 toward 40. 8363 steps a second is the rate at which the
        // lead's 32 samples a cycle give 261 Hz.
        phase += kTau * (40 + 180 * std::exp(-index / 400.0)) / 8363;
        // Noise is added only to the first 300 values, fading linearly to nothing.
        const double click = index < 300 ? 0.4 * noise.next() * (1 - index / 300.0) : 0;
        values.push_back(static_cast<int>(std::lround(120 * decay * (0.8 * std::sin(phase) + click))));
    }
    return makeSample(XmSampleEncoding::bits8, std::move(values));
}

// An 8-bit hi-hat: short decaying noise, no loop.
XmSample hatSample() {
    Noise noise;
    std::vector<int> values;
    double previous = 0;
    for (int index = 0; index < 1500; ++index) {
        const double value = noise.next();
        // The difference between successive noise values, halved, keeps mostly the fast changes.
        // It decays with a time constant of 300 over 1500 values.
        values.push_back(static_cast<int>(std::lround(100 * std::exp(-index / 300.0) * (value - previous) / 2)));
        previous = value;
    }
    XmSample sample = makeSample(XmSampleEncoding::bits8, std::move(values));
    sample.panning = 170;
    return sample;
}

// A 16-bit bell: inharmonic decaying partials, no loop.
XmSample bellSample() {
    std::vector<int> values;
    for (int index = 0; index < 16000; ++index) {
        // The first partial has 32 samples a cycle. The partials at 2.76 and 5.4 times that die
        // away faster, after 2500 and 1200 values against 6000.
        const double t = index / 32.0;
        const double value = std::sin(kTau * t) * std::exp(-index / 6000.0) +
                             0.5 * std::sin(kTau * 2.76 * t) * std::exp(-index / 2500.0) +
                             0.3 * std::sin(kTau * 5.4 * t) * std::exp(-index / 1200.0);
        values.push_back(static_cast<int>(std::lround(17000 * value)));
    }
    return makeSample(XmSampleEncoding::bits16, std::move(values));
}

// An 8-bit organ tone (odd harmonics), ping-pong loop.
XmSample organSample() {
    XmSample sample =
        makeSample(XmSampleEncoding::bits8, harmonicTone(32, 48, {1, 0, 0.5, 0, 0.3, 0, 0.2}, 90), 2, 256, 1100);
    sample.finetune = -16;
    sample.volume = 48;
    return sample;
}

XmInstrument leadInstrument() {
    XmInstrument instrument = singleSampleInstrument(leadSample());
    // Points are (tick, value) pairs. Flags 1 | 2 turn the envelope on with a sustain point, and
    // sustain index 2 holds {12, 48} until a key-off releases it toward 16 under fadeout 1024.
    instrument.volumeEnvelope.points = {{0, 0}, {3, 64}, {12, 48}, {30, 40}, {60, 16}};
    instrument.volumeEnvelope.type = 1 | 2;
    instrument.volumeEnvelope.sustain = 2;
    instrument.fadeout = 1024;
    instrument.vibratoSweep = 8;
    instrument.vibratoDepth = 3;
    instrument.vibratoRate = 10;
    return instrument;
}

XmInstrument padInstrument() {
    XmInstrument instrument = singleSampleInstrument(padSample());
    instrument.volumeEnvelope.points = {{0, 8}, {10, 64}, {30, 36}, {50, 56}, {90, 10}};
    // The volume loops between points 1 and 3 ({10, 64} to {50, 56}) and sustains at point 3. The
    // panning loops over its three points, swinging 16, 48, 16.
    instrument.volumeEnvelope.type = 1 | 2 | 4;
    instrument.volumeEnvelope.sustain = 3;
    instrument.volumeEnvelope.loopStart = 1;
    instrument.volumeEnvelope.loopEnd = 3;
    instrument.panningEnvelope.points = {{0, 16}, {24, 48}, {48, 16}};
    instrument.panningEnvelope.type = 1 | 4;
    instrument.panningEnvelope.loopStart = 0;
    instrument.panningEnvelope.loopEnd = 2;
    instrument.fadeout = 600;
    return instrument;
}

// A drum kit's kick: a one-point volume envelope (it holds its value after a key-off).
XmInstrument drumInstrument() {
    XmInstrument instrument = singleSampleInstrument(drumSample());
    instrument.volumeEnvelope.points = {{0, 48}};
    instrument.volumeEnvelope.type = 1;
    return instrument;
}

XmInstrument bellInstrument() {
    XmInstrument instrument = singleSampleInstrument(bellSample());
    // There is no sustain flag, so the bell falls to 0 by tick 100 whether or not a key-off comes.
    instrument.volumeEnvelope.points = {{0, 64}, {8, 50}, {100, 0}};
    instrument.volumeEnvelope.type = 1;
    instrument.fadeout = 256;
    instrument.vibratoType = 1;  // square
    instrument.vibratoDepth = 2;
    instrument.vibratoRate = 30;
    return instrument;
}

XmInstrument organInstrument() {
    XmInstrument instrument = singleSampleInstrument(organSample());
    instrument.vibratoType = 3;  // ramp down
    instrument.vibratoSweep = 40;
    instrument.vibratoDepth = 6;
    instrument.vibratoRate = 16;
    instrument.fadeout = 4000;
    return instrument;
}

// Two samples: the bass below C-4, the lead tone from C-4 up.
XmInstrument splitInstrument() {
    XmInstrument instrument;
    instrument.samples = {bassSample(), leadSample()};
    // Key map entries from index 48 up select sample 1, the lead tone, which this instrument plays
    // at volume 40.
    for (std::size_t key = 48; key < instrument.keyMap.size(); ++key) instrument.keyMap[key] = 1;
    instrument.samples[1].volume = 40;
    return instrument;
}

std::vector<XmInstrument> bandInstruments() {
    // The order must follow the Instrument enum: position i here is instrument i + 1.
    return {leadInstrument(),
            padInstrument(),
            singleSampleInstrument(bassSample()),
            drumInstrument(),
            singleSampleInstrument(hatSample()),
            bellInstrument(),
            organInstrument(),
            splitInstrument()};
}

// --- patterns ---

class Grid {
public:
    Grid(std::uint16_t rows, std::uint16_t channels) : pattern(emptyPattern(rows, channels)), channels_(channels) {}

    // Cells are row-major: in a 4-channel grid, row 3 channel 2 is cell 3 * 4 + 2 = 14.
    XmCell& at(int row, int channel) { return pattern.cells[static_cast<std::size_t>(row) * channels_ + channel]; }
    // play writes note, instrument and volume together, so it replaces any volume set on that cell
    // earlier. A later volume() call is needed to change it.
    void play(int row, int channel, std::uint8_t noteValue, std::uint8_t instrument, std::uint8_t volume = 0) {
        XmCell& cell = at(row, channel);
        cell.note = noteValue;
        cell.instrument = instrument;
        cell.volume = volume;
    }
    void effect(int row, int channel, std::uint8_t effectValue, std::uint8_t parameter) {
        at(row, channel).effect = effectValue;
        at(row, channel).parameter = parameter;
    }
    void volume(int row, int channel, std::uint8_t volume) { at(row, channel).volume = volume; }

    XmPattern pattern;

private:
    std::uint16_t channels_;
};

// Chord roots (semitones above C) of the two halves of each section.
int chordRoot(int section, int half) {
    // section * 2 + half steps through the four roots, so even sections use 0 then 9 and odd
    // sections 5 then 7.
    constexpr int kProgression[] = {0, 9, 5, 7};
    return kProgression[(section * 2 + half) % 4];
}

// The melody's note on a given beat (0..7) of a half section.
std::uint8_t melodyNote(int section, int half, int beat, int octave = 5) {
    constexpr int kShape[] = {0, 4, 7, 12, 9, 7, 4, 2};
    // For section 1, half 1 (root 7), beat 4: kShape[5] = 7 gives semitone 14, which is note(6, 2)
    // = 75.
    const int semitone = chordRoot(section, half) + kShape[(beat + section) % 8];
    return note(octave + semitone / 12, semitone % 12);
}

// Bass, drums and pad under a melody: the bass on `bass`, kick and hat on
// `drums`, a long pad note on `pad` (a negative channel leaves a part out).
void addBacking(Grid& grid, int section, int bass, int drums, int pad) {
    for (int half = 0; half < 2; ++half) {
        const int root = chordRoot(section, half);
        const int start = half * 16;
        if (bass >= 0) {
            // Bass notes fall on rows 0, 6, 8 and 14 of each half, at volume 0x40 on the first and
            // 0x30 on the rest.
            for (int row : {0, 6, 8, 14}) grid.play(start + row, bass, note(4, root), kBass, row == 0 ? 0x40 : 0x30);
        }
        if (drums >= 0) {
            // Rows 0, 4, 8 and 12 of each half: kicks on 0 and 8, hats at 0x28 on 4 and 12.
            for (int row = 0; row < 16; row += 4) {
                if (row % 8 == 0) {
                    grid.play(start + row, drums, note(4, 0), kDrum);
                } else {
                    grid.play(start + row, drums, note(5, 0), kHat, 0x28);
                }
            }
        }
        if (pad >= 0) grid.play(start, pad, note(4, root), kPad, 0x28);
    }
}

// The order list plays each pattern once, in sequence. The instruments are always the band's, so
// songs with other instruments replace them after this call.
XmModule songOf(const char* title, std::uint16_t channels, bool linear, std::vector<XmPattern> patterns) {
    XmModule module;
    module.title = title;
    module.channels = channels;
    module.linearFrequencies = linear;
    module.speed = 6;
    module.tempo = 125;
    module.instruments = bandInstruments();
    module.orders.clear();
    for (std::size_t index = 0; index < patterns.size(); ++index)
        module.orders.push_back(static_cast<std::uint8_t>(index));
    module.patterns = std::move(patterns);
    return module;
}

// --- the songs ---

// Lead on channel 0, bass 1, drums 2, pad 3; one volume-column family a section:
// 0 set volume, 1 slides (6x, 7x), 2 fine slides (8x, 9x), 3 vibrato (Ax, Bx),
// 4 panning (Cx, Dx, Ex), 5 tone portamento (Fx), 6 volume column with an
// effect in the same cell, 7 a mixture on every channel.
XmModule volumeColumnSong(bool linear) {
    std::vector<XmPattern> patterns;
    for (int section = 0; section < kSections; ++section) {
        Grid grid(kSectionRows, 4);
        addBacking(grid, section, 1, 2, 3);
        for (int row = 0; row < kSectionRows; ++row) {
            // Each half has 16 rows and a beat lasts two rows, so row 21 is half 1, beat 2.
            const int half = row / 16, beat = (row % 16) / 2;
            const bool onNote = row % 4 == 0;
            const std::uint8_t melody = melodyNote(section, half, beat);
            switch (section) {
            case 0:
                // (row * 9) % 65 keeps values in 0x10..0x50. Row 8 gives 72 % 65 = 7, so 0x17.
                if (row % 2 == 0) grid.play(row, 0, melody, kLead, static_cast<std::uint8_t>(0x10 + (row * 9) % 65));
                break;
            case 1:
                if (onNote) {
                    grid.play(row, 0, melody, kLead, half == 0 ? 0x50 : 0x18);
                } else {
                    // Between the notes, the first half writes 0x63 and the second 0x72 on every
                    // row.
                    grid.volume(row, 0, half == 0 ? 0x63 : 0x72);
                }
                // The pad channel gets 0x40 at each half's start and 0x61 on all other rows.
                grid.volume(row, 3, row % 16 == 0 ? 0x40 : 0x61);
                break;
            case 2:
                if (onNote) {
                    grid.play(row, 0, melody, kLead, 0x38);
                } else {
                    grid.volume(row, 0, half == 0 ? 0x84 : 0x93);
                }
                break;
            case 3:
                if (row % 8 == 0) {
                    grid.play(row, 0, melody, kLead, half == 0 ? 0xA4 : 0xAC);
                } else {
                    // The first row after each note sets 0xB8 or 0xBF, and later rows write 0xB0.
                    grid.volume(row, 0, row % 8 == 1 ? (half == 0 ? 0xB8 : 0xBF) : 0xB0);
                }
                break;
            case 4:
                if (onNote) {
                    grid.play(row, 0, melody, kLead, row % 8 == 0 ? 0xC0 : 0xCF);
                } else {
                    // Rows 1 to 3 of each 8 write 0xE2 and rows 5 to 7 write 0xD2.
                    grid.volume(row, 0, row % 8 < 4 ? 0xE2 : 0xD2);
                }
                grid.volume(row, 3, row % 16 == 0 ? 0x30 : 0xD1);
                break;
            case 5:
                if (row == 0) {
                    grid.play(row, 0, melody, kLead, 0x40);
                } else if (onNote) {
                    // Only row 0 names an instrument. Later notes carry instrument 0 and the F
                    // column value (0xF3, then 0xFF in the second half), and rows between carry
                    // 0xF0.
                    grid.play(row, 0, melody, 0, half == 0 ? 0xF3 : 0xFF);
                } else {
                    grid.volume(row, 0, 0xF0);
                }
                break;
            case 6:
                if (row % 8 == 0) {
                    grid.play(row, 0, melody, kLead, 0x38);
                    // Each note on a multiple of 8 gets vibrato 0x46 in the effect column. Notes 4
                    // rows later get tone portamento 0x10, and rows between repeat that effect
                    // with parameter 0.
                    grid.effect(row, 0, kVibrato, 0x46);
                } else if (row % 8 == 4) {
                    grid.play(row, 0, melody, 0, 0x40);
                    grid.effect(row, 0, kTonePorta, 0x10);
                } else {
                    grid.volume(row, 0, 0x62);
                    grid.effect(row, 0, row % 8 < 4 ? kVibrato : kTonePorta, 0);
                }
                grid.volume(row, 3, row % 16 == 0 ? 0x40 : (row % 16 < 8 ? 0xA3 : 0xB4));
                // The pad's A01 runs over the first 8 rows of each half and A00 over the rest,
                // beside the A or B volume column values from the line above.
                grid.effect(row, 3, kVolumeSlide, row % 16 < 8 ? 0x01 : 0x00);
                break;
            default:
                if (onNote) grid.play(row, 0, melody, kLead, static_cast<std::uint8_t>(0x20 + row));
                // grid.at reads the bass that addBacking placed. Bass rows get 0x40 - row (row 14
                // gives 0x32), and other rows get 0x81.
                grid.volume(row, 1, static_cast<std::uint8_t>(grid.at(row, 1).note ? 0x40 - row : 0x81));
                // Only drum rows get a value. Row 12 gives 0xC0 + 3 * 2 = 0xC6.
                if (grid.at(row, 2).note) grid.volume(row, 2, static_cast<std::uint8_t>(0xC0 + (row / 4) * 2));
                if (row % 16 != 0) grid.volume(row, 3, row % 16 < 8 ? 0x71 : 0xE1);
                break;
            }
        }
        patterns.push_back(grid.pattern);
    }
    return songOf(linear ? "volume column linear" : "volume column amiga", 4, linear, std::move(patterns));
}

// Pitch effects on the lead (channel 0) over bass, drums and pad:
// 0 arpeggio, 1 portamento up and down, fine (E1x, E2x) and extra fine (X1x,
// X2x), 2 tone portamento (3xx) with glissando (E31) and 5xy, 3 vibrato 4xy
// with each waveform (E4x), 4 6xy and vibrato without retrigger (E44),
// 5 finetune (E5x) across octaves, 6 arpeggio and portamento in turn on the
// split instrument, 7 auto-vibrato (organ, bell) under vibrato on the pad.
XmModule pitchEffectSong(bool linear) {
    std::vector<XmPattern> patterns;
    for (int section = 0; section < kSections; ++section) {
        Grid grid(kSectionRows, 4);
        addBacking(grid, section, 1, 2, 3);
        for (int row = 0; row < kSectionRows; ++row) {
            const int half = row / 16, beat = (row % 16) / 2;
            const std::uint8_t melody = melodyNote(section, half, beat);
            switch (section) {
            case 0: {
                // One arpeggio parameter for each 8-row group, written on every row, with a new
                // lead note at each group's start.
                constexpr std::uint8_t kChords[] = {0x37, 0x47, 0xC7, 0x0C};
                if (row % 8 == 0) grid.play(row, 0, melody, kLead);
                grid.effect(row, 0, kArpeggio, kChords[row / 8]);
                break;
            }
            case 1:
                if (row % 8 == 0) grid.play(row, 0, melody, kLead);
                if (half == 0) {
                    // First half: porta up on rows 0 to 3 of each 8 and down on 4 to 7, with a
                    // parameter only on row 4 (0x0C) and 0 elsewhere. The next line sets 0x06 on
                    // row 0.
                    grid.effect(row, 0, row % 8 < 4 ? kPortaUp : kPortaDown, row % 8 == 4 ? 0x0C : 0x00);
                    if (row % 8 == 0) grid.effect(row, 0, kPortaUp, 0x06);
                } else if (row % 8 != 0) {
                    const bool extra = row >= 24;
                    const std::uint8_t direction = row % 8 < 4 ? 0x10 : 0x20;
                    // Second half, except rows 16 and 24: E1A or E2A on rows 17 to 23, and the X
                    // effect with 0x1A or 0x2A from row 25.
                    grid.effect(row, 0, extra ? kExtraFine : kExtended, static_cast<std::uint8_t>(direction | 0x0A));
                }
                break;
            case 2:
                if (row == 0) {
                    grid.play(row, 0, melody, kLead);
                } else if (row % 4 == 0) {
                    constexpr std::uint8_t kSpeeds[] = {0x08, 0x20, 0xFF, 0x04};
                    grid.play(row, 0, melody, 0);
                    // Each later note carries only its pitch and a tone portamento speed. Rows 4,
                    // 8 and 12 get 0x20, 0xFF and 0x04, and row 16 wraps around to 0x08.
                    grid.effect(row, 0, kTonePorta, kSpeeds[(row / 4) % 4]);
                } else {
                    // Two rows between notes continue with 3 and parameter 0. The third uses 5
                    // with volume slide 0x02.
                    grid.effect(row, 0, row % 4 == 3 ? kTonePortaVolume : kTonePorta, row % 4 == 3 ? 0x02 : 0x00);
                }
                if (row == 16) grid.effect(row, 1, kExtended, 0x31);
                if (row > 16 && row % 4 == 0) grid.effect(row, 1, kTonePorta, 0x06);
                if (row > 16 && row % 4 == 0 && !grid.at(row, 1).note)
                    grid.play(row, 1, note(4, chordRoot(2, 1) + 7), 0);
                break;
            case 3: {
                constexpr std::uint8_t kShapes[] = {0x40, 0x41, 0x42, 0x40};
                constexpr std::uint8_t kDepths[] = {0x48, 0x8F, 0x24, 0xC6};
                if (row % 8 == 0) {
                    grid.play(row, 0, melody, kLead);
                    // Each 8-row group sets a vibrato waveform with E4x at the note. The row after
                    // it sets the speed and depth from kDepths, and later rows continue with 0.
                    grid.effect(row, 0, kExtended, kShapes[row / 8]);
                } else {
                    grid.effect(row, 0, kVibrato, row % 8 == 1 ? kDepths[row / 8] : 0x00);
                }
                break;
            }
            case 4:
                if (row == 0) grid.effect(row, 0, kExtended, 0x44);
                // Row 0 starts the lead at volume column 0. Later notes carry instrument 0 and
                // volume 0x40, under E44 until row 16 sets E40.
                if (row % 4 == 0) grid.play(row, 0, melody, row == 0 ? kLead : 0, row == 0 ? 0 : 0x40);
                if (row % 4 != 0) {
                    grid.effect(row, 0, row % 8 < 4 ? kVibrato : kVibratoVolume,
                                row % 8 == 1 ? 0x5A : (row % 8 < 4 ? 0x00 : 0x01));
                }
                if (row == 16) grid.effect(row, 0, kExtended, 0x40);
                break;
            case 5:
                if (row % 4 == 0) {
                    grid.play(row, 0, note(2 + (row / 4) % 6, chordRoot(5, half)), kLead);
                    // Octaves run 2 to 7 and wrap to 2 and 3. The finetune nibble is (row * 3) %
                    // 16, so row 4 gets E5C.
                    grid.effect(row, 0, kExtended, static_cast<std::uint8_t>(0x50 + (row * 3) % 16));
                }
                break;
            case 6:
                if (row % 4 == 0) {
                    // Notes fall only on rows where row % 8 is 0 or 4, so the offset is 0 or 4.
                    // Row 12 plays note(4, 0 + 4) = 53 on the split instrument.
                    grid.play(row, 0, note(3 + (row / 8) % 3, chordRoot(6, half) + (row % 8)), kSplit);
                }
                grid.effect(row, 0, row % 8 < 4 ? kArpeggio : (row % 16 < 8 ? kPortaDown : kPortaUp),
                            row % 8 < 4 ? 0x4C : 0x08);
                break;
            default:
                if (row % 8 == 0) grid.play(row, 0, melody, half == 0 ? kOrgan : kBell);
                // The pad's vibrato starts at 0x36 at each half and continues with 0 on the other
                // rows.
                grid.effect(row, 3, kVibrato, row % 16 == 0 ? 0x36 : 0x00);
                break;
            }
        }
        patterns.push_back(grid.pattern);
    }
    return songOf(linear ? "pitch effects linear" : "pitch effects amiga", 4, linear, std::move(patterns));
}

// Loudness, panning and timing effects on the lead (channel 0):
// 0 Cxx and Axy with fine slides (EAx, EBx), 1 tremolo 7xy with each waveform
// (E7x), at full volume and at volume 8, 2 tremor Txy, 3 panning 8xx and Pxy,
// 4 sample offset 9xx (also beyond the end), retrig E9x and multi-retrig Rxy,
// 5 note cut ECx and note delay EDx, 6 global volume Gxx and its slide Hxy,
// 7 key-off Kxx and envelope position Lxx (also beyond the last point).
XmModule levelEffectSong() {
    std::vector<XmPattern> patterns;
    for (int section = 0; section < kSections; ++section) {
        Grid grid(kSectionRows, 4);
        addBacking(grid, section, 1, 2, 3);
        for (int row = 0; row < kSectionRows; ++row) {
            const int half = row / 16, beat = (row % 16) / 2;
            const std::uint8_t melody = melodyNote(section, half, beat);
            const bool onNote = row % 4 == 0;
            switch (section) {
            case 0:
                if (onNote) {
                    grid.play(row, 0, melody, kLead);
                    // Note rows set the volume to 0x10 + row * 2: row 12 gives 0x28 and row 28
                    // gives 0x48.
                    grid.effect(row, 0, kSetVolume, static_cast<std::uint8_t>(0x10 + row * 2));
                } else if (half == 0) {
                    grid.effect(row, 0, kVolumeSlide, row % 8 < 4 ? 0x04 : 0x30);
                } else {
                    // In the first half, rows between notes slide with A04 or A30. In the second
                    // half they use the fine slides EB6 or EA3.
                    grid.effect(row, 0, kExtended, row % 8 < 4 ? 0xB6 : 0xA3);
                }
                break;
            case 1: {
                constexpr std::uint8_t kShapes[] = {0x70, 0x71, 0x72, 0x70};
                if (row % 8 == 0) {
                    // Row 24 starts at volume column 0x18, which the header calls volume 8. The
                    // other notes start at 0x50.
                    grid.play(row, 0, melody, kLead, row == 24 ? 0x18 : 0x50);
                    grid.effect(row, 0, kExtended, kShapes[row / 8]);
                } else {
                    // The tremolo parameter is set only on the row after each note: 0x48 below row
                    // 16 and 0x8F above. Other rows continue with 0.
                    grid.effect(row, 0, kTremolo, row % 8 == 1 ? (row < 16 ? 0x48 : 0x8F) : 0x00);
                }
                break;
            }
            case 2: {
                constexpr std::uint8_t kTremors[] = {0x21, 0x11, 0x43, 0x00};
                if (row % 8 == 0) grid.play(row, 0, melody, kLead, row == 16 ? 0x20 : 0x48);
                // Each 8-row group has its own tremor parameter on every row, ending with 0x00 in
                // the last group.
                grid.effect(row, 0, kTremor, kTremors[row / 8]);
                break;
            }
            case 3:
                if (onNote) {
                    grid.play(row, 0, melody, kLead);
                    constexpr std::uint8_t kPans[] = {0x00, 0x80, 0xFF, 0x40};
                    // Note rows set 8xx panning, cycling 0x00, 0x80, 0xFF, 0x40. The rows between
                    // slide with P, and the pad on channel 3 slides too except at each half's
                    // start.
                    grid.effect(row, 0, kPanning, kPans[(row / 4) % 4]);
                } else {
                    constexpr std::uint8_t kSlides[] = {0x40, 0x04, 0x0F, 0xF0};
                    grid.effect(row, 0, kPanSlide, kSlides[(row / 4) % 4]);
                }
                if (row % 16 != 0) grid.effect(row, 3, kPanSlide, half == 0 ? 0x20 : 0x02);
                break;
            case 4:
                if (onNote) {
                    constexpr std::uint8_t kOffsets[] = {0x02, 0x06, 0x10, 0x40};
                    grid.play(row, 0, melody, kLead);
                    // Offsets cycle 0x02, 0x06, 0x10, 0x40 across the note rows. The lead sample
                    // holds 2048 values.
                    grid.effect(row, 0, kOffset, kOffsets[(row / 4) % 4]);
                } else if (half == 0) {
                    grid.effect(row, 0, kExtended, 0x93);
                } else {
                    constexpr std::uint8_t kRetrigs[] = {0x82, 0x13, 0xA2};
                    // onNote excludes multiples of 4, so row % 4 - 1 runs only from 0 to 2.
                    grid.effect(row, 0, kMultiRetrig, kRetrigs[row % 4 - 1]);
                }
                // The backing's kicks are found by instrument, and they get sample offsets too:
                // 0x08 in the first half and 0x30 in the second.
                if (grid.at(row, 2).instrument == kDrum) grid.effect(row, 2, kOffset, row < 16 ? 0x08 : 0x30);
                break;
            case 5:
                if (row % 2 == 0) {
                    grid.play(row, 0, melody, kLead);
                    grid.effect(row, 0, kExtended,
                                static_cast<std::uint8_t>(row < 16 ? 0xC0 + (row / 2) % 6 : 0xD0 + (row / 2) % 8));
                }
                break;
            case 6:
                if (onNote) grid.play(row, 0, melody, kLead);
                if (row == 0) grid.effect(row, 0, kGlobalVolume, 0x30);
                // Global volume starts at 0x30 and rises with H02 through row 11. It falls with
                // H10 through row 23, resets to 0x20 at row 24, then rises with H40.
                if (row > 0 && row < 12) grid.effect(row, 0, kGlobalSlide, 0x02);
                if (row >= 12 && row < 24) grid.effect(row, 0, kGlobalSlide, 0x10);
                if (row == 24) grid.effect(row, 0, kGlobalVolume, 0x20);
                if (row > 24) grid.effect(row, 0, kGlobalSlide, 0x40);
                break;
            default:
                if (row % 8 == 0) {
                    grid.play(row, 0, melody, kLead);
                    constexpr std::uint8_t kPositions[] = {0x00, 0x08, 0x30, 0xFF};
                    // The envelope position jumps to 0x00, 0x08, 0x30 and 0xFF at successive
                    // notes. Kxx on row 4 of each group takes the group number 0 to 3 as its
                    // parameter.
                    grid.effect(row, 0, kEnvelopePosition, kPositions[row / 8]);
                } else if (row % 8 == 4) {
                    grid.effect(row, 0, kKeyOffAt, static_cast<std::uint8_t>(row / 8));
                }
                // The pad on channel 3 also gets an envelope position (0x40) at row 8 and K03 at
                // row 20.
                if (row == 8) grid.effect(row, 3, kEnvelopePosition, 0x40);
                if (row == 20) grid.effect(row, 3, kKeyOffAt, 0x03);
                break;
            }
        }
        patterns.push_back(grid.pattern);
    }
    return songOf("level effects", 4, true, std::move(patterns));
}

// Six channels of envelope behaviour: 0 key-offs after 2, 4 and 6 rows on the
// sustained lead (fadeout), 1 the pad's looping volume and panning envelopes
// through a key-off, 2 the one-point drum kit with a key-off after each hit and
// Kxx, 3 the bell without sustain, with and without key-off, 4 an instrument
// without envelope (a key-off silences it), 5 Lxx on lead and pad, 6 the
// auto-vibrato types, 7 a one-point panning envelope and a sustain point at the
// loop's end.
XmModule envelopeSong() {
    // The band keeps instruments 1 to 8, and the three added here become 9, 10 and 11.
    std::vector<XmInstrument> instruments = bandInstruments();
    XmInstrument plain = singleSampleInstrument(leadSample());
    plain.fadeout = 2000;
    XmInstrument onePointPan = singleSampleInstrument(organSample());
    onePointPan.panningEnvelope.points = {{0, 10}};
    onePointPan.panningEnvelope.type = 1;
    onePointPan.volumeEnvelope.points = {{0, 64}, {16, 32}, {32, 64}};
    onePointPan.volumeEnvelope.type = 1 | 2 | 4;
    onePointPan.volumeEnvelope.sustain = 2;
    onePointPan.volumeEnvelope.loopStart = 0;
    onePointPan.volumeEnvelope.loopEnd = 2;
    onePointPan.fadeout = 300;
    XmInstrument sineVibrato = singleSampleInstrument(padSample());
    sineVibrato.vibratoType = 0;
    sineVibrato.vibratoSweep = 0;
    sineVibrato.vibratoDepth = 10;
    sineVibrato.vibratoRate = 8;
    instruments.push_back(plain);        // 9
    instruments.push_back(onePointPan);  // 10
    instruments.push_back(sineVibrato);  // 11
    constexpr std::uint8_t kPlain = 9, kOnePointPan = 10, kSineVibrato = 11;

    std::vector<XmPattern> patterns;
    for (int section = 0; section < kSections; ++section) {
        Grid grid(kSectionRows, 6);
        // Only the bass backing plays on channel 1, which leaves channels 0 and 2 to 5 for the
        // envelope parts.
        addBacking(grid, section, 1, -1, -1);
        for (int row = 0; row < kSectionRows; ++row) {
            const int half = row / 16, beat = (row % 16) / 2;
            const std::uint8_t melody = melodyNote(section, half, beat);
            switch (section) {
            case 0:
                if (row % 8 == 0) grid.play(row, 0, melody, kLead);
                // The key-off falls 2, 4, 6, then 2 rows after each note, on rows 2, 12, 22 and
                // 26.
                if (row % 8 == 2 * (1 + (row / 8) % 3)) grid.play(row, 0, kKeyOff, 0);
                if (row % 16 == 0) grid.play(row, 3, note(4, chordRoot(0, half)), kPad);
                break;
            case 1:
                if (row % 16 == 0) grid.play(row, 3, note(4, chordRoot(1, half)), kPad);
                // Channel 3's pad is keyed off on rows 12 and 28. The second pad on channel 4
                // starts at 0x30 and is keyed off only on row 10.
                if (row % 16 == 12) grid.play(row, 3, kKeyOff, 0);
                if (row % 16 == 0) grid.play(row, 4, note(5, chordRoot(1, half)), kPad, 0x30);
                if (row == 10) grid.play(row, 4, kKeyOff, 0);
                break;
            case 2:
                // Kicks on every fourth row cycle through notes 49, 50 and 51. In the first half a
                // key-off follows on the next row.
                if (row % 4 == 0) grid.play(row, 2, note(4, (row / 4) % 3), kDrum);
                if (row % 4 == 1 && row < 16) grid.play(row, 2, kKeyOff, 0);
                // In the second half the key-off comes from K02 on rows 18, 22, 26 and 30, while
                // hats play on channel 5.
                if (row % 4 == 2 && row >= 16) grid.effect(row, 2, kKeyOffAt, 0x02);
                if (row % 8 == 4) grid.play(row, 5, note(5, 0), kHat, 0x30);
                break;
            case 3:
                if (row % 4 == 0) grid.play(row, 0, melody, kBell);
                // A key-off 2 rows after every other bell note, so the notes on rows 4, 12, 20 and
                // 28 ring without one.
                if (row % 8 == 2) grid.play(row, 0, kKeyOff, 0);
                break;
            case 4:
                if (row % 4 == 0) grid.play(row, 0, melody, kPlain);
                if (row % 8 == 2) grid.play(row, 0, kKeyOff, 0);
                // A key-off note on rows 2, 10, 18 and 26, and K03 on rows 6, 14, 22 and 30.
                if (row % 8 == 6) grid.effect(row, 0, kKeyOffAt, 0x03);
                break;
            case 5:
                if (row % 8 == 0) {
                    grid.play(row, 0, melody, kLead);
                    constexpr std::uint8_t kPositions[] = {0x00, 0x05, 0x20, 0x50};
                    // The lead's envelope position jumps to 0x00, 0x05, 0x20 and 0x50 at
                    // successive notes.
                    grid.effect(row, 0, kEnvelopePosition, kPositions[row / 8]);
                }
                if (row % 16 == 0) grid.play(row, 3, note(4, chordRoot(5, half)), kPad);
                // The pad jumps to 0x2A at row 4 and 0x60 at row 20, then is keyed off on rows 10
                // and 26.
                if (row % 16 == 4) grid.effect(row, 3, kEnvelopePosition, half == 0 ? 0x2A : 0x60);
                if (row % 16 == 10) grid.play(row, 3, kKeyOff, 0);
                break;
            case 6:
                if (row % 8 == 0) {
                    grid.play(row, 0, melody, row < 16 ? kOrgan : kBell);
                    // Channel 4 holds a fifth above the root on instrument 11, note(4, 7) = 56 in
                    // the first half and note(4, 16) = 65 in the second.
                    grid.play(row, 4, note(4, chordRoot(6, half) + 7), kSineVibrato, 0x30);
                }
                if (row % 8 == 6) grid.play(row, 0, kKeyOff, 0);
                break;
            default:
                // The one-point panning instrument is keyed off 5 rows after each note, which
                // reaches the sustain point at the end of its volume loop.
                if (row % 8 == 0) grid.play(row, 0, melody, kOnePointPan);
                if (row % 8 == 5) grid.play(row, 0, kKeyOff, 0);
                if (row % 16 == 0) grid.play(row, 3, note(4, chordRoot(7, half)), kPad);
                break;
            }
        }
        patterns.push_back(grid.pattern);
    }
    XmModule module = songOf("envelopes", 6, true, std::move(patterns));
    // songOf always installs the band instruments, so the extended list replaces them afterwards.
    module.instruments = std::move(instruments);
    return module;
}

// One section per sample kind: 8-bit then 16-bit, each unlooped, forward,
// ping-pong and type 3, played from C-2 to C-7 on channels 0 and 1 (a fifth
// apart) with sample offsets into and beyond the loop on channel 1.
XmModule loopSong() {
    std::vector<XmInstrument> instruments;
    for (XmSampleEncoding encoding : {XmSampleEncoding::bits8, XmSampleEncoding::bits16}) {
        const int amplitude = encoding == XmSampleEncoding::bits8 ? 100 : 25000;
        // Instruments 1 to 4 are 8-bit with loop types 0 to 3, and 5 to 8 are the same in 16-bit.
        for (std::uint8_t loopType = 0; loopType < 4; ++loopType) {
            // 70 cycles of 32 samples; the loop starts and ends off a cycle's edge.
            std::vector<int> values = harmonicTone(32, 70, {1, 0.6, 0.2, 0.3}, amplitude);
            for (std::size_t index = 0; index < values.size(); ++index) {
                // The amplitude fades linearly from 1.0 toward 0.5 across the 2240 values.
                values[index] = static_cast<int>(values[index] * (1.0 - 0.5 * index / values.size()));
            }
            XmInstrument instrument = singleSampleInstrument(
                makeSample(encoding, std::move(values), loopType, 500, loopType == 1 ? 1024 : 1100));
            instrument.volumeEnvelope.points = {{0, 64}, {40, 48}};
            instrument.volumeEnvelope.type = 1 | 2;
            instrument.volumeEnvelope.sustain = 1;
            instrument.fadeout = 1500;
            instruments.push_back(instrument);
        }
    }
    std::vector<XmPattern> patterns;
    for (int section = 0; section < kSections; ++section) {
        Grid grid(kSectionRows, 4);
        addBacking(grid, section, -1, 2, -1);
        // Section n plays instrument n + 1, one loop kind per section.
        const auto instrument = static_cast<std::uint8_t>(1 + section);
        for (int row = 0; row < kSectionRows; row += 4) {
            // Notes every 4 rows climb octaves 2 to 7 and wrap to 2 and 3.
            const int octave = 2 + (row / 4) % 6;
            grid.play(row, 0, note(octave, chordRoot(section, row / 16)), instrument, 0x30);
            if (row % 8 == 0) {
                grid.play(row, 1, note(octave, chordRoot(section, row / 16) + 7), instrument, 0x28);
                // Channel 1 offsets are 0, 6, 12 and 18 on rows 0, 8, 16 and 24.
                grid.effect(row, 1, kOffset, static_cast<std::uint8_t>((row / 8) * 6));
            }
            if (row % 8 == 6) grid.play(row, 0, kKeyOff, 0);
        }
        patterns.push_back(grid.pattern);
    }
    XmModule module = songOf("loops", 4, true, std::move(patterns));
    // The backing's kick and hat on channel 2 are instruments 9 and 10 here.
    const std::vector<XmInstrument> band = bandInstruments();
    instruments.push_back(band[kDrum - 1]);
    instruments.push_back(band[kHat - 1]);
    for (XmPattern& pattern : module.patterns) {
        // Starting at cell 2 and stepping 4 visits channel 2 of every row in these 4-channel
        // patterns. There the drum and hat take the numbers 9 and 10 they were given just above.
        for (std::size_t index = 2; index < pattern.cells.size(); index += 4) {
            XmCell& cell = pattern.cells[index];
            if (cell.instrument == kDrum) cell.instrument = 9;
            if (cell.instrument == kHat) cell.instrument = 10;
        }
    }
    // This replaces the band instruments that songOf installed, for the same reason as in
    // envelopeSong.
    module.instruments = std::move(instruments);
    return module;
}

// The song's course: speed and tempo changes (Fxx), a pattern loop (E60,
// E62), a pattern delay (EEx), a break into a later row (Dxx), a jump over an
// order (Bxx) and a jump back to order 1 at the end.
XmModule flowSong() {
    std::vector<XmPattern> patterns;
    // Five patterns, which take orders 0 to 4. The melody plays every 2 rows, on the bell in
    // pattern 3 only.
    for (int section = 0; section < 5; ++section) {
        Grid grid(kSectionRows, 4);
        addBacking(grid, section, 1, 2, 3);
        for (int row = 0; row < kSectionRows; row += 2) {
            grid.play(row, 0, melodyNote(section, row / 16, (row % 16) / 2), section == 3 ? kBell : kLead);
        }
        patterns.push_back(grid.pattern);
    }
    // set writes into the patterns before songOf takes them by move, so every call below must come
    // before that line.
    auto set = [&](int pattern, int row, int channel, std::uint8_t effect, std::uint8_t parameter) {
        XmCell& cell = patterns[pattern].cells[static_cast<std::size_t>(row) * 4 + channel];
        cell.effect = effect;
        cell.parameter = parameter;
    };
    set(0, 0, 0, kSpeed, 0x04);
    set(0, 8, 0, kSpeed, 0x96);  // tempo 150
    set(0, 31, 0, kBreak, 0x08);
    set(1, 4, 0, kExtended, 0x60);
    set(1, 7, 0, kExtended, 0x62);
    set(1, 12, 0, kExtended, 0xE2);
    set(1, 16, 0, kSpeed, 0x07);
    set(1, 16, 1, kExtended, 0x60);
    set(1, 18, 0, kSpeed, 0x7D);  // tempo 125
    set(1, 22, 1, kExtended, 0x61);
    set(2, 0, 0, kSpeed, 0x05);
    set(2, 20, 0, kJump, 0x04);  // over order 3 (never heard)
    set(4, 0, 0, kSpeed, 0x06);
    set(4, 24, 0, kExtended, 0xE1);
    set(4, 31, 0, kJump, 0x01);
    XmModule module = songOf("song flow", 4, true, std::move(patterns));
    // Restarting at order 1 matches the B01 jump that ends pattern 4.
    module.restartPosition = 1;
    return module;
}

// A typical song on `channels` channels: each channel has a part (lead with
// vibrato and portamento, counter-melody, bass, kick with key-offs, hat, pad
// voices with volume-column fades, arpeggio, bell echoes with note delay),
// spread over the stereo field with 8xx; wider songs double the parts,
// quieter.
XmModule bandSong(std::uint16_t channels, bool linear) {
    enum Part { kMelody, kBassLine, kKick, kHats, kPadVoice, kCounter, kArpeggios, kEcho };
    constexpr Part kParts[] = {kMelody, kBassLine, kKick, kPadVoice, kHats, kCounter, kEcho, kArpeggios};
    std::vector<XmPattern> patterns;
    for (int section = 0; section < kSections; ++section) {
        Grid grid(kSectionRows, channels);
        for (int channel = 0; channel < channels; ++channel) {
            // Parts repeat every 8 channels. copy counts the repeat (channel 19 is copy 2) and
            // lowers octaves, shifts hat notes and pad chord tones.
            const Part part = kParts[channels == 4 ? channel : channel % 8];
            const int copy = channel / 8;
            // 0x10 + 0x38 = 0x48 for channel 0 of 8. With 32 channels, channel 25 (copy 3) gets
            // 0x10 + 0x28 - 18 = 0x26.
            const auto volume = static_cast<std::uint8_t>(0x10 + (channels >= 16 ? 0x28 : 0x38) - copy * 6);
            // Multiplying by 97 scatters neighbours across the field: channels 0 to 3 get 40, 137,
            // 234 and 75.
            const auto pan = static_cast<std::uint8_t>((channel * 97 + 40) % 256);
            grid.effect(0, channel, kPanning, pan);
            for (int row = 0; row < kSectionRows; ++row) {
                const int half = row / 16, beat = (row % 16) / 2;
                const int root = chordRoot(section, half);
                switch (part) {
                case kMelody:
                    // Notes every 4 rows, and odd sections also every second row. From section 2,
                    // notes on row 4 of each 8 glide with tone portamento 0x18.
                    if (row % 4 == 0 || (section % 2 == 1 && row % 4 == 2)) {
                        grid.play(row, channel, melodyNote(section, half, beat, 5 - copy % 2), kLead, volume);
                        if (row % 8 == 4 && section >= 2) grid.effect(row, channel, kTonePorta, 0x18);
                    } else if (row % 4 == 1) {
                        grid.effect(row, channel, kVibrato, 0x46);
                    } else if (row % 4 == 3 && section % 2 == 0) {
                        grid.effect(row, channel, kVolumeSlide, 0x02);
                    }
                    // Only the first copy of the melody ends each pattern with a key-off on row
                    // 31.
                    if (row == 31 && copy == 0) grid.play(row, channel, kKeyOff, 0);
                    break;
                case kBassLine:
                    if (row % 4 == 0 || row % 8 == 6) {
                        // Bass on rows 0, 4 and 6 of each 8, the last a fifth up. From section 4
                        // it plays the split instrument, with a porta down on row 7.
                        grid.play(row, channel, note(4 - copy % 2, root + (row % 8 == 6 ? 7 : 0)),
                                  section >= 4 ? kSplit : kBass, volume);
                    }
                    if (row % 8 == 7) grid.effect(row, channel, kPortaDown, 0x04);
                    break;
                case kKick:
                    // Kicks on row 0 of each 8, and from section 4 also on row 6. Row 2 of each 8
                    // always gets a key-off.
                    if (row % 8 == 0 || (section >= 4 && row % 8 == 6))
                        grid.play(row, channel, note(4, 0), kDrum, volume);
                    if (row % 8 == 2) grid.play(row, channel, kKeyOff, 0);
                    break;
                case kHats:
                    if (row % 2 == 0) {
                        // Hats every 2 rows at 0x20 off the beat and full part volume on it. From
                        // section 2, multi-retrig 0x82 on row 3 of each 8.
                        grid.play(row, channel, note(5, copy), kHat,
                                  static_cast<std::uint8_t>(row % 4 ? 0x20 : volume));
                    }
                    if (row % 8 == 3 && section >= 2) grid.effect(row, channel, kMultiRetrig, 0x82);
                    break;
                case kPadVoice: {
                    constexpr int kChordTones[] = {0, 4, 7, 12};
                    // Each copy holds a different chord tone (root, third, fifth, octave) 0x10
                    // below the part volume. Rows 12 to 15 of each half fade with 0x62.
                    if (row % 16 == 0) {
                        grid.play(row, channel, note(4, root + kChordTones[copy % 4]), kPad,
                                  static_cast<std::uint8_t>(volume - 0x10));
                    } else if (row % 16 >= 12) {
                        grid.volume(row, channel, 0x62);
                    }
                    break;
                }
                case kCounter:
                    if (row % 8 == 2) {
                        // The counter-melody reuses the melody shape three beats ahead and an
                        // octave lower, on the organ, then adds vibrato and a slide.
                        grid.play(row, channel, melodyNote(section, half, beat + 3, 4), kOrgan, volume);
                    }
                    if (row % 8 == 3) grid.effect(row, channel, kVibrato, 0x34);
                    if (row % 8 == 6) grid.effect(row, channel, kVolumeSlide, 0x04);
                    break;
                case kArpeggios:
                    if (row % 8 == 0)
                        grid.play(row, channel, note(5, root), kLead, static_cast<std::uint8_t>(volume - 0x10));
                    // The same arpeggio parameter on every row keeps the chord cycling between
                    // notes placed every 8 rows.
                    grid.effect(row, channel, kArpeggio, 0x47);
                    break;
                case kEcho:
                    if (row % 8 == 4) {
                        grid.play(row, channel, melodyNote(section, half, beat, 6), kBell, volume);
                        // Bell echoes an octave above the melody on row 4 of each 8, delayed by
                        // ED3.
                        grid.effect(row, channel, kExtended, 0xD3);
                    }
                    break;
                }
            }
        }
        patterns.push_back(grid.pattern);
    }
    std::string title = "band " + std::to_string(channels) + " channels";
    XmModule module = songOf(title.c_str(), channels, linear, std::move(patterns));
    return module;
}

}  // namespace

// Twelve named modules: four songs each in linear and Amiga frequency tables, four more songs, and
// the band at 4, 8, 16 and 32 channels. Every call builds all of them anew.
std::vector<std::pair<std::string, XmModule>> peerModuleSet() {
    std::vector<std::pair<std::string, XmModule>> set;
    set.emplace_back("volume-column-linear", volumeColumnSong(true));
    set.emplace_back("volume-column-amiga", volumeColumnSong(false));
    set.emplace_back("pitch-effects-linear", pitchEffectSong(true));
    set.emplace_back("pitch-effects-amiga", pitchEffectSong(false));
    set.emplace_back("level-effects", levelEffectSong());
    set.emplace_back("envelopes", envelopeSong());
    set.emplace_back("loops", loopSong());
    set.emplace_back("song-flow", flowSong());
    set.emplace_back("band-4", bandSong(4, true));
    set.emplace_back("band-8-amiga", bandSong(8, false));
    set.emplace_back("band-16", bandSong(16, true));
    set.emplace_back("band-32", bandSong(32, true));
    return set;
}

}  // namespace miravel::testing
