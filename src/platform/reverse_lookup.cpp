#include "platform/reverse_lookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace miravel::platform {
namespace {

// Shared by the caller and the resolver's thread, whichever ends last frees it.
struct PendingLookup {
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    std::optional<std::string> name;
};

std::optional<std::string> nameOf(const sockaddr_in& address) {
    char host[NI_MAXHOST] = {};
    if (::getnameinfo(reinterpret_cast<const sockaddr*>(&address), sizeof address, host, sizeof host, nullptr, 0,
                      NI_NAMEREQD) != 0) {
        return std::nullopt;
    }
    return std::string(host);
}

}  // namespace

std::optional<std::string> reverseLookup(const std::string& dottedAddress, std::chrono::milliseconds limit) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    if (::inet_pton(AF_INET, dottedAddress.c_str(), &address.sin_addr) != 1) return std::nullopt;
    if (limit <= std::chrono::milliseconds::zero()) return std::nullopt;

    auto pending = std::make_shared<PendingLookup>();
    try {
        std::thread([pending, address] {
            std::optional<std::string> name = nameOf(address);
            std::lock_guard lock(pending->mutex);
            pending->name = std::move(name);
            pending->done = true;
            pending->answered.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return std::nullopt;  // no thread to spare: no answer in time
    }
    std::unique_lock lock(pending->mutex);
    if (!pending->answered.wait_for(lock, limit, [&] { return pending->done; })) return std::nullopt;
    return pending->name;
}

}  // namespace miravel::platform
