/*
 * Parses an XM module from a SourceReader into a Song and places every array in the SongHeap.
 * Loader::load reads the fixed header and checks the song length, pattern count and channel count.
 * It then allocates the song's records, reads the stored patterns, and fills the patterns the
 * order table names but the file lacks with empty ones. Last it reads each instrument: its body,
 * all its sample headers, then their data. Numbers are little-endian and go through u16 and u32.
 * The first failing check returns its LoadStatus.
 */
#include "music/loader.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "music/envelope.h"
#include "music/periods.h"
#include "music/segment_mixer.h"
#include "music/sequencer.h"
#include "music/song_state.h"
#include "music/xm_format.h"

namespace miravel::music {

namespace {

// The offset just past the instrument body, from which the rest of the declared header is skipped.
constexpr std::int64_t kInstrumentHeaderRead = kInstrumentHeaderStart + kInstrumentBodyBytes;

std::uint16_t u16(const unsigned char* bytes) { return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8)); }
std::uint32_t u32(const unsigned char* bytes) {
    return std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8) | (std::uint32_t{bytes[2]} << 16) |
           (std::uint32_t{bytes[3]} << 24);
}

class Loader {
public:
    Loader(SourceReader& source, SongHeap& heap, Song& song) : source_(source), heap_(heap), song_(song) {}

    LoadStatus load();

private:
    template <typename T>
    bool allocate(T*& out, std::size_t count) {
        // A null result means the heap has no room, and each caller turns that into outOfMemory.
        out = heap_.allocateArray<T>(count);
        return out != nullptr;
    }
    void readTitle(const unsigned char* moduleName);
    LoadStatus allocateSongRecords();
    LoadStatus loadPattern(PatternEntry& pattern);
    void unpackCells(Cell* cells, std::size_t count);
    LoadStatus loadInstrument(InstrumentRecord& instrument);
    void readInstrumentBody(InstrumentRecord& instrument);
    LoadStatus loadSampleHeader(std::uint32_t sampleHeaderSize, SampleRecord*& out);
    void loadSampleData(SampleRecord& sample);
    void readFourBitPacked(SampleRecord& sample);
    void readDeltaCoded(SampleRecord& sample);

    SourceReader& source_;
    SongHeap& heap_;
    Song& song_;
    // Sample headers shorter than 40 bytes leave the rest of the previous one here.
    std::array<unsigned char, kMaxSampleHeaderSize> sampleHeader_{};
};

