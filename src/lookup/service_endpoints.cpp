#include "lookup/service_endpoints.h"

#include "lookup_service_hosts.h"

namespace miravel::lookup {

ServiceEndpoints endpointsFor(const std::string& primaryAddressBase, const std::string& primaryHostNameBase,
                              const std::string& mirrorBase) {
    return {
        .primaryAddress = primaryAddressBase + "/" + kAddressPath,
        .mirrorAddress = mirrorBase + "/" + kAddressPath,
        .primaryHostName = primaryHostNameBase + "/" + kHostNamePath,
        .mirrorHostName = mirrorBase + "/" + kHostNamePath,
    };
}

const ServiceEndpoints& serviceEndpoints() {
    static const ServiceEndpoints endpoints = endpointsFor(
        std::string(kLookupScheme) + "://" + kLookupPrimaryAddressHost,
        std::string(kLookupScheme) + "://" + kLookupPrimaryHostNameHost,
        std::string(kLookupScheme) + "://" + kLookupMirrorHost);
    return endpoints;
}

}  // namespace miravel::lookup
