#include "lookup/find_command.h"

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

struct FieldAccess {
    std::string (AddressFields::*read)() const;
    void (AddressFields::*write)(const std::string&);
};

void runQuery(AddressFields& fields, FieldAccess field, platform::Network& network, PageFetch& pages,
              const std::string& primary, const std::string& mirror) {
    bool reachable = false;
    std::string address;
    passOverErrors([&] {
        if (network.canConnect(primary)) reachable = true, address = primary;
    });
    if (!reachable) {
        passOverErrors([&] {
            if (network.canConnect(mirror)) reachable = true, address = mirror;
        });
    }
    if (!reachable) return;
    passOverErrors([&] { (fields.*field.write)(trimBlanks(pages.GetPage(address))); });
    passOverErrors([&] {
        if (startsLikeHtmlPage((fields.*field.read)())) (fields.*field.write)(kNoServerText);
    });
}

}  // namespace

void findMyAddress(AddressFields& fields, platform::Network& network, PageFetch& pages,
                   const ServiceEndpoints& endpoints) {
    runQuery(fields, {&AddressFields::ipText, &AddressFields::setIpText}, network, pages, endpoints.primaryAddress,
             endpoints.mirrorAddress);
    runQuery(fields, {&AddressFields::hostNameText, &AddressFields::setHostNameText}, network, pages,
             endpoints.primaryHostName, endpoints.mirrorHostName);
}

}  // namespace miravel::lookup
