#pragma once

#include <filesystem>
#include <memory>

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
// pointer and the yield to its waiting events.
class MainWindowLookup final : public AddressFields, public PageFetchWindow {
public:
    explicit MainWindowLookup(calculator::frmMain& window) : window_(window) {}

    std::string ipText() const override;
    void setIpText(const std::string& text) override;
    std::string hostNameText() const override;
    void setHostNameText(const std::string& text) override;

    void setBusyPointer(bool busy) override;
    void yieldToWaitingEvents() override;

private:
    calculator::frmMain& window_;
};

// Makes "Buscar mi IP" (and the calculate command with an empty address) run
// the find command on this window, with the given network, endpoints and
// temporary folder; by default the real ones.
void installFindCommand(calculator::frmMain& window,
                        std::shared_ptr<platform::Network> network = std::make_shared<platform::CurlNetwork>(),
                        ServiceEndpoints endpoints = serviceEndpoints(),
                        std::filesystem::path temporaryFolder = PageFetch::defaultTemporaryFolder());

}  // namespace miravel::lookup
