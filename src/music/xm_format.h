#pragma once

#include <cstdint>

// The XM format's codes and limits: what the loader reads where, what the
// cells' note, volume and effect bytes mean, and the ranges the player keeps.
// The loader, the sequencer and the effects all take them from here.
namespace miravel::music {

// --- Song limits ---
inline constexpr int kMaxChannels = 64;
inline constexpr std::uint32_t kMaxOrders = 256;
inline constexpr std::uint32_t kMaxPatternRows = 256;
// Patterns the order table names beyond the stored ones play as this many empty rows.
inline constexpr std::uint32_t kEmptyPatternRows = 64;
inline constexpr int kMaxSamplesPerInstrument = 16;
inline constexpr int kEnvelopePoints = 12;
inline constexpr int kKeyMapNotes = 96;
inline constexpr int kTitleLength = 20;
inline constexpr std::uint32_t kMaxSampleLength = 4194304;  // samples

// --- Ranges the player keeps ---
inline constexpr std::int32_t kMaxVolume = 64;  // channel volume 0..64
inline constexpr std::int32_t kMaxGlobalVolume = 64;
inline constexpr std::int32_t kMaxPanning = 255;  // 128 is the centre
inline constexpr std::int32_t kMaxEnvelopeValue = 64;

// --- File header: 336 bytes, from the identification text through the order table ---
inline constexpr std::uint32_t kXmHeaderBytes = 336;
inline constexpr std::uint32_t kModuleNameOffset = 17;  // 20 bytes
// The header size is stored here and counts from here: the first pattern
// starts at kHeaderSizeOffset + header size.
inline constexpr std::uint32_t kHeaderSizeOffset = 60;
inline constexpr std::uint32_t kSongLengthOffset = 64;
inline constexpr std::uint32_t kRestartPositionOffset = 66;
inline constexpr std::uint32_t kChannelCountOffset = 68;  // the low byte is used
inline constexpr std::uint32_t kPatternCountOffset = 70;
inline constexpr std::uint32_t kInstrumentCountOffset = 72;  // the low byte is used
inline constexpr std::uint32_t kFlagsOffset = 74;
inline constexpr std::uint32_t kDefaultSpeedOffset = 76;
inline constexpr std::uint32_t kDefaultTempoOffset = 78;
inline constexpr std::uint32_t kOrderTableOffset = 80;  // 256 bytes
inline constexpr std::uint8_t kLinearFrequenciesFlag = 1;

// --- Pattern header: 9 bytes ---
inline constexpr std::uint32_t kPatternHeaderBytes = 9;
inline constexpr std::uint32_t kPatternRowCountOffset = 5;
inline constexpr std::uint32_t kPatternPackedSizeOffset = 7;
// A cell's first byte with this bit is a mask of the fields that follow
// (bits 0 to 4: note, instrument, volume, effect, parameter).
inline constexpr std::uint8_t kPackedCellMarker = 0x80;

// --- Instrument header: 33 bytes, then 208 from the key map through the fadeout ---
inline constexpr std::uint32_t kInstrumentHeaderStart = 33;
inline constexpr std::uint32_t kInstrumentSizeOffset = 0;
inline constexpr std::uint32_t kInstrumentSampleCountOffset = 27;  // the low byte is used
inline constexpr std::uint32_t kInstrumentSampleHeaderSizeOffset = 29;
inline constexpr std::uint32_t kInstrumentBodyBytes = 208;

// --- Sample header: up to 40 bytes ---
inline constexpr std::uint32_t kMaxSampleHeaderSize = 40;
inline constexpr std::uint32_t kSampleLengthOffset = 0;
inline constexpr std::uint32_t kSampleLoopStartOffset = 4;
inline constexpr std::uint32_t kSampleLoopLengthOffset = 8;
inline constexpr std::uint32_t kSampleVolumeOffset = 12;
inline constexpr std::uint32_t kSampleFinetuneOffset = 13;
inline constexpr std::uint32_t kSampleTypeOffset = 14;
inline constexpr std::uint32_t kSamplePanningOffset = 15;
inline constexpr std::uint32_t kSampleRelativeNoteOffset = 16;
inline constexpr std::uint32_t kSamplePackingOffset = 17;
inline constexpr std::uint32_t kSampleNameOffset = 18;
inline constexpr std::uint8_t kSampleLoopTypeMask = 0x03;
inline constexpr std::uint8_t kSixteenBitType = 0x10;
inline constexpr std::uint8_t kFourBitPacking = 0xAD;  // in the packing byte

enum LoopType : std::uint8_t { kNoLoop = 0, kForwardLoop = 1, kPingPongLoop = 2, kPlayToLoopEnd = 3 };

// Envelope type bits.
inline constexpr std::uint8_t kEnvelopeOn = 1;
inline constexpr std::uint8_t kEnvelopeSustain = 2;
inline constexpr std::uint8_t kEnvelopeLoop = 4;

// --- Cells: note and instrument bytes ---
inline constexpr std::uint8_t kFirstNote = 1;
inline constexpr std::uint8_t kLastNote = 96;
inline constexpr std::uint8_t kKeyOffNote = 97;  // and every note above it
inline constexpr std::uint8_t kLastCellInstrument = 128;

// --- Cells: the volume column byte ---
// 0x10..0x50 set the volume to the byte minus 0x10; from 0x60 the high four
// bits name a command and the low four are its value.
inline constexpr std::uint8_t kVolumeColumnFirstSetVolume = 0x10;
inline constexpr std::uint8_t kVolumeColumnLastSetVolume = 0x50;
enum VolumeColumnCommand : std::uint8_t {
    kColumnVolumeSlideDown = 0x6,
    kColumnVolumeSlideUp = 0x7,
    kColumnFineVolumeDown = 0x8,
    kColumnFineVolumeUp = 0x9,
    kColumnVibratoSpeed = 0xA,
    kColumnVibratoDepth = 0xB,
    kColumnSetPanning = 0xC,
    kColumnPanningSlideLeft = 0xD,
    kColumnPanningSlideRight = 0xE,
    kColumnTonePortamento = 0xF,
};
// Every byte from here on is the volume column's tone portamento.
inline constexpr std::uint8_t kVolumeColumnFirstTonePortamento = 0xF0;

// --- Cells: effect numbers ---
enum Effect : std::uint8_t {
    kArpeggio = 0x00,
    kPortamentoUp = 0x01,
    kPortamentoDown = 0x02,
    kTonePortamento = 0x03,
    kVibrato = 0x04,
    kTonePortamentoVolumeSlide = 0x05,
    kVibratoVolumeSlide = 0x06,
    kTremolo = 0x07,
    kSetPanning = 0x08,
    kSampleOffset = 0x09,
    kVolumeSlide = 0x0A,
    kPositionJump = 0x0B,
    kSetVolume = 0x0C,
    kPatternBreak = 0x0D,
    kExtended = 0x0E,
    kSetSpeedOrTempo = 0x0F,
    kSetGlobalVolume = 0x10,
    kGlobalVolumeSlide = 0x11,
    kKeyOffEffect = 0x14,
    kSetEnvelopePosition = 0x15,
    kPanningSlide = 0x19,
    kMultiRetrig = 0x1B,
    kTremor = 0x1D,
    kExtraFinePortamento = 0x21,
};
// Effects with a row-start action run from 1 through this one...
inline constexpr std::uint8_t kLastRowStartEffect = kExtraFinePortamento;
// ...and those with a later-tick action from 0 through this one.
inline constexpr std::uint8_t kLastLaterTickEffect = kTremor;
// F below it sets the speed, from it the tempo.
inline constexpr std::uint8_t kFirstTempo = 32;

// Effect E, by the parameter's high four bits.
enum ExtendedEffect : std::uint8_t {
    kFinePortamentoUp = 0x1,
    kFinePortamentoDown = 0x2,
    kVibratoWaveform = 0x4,
    kSetFinetune = 0x5,
    kPatternLoop = 0x6,
    kTremoloWaveform = 0x7,
    kSetPanningCoarse = 0x8,
    kRetrigNote = 0x9,
    kFineVolumeSlideUp = 0xA,
    kFineVolumeSlideDown = 0xB,
    kNoteCut = 0xC,
    kNoteDelay = 0xD,
    kPatternDelay = 0xE,
};

}  // namespace miravel::music
