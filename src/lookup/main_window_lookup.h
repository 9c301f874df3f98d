#pragma once

#include <filesystem>
#include <memory>

#include <QPointer>

#include "lookup/find_command.h"
#include "lookup/page_fetch.h"
#include "lookup/service_endpoints.h"
#include "platform/network.h"

namespace miravel::calculator {
class frmMain;
}

namespace miravel::lookup {

// The main window as the find command and the page fetch see it: its address
// and host name fields (every write to the address field runs its Change
// rules before the write returns, even when the text stays the same), its mouse
// pointer and the yield to its waiting events. A window closed and destroyed
// while a command runs is passed over: the command ends without it.
class MainWindowLookup final : public AddressFields, public PageFetchWindow {
public:
    explicit MainWindowLookup(calculator::frmMain& window) : window_(&window) {}

    std::string ipText() const override;
    void setIpText(const std::string& text) override;
    std::string hostNameText() const override;
    void setHostNameText(const std::string& text) override;

    void setBusyPointer(bool busy) override;
    void yieldToWaitingEvents() override;

private:
    QPointer<calculator::frmMain> window_;
};

// The network as the window uses it: every call runs on a thread of its own
// while the window keeps painting and holds the user's input until the call
// ends (platform::runKeepingWindowsAlive).
class WindowNetwork final : public platform::Network {
public:
    explicit WindowNetwork(std::shared_ptr<platform::Network> network) : network_(std::move(network)) {}
    void beginCommand() override { network_->beginCommand(); }
    void endCommand() override { network_->endCommand(); }
    bool canConnect(const std::string& address) override;
    platform::DownloadResult downloadToFile(const std::string& address, const std::filesystem::path& file) override;
    std::string hostNameOf(const std::string& dottedAddress) override;

private:
    std::shared_ptr<platform::Network> network_;
};

// The endpoints the program asks: the built-in ones, overridden by the user's
// settings file.
ServiceEndpoints userEndpoints();

// Makes "Buscar mi IP" (and the calculate command with an empty address) run
// the find command on this window, with the given network, endpoints and
// temporary folder; by default the real ones.
void installFindCommand(calculator::frmMain& window,
                        std::shared_ptr<platform::Network> network = std::make_shared<platform::CurlNetwork>(),
                        ServiceEndpoints endpoints = userEndpoints(),
                        std::filesystem::path temporaryFolder = PageFetch::defaultTemporaryFolder());

}  // namespace miravel::lookup
