#include "lookup/main_window_lookup.h"

#include <QCoreApplication>
#include <QLineEdit>

#include "calculator/frm_main.h"
#include "platform/responsive_wait.h"
#include "platform/settings.h"
#include "platform/window_services.h"

namespace miravel::lookup {

std::string MainWindowLookup::ipText() const { return window_ ? window_->txtIp()->text().toStdString() : ""; }

void MainWindowLookup::setIpText(const std::string& text) {
    if (!window_) return;
    const QString before = window_->txtIp()->text();
    window_->txtIp()->setText(QString::fromStdString(text));
    // The field signals a change only when its text differs, but every write
    // by the find command runs the Change rules, the same address again too.
    if (window_ && window_->txtIp()->text() == before) window_->txtIp_Change();
}

std::string MainWindowLookup::hostNameText() const {
    return window_ ? window_->txtHostName()->text().toStdString() : "";
}

void MainWindowLookup::setHostNameText(const std::string& text) {
    if (window_) window_->txtHostName()->setText(QString::fromStdString(text));
}

void MainWindowLookup::setBusyPointer(bool busy) {
    if (window_) platform::setBusyPointer(window_, busy);
}

void MainWindowLookup::yieldToWaitingEvents() { QCoreApplication::processEvents(); }

bool WindowNetwork::canConnect(const std::string& address) {
    bool reachable = false;
    platform::runKeepingWindowsAlive([&] { reachable = network_->canConnect(address); });
    return reachable;
}

platform::DownloadResult WindowNetwork::downloadToFile(const std::string& address, const std::filesystem::path& file) {
    platform::DownloadResult result;
    platform::runKeepingWindowsAlive([&] { result = network_->downloadToFile(address, file); });
    return result;
}

std::string WindowNetwork::hostNameOf(const std::string& dottedAddress) {
    std::string name;
    platform::runKeepingWindowsAlive([&] { name = network_->hostNameOf(dottedAddress); });
    return name;
}

ServiceEndpoints userEndpoints() { return endpointsFrom(platform::UserSettings()); }

void installFindCommand(calculator::frmMain& window, std::shared_ptr<platform::Network> network,
                        ServiceEndpoints endpoints, std::filesystem::path temporaryFolder) {
    struct Lookup {
        Lookup(calculator::frmMain& window, std::shared_ptr<platform::Network> network, ServiceEndpoints endpoints,
               std::filesystem::path temporaryFolder)
            : mainWindow(window),
              network(std::move(network)),
              endpoints(std::move(endpoints)),
              pages(mainWindow, this->network, std::move(temporaryFolder)) {}
        MainWindowLookup mainWindow;
        WindowNetwork network;
        ServiceEndpoints endpoints;
        PageFetch pages;
    };
    auto lookup =
        std::make_shared<Lookup>(window, std::move(network), std::move(endpoints), std::move(temporaryFolder));
    window.setFindCommand([lookup] {
        // Kept alive to the end even if the window, which holds this command,
        // is closed and destroyed meanwhile.
        const std::shared_ptr<Lookup> running = lookup;
        findMyAddress(running->mainWindow, running->network, running->pages, running->endpoints);
    });
}

}  // namespace miravel::lookup
