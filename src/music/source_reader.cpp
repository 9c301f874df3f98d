/*
 * Reads song data sequentially from one of three sources: a byte range in memory, a file read with
 * pread, or a program resource that is opened as memory. Each open first closes any descriptor
 * held from before. read advances the position by the full count even when fewer bytes exist, and
 * bytes past the data are left as the destination held them. seek only moves within 0..length_; a
 * file's length is kUnboundedLength, not its real size. File reads go through an aligned cache
 * that read fills and reuses.
 */
#include "music/source_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "music/player_flags.h"
#include "platform/program_resources.h"

namespace miravel::music {

void SourceReader::openResource(std::uintptr_t module, std::uint32_t id) {
    const auto bytes = platform::findResource(module, platform::kResourceTypeRawData, id);
    // A resource is served as plain memory, so it behaves exactly like openMemory.
    openMemory(bytes.data(), bytes.size());
}

void SourceReader::openMemory(const void* data, std::size_t size) {
    close();
    kind_ = Kind::bytes;
    data_ = static_cast<const unsigned char*>(data);
    // A null pointer gives a length of 0, so every later read copies nothing.
    length_ = data_ == nullptr ? 0 : size;
    position_ = 0;
}

void SourceReader::openFile(const char* path) {
    close();
    kind_ = Kind::file;
    // A null path leaves the descriptor at −1, so readFileAt returns 0 for every read.
    fileDescriptor_ = path == nullptr ? -1 : ::open(path, O_RDONLY | O_CLOEXEC);
    length_ = kUnboundedLength;
    position_ = 0;
    cacheOffset_ = 0;
    cacheFilled_ = 0;
}

void SourceReader::close() {
    if (fileDescriptor_ >= 0) ::close(fileDescriptor_);
    fileDescriptor_ = -1;
    kind_ = Kind::none;
    data_ = nullptr;
    length_ = 0;
    position_ = 0;
    cacheFilled_ = 0;
}

void SourceReader::read(void* destination, std::size_t count) {
    auto* out = static_cast<unsigned char*>(destination);
    if (kind_ == Kind::bytes) readFromBytes(out, count);
    if (kind_ == Kind::file) readFromFile(out, count);
    // The position moves by the requested count even for a short or empty read.
    position_ += count;
}

void SourceReader::seek(std::int64_t offset, Origin origin) {
    const std::int64_t base = origin == Origin::absolute ? 0 : static_cast<std::int64_t>(position_);
    const std::int64_t target = base + offset;
    // An out-of-range seek is ignored and the position stays where it was; seeking exactly to
    // length_ is allowed.
    if (target < 0 || static_cast<std::uint64_t>(target) > length_) return;
    position_ = static_cast<std::uint64_t>(target);
}

void SourceReader::readFromBytes(unsigned char* destination, std::size_t count) {
    if (position_ >= length_) return;
    const auto available = static_cast<std::size_t>(std::min<std::uint64_t>(count, length_ - position_));
    std::memcpy(destination, data_ + position_, available);
}

// Small reads (the loader reads cells byte by byte) come from an 8,192-byte
// cache aligned to multiples of its size; large reads go straight to the file.
void SourceReader::readFromFile(unsigned char* destination, std::size_t count) {
    std::uint64_t at = position_;
    while (count > 0) {
        // Serves whatever part of the request lies in the cache.
        if (cacheFilled_ > 0 && at >= cacheOffset_ && at < cacheOffset_ + cacheFilled_) {
            const auto inCache = static_cast<std::size_t>(cacheOffset_ + cacheFilled_ - at);
            const std::size_t piece = std::min(count, inCache);
            std::memcpy(destination, cache_ + (at - cacheOffset_), piece);
            destination += piece;
            at += piece;
            count -= piece;
            if (count == 0) return;
            // A cache holding less than kFileCacheSize bytes means the file ended inside it, so
            // there is nothing more to read.
            if (cacheFilled_ < kFileCacheSize) return;  // the file ends in the cache
        }
        // Rounds the request's end down to a cache boundary, and the bytes before it are read
        // directly. For at 100, count 20,000 and an 8,192-byte cache, the end is 16,384, so 16,284
        // bytes are read directly and the last 3,716 come from a cache loaded at offset 16,384. A
        // 4-byte read at 100 gives an end of 0, which means no direct read.
        const std::uint64_t end = (at + count) / kFileCacheSize * kFileCacheSize;
        if (end > at) {
            const auto direct = static_cast<std::size_t>(end - at);
            const std::size_t got = readFileAt(at, destination, direct);
            // A short direct read means the file ended.
            if (got < direct) return;
            destination += direct;
            at += direct;
            count -= direct;
            if (count == 0) return;
        }
        cacheOffset_ = at / kFileCacheSize * kFileCacheSize;
        cacheFilled_ = readFileAt(cacheOffset_, cache_, kFileCacheSize);
        // The file ends before this position, so the rest of the destination is left unwritten.
        if (at >= cacheOffset_ + cacheFilled_) return;  // nothing more in the file
    }
}

std::size_t SourceReader::readFileAt(std::uint64_t offset, unsigned char* destination, std::size_t count) {
    if (fileDescriptor_ < 0) return 0;
    std::size_t total = 0;
    while (total < count) {
        const ssize_t got =
            ::pread(fileDescriptor_, destination + total, count - total, static_cast<off_t>(offset + total));
        // A read interrupted by a signal is retried. End of file or any other error stops the
        // loop, and the function returns the bytes gathered so far.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        total += static_cast<std::size_t>(got);
    }
    return total;
}

void openMusicSource(SourceReader& reader, std::uintptr_t source, std::uintptr_t sizeOrModule, std::uint32_t flags) {
    if (flags & MUSIC_SOURCE_MEMORY) {
        // The entry point's callers pass addresses as integers.
        reader.openMemory(reinterpret_cast<const void*>(source), sizeOrModule);  // NOLINT(performance-no-int-to-ptr)
    } else if (flags & MUSIC_SOURCE_FILE) {
        reader.openFile(reinterpret_cast<const char*>(source));  // NOLINT(performance-no-int-to-ptr)
    } else {
        // With neither flag set, the source is a resource: sizeOrModule names the module and
        // source is the resource id.
        reader.openResource(sizeOrModule, static_cast<std::uint32_t>(source));
    }
}

}  // namespace miravel::music
