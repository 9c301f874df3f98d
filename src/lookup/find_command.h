#pragma once

#include <functional>
#include <memory>
#include <string>

#include "lookup/page_fetch.h"
#include "lookup/reply_text.h"
#include "lookup/service_endpoints.h"
#include "platform/message_box.h"
#include "platform/network_calls.h"

namespace miravel::lookup {

// The two fields of the main window that the find command reads and writes.
// Writing the address field runs its Change rules before the write returns.
class AddressFields {
public:
    virtual ~AddressFields() = default;
    virtual std::string ipText() const = 0;
    virtual void setIpText(const std::string& text) = 0;
    virtual std::string hostNameText() const = 0;
    virtual void setHostNameText(const std::string& text) = 0;
};

// The find command: the public address into the address field, then the host
// name into the host name field (second, because every write to the address
// field resets the host name). Each query probes its primary server and falls
// back to the mirror only when that probe fails; a query whose two probes fail
// leaves its field as it was. An empty host-name mirror is the reverse lookup
// of the address that this run wrote into the address field, which counts as
// unreachable when no dotted IPv4 address was written. All the command's
// network calls share the time of one command.
//
// It runs as a chain of steps, each started by the result of the one before
// (a probe, a download, a reverse lookup or a message box closed), so the
// window thread never waits for any of them. One run at a time.
class FindCommand {
public:
    FindCommand(AddressFields& fields, platform::NetworkCalls& network, PageFetch& pages, platform::MessageBoxes& boxes,
                ServiceEndpoints endpoints);
    ~FindCommand();  // cancels a run under way
    FindCommand(const FindCommand&) = delete;
    FindCommand& operator=(const FindCommand&) = delete;

    // Starts a run, unless one is under way (then nothing happens and false is
    // returned). `ended` is called when the run has taken its last step.
    bool start(std::function<void()> ended = {});
    bool isRunning() const;
    // Ends the run under way where it stands: the network call under way is
    // aborted, and nothing more is asked, written or shown.
    void cancel();

private:
    struct Run;
    AddressFields& fields_;
    platform::NetworkCalls& network_;
    PageFetch& pages_;
    platform::MessageBoxes& boxes_;
    ServiceEndpoints endpoints_;
    std::shared_ptr<Run> running_;
};

// One whole run, for callers whose network and message boxes answer at once
// (DirectNetworkCalls, a recorder of boxes): it has ended when this returns.
void findMyAddress(AddressFields& fields, platform::NetworkCalls& network, PageFetch& pages,
                   platform::MessageBoxes& boxes, const ServiceEndpoints& endpoints);

}  // namespace miravel::lookup
