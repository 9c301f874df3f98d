#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <limits>
#include <mutex>
#include <string>
#include <system_error>

// The network services of the address lookup: asking whether a server can be
// reached right now, downloading an address into a file, and the reverse
// lookup of an address. Each blocks its caller (a worker thread, never the
// window's), so each is bounded in time and can be cancelled from another
// thread: a dead, silent or dripping server must never hold the lookup, nor a
// program that is closing, for long.
namespace miravel::platform {

// Every time limit of the lookup, in one place.
struct NetworkLimits {
    // A connection attempt (name resolution and TLS handshake included) gives up after this.
    std::chrono::milliseconds connect;
    // A whole download (connection, request and reply), or a reverse lookup, gives up after this.
    std::chrono::milliseconds download;
    // The network time of one find command (at most four probes, two
    // downloads or a download and a reverse lookup) adds up to no more than
    // this: a call made when it is spent fails at once, and a call under way is
    // cut off when it runs out. Time the user spends on a message box between
    // two calls does not count.
    std::chrono::milliseconds command;
    // A reply larger than this fails instead of filling the disk: the service
    // answers with a line of text, and even an HTML error page fits easily.
    std::uint64_t maxReplyBytes;
};

// The limits the program uses; tests pass shorter ones. A silent server costs
// at most two downloads, 16 s; the command's limit caps any mix at 20 s.
inline constexpr NetworkLimits kNetworkLimits{
    .connect = std::chrono::seconds(5),
    .download = std::chrono::seconds(8),
    .command = std::chrono::seconds(20),
    .maxReplyBytes = 1024 * 1024,
};

// Why a download failed.
enum class NetworkError {
    // The server or the network failed, the reply was larger than the limit,
    // the time ran out or the call was cancelled.
    ServerFailed,
    // The local file could not be written.
    FileNotWritten,
};

struct DownloadFailure {
    NetworkError error = NetworkError::ServerFailed;
    // The system's reason, for a file that could not be written.
    std::error_code reason;
};
using DownloadResult = std::expected<void, DownloadFailure>;

class Network {
public:
    virtual ~Network() = default;

    // One command's time: calls made between begin and end share one budget of
    // network time. Beginning a command also ends any cancellation.
    virtual void beginCommand() = 0;
    virtual void endCommand() = 0;

    // True when a connection to the scheme, host and port of the address can be
    // made now; a real connection attempt, closed again at once.
    virtual bool canConnect(const std::string& address) = 0;
    // Downloads the address into an open file (a descriptor open for writing),
    // replacing its content. Fails when the transfer fails, the server answers
    // with a status of 400 or more, the reply is larger than the limit, or the
    // file cannot be written.
    virtual DownloadResult downloadToFile(const std::string& address, int file) = 0;
    // The host name that the system's resolver gives for a dotted IPv4 address,
    // or the address itself when it has none, cannot be asked in time, or the
    // text is not a dotted IPv4 address.
    virtual std::string hostNameOf(const std::string& dottedAddress) = 0;

    // Safe from any thread: the call under way returns at once (its transfer
    // aborted), and every later call fails at once without contacting anyone,
    // until the next command begins.
    virtual void cancel() {}
};

// Begins a command on the network and ends it when it goes out of scope.
class CommandTime {
public:
    explicit CommandTime(Network& network) : network_(network) { network_.beginCommand(); }
    ~CommandTime() { network_.endCommand(); }
    CommandTime(const CommandTime&) = delete;
    CommandTime& operator=(const CommandTime&) = delete;

private:
    Network& network_;
};

// The real network on libcurl and the system's resolver: http and https only
// (redirects included), no cache, IPv4 only, since the program works on IPv4
// addresses and the lookup must see the caller's public IPv4 address.
class CurlNetwork final : public Network {
public:
    explicit CurlNetwork(NetworkLimits limits = kNetworkLimits);
    void beginCommand() override;
    void endCommand() override;
    bool canConnect(const std::string& address) override;
    DownloadResult downloadToFile(const std::string& address, int file) override;
    std::string hostNameOf(const std::string& dottedAddress) override;
    void cancel() override;

private:
    // Runs one call with the given limit, shortened to what is left of the
    // command's time (zero when none is left, or when cancelled), and takes the
    // time it used from what is left.
    template <typename Call>
    auto timed(std::chrono::milliseconds limit, Call&& call);
    // Runs a prepared transfer until it ends, fails or is cancelled.
    bool perform(void* easy);

    NetworkLimits limits_;
    std::atomic<int> commandDepth_{0};
    static constexpr std::int64_t kUnbounded = std::numeric_limits<std::int64_t>::max();
    // Milliseconds of network time left to the running command; unbounded
    // while none runs.
    std::atomic<std::int64_t> commandTimeLeft_{kUnbounded};
    std::atomic<bool> cancelled_{false};
    // The transfer under way, woken by cancel().
    std::mutex activeMutex_;
    void* activeMulti_ = nullptr;
};

}  // namespace miravel::platform
