#include "music/song_length.h"

#include <array>

#include "music/jumps.h"
#include "music/song_state.h"

namespace miravel::music {

bool SongLength::rowStarted(const Song& song) {
    if (endFrame_) return false;
    // The loader allows no more orders or rows than this; a position beyond
    // them is not followed (the walk's limit still ends it).
    if (song.currentOrder >= kOrders || song.currentRow >= kRowsPerOrder) return true;
    const std::size_t key = rowKey(song.currentOrder, song.currentRow);
    if (played_.test(key)) {
        endFrame_ = song.framesRendered;
        return false;
    }
    played_.set(key);
    forgetLoopedRows(song);
    return true;
}

// A pattern loop that goes back from this row (its count not yet used up, and
// no position jump or pattern break leading elsewhere) plays its rows again.
void SongLength::forgetLoopedRows(const Song& song) {
    if (song.next.order() != NextPosition::kNone) return;
    const std::int32_t target = song.next.row();
    if (target == NextPosition::kNone || static_cast<std::uint32_t>(target) > song.currentRow) return;
    for (std::uint32_t channel = 0; channel < song.channelCount; ++channel) {
        if (!loopsBack(cellAt(song, channel))) continue;
        const ChannelState& state = song.channels[channel];
        if (state.patternLoopCounter == 0 || state.patternLoopRow != static_cast<std::uint32_t>(target)) continue;
        for (std::uint32_t row = state.patternLoopRow; row <= song.currentRow; ++row) {
            played_.reset(rowKey(song.currentOrder, row));
        }
        return;
    }
}

MeasuredLength measureSongLength(BlockProducer& producer, std::uint64_t limitFrames) {
    MeasuredLength measured;
    Song* song = producer.song();
    if (song == nullptr) return measured;
    SongLength length;
    song->rowObserverContext = &length;
    song->rowObserver = [](void* context, const Song& observed) {
        static_cast<SongLength*>(context)->rowStarted(observed);
    };
    std::array<std::int16_t, 2 * kFramesPerBlock> scratch;
    for (;;) {
        const BlockReport report = producer.produce(scratch, false, kUnityMasterLevel);
        measured.frames += report.frames;
        if (const auto end = length.endFrame()) {
            measured.frames = *end;
            break;
        }
        if (report.songEnded) break;
        if (measured.frames >= limitFrames) {
            measured.limited = true;
            break;
        }
    }
    song->rowObserver = nullptr;
    song->rowObserverContext = nullptr;
    if (measured.frames > limitFrames) {
        measured.frames = limitFrames;
        measured.limited = true;
    }
    return measured;
}

}  // namespace miravel::music
