#pragma once

#include <string>
#include <string_view>

#include "platform/settings.h"

namespace miravel::lookup {

// The four addresses that the find command asks, each a full http or https
// address. The host-name mirror may also be empty: the program then looks up
// the name of the address it has just found itself (a reverse lookup through
// the system's resolver), as a host-name service would.
struct ServiceEndpoints {
    std::string primaryAddress;
    std::string mirrorAddress;
    std::string primaryHostName;
    std::string mirrorHostName;
};

// The keys of the settings file that override each endpoint.
inline constexpr const char* kPrimaryAddressKey = "BuscarMiIP/IpPrincipal";
inline constexpr const char* kMirrorAddressKey = "BuscarMiIP/IpEspejo";
inline constexpr const char* kPrimaryHostNameKey = "BuscarMiIP/HostPrincipal";
inline constexpr const char* kMirrorHostNameKey = "BuscarMiIP/HostEspejo";

// The endpoints built into the program (the MIRAVEL_LOOKUP_*_URL cache
// variables): public plain-text services, with the reverse lookup as the
// host-name mirror.
const ServiceEndpoints& builtInEndpoints();

// The built-in endpoints, each replaced by the settings' value for its key when
// that value is a web address; any other value is ignored.
ServiceEndpoints endpointsFrom(const platform::Settings& settings);

// An http or https address with a host, of reasonable length, without blanks
// or control characters.
bool isWebAddress(std::string_view text);

// The endpoints of a miravel-ip-service (or any server answering the two paths)
// whose primary answers the address query at primaryAddressBase and the
// host-name query at primaryHostNameBase, and whose mirror answers both at
// mirrorBase (each base "scheme://host[:port]").
inline constexpr const char* kAddressPath = "ip/";
inline constexpr const char* kHostNamePath = "ip/HostName.php";
ServiceEndpoints ipServiceEndpoints(const std::string& primaryAddressBase, const std::string& primaryHostNameBase,
                                    const std::string& mirrorBase);

}  // namespace miravel::lookup
