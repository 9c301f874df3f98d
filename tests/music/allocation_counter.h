#pragma once

#include <cstdint>

namespace miravel::testing {

// C++ allocations (operator new) made so far by any thread of the test
// program that links allocation_counter.cpp.
std::uint64_t allocationCount();

}  // namespace miravel::testing