LoadStatus Loader::load() {
    // The silent sample gets its values before anything can fail, so it has them even when the
    // load stops early.
    song_.silentSample.values = song_.silentValues;
    // An empty or missing source reads as zeros, so its song length 0 rejects it.
    std::array<unsigned char, kXmHeaderBytes> header{};
    source_.read(header.data(), header.size());
    const std::uint32_t headerSize = u32(&header[kHeaderSizeOffset]);
    // The header-size field counts from its own offset, so the patterns start at that offset plus
    // the size, whatever the fixed header's length.
    source_.seek(kHeaderSizeOffset + std::int64_t{headerSize}, SourceReader::Origin::absolute);
    readTitle(&header[kModuleNameOffset]);

    song_.songLength = u16(&header[kSongLengthOffset]);
    song_.restartPosition = u16(&header[kRestartPositionOffset]);
    const std::uint32_t storedPatterns = u16(&header[kPatternCountOffset]);
    song_.instrumentCount = header[kInstrumentCountOffset];
    song_.linearFrequencies = (header[kFlagsOffset] & kLinearFrequenciesFlag) != 0;
    song_.defaultSpeed = u16(&header[kDefaultSpeedOffset]);
    song_.defaultTempo = u16(&header[kDefaultTempoOffset]);
    // The whole order table is copied before the song length is checked; only its first songLength
    // entries are used.
    std::memcpy(song_.orderTable, &header[kOrderTableOffset], kMaxOrders);
    if (song_.songLength == 0 || song_.songLength > kMaxOrders) return LoadStatus::badSongLength;
    if (storedPatterns == 0) return LoadStatus::noPatterns;

    // Patterns are counted up to the highest one the order table plays, so an order past the
    // stored patterns still has one. Example: 4 stored patterns and an order naming 6 give 7
    // patterns.
    const std::uint32_t highestPattern = *std::max_element(song_.orderTable, song_.orderTable + song_.songLength);
    song_.storedPatternCount = storedPatterns;
    song_.patternCount = std::max(highestPattern + 1, storedPatterns);
    const std::uint8_t channelCount = header[kChannelCountOffset];
    // A count above kMaxChannels is turned into 0, so both cases fail with badChannelCount.
    song_.channelCount = channelCount > kMaxChannels ? 0 : channelCount;
    if (song_.channelCount == 0) return LoadStatus::badChannelCount;

    if (const LoadStatus status = allocateSongRecords(); status != LoadStatus::ok) return status;
    // Playback starts at the header's default speed and tempo with global volume 64.
    setTempo(song_, song_.defaultTempo);
    song_.globalVolume = 64;
    song_.speed = song_.defaultSpeed;

    for (std::uint32_t index = 0; index < storedPatterns; ++index) {
        if (const LoadStatus status = loadPattern(song_.patterns[index]); status != LoadStatus::ok) return status;
    }
    // Patterns between the stored ones and the highest used one get kEmptyPatternRows rows of
    // cells and packedSize 0.
    for (std::uint32_t index = storedPatterns; index <= highestPattern; ++index) {
        PatternEntry& pattern = song_.patterns[index];
        pattern.rowCount = kEmptyPatternRows;
        pattern.packedSize = 0;
        if (!allocate(pattern.cells, std::size_t{kEmptyPatternRows} * song_.channelCount)) {
            return LoadStatus::outOfMemory;
        }
    }
    resetSongPosition(song_);

    for (std::uint32_t index = 0; index < song_.instrumentCount; ++index) {
        if (const LoadStatus status = loadInstrument(song_.instruments[index]); status != LoadStatus::ok) {
            return status;
        }
    }
    return LoadStatus::ok;
}

void Loader::readTitle(const unsigned char* moduleName) {
    std::size_t length = 0;
    for (int index = 0; index < kTitleLength; ++index) {
        const unsigned char byte = moduleName[index];
        // Bytes outside 32..127 are dropped rather than replaced, so the title closes up around
        // them and the rest is zero-filled.
        if (byte >= 32 && byte <= 127) song_.title[length++] = static_cast<char>(byte);
    }
    std::fill(song_.title + length, std::end(song_.title), '\0');
}

LoadStatus Loader::allocateSongRecords() {
    // Each channel gets two voices and starts on the first of them. Instruments are asked for only
    // when the header names some.
    if (!allocate(song_.voices, 2 * std::size_t{song_.channelCount}) || !allocate(song_.channels, song_.channelCount) ||
        !allocate(song_.patterns, song_.patternCount) ||
        (song_.instrumentCount > 0 && !allocate(song_.instruments, song_.instrumentCount))) {
        return LoadStatus::outOfMemory;
    }
    for (std::uint32_t channel = 0; channel < song_.channelCount; ++channel) {
        Voice& first = song_.voices[2 * channel];
        first.stepInteger = 1;
        song_.channels[channel].activeVoice = &first;
    }
    return LoadStatus::ok;
}

LoadStatus Loader::loadPattern(PatternEntry& pattern) {
    // Pattern and instrument headers start from zeros each time, so a file cut
    // short reads as empty patterns and instruments instead of repeating the
    // last header it held.
    std::array<unsigned char, kPatternHeaderBytes> header{};
    source_.read(header.data(), header.size());
    pattern.rowCount = u16(&header[kPatternRowCountOffset]);
    pattern.packedSize = u16(&header[kPatternPackedSizeOffset]);
    // A packed size of 0 returns before any cells are allocated, whatever the row count, so only
    // patterns with data have their row count checked.
    if (pattern.packedSize == 0) return LoadStatus::ok;
    if (pattern.rowCount == 0 || pattern.rowCount > kMaxPatternRows) return LoadStatus::badPatternRowCount;
    const std::size_t cellCount = std::size_t{pattern.rowCount} * song_.channelCount;
    if (!allocate(pattern.cells, cellCount)) return LoadStatus::outOfMemory;
    unpackCells(pattern.cells, cellCount);
    return LoadStatus::ok;
}

