#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

// The two network services of the address lookup: asking whether a server can
// be reached right now, and downloading an address into a file. Both block the
// calling thread, so both are bounded in time: a dead or silent server must
// never freeze the window for good.
namespace miravel::platform {

struct NetworkLimits {
    // A connection attempt (name resolution included) gives up after this.
    std::chrono::milliseconds connect;
    // A whole download (connection, request and reply) gives up after this.
    std::chrono::milliseconds download;
    // A reply larger than this fails instead of filling the disk: the service
    // answers with a line of text, and even an HTML error page fits easily.
    std::uint64_t maxReplyBytes;
};

// The limits the program uses; tests pass shorter ones.
inline constexpr NetworkLimits kNetworkLimits{
    .connect = std::chrono::seconds(5),
    .download = std::chrono::seconds(15),
    .maxReplyBytes = 1024 * 1024,
};

class Network {
public:
    virtual ~Network() = default;
    // True when a connection to the scheme, host and port of the address can be
    // made now; a real connection attempt, closed again at once.
    virtual bool canConnect(const std::string& address) = 0;
    // Downloads the address into an existing file, replacing its content. False
    // when the transfer fails, the server answers with a status of 400 or more,
    // the reply is larger than the limit, or the file cannot be written.
    virtual bool downloadToFile(const std::string& address, const std::filesystem::path& file) = 0;
};

// The real network on libcurl: http and https only (redirects included), no
// cache, IPv4 only, since the program works on IPv4 addresses and the lookup
// must see the caller's public IPv4 address.
class CurlNetwork final : public Network {
public:
    explicit CurlNetwork(NetworkLimits limits = kNetworkLimits);
    bool canConnect(const std::string& address) override;
    bool downloadToFile(const std::string& address, const std::filesystem::path& file) override;

private:
    NetworkLimits limits_;
};

}  // namespace miravel::platform
