#pragma once

#include <cstddef>
#include <cstdint>

namespace miravel::music {

// Where a module's bytes come from: a program resource, a memory block or a
// file. Opening never fails by itself; a source that cannot be opened reads as
// an empty one. Reads past the end deliver nothing (the destination keeps its
// contents) but still advance the read position by the full count.
class SourceReader {
public:
    enum class Origin { absolute, relative };
    static constexpr std::size_t kFileCacheSize = 8192;
    // A file's length is unknown to the reader: reads and seeks are not bounded.
    static constexpr std::uint64_t kUnboundedLength = 0xFFFFFFFFu;

    SourceReader() = default;
    ~SourceReader() { close(); }
    SourceReader(const SourceReader&) = delete;
    SourceReader& operator=(const SourceReader&) = delete;

    // module 0 is the program itself; the resource type is raw data (10).
    void openResource(std::uintptr_t module, std::uint32_t id);
    void openMemory(const void* data, std::size_t size);
    void openFile(const char* path);
    void close();

    void read(void* destination, std::size_t count);
    // A new position below 0 or beyond the length is ignored.
    void seek(std::int64_t offset, Origin origin);
    std::uint64_t position() const { return position_; }

private:
    enum class Kind { none, bytes, file };

    void readFromBytes(unsigned char* destination, std::size_t count);
    void readFromFile(unsigned char* destination, std::size_t count);
    // Bytes actually read, 0 at the end of the file or on an error.
    std::size_t readFileAt(std::uint64_t offset, unsigned char* destination, std::size_t count);

    Kind kind_ = Kind::none;
    const unsigned char* data_ = nullptr;
    std::uint64_t length_ = 0;
    std::uint64_t position_ = 0;
    int fileDescriptor_ = -1;
    std::uint64_t cacheOffset_ = 0;
    std::size_t cacheFilled_ = 0;  // valid bytes from cacheOffset_; 0 = empty
    unsigned char cache_[kFileCacheSize];
};

// The source that MusicPlay's arguments name: a memory block
// (MUSIC_SOURCE_MEMORY, which wins), a file name (MUSIC_SOURCE_FILE) or else a
// resource identifier of the module sizeOrModule.
void openMusicSource(SourceReader& reader, std::uintptr_t source, std::uintptr_t sizeOrModule, std::uint32_t flags);

}  // namespace miravel::music
