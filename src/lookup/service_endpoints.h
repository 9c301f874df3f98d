#pragma once

#include <string>

namespace miravel::lookup {

// The web service's four addresses. The program's own are fixed at build time
// (the MIRAVEL_LOOKUP_* cache variables let a packager name their own hosts).
struct ServiceEndpoints {
    std::string primaryAddress;
    std::string mirrorAddress;
    std::string primaryHostName;
    std::string mirrorHostName;
};

inline constexpr const char* kAddressPath = "ip/";
inline constexpr const char* kHostNamePath = "ip/HostName.php";

// The endpoints of a service whose primary server answers the address query at
// primaryAddressBase and the host-name query at primaryHostNameBase, and whose
// mirror answers both at mirrorBase (each base "scheme://host[:port]").
ServiceEndpoints endpointsFor(const std::string& primaryAddressBase, const std::string& primaryHostNameBase,
                              const std::string& mirrorBase);

// The program's own endpoints.
const ServiceEndpoints& serviceEndpoints();

}  // namespace miravel::lookup
