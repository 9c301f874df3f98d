/*
 * Serializes an XmModule into XM bytes in file order. The song header comes first and is padded to
 * headerSize. Each pattern follows with a 9-byte header and its packed or plain cells, then each
 * instrument with its header, its sample headers and finally all of its sample data. ByteWriter
 * writes every multi-byte value low byte first. Each optional override replaces the value that
 * would otherwise be counted from the description, which lets tests build headers that disagree
 * with the data.
 */
#include "xm_writer.h"

#include <algorithm>
#include <cmath>

namespace miravel::testing {

namespace {

// Appends little-endian values: u32(0x01020304) writes 04 03 02 01. Each u8 keeps only the low 8
// bits of its argument.
class ByteWriter {
public:
    void u8(std::uint32_t value) { bytes.push_back(static_cast<std::uint8_t>(value)); }
    void u16(std::uint32_t value) {
        u8(value);
        u8(value >> 8);
    }
    void u32(std::uint32_t value) {
        u16(value);
        u16(value >> 16);
    }
    void text(const std::string& value, std::size_t width) {
        // Pads with zero bytes or cuts at the width, so a value that fills the width has no
        // terminating zero.
        for (std::size_t index = 0; index < width; ++index) u8(index < value.size() ? value[index] : 0);
    }
    void append(const std::vector<std::uint8_t>& more) { bytes.insert(bytes.end(), more.begin(), more.end()); }

