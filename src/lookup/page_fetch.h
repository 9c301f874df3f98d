#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "platform/message_box.h"
#include "platform/network_calls.h"

namespace miravel::lookup {

inline constexpr const char* kOfflineText = "Servidor fuera de línea";
inline constexpr const char* kOfflineTitle = "Sin Conexión!";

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
    using Reply = std::function<void(std::string)>;

    PageFetch(PageFetchWindow& window, platform::NetworkCalls& network, platform::MessageBoxes& boxes,
              std::filesystem::path temporaryFolder = defaultTemporaryFolder());

    // Hands `reply` the whole reply, line breaks and blanks included; "" after
    // any failure, which has then been reported in a message box, closed by
    // the time `reply` is called: "Servidor fuera de línea" when the server or
    // the network failed, the error pair with the system's reason when the
    // temporary file could not be created, written or read. Every fetch
    // downloads into a file of its own that has no name from the moment it is
    // created, so nothing is ever left behind.
    void GetPage(const std::string& sUrl, Reply reply);
    // The fetches under way end where they stand: no further step is taken,
    // no box shown and no reply handed over.
    void cancel() { ++generation_; }

    platform::NetworkCalls& network() { return network_; }

    static std::filesystem::path defaultTemporaryFolder();

private:
    PageFetchWindow& window_;
    platform::NetworkCalls& network_;
    platform::MessageBoxes& boxes_;
    std::filesystem::path temporaryFolder_;
    unsigned generation_ = 0;
};

}  // namespace miravel::lookup
