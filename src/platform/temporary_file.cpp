#include "platform/temporary_file.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <system_error>

namespace miravel::platform {

std::optional<TemporaryFile> TemporaryFile::create(const std::filesystem::path& folder, std::error_code& error) {
    std::string name = (folder / "miravel-XXXXXX").string();
    // mkostemp creates the file with O_EXCL and mode 0600.
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        error.assign(errno, std::generic_category());
        return std::nullopt;
    }
    error.clear();
    ::close(fd);
    return TemporaryFile(std::move(name));
}

std::filesystem::path TemporaryFile::userFolder() {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    return error ? std::filesystem::path("/tmp") : folder;
}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }

TemporaryFile::~TemporaryFile() { remove(); }

void TemporaryFile::remove() noexcept {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
    path_.clear();
}

}  // namespace miravel::platform
