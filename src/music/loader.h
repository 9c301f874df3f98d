#pragma once

#include <cstdint>

#include "music/song.h"
#include "music/song_heap.h"
#include "music/source_reader.h"
#include "music/xm_format.h"

// Reads an XM module front to back into the song's records.
namespace miravel::music {

enum class LoadStatus {
    ok,
    noPatterns,            // pattern count 0
    badSongLength,         // song length 0 or above 256
    badChannelCount,       // channel count 0 or above 64
    badPatternRowCount,    // a stored pattern with cells has 0 or more than 256 rows
    tooManySamples,        // an instrument with more than 16 samples
    sampleHeaderTooLarge,  // a sample header size above 40
    sampleTooLong,         // a sample of 4,194,304 samples or more
    outOfMemory,           // the song heap refused an allocation
};

// song must be freshly constructed. A failed load may leave allocations in the
// heap; the caller releases the heap as a whole.
LoadStatus loadModule(SourceReader& source, SongHeap& heap, Song& song);

const char* describeLoadStatus(LoadStatus status);

}  // namespace miravel::music
