/*
 * Each allocation is its own calloc'd block behind a header that links to the previous block, so
 * release walks that chain from newest to oldest and frees every block. Only the requested bytes
 * count toward used_ against the capacity.
 */
#include "music/song_heap.h"

#include <cstdlib>

namespace miravel::music {

void* SongHeap::allocate(std::size_t bytes) {
    if (bytes > capacity_ - used_) return nullptr;
    void* memory = std::calloc(1, sizeof(BlockHeader) + bytes);
    if (memory == nullptr) return nullptr;
    auto* header = static_cast<BlockHeader*>(memory);
    header->previous = newest_;
    newest_ = header;
    used_ += bytes;
    return header + 1;
}

void SongHeap::release() {
    while (newest_ != nullptr) {
        BlockHeader* previous = newest_->previous;
        std::free(newest_);
        newest_ = previous;
    }
    used_ = 0;
}

}  // namespace miravel::music
