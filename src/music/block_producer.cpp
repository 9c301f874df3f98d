/*
 * Owns one song and the heap its load fills, and turns that song into blocks of 16-bit stereo.
 * load clears any previous song, lets loadModule build a fresh Song in the heap, and unloads again
 * if that fails, so a half-built song never stays loaded. produce renders into an int32 mix
 * buffer, and convertBlock then writes the samples and levels. songLength_ and elapsedMs_ are
 * atomics, so seekOrder and elapsedMs can read them from other threads while the mixing thread
 * owns song_.
 */
#include "music/block_producer.h"

#include <cstdlib>
#include <cstring>

#include "music/player_flags.h"
#include "music/sample_conversion.h"
#include "music/sequencer.h"

namespace miravel::music {

BlockProducer::BlockProducer(std::size_t heapCapacity) : heap_(heapCapacity) {}

LoadStatus BlockProducer::load(SourceReader& source, std::uint32_t flags) {
    unload();
    song_.emplace();
    const LoadStatus status = loadModule(source, heap_, *song_);
    if (status != LoadStatus::ok) {
        // A failed load unloads again, so loaded() is false afterwards and the heap is released
        // along with the partial song.
        unload();
        return status;
    }
    song_->noLoop = (flags & MUSIC_NO_LOOP) != 0;
    // Cached in an atomic so that seekOrder, which may run on another thread, bounds the order
    // without reading the song's own fields.
    songLength_.store(song_->songLength, std::memory_order_relaxed);
    return status;
}

LoadStatus BlockProducer::loadMemory(const void* data, std::size_t size, std::uint32_t flags) {
    SourceReader source;
    source.openMemory(data, size);
    return load(source, flags);
}

void BlockProducer::unload() {
    song_.reset();
    heap_.release();
    elapsedMs_.store(0, std::memory_order_relaxed);
    songLength_.store(0, std::memory_order_relaxed);
}

std::uint32_t BlockProducer::positionWord() const {
    if (!song_) return 0;
    // Example: order 3 and row 17 give 0x00030011.
    return ((song_->currentOrder & 0xFFFF) << 16) | (song_->currentRow & 0xFFFF);
}

const char* BlockProducer::title() const { return song_ ? song_->title : ""; }

void BlockProducer::seekOrder(std::uint32_t order) {
    if (!song_) return;
    const std::uint32_t position = order & 0xFFFF;
    const std::uint32_t length = songLength_.load(std::memory_order_relaxed);
    // Only the low 16 bits of order count. Order 0x10005 on a 20-order song seeks order 5, and
    // order 25 falls back to 0; the row is always 0.
    song_->next.set(position < length ? static_cast<std::int32_t>(position) : 0, 0);
}

BlockReport BlockProducer::produce(std::span<std::int16_t, 2 * kFramesPerBlock> destination, bool paused,
                                   std::uint32_t masterLevel) {
    BlockReport report;
    // memset clears with the processor's widest stores; fill's loop is built for the baseline.
    std::memset(mixBuffer_.data(), 0, sizeof mixBuffer_);
    if (song_ && !paused) {
        // The frames the song still had are mixed; a song that ends within the
        // block leaves the rest of the mix buffer silent.
        const std::uint64_t before = song_->framesRendered;
        render(*song_, mixBuffer_.data(), kFramesPerBlock);
        report.frames = static_cast<std::uint32_t>(song_->framesRendered - before);
        report.songEnded = song_->ended;
        elapsedMs_.store(song_->elapsedMs, std::memory_order_relaxed);
    }
    // Taken after rendering and also in a paused block, where nothing advanced, so a paused block
    // repeats the last position.
    report.position = positionWord();
    // Conversion runs even when paused or when nothing is loaded, turning the cleared mix buffer
    // into the block's output.
    report.levels = convertBlock(mixBuffer_.data(), masterLevel, destination.data());
    return report;
}

BlockReport BlockProducer::produce(std::span<std::byte, kBlockBytes> destination, bool paused,
                                   std::uint32_t masterLevel) {
    // The byte form renders into converted_ and copies it out with memcpy, so the byte destination
    // needs no int16 alignment.
    const BlockReport report = produce(std::span<std::int16_t, 2 * kFramesPerBlock>(converted_), paused, masterLevel);
    std::memcpy(destination.data(), converted_.data(), kBlockBytes);
    return report;
}

}  // namespace miravel::music
