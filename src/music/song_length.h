#pragma once

#include <bitset>
#include <cstdint>
#include <optional>

#include "music/block_producer.h"
#include "music/song.h"

// A song's length as trackers measure it: from its start to the first row
// start that returns to a row already played, or to the song's own end when it
// does not loop (MUSIC_NO_LOOP at the end of the order table). Rows that a
// pattern loop (E6x) plays again are not returns: the rows of a loop are
// forgotten each time it jumps back, so only a return from outside counts.
// The player does not use this; it ends songs only at the order table's end.
namespace miravel::music {

class SongLength {
public:
    // To be called at every row start, after the row's effects (a song's row
    // observer does). Returns false, from the row start that returns to a row
    // already played on, and the song's length then ends where that row
    // starts.
    bool rowStarted(const Song& song);
    // The frame the length ends at, once a row start has returned.
    std::optional<std::uint64_t> endFrame() const { return endFrame_; }

private:
    static constexpr std::size_t kOrders = 256;
    static constexpr std::size_t kRowsPerOrder = 256;
    static std::size_t rowKey(std::uint32_t order, std::uint32_t row) { return order * kRowsPerOrder + row; }
    void forgetLoopedRows(const Song& song);

    std::bitset<kOrders * kRowsPerOrder> played_;
    std::optional<std::uint64_t> endFrame_;
};

struct MeasuredLength {
    std::uint64_t frames = 0;
    // The song had not ended when the limit was reached.
    bool limited = false;
};

// Renders the producer's freshly loaded song from its start (into scratch
// blocks, nothing kept) to the end of its length, at most limitFrames. The
// song should be loaded with MUSIC_NO_LOOP, so that the end of the order table
// also ends it; the producer's row observer is taken for the walk.
MeasuredLength measureSongLength(BlockProducer& producer, std::uint64_t limitFrames);

}  // namespace miravel::music
