/*
 * Finds an embedded resource by searching the build's table in order for the first entry with the
 * requested type and identifier.
 */
#include "platform/program_resources.h"

#include <algorithm>

namespace miravel::platform {

std::span<const std::byte> findResource(std::uintptr_t module, std::uint16_t type, std::uint32_t id) {
    // Any other module handle finds nothing.
    if (module != kProgramModule) return {};
    const auto table = programResourceTable();
    const auto found =
        std::ranges::find_if(table, [&](const ResourceEntry& entry) { return entry.type == type && entry.id == id; });
    if (found == table.end()) return {};
    return std::as_bytes(std::span(found->data, found->size));
}

}  // namespace miravel::platform
