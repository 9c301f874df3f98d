/*
 * Connects the find command to a Qt main window. MainWindowLookup reads and writes the window's
 * address and host name through a QPointer, so once the window is destroyed its calls do nothing
 * or return empty text. It also runs queued steps on the window's event loop. installFindCommand
 * builds one shared bundle of adapter, network worker, page fetch, command and close filter. It
 * then gives the window a find action that marks the window as running until the run ends.
 */
#include "lookup/main_window_lookup.h"

#include <QEvent>
#include <QTimer>

#include "calculator/main_window.h"
#include "platform/network_worker.h"
#include "platform/settings.h"

namespace miravel::lookup {
namespace {

// Cancels the command when its window closes, before anything else can run.
class CancelOnClose final : public QObject {
public:
    CancelOnClose(QWidget& window, FindCommand& command) : command_(command) { window.installEventFilter(this); }

protected:
    // Returning false lets the Close event go on to the window as usual; the filter only cancels
    // the command.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Close) command_.cancel();
        return false;
    }

private:
    FindCommand& command_;
};

}  // namespace

std::string MainWindowLookup::ipText() const { return window_ ? window_->state().address : ""; }

void MainWindowLookup::setIpText(const std::string& text) {
    if (window_) window_->writeAddress(text);
}

std::string MainWindowLookup::hostNameText() const { return window_ ? window_->state().hostName : ""; }

void MainWindowLookup::setHostNameText(const std::string& text) {
    if (window_) window_->writeHostName(text);
}

void MainWindowLookup::setBusyPointer(bool busy) {
    if (window_) window_->setBusyPointer(busy);
}

// Queued behind the events waiting now, so they are handled first.
void MainWindowLookup::yieldThen(std::function<void()> next) { QTimer::singleShot(0, &pending_, std::move(next)); }

ServiceEndpoints userEndpoints() { return endpointsFrom(platform::UserSettings()); }

void installFindCommand(calculator::MainWindow& window, std::shared_ptr<platform::Network> network,
                        ServiceEndpoints endpoints, std::filesystem::path temporaryFolder) {
    // Destroyed in reverse order: the command first (cancelled), then the
    // worker (its thread joined, its undelivered results dropped).
    struct Lookup {
        Lookup(calculator::MainWindow& window, std::shared_ptr<platform::Network> network, ServiceEndpoints endpoints,
               std::filesystem::path temporaryFolder)
            : mainWindow(window),
              worker(std::move(network)),
              pages(mainWindow, worker, std::move(temporaryFolder)),
              command(mainWindow, worker, pages, window.messageBoxes(), std::move(endpoints)),
              cancelOnClose(window, command) {}
        // The members are built in the order declared: pages needs mainWindow and worker, command
        // needs all three, and cancelOnClose needs command.
        MainWindowLookup mainWindow;
        platform::NetworkWorker worker;
        PageFetch pages;
        FindCommand command;
        CancelOnClose cancelOnClose;
    };
    auto lookup =
        std::make_shared<Lookup>(window, std::move(network), std::move(endpoints), std::move(temporaryFolder));
    // The lambda keeps the bundle alive for as long as the window holds the action. The QPointer
    // makes a call after the window has gone do nothing.
    window.setFindCommand([lookup, guarded = QPointer<calculator::MainWindow>(&window)] {
        if (!guarded) return;
        guarded->setCommandRunning(true);
        // If a run is already under way, start refuses and drops this `ended`; the first run's
        // `ended` still clears the running mark.
        lookup->command.start([guarded] {
            if (guarded) guarded->setCommandRunning(false);
        });
    });
}

}  // namespace miravel::lookup
