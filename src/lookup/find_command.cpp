#include "lookup/find_command.h"

#include <arpa/inet.h>

namespace miravel::lookup {
namespace {

// Runs one statement of the command; an error in it is passed over.
template <typename Statement>
void passOverErrors(Statement&& statement) noexcept {
    try {
        statement();
    } catch (...) {
    }
}

bool isDottedIpv4(const std::string& text) {
    in_addr ignored{};
    return ::inet_pton(AF_INET, text.c_str(), &ignored) == 1;
}

struct FieldAccess {
    std::string (AddressFields::*read)() const;
    void (AddressFields::*write)(const std::string&);
};

// Where a query's answer comes from: a server's address, or the reverse lookup
// of an address.
struct Source {
    std::string url;
    std::string reverseOf;
    bool isReverseLookup() const { return url.empty(); }
};

// Writes the reply into the field and returns what the field was given.
std::string runQuery(AddressFields& fields, FieldAccess field, platform::Network& network, PageFetch& pages,
                     const Source& primary, const Source& mirror) {
    const auto reachable = [&](const Source& source) {
        if (source.isReverseLookup()) return isDottedIpv4(source.reverseOf);
        return network.canConnect(source.url);
    };
    const Source* chosen = nullptr;
    passOverErrors([&] {
        if (reachable(primary)) chosen = &primary;
    });
    if (!chosen) {
        passOverErrors([&] {
            if (reachable(mirror)) chosen = &mirror;
        });
    }
    if (!chosen) return {};
    std::string written;
    passOverErrors([&] {
        const std::string reply =
            chosen->isReverseLookup() ? network.hostNameOf(chosen->reverseOf) : pages.GetPage(chosen->url);
        written = trimReply(reply);
        (fields.*field.write)(written);
    });
    passOverErrors([&] {
        if (startsLikeHtmlPage((fields.*field.read)())) {
            written = kNoServerText;
            (fields.*field.write)(kNoServerText);
        }
    });
    return written;
}

}  // namespace

void findMyAddress(AddressFields& fields, platform::Network& network, PageFetch& pages,
                   const ServiceEndpoints& endpoints) {
    const platform::CommandTime commandTime(network);
    const std::string address =
        runQuery(fields, {&AddressFields::ipText, &AddressFields::setIpText}, network, pages,
                 {.url = endpoints.primaryAddress, .reverseOf = {}}, {.url = endpoints.mirrorAddress, .reverseOf = {}});
    runQuery(fields, {&AddressFields::hostNameText, &AddressFields::setHostNameText}, network, pages,
             {.url = endpoints.primaryHostName, .reverseOf = address},
             {.url = endpoints.mirrorHostName, .reverseOf = address});
}

}  // namespace miravel::lookup
