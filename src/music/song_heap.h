#pragma once

#include <cstddef>
#include <new>
#include <type_traits>

namespace miravel::music {

// All memory of one song: zero-filled allocations that are released together.
// The capacity bounds what a module may claim, so a file that declares
// gigabytes of samples is rejected cleanly instead of exhausting the machine.
class SongHeap {
public:
    // Generous for real modules (8-bit sample data doubles in memory).
    static constexpr std::size_t kDefaultCapacity = std::size_t{512} << 20;

    explicit SongHeap(std::size_t capacity = kDefaultCapacity) : capacity_(capacity) {}
    ~SongHeap() { release(); }
    SongHeap(const SongHeap&) = delete;
    SongHeap& operator=(const SongHeap&) = delete;

    // Zero-filled bytes, or nullptr when the capacity or the system refuses.
    void* allocate(std::size_t bytes);

    template <typename T>
    T* allocateArray(std::size_t count) {
        static_assert(std::is_trivially_default_constructible_v<T>);
        if (count > capacity_ / sizeof(T)) return nullptr;
        return static_cast<T*>(allocate(count * sizeof(T)));
    }

    void release();
    std::size_t used() const { return used_; }
    std::size_t capacity() const { return capacity_; }
    void setCapacity(std::size_t capacity) { capacity_ = capacity; }

private:
    struct alignas(std::max_align_t) BlockHeader {
        BlockHeader* previous;
    };

    std::size_t capacity_;
    std::size_t used_ = 0;
    BlockHeader* newest_ = nullptr;
};

}  // namespace miravel::music
