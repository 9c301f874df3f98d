#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <string>

namespace miravel::platform {

// The name that the system's resolver gives for a dotted IPv4 address
// (getnameinfo with a name required), waiting at most `limit`; nothing when the
// text is not a dotted IPv4 address, the address has no name, or the resolver
// has not answered in time, or `cancelled` became true meanwhile. A resolver
// that has not answered is left to finish on a thread of its own, so the
// caller never waits longer than the limit.
std::optional<std::string> reverseLookup(const std::string& dottedAddress, std::chrono::milliseconds limit,
                                         const std::atomic<bool>& cancelled);

}  // namespace miravel::platform
