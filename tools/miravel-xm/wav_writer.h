#pragma once

#include <cstdint>
#include <cstdio>
#include <span>

namespace miravel::xmtool {

// A 48 kHz stereo 16-bit PCM WAV file; the sizes in its header are written
// when it is finished.
class WavWriter {
public:
    explicit WavWriter(std::FILE* file);
    void write(std::span<const std::int16_t> samples);
    // Returns false when any write failed.
    bool finish();

private:
    void writeHeader(std::uint32_t dataBytes);

    std::FILE* file_;
    std::uint64_t dataBytes_ = 0;
    bool ok_ = true;
};

}  // namespace miravel::xmtool
