#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "name_lookups.h"

// The address lookup service: answers "ip/" with the caller's address and
// "ip/HostName.php" with the caller's host name, as plain text, so whoever
// ships Miravel can host the lookup it uses. Event-driven (libmicrohttpd on
// epoll): a slow or idle connection costs a socket and a little memory, not
// a thread, so slow clients cannot crowd the others out.
namespace miravel::ipservice {

struct Limits {
    // A connection that sends and takes nothing for this long is closed.
    unsigned idleTimeoutSeconds = 10;
    // Open connections at most, slow and idle ones included; lowered to fit
    // the process's open-file limit.
    unsigned maxConnections = 10000;
    // Open connections from one address, when callers reach the service
    // directly: it listens on an address other than loopback and does not
    // trust X-Forwarded-For. Behind a proxy every caller has the proxy's
    // address, so there the proxy has to limit them.
    unsigned maxConnectionsPerCaller = 64;
    // Request line and header fields together: a longer head is refused
    // (414 for a request line too long, 431 otherwise).
    std::size_t maxHeadBytes = 8 * 1024;
    // Reverse lookups run on threads of their own; when this many wait for a
    // thread, a host-name request is answered with the address.
    unsigned lookupThreads = 8;
    std::size_t maxWaitingLookups = 1000;
};

struct Options {
    // Local only by default: the service is meant to sit behind a reverse
    // proxy, or to be opened up on purpose with --listen.
    std::string listenAddress = "127.0.0.1";
    int port = 8080;
    // Take the caller's address from the X-Forwarded-For header that a reverse
    // proxy adds. Only for a service reachable solely through that proxy: any
    // caller can write the header, so it is never trusted unless asked for.
    bool trustForwardedFor = false;
    Limits limits = {};
};

// The options from the command line; nothing (and a message in error) when
// they are not understood. --help gives nothing and an empty message.
std::optional<Options> parseOptions(const std::vector<std::string>& arguments, std::string& error);
std::string usage();

// The host name of an address by the system's reverse lookup; "" when there
// is none.
std::string reverseLookup(const std::string& address);

// The address a request came from: the connection's peer, or with
// trustForwardedFor the last (nearest) valid address in the X-Forwarded-For
// headers (in the order received), the one the proxy itself saw. IPv4
// addresses mapped into IPv6 are given dotted.
std::string callerAddress(const std::string& peer, const std::vector<std::string>& forwardedFor,
                          bool trustForwardedFor);

class IpService {
public:
    explicit IpService(Options options, ReverseLookup lookup = reverseLookup);
    ~IpService();
    IpService(const IpService&) = delete;
    IpService& operator=(const IpService&) = delete;

    // Binds to the configured address and port (0 picks a free port) and
    // listens; the port bound, or -1.
    int bind();
    // Serves until stop(); false when it could not serve.
    bool serve();
    // True from the moment serve() is serving until it has stopped.
    bool isServing() const;
    // Ends serve() (at once, whatever the clients do); a stop before serve()
    // makes it return at once.
    void stop();

private:
    class Server;
    std::unique_ptr<Server> server_;
};

}  // namespace miravel::ipservice
