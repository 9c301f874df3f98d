#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "xm_fixture_set.h"
#include "xm_writer.h"

// Writes the modules that bench/compare-speed renders when it is given no
// folder: songs of 4, 8, 16 and 32 channels shaped like tracked music (drums,
// bass, pads and leads with samples of a few thousand to tens of thousands of
// values, notes every few rows, the common effects), the same songs on
// single-cycle chip waveforms, and the benchmark's busy and effect-heavy songs.
namespace {

using miravel::testing::XmCell;
using miravel::testing::XmInstrument;
using miravel::testing::XmModule;
using miravel::testing::XmPattern;
using miravel::testing::XmSample;
using miravel::testing::XmSampleEncoding;

// A small deterministic generator, so that every run writes the same bytes.
class Numbers {
public:
    std::uint32_t next() {
        state_ = state_ * 1664525u + 1013904223u;
        return state_ >> 8;
    }
    int below(int limit) { return static_cast<int>(next() % static_cast<std::uint32_t>(limit)); }
    double unit() { return static_cast<double>(next() % 65536) / 65536.0 * 2 - 1; }

private:
    std::uint32_t state_ = 12345;
};

XmSample makeSample(XmSampleEncoding encoding, int length, std::uint8_t loopType, std::uint32_t loopStart,
                    std::uint32_t loopLength, auto&& value) {
    XmSample sample;
    sample.encoding = encoding;
    const double full = encoding == XmSampleEncoding::bits16 ? 32000 : 125;
    for (int index = 0; index < length; ++index) {
        const double at = static_cast<double>(index) / length;
        sample.values.push_back(static_cast<int>(std::lround(full * value(index, at))));
    }
    sample.loopType = loopType;
    sample.loopStart = loopStart;
    sample.loopLength = loopLength;
    return sample;
}

std::vector<XmInstrument> bandInstruments() {
    Numbers noise;
    constexpr double kTwoPi = 6.283185307179586;
    auto instrument = [](XmSample sample) { return miravel::testing::singleSampleInstrument(std::move(sample)); };
    std::vector<XmInstrument> instruments;
    // Kick: a falling sine that decays, unlooped.
    instruments.push_back(instrument(makeSample(XmSampleEncoding::bits8, 3000, 0, 0, 0, [&](int index, double t) {
        return std::sin(kTwoPi * index * (0.02 - 0.015 * t)) * (1 - t);
    })));
    // Snare and hi-hat: decaying noise, unlooped.
    instruments.push_back(instrument(makeSample(XmSampleEncoding::bits16, 6000, 0, 0, 0,
                                                [&](int, double t) { return noise.unit() * (1 - t) * (1 - t); })));
    instruments.push_back(instrument(
        makeSample(XmSampleEncoding::bits8, 1500, 0, 0, 0, [&](int, double t) { return noise.unit() * (1 - t); })));
    // Bass: a looped saw.
    instruments.push_back(instrument(makeSample(XmSampleEncoding::bits16, 2048, 1, 1024, 1024,
                                                [](int index, double) { return (index % 128) / 64.0 - 1; })));
    // Pad: a long ping-pong loop of two detuned sines, with a volume envelope and fadeout.
    XmInstrument pad = instrument(makeSample(XmSampleEncoding::bits16, 20000, 2, 4000, 16000, [](int index, double) {
        return 0.5 * std::sin(kTwoPi * index / 100.0) + 0.4 * std::sin(kTwoPi * index / 100.7);
    }));
    pad.volumeEnvelope.points = {{0, 0}, {8, 64}, {24, 40}, {80, 0}};
    pad.volumeEnvelope.type = 1 | 2;
    pad.volumeEnvelope.sustain = 2;
    pad.fadeout = 400;
    instruments.push_back(pad);
    // Lead: a square with a forward loop over most of it, auto-vibrato.
    XmInstrument lead = instrument(makeSample(XmSampleEncoding::bits8, 8000, 1, 2000, 6000,
                                              [](int index, double) { return (index / 40) % 2 ? 0.6 : -0.6; }));
    lead.vibratoDepth = 4;
    lead.vibratoRate = 16;
    lead.vibratoSweep = 8;
    instruments.push_back(lead);
    return instruments;
}

// The same parts played on single-cycle waveforms, as chip music does: loops
// of 16 to 128 values, forward and ping-pong, with a short unlooped noise.
std::vector<XmInstrument> chipInstruments() {
    Numbers noise;
    auto looped = [](XmSampleEncoding encoding, int length, std::uint8_t loopType, auto&& value) {
        return miravel::testing::singleSampleInstrument(
            makeSample(encoding, length, loopType, 0, static_cast<std::uint32_t>(length), value));
    };
    std::vector<XmInstrument> instruments;
    instruments.push_back(
        looped(XmSampleEncoding::bits8, 32, 1, [](int index, double) { return index < 16 ? 0.9 : -0.9; }));
    instruments.push_back(miravel::testing::singleSampleInstrument(
        makeSample(XmSampleEncoding::bits8, 2000, 0, 0, 0, [&](int, double t) { return noise.unit() * (1 - t); })));
    instruments.push_back(looped(XmSampleEncoding::bits8, 16, 2, [](int index, double) { return index / 8.0 - 1; }));
    instruments.push_back(looped(XmSampleEncoding::bits16, 128, 1, [](int index, double) { return index / 64.0 - 1; }));
    XmInstrument pad = looped(XmSampleEncoding::bits16, 64, 2,
                              [](int index, double) { return std::sin(6.283185307179586 * index / 64); });
    pad.volumeEnvelope.points = {{0, 0}, {8, 64}, {24, 40}, {80, 0}};
    pad.volumeEnvelope.type = 1 | 2;
    pad.volumeEnvelope.sustain = 2;
    pad.fadeout = 400;
    instruments.push_back(pad);
    instruments.push_back(
        looped(XmSampleEncoding::bits8, 32, 1, [](int index, double) { return index < 8 ? 0.7 : -0.7; }));
    return instruments;
}

// One 64-row pattern of a band of channelCount channels: each channel takes a
// part (drums, hi-hat, bass, pad, lead) and plays it with the effects such
// parts use.
XmPattern bandPattern(std::uint16_t channelCount, int variant, Numbers& numbers) {
    XmPattern pattern = miravel::testing::emptyPattern(64, channelCount);
    for (std::uint16_t row = 0; row < 64; ++row) {
        for (std::uint16_t channel = 0; channel < channelCount; ++channel) {
            XmCell& cell = pattern.cells[std::size_t{row} * channelCount + channel];
            const int part = channel % 5;
            const int octave = 12 * (1 + channel / 5 % 4);
            switch (part) {
            case 0:  // kick and snare
                if (row % 8 == 0) cell = {37, 1, 0, 0, 0};
                if (row % 8 == 4) cell = {49, 2, 0x30, 0x9, static_cast<std::uint8_t>(variant)};
                break;
            case 1:  // hi-hat, louder on the beat
                if (row % 2 == 0) cell = {61, 3, static_cast<std::uint8_t>(row % 4 == 0 ? 0x40 : 0x28), 0x8, 0xA0};
                break;
            case 2:  // bass, sliding now and then
                if (row % 4 == 0) {
                    cell = {static_cast<std::uint8_t>(13 + octave / 2 + numbers.below(12)), 4, 0, 0, 0};
                    if (numbers.below(4) == 0) cell.effect = 0x3, cell.parameter = 0x20;
                } else if (row % 4 == 2) {
                    cell = {0, 0, 0, 0xA, 0x02};
                }
                break;
            case 3:  // pad, long notes released by key-off
                if (row % 32 == 0) cell = {static_cast<std::uint8_t>(25 + octave + numbers.below(12)), 5, 0, 0, 0};
                if (row % 32 == 28) cell = {97, 0, 0, 0, 0};
                if (row % 32 == 8) cell = {0, 0, 0, 0xA, 0x10};
                break;
            default:  // lead: notes, arpeggio, vibrato and portamento
                if (numbers.below(3) == 0) {
                    cell = {static_cast<std::uint8_t>(37 + octave / 2 + numbers.below(24)), 6,
                            static_cast<std::uint8_t>(0x20 + numbers.below(0x21)), 0, 0};
                }
                switch (numbers.below(5)) {
                case 0: cell.effect = 0x0, cell.parameter = 0x37; break;
                case 1: cell.effect = 0x4, cell.parameter = 0x46; break;
                case 2: cell.effect = 0x1, cell.parameter = 0x04; break;
                default: break;
                }
                break;
            }
        }
    }
    return pattern;
}

// About a minute of music: 8 orders of 64 rows at speed 6, tempo 125.
XmModule bandSong(std::uint16_t channelCount, bool chip) {
    XmModule module;
    module.title = (chip ? "chip " : "band ") + std::to_string(channelCount);
    module.channels = channelCount;
    module.instruments = chip ? chipInstruments() : bandInstruments();
    Numbers numbers;
    for (int variant = 0; variant < 4; ++variant) {
        module.patterns.push_back(bandPattern(channelCount, variant, numbers));
    }
    module.orders = {0, 1, 2, 3, 1, 2, 0, 3};
    return module;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: xm_speed_modules DIRECTORY\n");
        return 2;
    }
    const std::filesystem::path directory = argv[1];
    std::filesystem::create_directories(directory);
    auto write = [&](const std::string& name, const XmModule& module) {
        const auto bytes = miravel::testing::writeXm(module);
        std::ofstream(directory / (name + ".xm"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    for (std::uint16_t channels : {4, 8, 16, 32}) {
        const std::string suffix = (channels < 10 ? "0" : "") + std::to_string(channels);
        write("band-" + suffix, bandSong(channels, false));
        write("chip-" + suffix, bandSong(channels, true));
        write("busy-" + suffix, miravel::testing::busySong(channels));
        write("effects-" + suffix, miravel::testing::effectHeavySong(channels));
    }
    return 0;
}
