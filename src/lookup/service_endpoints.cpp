/*
 * Builds the four service addresses the find command asks. endpointsFrom starts from the built-in
 * set and replaces each entry by the user's setting when that setting is present and passes
 * isWebAddress. ipServiceEndpoints instead joins base addresses to fixed paths. isWebAddress
 * accepts only http or https addresses, with the scheme in any letter case, of bounded length,
 * with a host part after the scheme and no byte at or below space or equal to DEL.
 */
#include "lookup/service_endpoints.h"

#include <algorithm>
#include <cctype>

#include "lookup_service_urls.h"

namespace miravel::lookup {
namespace {

constexpr std::size_t kLongestAddress = 2048;

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

void takeSetting(std::string& endpoint, const platform::Settings& settings, const char* key) {
    // A missing or invalid setting is ignored and the built-in endpoint stays.
    if (const auto value = settings.text(key); value && isWebAddress(*value)) endpoint = *value;
}

}  // namespace

bool isWebAddress(std::string_view text) {
    if (text.size() > kLongestAddress) return false;
    std::string_view rest;
    for (const std::string_view scheme : {"http://", "https://"}) {
        if (startsWithIgnoringCase(text, scheme)) rest = text.substr(scheme.size());
    }
    if (rest.empty() || rest.front() == '/' || rest.front() == ':') return false;
    return std::none_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7F;
    });
}

const ServiceEndpoints& builtInEndpoints() {
    // Built once, on the first call, and shared by every caller after that.
    static const ServiceEndpoints endpoints{
        .primaryAddress = kBuiltInPrimaryAddressUrl,
        .mirrorAddress = kBuiltInMirrorAddressUrl,
        .primaryHostName = kBuiltInPrimaryHostNameUrl,
        .mirrorHostName = kBuiltInMirrorHostNameUrl,
    };
    return endpoints;
}

ServiceEndpoints endpointsFrom(const platform::Settings& settings) {
    ServiceEndpoints endpoints = builtInEndpoints();
    takeSetting(endpoints.primaryAddress, settings, kPrimaryAddressKey);
    takeSetting(endpoints.mirrorAddress, settings, kMirrorAddressKey);
    takeSetting(endpoints.primaryHostName, settings, kPrimaryHostNameKey);
    takeSetting(endpoints.mirrorHostName, settings, kMirrorHostNameKey);
    return endpoints;
}

ServiceEndpoints ipServiceEndpoints(const std::string& primaryAddressBase, const std::string& primaryHostNameBase,
                                    const std::string& mirrorBase) {
    return {
        .primaryAddress = primaryAddressBase + "/" + kAddressPath,
        .mirrorAddress = mirrorBase + "/" + kAddressPath,
        .primaryHostName = primaryHostNameBase + "/" + kHostNamePath,
        .mirrorHostName = mirrorBase + "/" + kHostNamePath,
    };
}

}  // namespace miravel::lookup
