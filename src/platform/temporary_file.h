#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <system_error>

// A download's temporary file: created empty under a fresh unique name that
// only its user can read or write, so that no other program can guess it,
// plant it in advance or race for it, and unlinked at once, so that it has no
// name left by the time anything is written to it: whatever ends the program,
// nothing is left behind. It lives on as the open descriptor.
namespace miravel::platform {

class TemporaryFile {
public:
    // Creates the file in the folder; the system's reason when it cannot.
    static std::expected<TemporaryFile, std::error_code> create(const std::filesystem::path& folder);
    // The user's temporary folder (TMPDIR, else /tmp).
    static std::filesystem::path userFolder();

    TemporaryFile(TemporaryFile&& other) noexcept;
    TemporaryFile& operator=(TemporaryFile&&) = delete;
    ~TemporaryFile();

    // The descriptor, open for reading and writing.
    int descriptor() const { return descriptor_; }
    // The name it was created under, for messages; it no longer exists.
    const std::string& createdAs() const { return createdAs_; }
    // The whole content, or the system's reason why it cannot be read.
    std::expected<std::string, std::error_code> readAll() const;

private:
    TemporaryFile(int descriptor, std::string createdAs) : descriptor_(descriptor), createdAs_(std::move(createdAs)) {}
    int descriptor_;
    std::string createdAs_;
};

}  // namespace miravel::platform
