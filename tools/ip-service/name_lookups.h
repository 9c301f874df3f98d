#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

// Reverse lookups on threads of their own: a name server that answers slowly
// (or never) holds one of these threads, never the threads that serve the
// connections.
namespace miravel::ipservice {

// The host name of an address; "" when there is none.
using ReverseLookup = std::function<std::string(const std::string& address)>;

class NameLookups {
public:
    // Called on a lookup thread with the name, or "" when there is none or
    // the lookup waited longer than maxQueueWait for a free thread.
    using Done = std::function<void(std::string name)>;
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    NameLookups(ReverseLookup lookup, unsigned threads, std::size_t maxWaiting,
                std::chrono::milliseconds maxQueueWait = std::chrono::seconds(2),
                Clock clock = std::chrono::steady_clock::now);
    // Stops; lookups still waiting are dropped without their Done.
    ~NameLookups();
    NameLookups(const NameLookups&) = delete;
    NameLookups& operator=(const NameLookups&) = delete;

    // Queues a lookup; false (and Done is never called) when maxWaiting
    // lookups are waiting already or the lookups were stopped.
    bool submit(std::string address, Done done);
    // Drops the waiting lookups and lets the threads end. A thread inside a
    // lookup that does not return is left behind (the process may end under
    // it): at most a short moment is spent waiting for it.
    void stop();

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

}  // namespace miravel::ipservice