// Exactly rows x channels cells are read; the packed size bounds nothing.
void Loader::unpackCells(Cell* cells, std::size_t count) {
    for (std::size_t index = 0; index < count; ++index) {
        Cell& cell = cells[index];
        unsigned char first = 0;
        source_.read(&first, 1);
        // The field order matches the packing bits: bit 0 note, bit 1 instrument, bit 2 volume,
        // bit 3 effect, bit 4 parameter.
        std::uint8_t* fields[] = {&cell.note, &cell.instrument, &cell.volume, &cell.effect, &cell.parameter};
        // With the marker bit, only the flagged fields are read and the others are not written.
        if (first & kPackedCellMarker) {
            for (int field = 0; field < 5; ++field) {
                if (first & (1u << field)) source_.read(fields[field], 1);
            }
        } else {
            // Without the marker, the first byte is the note and the four other fields follow
            // unpacked.
            cell.note = first;
            for (int field = 1; field < 5; ++field) source_.read(fields[field], 1);
        }
        // Instrument numbers run from 1 to the count, so a number equal to the count stays, and
        // any higher number becomes 0.
        if (cell.instrument > song_.instrumentCount) cell.instrument = 0;
    }
}

LoadStatus Loader::loadInstrument(InstrumentRecord& instrument) {
    std::array<unsigned char, kInstrumentHeaderStart> header{};
    source_.read(header.data(), header.size());
    const auto headerSize = static_cast<std::int32_t>(u32(&header[kInstrumentSizeOffset]));
    const std::uint32_t sampleCount = header[kInstrumentSampleCountOffset];
    const std::uint32_t sampleHeaderSize = u32(&header[kInstrumentSampleHeaderSizeOffset]);
    // An instrument without samples skips the rest of its declared header and reads no body.
    if (sampleCount == 0) {
        source_.seek(std::int64_t{headerSize} - kInstrumentHeaderStart, SourceReader::Origin::relative);
        return LoadStatus::ok;
    }
    if (sampleCount > kMaxSamplesPerInstrument) return LoadStatus::tooManySamples;
    // Capping the header size keeps the reads within sampleHeader_.
    if (sampleHeaderSize > kMaxSampleHeaderSize) return LoadStatus::sampleHeaderTooLarge;
    readInstrumentBody(instrument);
    // After the body the reader skips to the end of the declared header size, past the fields not
    // read here.
    source_.seek(std::int64_t{headerSize} - kInstrumentHeaderRead, SourceReader::Origin::relative);

    // All sample headers come first, then the data of each sample in the same order, as the reads
    // expect them in the file.
    for (std::uint32_t index = 0; index < sampleCount; ++index) {
        if (const LoadStatus status = loadSampleHeader(sampleHeaderSize, instrument.samples[index]);
            status != LoadStatus::ok) {
            return status;
        }
    }
    for (std::uint32_t index = 0; index < sampleCount; ++index) loadSampleData(*instrument.samples[index]);
    return LoadStatus::ok;
}

void Loader::readInstrumentBody(InstrumentRecord& instrument) {
    std::array<unsigned char, kInstrumentBodyBytes> body{};
    source_.read(body.data(), body.size());
    const unsigned char* at = body.data();
    std::memcpy(instrument.keyMap, at, kKeyMapNotes);
    at += kKeyMapNotes;
    // Volume points come first, then panning points; each point is a two-byte tick followed by a
    // two-byte value.
    for (EnvelopeShape* shape : {&instrument.volumeEnvelope, &instrument.panningEnvelope}) {
        for (EnvelopePoint& point : shape->points) {
            point.tick = u16(at);
            point.value = u16(at + 2);
            at += 4;
        }
    }
    std::uint8_t* bytes[] = {
        &instrument.volumePointCount,      &instrument.panningPointCount,   &instrument.volumeSustainPoint,
        &instrument.volumeLoopStartPoint,  &instrument.volumeLoopEndPoint,  &instrument.panningSustainPoint,
        &instrument.panningLoopStartPoint, &instrument.panningLoopEndPoint, &instrument.volumeType,
        &instrument.panningType,           &instrument.autoVibratoType,     &instrument.autoVibratoSweep,
        &instrument.autoVibratoDepth,      &instrument.autoVibratoRate};
    // The 14 bytes are read in the order of the pointer list, which is the order they are expected
    // in the file.
    for (std::uint8_t* byte : bytes) *byte = *at++;
    // The fadeout is stored doubled: 0x0100 in the file becomes 0x0200.
    instrument.fadeout = static_cast<std::uint16_t>(u16(at) * 2);
    // Clamping right after the read lets the stepping code index points by these fields.
    limitEnvelopes(instrument);
}