    std::vector<std::uint8_t> bytes;
};

// Bit n of the mask is set when field n (note, instrument, volume, effect, parameter) is nonzero.
// A packed cell of note 49 and instrument 2 gives mask 0x03, written as 0x83, 49, 2. An empty cell
// becomes the single byte 0x80.
std::vector<std::uint8_t> patternData(const XmPattern& pattern) {
    ByteWriter out;
    for (const XmCell& cell : pattern.cells) {
        const std::uint8_t fields[] = {cell.note, cell.instrument, cell.volume, cell.effect, cell.parameter};
        std::uint8_t mask = 0;
        for (int field = 0; field < 5; ++field) {
            if (fields[field] != 0) mask |= static_cast<std::uint8_t>(1 << field);
        }
        // Unpacked patterns, and cells whose five fields are all nonzero, are written as the five
        // raw bytes with no mask.
        if (!pattern.packed || mask == 0x1F) {
            for (std::uint8_t field : fields) out.u8(field);
            continue;
        }
        out.u8(0x80 | mask);
        for (int field = 0; field < 5; ++field) {
            if (mask & (1 << field)) out.u8(fields[field]);
        }
    }
    return out.bytes;
}

void writeEnvelopePoints(ByteWriter& out, const XmEnvelope& envelope) {
    // Exactly 12 points (48 bytes) are always written. Points past the twelfth are dropped and
    // missing ones are written as zeros.
    for (std::size_t index = 0; index < 12; ++index) {
        const auto point =
            index < envelope.points.size() ? envelope.points[index] : std::pair<std::uint16_t, std::uint16_t>{};
        out.u16(point.first);
        out.u16(point.second);
    }
}

// Packed4 and 8-bit samples count one byte per value.
std::uint32_t bytesPerValue(const XmSample& sample) { return sample.encoding == XmSampleEncoding::bits16 ? 2 : 1; }

std::uint32_t sampleLength(const XmSample& sample) {
    return sample.encoding == XmSampleEncoding::packed4 ? sample.packedLength
                                                        : static_cast<std::uint32_t>(sample.values.size());
}

std::vector<std::uint8_t> sampleHeader(const XmSample& sample) {
    ByteWriter out;
    const std::uint32_t unit = bytesPerValue(sample);
    // Header lengths are in bytes, so a 16-bit sample of 2000 values gives 4000 unless a raw value
    // is set.
    out.u32(sample.rawLength.value_or(sampleLength(sample) * unit));
    out.u32(sample.rawLoopStart.value_or(sample.loopStart * unit));
    out.u32(sample.rawLoopLength.value_or(sample.loopLength * unit));
    out.u8(sample.volume);
    out.u8(static_cast<std::uint8_t>(sample.finetune));
    // Only the two low loop-type bits are kept, and bit 0x10 marks 16-bit data.
    out.u8((sample.loopType & 3) | (sample.encoding == XmSampleEncoding::bits16 ? 0x10 : 0));
    out.u8(sample.panning);
    out.u8(static_cast<std::uint8_t>(sample.relativeNote));
    // Packed4 samples are marked with 0xAD in this byte; other samples get 0.
    out.u8(sample.encoding == XmSampleEncoding::packed4 ? 0xAD : 0);
    out.text(sample.name, 22);
    return out.bytes;
}

// 8-bit and 16-bit values are stored as differences from the previous value, starting from 0, and
// truncated to the field width. Values 10 then 5 give 0x0A, 0xFB. Packed4 writes the delta table
// first and then its bytes unchanged.
std::vector<std::uint8_t> sampleData(const XmSample& sample) {
    ByteWriter out;
    if (sample.encoding == XmSampleEncoding::packed4) {
        for (std::int8_t delta : sample.packedDeltas) out.u8(static_cast<std::uint8_t>(delta));
        out.append(sample.packedBytes);
        return out.bytes;
    }
    int previous = 0;
    for (int value : sample.values) {
        const int delta = value - previous;
        previous = value;
        if (sample.encoding == XmSampleEncoding::bits16) {
            out.u16(static_cast<std::uint16_t>(delta));
        } else {
            out.u8(static_cast<std::uint8_t>(delta));
        }
    }
    return out.bytes;
}

std::vector<std::uint8_t> instrumentBytes(const XmInstrument& instrument) {
    ByteWriter header;
    // A sample-count override counts as having samples, so the longer header layout is written
    // even when the list is empty.
    const bool hasSamples = !instrument.samples.empty() || instrument.sampleCountOverride.value_or(0) != 0;
    const std::uint32_t headerSize = instrument.headerSize.value_or(hasSamples ? 263 : 29);
    // The fields up to sampleHeaderSize take 33 bytes. The full layout ends at byte 241 and is
    // zero-padded to 263, while the default of 29 cuts the last four bytes of sampleHeaderSize off
    // again.
    header.u32(headerSize);
    header.text(instrument.name, 22);
    header.u8(0);
    header.u16(instrument.sampleCountOverride.value_or(static_cast<std::uint16_t>(instrument.samples.size())));
    header.u32(instrument.sampleHeaderSize);
    if (hasSamples) {
        for (std::uint8_t entry : instrument.keyMap) header.u8(entry);
        writeEnvelopePoints(header, instrument.volumeEnvelope);
        writeEnvelopePoints(header, instrument.panningEnvelope);
        header.u8(instrument.volumeEnvelope.pointCountOverride.value_or(
            static_cast<std::uint8_t>(instrument.volumeEnvelope.points.size())));
        header.u8(instrument.panningEnvelope.pointCountOverride.value_or(
            static_cast<std::uint8_t>(instrument.panningEnvelope.points.size())));
        header.u8(instrument.volumeEnvelope.sustain);
        header.u8(instrument.volumeEnvelope.loopStart);
        header.u8(instrument.volumeEnvelope.loopEnd);
        header.u8(instrument.panningEnvelope.sustain);
        header.u8(instrument.panningEnvelope.loopStart);
        header.u8(instrument.panningEnvelope.loopEnd);
        header.u8(instrument.volumeEnvelope.type);
        header.u8(instrument.panningEnvelope.type);
        header.u8(instrument.vibratoType);
        header.u8(instrument.vibratoSweep);
        header.u8(instrument.vibratoDepth);
        header.u8(instrument.vibratoRate);
        header.u16(instrument.fadeout);
    }
    // A headerSize smaller than the written fields truncates them, and a larger one pads them with
    // zeros.
    header.bytes.resize(headerSize, 0);
    ByteWriter out;
    out.append(header.bytes);
    for (const XmSample& sample : instrument.samples) {
        auto bytes = sampleHeader(sample);
        // The 40 bytes that sampleHeader writes match the default sampleHeaderSize. Other sizes
        // pad or cut them.
        bytes.resize(instrument.sampleHeaderSize, 0);
        out.append(bytes);
    }
    // All sample headers come before any sample data, and the data follows in the same order as
    // the headers.
    for (const XmSample& sample : instrument.samples) out.append(sampleData(sample));
    return out.bytes;
}

}  // namespace

// The 60 bytes up to the header-size field are the 17-byte signature, 20 title bytes, 0x1A, 20
// tracker-name bytes and the version. The fields after it (20 bytes plus 256 orders) are exactly
// the default headerSize of 276.
std::vector<std::uint8_t> writeXm(const XmModule& module) {
    ByteWriter out;
    out.text("Extended Module: ", 17);
    if (module.rawTitle) {
        for (std::uint8_t byte : *module.rawTitle) out.u8(byte);
    } else {
        out.text(module.title, 20);
    }
    out.u8(0x1A);
    out.text("miravel test writer", 20);
    out.u16(0x0104);
    out.u32(module.headerSize);
    out.u16(module.songLengthOverride.value_or(static_cast<std::uint16_t>(module.orders.size())));
    out.u16(module.restartPosition);
    out.u16(module.channelCountOverride.value_or(module.channels));
    out.u16(module.patternCountOverride.value_or(static_cast<std::uint16_t>(module.patterns.size())));
    out.u16(module.instrumentCountOverride.value_or(static_cast<std::uint16_t>(module.instruments.size())));
    out.u16(module.linearFrequencies ? 1 : 0);
    out.u16(module.speed);
    out.u16(module.tempo);
    // Only the first 256 orders fit. The unused slots are written as 0.
    for (std::size_t index = 0; index < 256; ++index) out.u8(index < module.orders.size() ? module.orders[index] : 0);
    // headerSize counts from its own field at offset 60, so a smaller value cuts into the order
    // table and a larger one pads it.
    out.bytes.resize(60 + module.headerSize, 0);
    for (const XmPattern& pattern : module.patterns) {
        const auto data = patternData(pattern);
        // The 9-byte pattern header consists of this length, a packing-type byte of 0, the row
        // count and the data size.
        out.u32(9);
        out.u8(0);
        out.u16(pattern.rows);
        // A pattern without cells gives empty data and so a size of 0. Sizes above 65535 wrap in
        // the 16-bit field.
        out.u16(pattern.packedSizeOverride.value_or(static_cast<std::uint16_t>(data.size())));
        out.append(data);
    }
    for (const XmInstrument& instrument : module.instruments) out.append(instrumentBytes(instrument));
    return out.bytes;
}

XmInstrument singleSampleInstrument(XmSample sample) {
    XmInstrument instrument;
    instrument.samples.push_back(std::move(sample));
    return instrument;
}

XmSample sample8(std::vector<int> values, std::uint8_t loopType, std::uint32_t loopStart, std::uint32_t loopLength) {
    XmSample sample;
    sample.values = std::move(values);
    sample.loopType = loopType;
    sample.loopStart = loopStart;
    sample.loopLength = loopLength;
    return sample;
}

XmPattern emptyPattern(std::uint16_t rows, std::uint16_t channels) {
    XmPattern pattern;
    pattern.rows = rows;
    // The cell count is computed in size_t and all cells start with every field 0.
    pattern.cells.resize(std::size_t{rows} * channels);
    return pattern;
}

// The sample is a 16-bit sine of 4096 values with a 97-value period and amplitude 12000, looped
// forward from 1024 to the end.
XmModule busySong(std::uint16_t channelCount, std::uint16_t rows) {
    XmModule module;
    module.channels = channelCount;
    XmSample sample;
    sample.encoding = XmSampleEncoding::bits16;
    for (int index = 0; index < 4096; ++index) {
        sample.values.push_back(static_cast<int>(12000 * std::sin(index * 2 * 3.14159265358979 / 97.0)));
    }
    sample.loopType = 1;
    sample.loopStart = 1024;
    sample.loopLength = 3072;
    module.instruments.push_back(singleSampleInstrument(sample));
    XmPattern pattern = emptyPattern(rows, channelCount);
    for (std::uint16_t row = 0; row < rows; row += 8) {
        for (std::uint16_t channel = 0; channel < channelCount; ++channel) {
            XmCell& cell = pattern.cells[std::size_t{row} * channelCount + channel];
            // Notes stay within 37 to 72. Row 16 on channel 3 gives 37+(2+15)%36 = 54.
            cell.note = static_cast<std::uint8_t>(37 + (row / 8 + channel * 5) % 36);
            cell.instrument = 1;
        }
    }
    module.patterns.push_back(pattern);
    return module;
}

}  // namespace miravel::testing
