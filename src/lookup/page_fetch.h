#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include "platform/network_calls.h"

namespace miravel::lookup {

// Why a page could not be fetched.
enum class FetchError {
    ServerOffline,  // the server or the network failed
    TemporaryFileNotCreated,
    TemporaryFileNotWritten,
    TemporaryFileNotRead,
};

struct FetchFailure {
    FetchError error = FetchError::ServerOffline;
    // The system's reason, for the temporary file's failures.
    std::error_code reason;
    // The temporary folder, or the file as it was created.
    std::string place;
};

using PageResult = std::expected<std::string, FetchFailure>;

// What the page fetch needs of the main window.
class PageFetchWindow {
public:
    virtual ~PageFetchWindow() = default;
    // The window's mouse pointer: the busy pointer (hourglass) or the default one.
    virtual void setBusyPointer(bool busy) = 0;
    // Calls `next` once the window events waiting at this moment have been
    // handled (from the window's own event loop, never nested in this call).
    virtual void yieldThen(std::function<void()> next) = 0;
};

// Fetches the reply of one web address as text, through a temporary file.
class PageFetch {
public:
    using Done = std::function<void(PageResult)>;

    PageFetch(PageFetchWindow& window, platform::NetworkCalls& network,
              std::filesystem::path temporaryFolder = defaultTemporaryFolder());

    // Hands `done` the whole reply, line breaks and blanks included, or why it
    // could not be had, with the busy pointer gone by then. Every fetch
    // downloads into a file of its own that has no name from the moment it is
    // created, so nothing is ever left behind.
    void fetch(const std::string& url, Done done);
    // The fetches under way end where they stand: no further step is taken
    // and nothing handed over.
    void cancel() { ++generation_; }

    platform::NetworkCalls& network() { return network_; }

    static std::filesystem::path defaultTemporaryFolder();

private:
    PageFetchWindow& window_;
    platform::NetworkCalls& network_;
    std::filesystem::path temporaryFolder_;
    unsigned generation_ = 0;
};

}  // namespace miravel::lookup