LoadStatus Loader::loadSampleHeader(std::uint32_t sampleHeaderSize, SampleRecord*& out) {
    // A header size of 0 describes nothing: such a sample is empty.
    if (sampleHeaderSize == 0) sampleHeader_.fill(0);
    source_.read(sampleHeader_.data(), sampleHeaderSize);
    const unsigned char* header = sampleHeader_.data();
    const std::uint8_t type = header[kSampleTypeOffset];
    const bool is16Bit = (type & kSixteenBitType) != 0;
    std::uint32_t length = u32(&header[kSampleLengthOffset]);
    std::uint32_t loopStart = u32(&header[kSampleLoopStartOffset]);
    std::uint32_t loopLength = u32(&header[kSampleLoopLengthOffset]);
    // 16-bit sizes are given in bytes, so halving them gives sample counts: a length of 1000 bytes
    // is 500 samples.
    if (is16Bit) {
        length /= 2;
        loopStart /= 2;
        loopLength /= 2;
    }
    // Reported here rather than when the data would be read, so the reason is
    // right; the load fails either way.
    if (length >= kMaxSampleLength) return LoadStatus::sampleTooLong;
    // Compared without sign: a loop start of 2^31 or more lies beyond the sample.
    loopStart = std::min(loopStart, length);
    // The sum is taken in 64 bits so it cannot wrap. Example: length 100, loop start 90 and loop
    // length 20 give loop length 10.
    if (std::uint64_t{loopStart} + loopLength > length) loopLength = length - loopStart;
    std::uint8_t loopType = type & kSampleLoopTypeMask;
    // Type 3 (both loop bits) plays as a ping-pong loop, as trackers play it.
    if (loopType == kPlayToLoopEnd) loopType = kPingPongLoop;
    // Without a loop, the loop range covers the whole sample, from 0 to its full length.
    if (loopType == kNoLoop || loopLength == 0) {
        loopType = kNoLoop;
        loopStart = 0;
        loopLength = length;
    }
    auto* record = heap_.allocateArray<SampleRecord>(1);
    // Both arrays reach past length by the guard values, which loadSampleData and pairValues fill;
    // valuePairs has one entry fewer.
    auto* values = heap_.allocateArray<std::int16_t>(std::size_t{length} + kSampleGuardValues);
    auto* valuePairs = heap_.allocateArray<std::int32_t>(std::size_t{length} + kSampleGuardValues - 1);
    // All three requests are checked together after they are made.
    if (record == nullptr || values == nullptr || valuePairs == nullptr) return LoadStatus::outOfMemory;
    record->length = length;
    record->loopStart = loopStart;
    record->loopLength = loopLength;
    record->volume = header[kSampleVolumeOffset];
    record->finetune = static_cast<std::int8_t>(header[kSampleFinetuneOffset]);
    record->is16Bit = is16Bit ? 1 : 0;
    record->panning = header[kSamplePanningOffset];
    record->relativeNote = static_cast<std::int8_t>(header[kSampleRelativeNoteOffset]);
    record->packingMarker = header[kSamplePackingOffset];
    // The record keeps its loop type where the name starts, and the name's next byte.
    record->loopType = loopType;
    record->nameByte = header[kSampleNameOffset + 1];
    record->values = values;
    record->valuePairs = valuePairs;
    out = record;
    return LoadStatus::ok;
}

void Loader::loadSampleData(SampleRecord& sample) {
    if (sample.packingMarker == kFourBitPacking) {
        readFourBitPacked(sample);
    } else {
        readDeltaCoded(sample);
    }
    std::int16_t* values = sample.values;
    // The value at the loop end repeats what a loop plays next: the loop start for a forward loop,
    // and the value before the end for ping-pong.
    if (sample.loopType == kForwardLoop) values[sample.loopEnd()] = values[sample.loopStart];
    if (sample.loopType == kPingPongLoop) values[sample.loopEnd()] = values[sample.loopEnd() - 1];
    pairValues(values, sample.length + kSampleGuardValues, sample.valuePairs);
}

