#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <httplib.h>

// The address lookup service: answers "ip/" with the caller's address and
// "ip/HostName.php" with the caller's host name, as plain text, so whoever
// ships Miravel can host the lookup it uses.
namespace miravel::ipservice {

struct Options {
    // Local only by default: the service is meant to sit behind a reverse
    // proxy, or to be opened up on purpose with --listen.
    std::string listenAddress = "127.0.0.1";
    int port = 8080;
    // Take the caller's address from the X-Forwarded-For header that a reverse
    // proxy adds. Only for a service reachable solely through that proxy: any
    // caller can write the header, so it is never trusted unless asked for.
    bool trustForwardedFor = false;
};

// The options from the command line; nothing (and a message in error) when
// they are not understood. --help gives nothing and an empty message.
std::optional<Options> parseOptions(const std::vector<std::string>& arguments, std::string& error);
std::string usage();

// The host name of an address by reverse lookup; "" when there is none.
using ReverseLookup = std::function<std::string(const std::string& address)>;
std::string reverseLookup(const std::string& address);

// The address the request came from: the connection's peer, or with
// trustForwardedFor the last (nearest) valid address in X-Forwarded-For, the
// one the proxy itself saw. IPv4 addresses mapped into IPv6 are given dotted.
std::string callerAddress(const httplib::Request& request, bool trustForwardedFor);

class IpService {
public:
    explicit IpService(Options options, ReverseLookup lookup = reverseLookup);
    // Binds to the configured address and port (0 picks a free port); the port
    // bound, or -1.
    int bind();
    // Serves until stop(); false when it could not serve.
    bool serve();
    // True from the moment serve() is serving; only then does stop() stop it.
    bool isServing() const;
    void stop();

private:
    Options options_;
    ReverseLookup lookup_;
    httplib::Server server_;
};

}  // namespace miravel::ipservice
