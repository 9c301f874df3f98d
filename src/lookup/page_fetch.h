#pragma once

#include <filesystem>
#include <string>

#include "platform/network.h"

namespace miravel::lookup {

inline constexpr const char* kOfflineText = "Servidor fuera de línea";
inline constexpr const char* kOfflineTitle = "Sin Conexión!";

// What the page fetch needs of the main window.
class PageFetchWindow {
public:
    virtual ~PageFetchWindow() = default;
    // The window's mouse pointer: the busy pointer (hourglass) or the default one.
    virtual void setBusyPointer(bool busy) = 0;
    // Handles the window events waiting at this moment, then returns.
    virtual void yieldToWaitingEvents() = 0;
};

// Fetches the reply of one web address as text, through a temporary file.
class PageFetch {
public:
    PageFetch(PageFetchWindow& window, platform::Network& network,
              std::filesystem::path temporaryFolder = defaultTemporaryFolder());

    // The whole reply, line breaks and blanks included; "" after any failure,
    // which has then been reported in a message box: "Servidor fuera de línea"
    // when the server or the network failed, the error pair with the system's
    // reason when the temporary file could not be created, written or read.
    // Every fetch downloads into
    // a file of its own with a unique name in the temporary folder and deletes
    // it before returning, whatever the outcome, so a fetch nested in the yield
    // (a second click) cannot disturb this one and nothing is left behind.
    std::string GetPage(const std::string& sUrl);

    platform::Network& network() { return network_; }

    static std::filesystem::path defaultTemporaryFolder();

private:
    PageFetchWindow& window_;
    platform::Network& network_;
    std::filesystem::path temporaryFolder_;
};

}  // namespace miravel::lookup
