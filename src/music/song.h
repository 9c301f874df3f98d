#pragma once

#include <atomic>
#include <cstdint>

#include "music/xm_format.h"

// The records of a loaded song. Everything here lives in the song heap
// (song_heap.h) except the Song object itself, which the block producer owns.
namespace miravel::music {

inline constexpr int kSampleGuardValues = 3;

// Channel update flags, rebuilt every tick.
inline constexpr std::uint8_t kUpdateFrequency = 1;
inline constexpr std::uint8_t kUpdateVolume = 2;
inline constexpr std::uint8_t kUpdatePanning = 4;
inline constexpr std::uint8_t kUpdateStartNote = 8;

struct SampleRecord {
    std::uint32_t length;  // in samples
    std::uint32_t loopStart;
    std::uint32_t loopLength;
    std::uint8_t volume;
    std::int8_t finetune;
    std::uint8_t is16Bit;
    std::uint8_t panning;
    std::int8_t relativeNote;
    std::uint8_t packingMarker;
    std::uint8_t loopType;
    std::uint8_t nameByte;
    // length + kSampleGuardValues values in the song heap; the guards let
    // interpolation read one value past the loop end or the sample end.
    std::int16_t* values;
    // length + kSampleGuardValues − 1 words, each value with the next (see
    // pairValues), for the vector mixer; null for the silent sample.
    std::int32_t* valuePairs;

    std::uint32_t loopEnd() const { return loopStart + loopLength; }
};

struct EnvelopePoint {
    std::uint16_t tick;
    std::uint16_t value;
};

struct EnvelopeShape {
    EnvelopePoint points[kEnvelopePoints];
};

struct InstrumentRecord {
    SampleRecord* samples[kMaxSamplesPerInstrument];
    std::uint8_t keyMap[kKeyMapNotes];
    EnvelopeShape volumeEnvelope;
    EnvelopeShape panningEnvelope;
    std::uint8_t volumePointCount;
    std::uint8_t panningPointCount;
    std::uint8_t volumeSustainPoint;
    std::uint8_t volumeLoopStartPoint;
    std::uint8_t volumeLoopEndPoint;
    std::uint8_t panningSustainPoint;
    std::uint8_t panningLoopStartPoint;
    std::uint8_t panningLoopEndPoint;
    std::uint8_t volumeType;
    std::uint8_t panningType;
    std::uint8_t autoVibratoType;
    std::uint8_t autoVibratoSweep;
    std::uint8_t autoVibratoDepth;
    std::uint8_t autoVibratoRate;
    std::uint16_t fadeout;  // the file's value doubled
};

struct Cell {
    std::uint8_t note;        // 0 none, kFirstNote..kLastNote, kKeyOffNote and above: key off
    std::uint8_t instrument;  // 1-based, 0 none
    std::uint8_t volume;
    std::uint8_t effect;
    std::uint8_t parameter;
};

struct PatternEntry {
    std::uint16_t rowCount;
    std::uint16_t packedSize;
    Cell* cells;  // rowCount x channels, row after row; none when packedSize is 0
};

// What a note start carries from the old voice of a pair to the new one, by
// assignment of this part of the voice.
struct VoiceCarriedState {
    std::int32_t finalVolume;
    std::int32_t finalPanning;
    std::uint32_t startOffset;
    std::int32_t rightTarget;
    std::int32_t leftTarget;
    std::uint32_t position;
    std::uint32_t stepFraction;
    std::uint32_t stepInteger;
    std::uint16_t lastRightTarget;
    std::uint16_t lastLeftTarget;
    std::int32_t rightRampStep;
    std::int32_t leftRampStep;
};

struct Voice : VoiceCarriedState {
    const SampleRecord* sample;  // none: silent and not mixed
    std::uint32_t positionFraction;
    // Side gains in 16.16 fixed point: the targets (0..kMaxSideGain, see
    // voice_mixer.h) shifted left by 16, moving towards them during a ramp.
    std::int32_t rightGain;
    std::int32_t leftGain;
    std::uint16_t rampFrames;
    std::uint8_t direction;  // 0 forward, 1 backward
};

struct EnvelopeState {
    std::int32_t tick;
    std::int32_t pointIndex;
    std::int32_t slope;
    std::int32_t value;  // 16.16 fixed point
    std::uint8_t done;
};

struct ChannelState {
    std::uint8_t note;  // 0..95
    std::uint8_t updateFlags;
    std::uint8_t instrument;  // 0-based
    Voice* activeVoice;
    std::int32_t period;
    std::int32_t volume;
    std::int32_t volumeDelta;
    std::int32_t periodDelta;
    std::int32_t panning;
    EnvelopeState volumeEnvelope;
    EnvelopeState panningEnvelope;
    std::int32_t autoVibratoSweepCounter;
    std::int32_t autoVibratoPosition;
    std::uint8_t keyOff;
    std::int32_t envelopeVolume;   // 0..64
    std::int32_t fadeoutVolume;    // 65,536 down to 0
    std::int32_t envelopePanning;  // 0..64, 32 centre
    std::int32_t notePeriod;
    std::uint32_t sampleOffsetMemory;
    std::int32_t tonePortamentoTarget;
    std::uint8_t patternLoopCounter;
    std::uint32_t patternLoopRow;
    std::uint8_t realNote;
    // Effect memories.
    std::uint8_t portamentoMemory;               // 1 and 2
    std::uint8_t extraFinePortamentoDownMemory;  // X2
    std::uint8_t extraFinePortamentoUpMemory;    // X1
    std::uint8_t volumeSlideMemory;              // A, 5 and 6
    std::uint8_t panningSlideMemory;             // P
    std::uint8_t retrigVolumeChange;             // R, x
    std::uint8_t retrigInterval;                 // R, y
    // Ticks since R last restarted the note; runs on across rows of R and
    // stops (kRetrigIdle) on a row without it.
    std::uint8_t retrigCounter;
    std::uint8_t tonePortamentoSpeed;  // 3 and volume column F
    std::uint8_t vibratoPosition;
    std::uint8_t vibratoSpeed;
    std::uint8_t vibratoDepth;
    std::uint8_t tremoloPosition;
    std::uint8_t tremoloSpeed;
    std::uint8_t tremoloDepth;
    std::uint8_t tremorCounter;
    std::uint8_t tremorOnTime;
    std::uint8_t tremorOffTime;
    std::uint8_t tremorSilent;  // the last tremor step silenced the note, until one sounds it again
    // A release without a volume envelope silenced the note, until a volume is
    // set (volume column or C) or an instrument starts.
    std::uint8_t silencedByRelease;
    std::uint8_t waveformControl;           // low 4 bits vibrato, high 4 bits tremolo
    std::int8_t fineVolumeSlideMemory;      // EA and EB
    std::uint8_t finePortamentoUpMemory;    // E1
    std::uint8_t finePortamentoDownMemory;  // E2
    // The period, volume and panning as they stood before this row's start
    // changed them; effect ED puts them back.
    std::int32_t periodBeforeRow;
    std::int32_t volumeBeforeRow;
    std::int32_t panningBeforeRow;
};

// Where the next row start goes: order and row packed into one atomic word so
// that a seek from the user-interface thread is never half taken.
class NextPosition {
public:
    static constexpr std::int32_t kNone = -1;

