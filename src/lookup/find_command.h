#pragma once

#include <string>

#include "lookup/page_fetch.h"
#include "lookup/reply_text.h"
#include "lookup/service_endpoints.h"
#include "platform/network.h"

namespace miravel::lookup {

inline constexpr const char* kNoServerText = "Sin Servidor";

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
// unreachable when no dotted IPv4 address was written. A failed statement is
// passed over and the command goes on with the next one. All the command's
// network calls share the time of one command.
void findMyAddress(AddressFields& fields, platform::Network& network, PageFetch& pages,
                   const ServiceEndpoints& endpoints);

}  // namespace miravel::lookup
