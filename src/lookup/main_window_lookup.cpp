#include "lookup/main_window_lookup.h"

#include <QCoreApplication>
#include <QLineEdit>

#include "calculator/frm_main.h"
#include "platform/window_services.h"

namespace miravel::lookup {

std::string MainWindowLookup::ipText() const { return window_.txtIp()->text().toStdString(); }

void MainWindowLookup::setIpText(const std::string& text) {
    const QString before = window_.txtIp()->text();
    window_.txtIp()->setText(QString::fromStdString(text));
    // The field signals a change only when its text differs, but every write
    // by the find command runs the Change rules, the same address again too.
    if (window_.txtIp()->text() == before) window_.txtIp_Change();
}

std::string MainWindowLookup::hostNameText() const { return window_.txtHostName()->text().toStdString(); }

void MainWindowLookup::setHostNameText(const std::string& text) {
    window_.txtHostName()->setText(QString::fromStdString(text));
}

void MainWindowLookup::setBusyPointer(bool busy) { platform::setBusyPointer(&window_, busy); }

void MainWindowLookup::yieldToWaitingEvents() { QCoreApplication::processEvents(); }

void installFindCommand(calculator::frmMain& window, std::shared_ptr<platform::Network> network,
                        ServiceEndpoints endpoints, std::filesystem::path temporaryFolder) {
    struct Lookup {
        Lookup(calculator::frmMain& window, std::shared_ptr<platform::Network> network, ServiceEndpoints endpoints,
               std::filesystem::path temporaryFolder)
            : mainWindow(window),
              network(std::move(network)),
              endpoints(std::move(endpoints)),
              pages(mainWindow, *this->network, std::move(temporaryFolder)) {}
        MainWindowLookup mainWindow;
        std::shared_ptr<platform::Network> network;
        ServiceEndpoints endpoints;
        PageFetch pages;
    };
    auto lookup = std::make_shared<Lookup>(window, std::move(network), std::move(endpoints), std::move(temporaryFolder));
    window.setFindCommand(
        [lookup] { findMyAddress(lookup->mainWindow, *lookup->network, lookup->pages, lookup->endpoints); });
}

}  // namespace miravel::lookup
