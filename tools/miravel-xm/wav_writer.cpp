/*
 * Writes a 48 kHz stereo 16-bit PCM WAV file. The constructor writes a header with zero sizes,
 * write appends samples as little-endian bytes and counts them, and finish seeks back to the start
 * to rewrite the header with the real sizes. Any short write clears ok_, which finish reports.
 */
#include "wav_writer.h"

#include <array>
#include <bit>

namespace miravel::xmtool {

namespace {
constexpr std::uint32_t kRate = 48000;
constexpr std::uint16_t kChannels = 2;
constexpr std::uint16_t kBits = 16;

// Stores the low byte first, so the file is little-endian on any host.
void put16(unsigned char* at, std::uint32_t value) {
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
}
void put32(unsigned char* at, std::uint32_t value) {
    put16(at, value);
    put16(at + 2, value >> 16);
}
}  // namespace

WavWriter::WavWriter(std::FILE* file) : file_(file) { writeHeader(0); }

void WavWriter::writeHeader(std::uint32_t dataBytes) {
    std::array<unsigned char, 44> header{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    // The RIFF size counts everything after its first 8 bytes: one second is 192000 data bytes,
    // giving 192036.
    put32(&header[4], 36 + dataBytes);
    put32(&header[16], 16);
    put16(&header[20], 1);  // PCM
    put16(&header[22], kChannels);
    put32(&header[24], kRate);
    // Bytes per second: 48000 × 2 × 16 / 8 = 192000.
    put32(&header[28], kRate * kChannels * kBits / 8);
    put16(&header[32], kChannels * kBits / 8);
    put16(&header[34], kBits);
    header[36] = 'd';
    header[37] = 'a';
    header[38] = 't';
    header[39] = 'a';
    put32(&header[40], dataBytes);
    // The trailing && ok_ keeps an earlier failure from being forgotten.
    ok_ = std::fwrite(header.data(), 1, header.size(), file_) == header.size() && ok_;
}

void WavWriter::write(std::span<const std::int16_t> samples) {
    dataBytes_ += samples.size() * 2;
    if constexpr (std::endian::native == std::endian::little) {
        // The samples in memory are already the file's bytes.
        ok_ = std::fwrite(samples.data(), 2, samples.size(), file_) == samples.size() && ok_;
        return;
    }
    // 4096 bytes hold 2048 samples; since at grows by 2, it meets the size exactly.
    std::array<unsigned char, 4096> bytes;
    std::size_t at = 0;
    for (std::int16_t sample : samples) {
        put16(&bytes[at], static_cast<std::uint16_t>(sample));
        at += 2;
        if (at == bytes.size()) {
            ok_ = std::fwrite(bytes.data(), 1, at, file_) == at && ok_;
            at = 0;
        }
    }
    ok_ = std::fwrite(bytes.data(), 1, at, file_) == at && ok_;
}

bool WavWriter::finish() {
    // A file that cannot seek, such as a pipe, gets no final sizes and reports failure.
    if (std::fseek(file_, 0, SEEK_SET) != 0) return false;
    writeHeader(static_cast<std::uint32_t>(dataBytes_));
    return ok_ && std::fflush(file_) == 0;
}

}  // namespace miravel::xmtool
