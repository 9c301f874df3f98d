#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The program's own resources, embedded in the executable at build time and
// looked up by type and integer identifier, as the player does for its module.
namespace miravel::platform {

inline constexpr std::uint16_t kResourceTypeRawData = 10;
// The module handle that names the program's own executable.
inline constexpr std::uintptr_t kProgramModule = 0;

struct ResourceEntry {
    std::uint16_t type;
    std::uint32_t id;
    const unsigned char* data;
    std::size_t size;
};

// Defined by the table that the build generates (src/resources).
std::span<const ResourceEntry> programResourceTable();

// The bytes of a resource, or an empty span when the module is not the program
// itself or holds no such resource.
std::span<const std::byte> findResource(std::uintptr_t module, std::uint16_t type, std::uint32_t id);

}  // namespace miravel::platform
