#pragma once

#include <filesystem>
#include <optional>
#include <system_error>

// A download's temporary file: created empty under a fresh unique name that
// only its user can read or write, so that no other program can guess it,
// plant it in advance or race for it, and removed when it goes out of scope.
namespace miravel::platform {

class TemporaryFile {
public:
    // Creates the file in the folder; nothing when it cannot be created, with
    // the system's reason in `error`.
    static std::optional<TemporaryFile> create(const std::filesystem::path& folder, std::error_code& error);
    // The user's temporary folder (TMPDIR, else /tmp).
    static std::filesystem::path userFolder();

    TemporaryFile(TemporaryFile&& other) noexcept;
    TemporaryFile& operator=(TemporaryFile&&) = delete;
    ~TemporaryFile();

    const std::filesystem::path& path() const { return path_; }
    // Removes the file now; a failure is ignored.
    void remove() noexcept;

private:
    explicit TemporaryFile(std::filesystem::path path) : path_(std::move(path)) {}
    std::filesystem::path path_;
};

}  // namespace miravel::platform
