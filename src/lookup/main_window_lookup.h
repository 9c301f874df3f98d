#pragma once

#include <filesystem>
#include <memory>

#include <QObject>
#include <QPointer>

#include "lookup/find_command.h"
#include "lookup/page_fetch.h"
#include "lookup/service_endpoints.h"
#include "platform/network.h"

namespace miravel::calculator {
class MainWindow;
}

namespace miravel::lookup {

// The main window as the find command and the page fetch see it: the state
// of its address and host name (every write to the address runs its Change
// rules, even when the text stays the same), its mouse pointer and its event
// loop. A window that has gone is passed over.
class MainWindowLookup final : public AddressFields, public PageFetchWindow {
public:
    explicit MainWindowLookup(calculator::MainWindow& window) : window_(&window) {}

    std::string ipText() const override;
    void setIpText(const std::string& text) override;
    std::string hostNameText() const override;
    void setHostNameText(const std::string& text) override;

    void setBusyPointer(bool busy) override;
    void yieldThen(std::function<void()> next) override;

private:
    QPointer<calculator::MainWindow> window_;
    // The steps waiting for the event loop; they go with this object.
    QObject pending_;
};

// The endpoints the program asks: the built-in ones, overridden by the user's
// settings file.
ServiceEndpoints userEndpoints();

// Makes "Buscar mi IP" (and the calculate command with an empty address) run
// the find command on this window, with the given network, endpoints and
// temporary folder; by default the real ones. The network's calls run on a
// worker thread of the command's own. One command runs at a time; closing the
// window cancels it at once, its transfer aborted.
void installFindCommand(calculator::MainWindow& window,
                        std::shared_ptr<platform::Network> network = std::make_shared<platform::CurlNetwork>(),
                        ServiceEndpoints endpoints = userEndpoints(),
                        std::filesystem::path temporaryFolder = PageFetch::defaultTemporaryFolder());

}  // namespace miravel::lookup