void Loader::readFourBitPacked(SampleRecord& sample) {
    std::array<std::int8_t, 16> deltas{};
    source_.read(deltas.data(), deltas.size());
    std::array<unsigned char, 4096> chunk;
    // Two values per byte, rounded up: 5 values need 3 bytes.
    std::uint32_t remaining = (sample.length + 1) / 2;
    std::uint32_t out = 0;
    std::uint8_t running = 0;
    while (remaining > 0) {
        const std::uint32_t piece = std::min<std::uint32_t>(remaining, chunk.size());
        // Cleared so that a short read decodes zero bytes rather than the previous chunk's.
        chunk.fill(0);
        source_.read(chunk.data(), piece);
        for (std::uint32_t index = 0; index < piece; ++index) {
            // Low nibble first, then high. Each nibble indexes the delta table and adds to a
            // running 8-bit value, which is stored in the top byte of the 16-bit value.
            for (const unsigned nibble : {chunk[index] & 0x0Fu, unsigned{chunk[index]} >> 4}) {
                running = static_cast<std::uint8_t>(running + deltas[nibble]);
                // An odd length writes its last value into the first guard value.
                sample.values[out++] = static_cast<std::int16_t>(running << 8);
            }
        }
        remaining -= piece;
    }
}

void Loader::readDeltaCoded(SampleRecord& sample) {
    std::int16_t* values = sample.values;
    const std::uint32_t length = sample.length;
    if (sample.is16Bit) {
        // Read in place, then each value is rebuilt from its two little-endian bytes, so the
        // result does not depend on the machine's byte order.
        source_.read(values, std::size_t{length} * 2);
        for (std::uint32_t index = 0; index < length; ++index) {
            const auto* bytes = reinterpret_cast<const unsigned char*>(&values[index]);
            values[index] = static_cast<std::int16_t>(u16(bytes));
        }
    } else {
        // The bytes fill the front of the buffer and are widened from the end backward, so each
        // byte is read before its slot is overwritten.
        auto* bytes = reinterpret_cast<unsigned char*>(values);
        source_.read(bytes, length);
        for (std::uint32_t index = length; index-- > 0;) {
            values[index] = static_cast<std::int16_t>(bytes[index] << 8);
        }
    }
    // The stored values are deltas, and a wrapping 16-bit running sum turns them into samples: 10,
    // 5, -3 give 10, 15, 12. Widened 8-bit deltas sit in the top byte, so they wrap at the 8-bit
    // boundary too.
    std::uint16_t running = 0;
    for (std::uint32_t index = 0; index < length; ++index) {
        running = static_cast<std::uint16_t>(running + static_cast<std::uint16_t>(values[index]));
        values[index] = static_cast<std::int16_t>(running);
    }
}

}  // namespace

// The Loader lives for this one call; everything it builds ends up in song and heap.
LoadStatus loadModule(SourceReader& source, SongHeap& heap, Song& song) { return Loader(source, heap, song).load(); }

// The text for each status; the fallback covers values outside the enumeration.
const char* describeLoadStatus(LoadStatus status) {
    switch (status) {
    case LoadStatus::ok: return "loaded";
    case LoadStatus::noPatterns: return "the module declares no patterns";
    case LoadStatus::badSongLength: return "the song length is 0 or above 256 (empty, missing or not a module?)";
    case LoadStatus::badChannelCount: return "the channel count is 0 or above 64";
    case LoadStatus::badPatternRowCount: return "a pattern has 0 or more than 256 rows";
    case LoadStatus::tooManySamples: return "an instrument has more than 16 samples";
    case LoadStatus::sampleHeaderTooLarge: return "a sample header is larger than 40 bytes";
    case LoadStatus::sampleTooLong: return "a sample has 4,194,304 samples or more";
    case LoadStatus::outOfMemory: return "the module needs more memory than the song heap allows";
    }
    return "unknown";
}

}  // namespace miravel::music
