/*
 * Test helpers that load XM bytes into a BlockProducer with a chosen heap capacity, and that build
 * a sample record over test-owned values for driving the mixer directly. loadBytes and loadModule
 * return the producer together with its load status, and OwnedSample keeps its values and their
 * pairs alive for as long as its record is in use.
 */
#pragma once

#include <memory>
#include <vector>

#include "music/block_producer.h"
#include "music/segment_mixer.h"
#include "xm_writer.h"

namespace miravel::music::test {

struct LoadedModule {
    // loadBytes replaces this with a producer that has the requested heap capacity. song()
    // dereferences the producer's song, so the tests check status before calling it.
    std::unique_ptr<BlockProducer> producer = std::make_unique<BlockProducer>();
    LoadStatus status = LoadStatus::ok;
    Song& song() { return *producer->song(); }
};

inline LoadedModule loadBytes(const std::vector<std::uint8_t>& bytes, std::uint32_t flags = 0,
                              std::size_t heapCapacity = SongHeap::kDefaultCapacity) {
    LoadedModule loaded;
    loaded.producer = std::make_unique<BlockProducer>(heapCapacity);
    loaded.status = loaded.producer->loadMemory(bytes.data(), bytes.size(), flags);
    return loaded;
}

inline LoadedModule loadModule(const testing::XmModule& module, std::uint32_t flags = 0) {
    return loadBytes(testing::writeXm(module), flags);
}

// A sample record over test-owned values (with the three guard values).
struct OwnedSample {
    explicit OwnedSample(std::vector<std::int16_t> data, std::uint8_t loopType = kNoLoop, std::uint32_t loopStart = 0,
                         std::uint32_t loopLength = 0)
        : values(std::move(data)) {
        record = SampleRecord{};
        record.length = static_cast<std::uint32_t>(values.size());
        record.loopType = loopType;
        // No loop means start 0 and a length covering the whole sample, as the loader gives an
        // unlooped sample (start 0 and length 100 for 100 values).
        record.loopStart = loopType == kNoLoop ? 0 : loopStart;
        record.loopLength = loopType == kNoLoop ? record.length : loopLength;
        // Three zero guard values follow the data, while length still counts the data alone.
        values.resize(values.size() + kSampleGuardValues, 0);
        record.values = values.data();
        valuesChanged();
    }
    // To be called after values are written, as the loader writes its guards.
    void valuesChanged() {
        // One pair entry for each neighbouring pair of values, guards included: 2,003 values give
        // 2,002 pairs.
        pairs.resize(values.size() - 1);
        pairValues(values.data(), static_cast<std::uint32_t>(values.size()), pairs.data());
        record.valuePairs = pairs.data();
    }
    std::vector<std::int16_t> values;
    std::vector<std::int32_t> pairs;
    SampleRecord record;
};

}  // namespace miravel::music::test
