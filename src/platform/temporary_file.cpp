/*
 * Makes an unnamed scratch file. mkostemp turns the folder's template into a unique file, its name
 * is unlinked at once, and the object keeps the open descriptor, which the destructor closes.
 * readAll reads the content back at any time. A move hands the descriptor over and leaves -1
 * behind, so exactly one object closes it.
 */
#include "platform/temporary_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace miravel::platform {
namespace {

// A failing call may leave errno at 0; the fallback keeps the error code from reading as success.
std::error_code lastError(int fallback) { return {errno != 0 ? errno : fallback, std::generic_category()}; }

}  // namespace

std::expected<TemporaryFile, std::error_code> TemporaryFile::create(const std::filesystem::path& folder) {
    std::string name = (folder / "miravel-XXXXXX").string();
    // mkostemp creates the file with O_EXCL and mode 0600.
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return std::unexpected(lastError(EIO));
    ::unlink(name.c_str());
    return TemporaryFile(fd, std::move(name));
}

std::filesystem::path TemporaryFile::userFolder() {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    // temp_directory_path fails when it finds no usable folder, and /tmp is taken then.
    return error ? std::filesystem::path("/tmp") : folder;
}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : descriptor_(other.descriptor_), createdAs_(std::move(other.createdAs_)) {
    other.descriptor_ = -1;
}

TemporaryFile::~TemporaryFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

std::expected<std::string, std::error_code> TemporaryFile::readAll() const {
    struct stat status {};
    errno = 0;
    if (::fstat(descriptor_, &status) != 0) return std::unexpected(lastError(EIO));
    std::string bytes(static_cast<std::size_t>(status.st_size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        errno = 0;
        // pread reads at the explicit offset `done`, so the descriptor's own file offset stays
        // untouched for its writers.
        const ssize_t n = ::pread(descriptor_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::unexpected(lastError(EIO));
        // Shorter than its length: the reading passed the end of the file.
        if (n == 0) return std::unexpected(std::error_code(EIO, std::generic_category()));
        done += static_cast<std::size_t>(n);
    }
    return bytes;
}

}  // namespace miravel::platform
