#include "module_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace miravel::xmtool {

bool loadModuleFile(const char* path, music::BlockProducer& producer, std::uint32_t flags) {
    // The engine reads a missing file as an empty one; say plainly what happened.
    const int probe = ::open(path, O_RDONLY | O_CLOEXEC);
    if (probe < 0) {
        std::fprintf(stderr, "miravel-xm: cannot open %s: %s\n", path, std::strerror(errno));
        return false;
    }
    ::close(probe);
    music::SourceReader source;
    source.openFile(path);
    const music::LoadStatus status = producer.load(source, flags);
    if (status != music::LoadStatus::ok) {
        std::fprintf(stderr, "miravel-xm: %s: module rejected: %s\n", path, music::describeLoadStatus(status));
        return false;
    }
    return true;
}

}  // namespace miravel::xmtool
