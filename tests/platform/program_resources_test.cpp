/*
 * Checks that resource lookup answers only for the program's own module and known identifiers,
 * with each table entry found at its listed size.
 */
#include "platform/program_resources.h"

#include <gtest/gtest.h>

namespace miravel::platform {
namespace {

TEST(ProgramResources, UnknownIdentifierAndForeignModuleFindNothing) {
    EXPECT_TRUE(findResource(kProgramModule, kResourceTypeRawData, 999'999).empty());
    for (const auto& entry : programResourceTable()) {
        EXPECT_TRUE(findResource(1, entry.type, entry.id).empty());
        EXPECT_EQ(findResource(kProgramModule, entry.type, entry.id).size(), entry.size);
    }
}

}  // namespace
}  // namespace miravel::platform
