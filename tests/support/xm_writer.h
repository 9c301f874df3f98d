#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Writes XM module bytes from a description, so tests build the modules they
// play instead of carrying opaque files. Every field that a loader checks can
// be overridden with a raw value to build broken modules on purpose.
namespace miravel::testing {

struct XmCell {
    std::uint8_t note = 0;
    std::uint8_t instrument = 0;
    std::uint8_t volume = 0;
    std::uint8_t effect = 0;
    std::uint8_t parameter = 0;
};

struct XmPattern {
    std::uint16_t rows = 64;
    // rows x channels cells, row after row; empty: the pattern is stored
    // without cells (packed size 0).
    std::vector<XmCell> cells;
    // Packed: fields that are 0 are left out behind a mask byte. Unpacked:
    // five bytes per cell, the note first.
    bool packed = true;
    std::optional<std::uint16_t> packedSizeOverride;
};

struct XmEnvelope {
    std::vector<std::pair<std::uint16_t, std::uint16_t>> points;  // tick, value
    std::uint8_t type = 0;                                        // 1 on, 2 sustain, 4 loop
    std::uint8_t sustain = 0;
    std::uint8_t loopStart = 0;
    std::uint8_t loopEnd = 0;
    std::optional<std::uint8_t> pointCountOverride;
};

enum class XmSampleEncoding { bits8, bits16, packed4 };

struct XmSample {
    XmSampleEncoding encoding = XmSampleEncoding::bits8;
    // Sample values: -128..127 for 8-bit data, -32768..32767 for 16-bit data.
    std::vector<int> values;
    // For 4-bit packing: the delta table and the packed bytes, and the length.
    std::array<std::int8_t, 16> packedDeltas{};
    std::vector<std::uint8_t> packedBytes;
    std::uint32_t packedLength = 0;
    std::uint8_t loopType = 0;    // 0 none, 1 forward, 2 ping-pong, 3
    std::uint32_t loopStart = 0;  // in samples
    std::uint32_t loopLength = 0;
    std::uint8_t volume = 64;
    std::int8_t finetune = 0;
    std::uint8_t panning = 128;
    std::int8_t relativeNote = 0;
    // Raw header values in bytes, written as given.
    std::optional<std::uint32_t> rawLength;
    std::optional<std::uint32_t> rawLoopStart;
    std::optional<std::uint32_t> rawLoopLength;
    std::string name = "sample";
};

struct XmInstrument {
    std::vector<XmSample> samples;
    std::array<std::uint8_t, 96> keyMap{};
    XmEnvelope volumeEnvelope;
    XmEnvelope panningEnvelope;
    std::uint8_t vibratoType = 0;
    std::uint8_t vibratoSweep = 0;
    std::uint8_t vibratoDepth = 0;
    std::uint8_t vibratoRate = 0;
    std::uint16_t fadeout = 0;
    // Defaults: 263 with samples, 29 without.
    std::optional<std::uint32_t> headerSize;
    std::uint32_t sampleHeaderSize = 40;
    std::optional<std::uint16_t> sampleCountOverride;
    std::string name = "instrument";
};

struct XmModule {
    std::string title = "test song";
    std::uint16_t channels = 4;
    std::vector<std::uint8_t> orders = {0};
    std::uint16_t restartPosition = 0;
    bool linearFrequencies = true;
    std::uint16_t speed = 6;
    std::uint16_t tempo = 125;
    std::vector<XmPattern> patterns;
    std::vector<XmInstrument> instruments;
    std::uint32_t headerSize = 276;
    std::optional<std::uint16_t> songLengthOverride;
    std::optional<std::uint16_t> patternCountOverride;
    std::optional<std::uint16_t> channelCountOverride;
    std::optional<std::uint16_t> instrumentCountOverride;
    // Raw 20 title bytes, written in place of the title.
    std::optional<std::array<std::uint8_t, 20>> rawTitle;
};

std::vector<std::uint8_t> writeXm(const XmModule& module);

// An instrument with one sample mapped to every note.
XmInstrument singleSampleInstrument(XmSample sample);
// A sample of the given values, 8-bit.
XmSample sample8(std::vector<int> values, std::uint8_t loopType = 0, std::uint32_t loopStart = 0,
                 std::uint32_t loopLength = 0);
// A pattern of rows x channels empty cells.
XmPattern emptyPattern(std::uint16_t rows, std::uint16_t channels);
// A song of channelCount channels that plays a looped note on every channel.
XmModule busySong(std::uint16_t channelCount, std::uint16_t rows = 64);

}  // namespace miravel::testing