    void set(std::int32_t order, std::int32_t row) { word_.store(pack(order, row), std::memory_order_release); }
    void setOrder(std::int32_t order) {
        update([&](std::uint64_t word) { return pack(order, rowOf(word)); });
    }
    void setRow(std::int32_t row) {
        update([&](std::uint64_t word) { return pack(orderOf(word), row); });
    }
    std::int32_t order() const { return orderOf(word_.load(std::memory_order_acquire)); }
    std::int32_t row() const { return rowOf(word_.load(std::memory_order_acquire)); }
    // Returns {order, row} and leaves both at kNone.
    void take(std::int32_t& order, std::int32_t& row) {
        const std::uint64_t word = word_.exchange(pack(kNone, kNone), std::memory_order_acq_rel);
        order = orderOf(word);
        row = rowOf(word);
    }

private:
    static std::uint64_t pack(std::int32_t order, std::int32_t row) {
        return (std::uint64_t{static_cast<std::uint32_t>(order)} << 32) | static_cast<std::uint32_t>(row);
    }
    static std::int32_t orderOf(std::uint64_t word) { return static_cast<std::int32_t>(word >> 32); }
    static std::int32_t rowOf(std::uint64_t word) { return static_cast<std::int32_t>(word & 0xFFFFFFFFu); }
    template <typename Change>
    void update(Change change) {
        std::uint64_t word = word_.load(std::memory_order_acquire);
        while (!word_.compare_exchange_weak(word, change(word), std::memory_order_acq_rel)) {
        }
    }

    std::atomic<std::uint64_t> word_{pack(kNone, kNone)};
};

struct Song;
// Told of every row start, after its channels are processed (for position reports).
using RowObserver = void (*)(void* context, const Song& song);

struct Song {
    // From the file header.
    std::uint16_t songLength = 0;
    std::uint16_t restartPosition = 0;
    bool linearFrequencies = false;
    std::uint8_t orderTable[256] = {};
    std::uint32_t channelCount = 0;
    std::uint32_t patternCount = 0;  // size of the pattern table
    std::uint32_t storedPatternCount = 0;
    std::uint32_t instrumentCount = 0;
    std::uint16_t defaultSpeed = 0;
    std::uint16_t defaultTempo = 0;
    char title[kTitleLength + 4] = {};

    // Records in the song heap.
    Voice* voices = nullptr;  // two per channel
    ChannelState* channels = nullptr;
    PatternEntry* patterns = nullptr;
    InstrumentRecord* instruments = nullptr;

    // Timing and position.
    std::uint32_t framesPerTick = 0;
    std::uint32_t framesLeftInTick = 0;
    std::uint32_t tick = 0;
    std::uint32_t speed = 0;
    std::uint32_t patternDelay = 0;
    std::uint32_t currentOrder = 0;
    std::uint32_t currentRow = 0;
    NextPosition next;
    std::int32_t globalVolume = 64;
    std::uint8_t globalVolumeSlideMemory = 0;
    // Set by effect B for the row being started; cleared at every row start.
    bool positionJumpThisRow = false;

    // Playback control.
    bool noLoop = false;
    // The last row of the order table is playing and the song ends when it is over.
    bool endAfterThisRow = false;
    bool ended = false;
    // Counted in frames so that the milliseconds do not lose the remainder of
    // every run of frames (runs end at ticks and blocks, rarely on a whole ms).
    std::uint64_t framesRendered = 0;
    std::uint32_t elapsedMs = 0;
    RowObserver rowObserver = nullptr;
    void* rowObserverContext = nullptr;

    // Played where the key map names no sample. Writable so that an effect that
    // edits "the current sample" never needs a special case; it has no values.
    SampleRecord silentSample{};
    std::int16_t silentValues[kSampleGuardValues] = {};
};

}  // namespace miravel::music
