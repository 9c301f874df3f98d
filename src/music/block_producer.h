#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "music/loader.h"
#include "music/sample_conversion.h"
#include "music/song.h"
#include "music/song_heap.h"
#include "music/source_reader.h"

// The engine as the player and the offline renderer see it: one loaded song
// that produces 1,024-frame blocks of 48 kHz 16-bit stereo. Nothing allocates
// after the load.
namespace miravel::music {

inline constexpr std::size_t kBlockBytes = kFramesPerBlock * 4;

struct BlockReport {
    // The song ended within this block (MUSIC_NO_LOOP and the order table is
    // exhausted): only its first `frames` frames are song, the rest of the
    // destination is silence, and no further block should be asked for.
    bool songEnded = false;
    // Frames of song in the block: kFramesPerBlock but in the song's last
    // block (and 0 in a paused one).
    std::uint32_t frames = 0;
    // Mean absolute left level in the upper 16 bits, right level in the lower.
    std::uint32_t levels = 0;
    // Current order position in the upper 16 bits, current row in the lower.
    std::uint32_t position = 0;
};

// Threads: load, unload, produce and positionWord belong to one thread at a
// time (MusicPlay during the load and pre-fill, then the mixing thread);
// seekOrder, elapsedMs and title may be called from any thread while a song is
// loaded.
class BlockProducer {
public:
    explicit BlockProducer(std::size_t heapCapacity = SongHeap::kDefaultCapacity);

    // Loads the module from an open source; flags: MUSIC_NO_LOOP is honoured.
    // A previous song is released first. Not thread-safe with produce().
    LoadStatus load(SourceReader& source, std::uint32_t flags);
    LoadStatus loadMemory(const void* data, std::size_t size, std::uint32_t flags);
    void unload();
    bool loaded() const { return song_.has_value(); }

    // Mixes the next block into destination (2,048 samples, left first). When
    // paused the block is silence and the song does not advance; the position
    // word then repeats the last one. Once the song has ended every block is
    // silence with songEnded set.
    BlockReport produce(std::span<std::int16_t, 2 * kFramesPerBlock> destination, bool paused,
                        std::uint32_t masterLevel);
    BlockReport produce(std::span<std::byte, kBlockBytes> destination, bool paused, std::uint32_t masterLevel);

    // May be called from any thread: the next row start goes to row 0 of the
    // order position (0 when it is not below the song length).
    void seekOrder(std::uint32_t order);

    // Milliseconds of song rendered since the load; readable from any thread.
    std::uint32_t elapsedMs() const { return elapsedMs_.load(std::memory_order_relaxed); }
    // Current order position (upper 16 bits) and row (lower 16 bits), as the
    // last block report gave it.
    std::uint32_t positionWord() const;
    // Empty when nothing is loaded.
    const char* title() const;

    // For tools and tests.
    Song* song() { return song_ ? &*song_ : nullptr; }
    const Song* song() const { return song_ ? &*song_ : nullptr; }
    SongHeap& heap() { return heap_; }

private:
    SongHeap heap_;
    std::optional<Song> song_;
    std::atomic<std::uint32_t> elapsedMs_{0};
    std::atomic<std::uint32_t> songLength_{0};
    std::array<std::int32_t, 2 * kFramesPerBlock> mixBuffer_{};
    std::array<std::int16_t, 2 * kFramesPerBlock> converted_{};
};

}  // namespace miravel::music
