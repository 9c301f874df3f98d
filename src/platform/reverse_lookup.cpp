/*
 * getnameinfo runs on a detached thread while the caller waits on a condition variable, in steps
 * of at most 50 ms. The wait ends with the answer, at the limit, or when cancelled. The pending
 * record is shared, so a caller that gives up can return while the thread still writes into live
 * memory.
 */
#include "platform/reverse_lookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <algorithm>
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
    // With NI_NAMEREQD, an address that has no name fails instead of coming back as dotted text.
    if (::getnameinfo(reinterpret_cast<const sockaddr*>(&address), sizeof address, host, sizeof host, nullptr, 0,
                      NI_NAMEREQD) != 0) {
        return std::nullopt;
    }
    return std::string(host);
}

}  // namespace

std::optional<std::string> reverseLookup(const std::string& dottedAddress, std::chrono::milliseconds limit,
                                         const std::atomic<bool>& cancelled) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    if (::inet_pton(AF_INET, dottedAddress.c_str(), &address.sin_addr) != 1) return std::nullopt;
    // A spent budget answers nothing without starting a thread.
    if (limit <= std::chrono::milliseconds::zero()) return std::nullopt;

    auto pending = std::make_shared<PendingLookup>();
    try {
        // The address is copied into the thread because the caller may already have returned when
        // the thread runs.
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
    // The resolver cannot be interrupted; the wait for it is, in short steps.
    constexpr std::chrono::milliseconds kCancelCheck(50);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::unique_lock lock(pending->mutex);
    while (!pending->done) {
        if (cancelled || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        // Each wait ends at the deadline or 50 ms from now, whichever is sooner. With 120 ms left,
        // it wakes at 50, 100 and 120 ms and checks the cancel flag each time.
        pending->answered.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() + kCancelCheck));
    }
    return pending->name;
}

}  // namespace miravel::platform
