/*
 * Checks, case by case, how chooseRenderPath picks between the portable and the AVX2 render path
 * from a forced name and from whether the CPU has AVX2.
 */
#include "music/render_path.h"

#include <gtest/gtest.h>

namespace miravel::music {
namespace {

TEST(RenderPath, TheEnvironmentForcesThePortablePathAndAvx2OnlyWhereThereIsAvx2) {
    // Only the exact lowercase names force a path, and "avx2" still falls back to portable without
    // AVX2; any other text, whatever its case or spacing, is ignored like an unset variable.
    const struct {
        const char* forced;
        bool avx2Available;
        RenderPath expected;
    } cases[] = {
        {nullptr, true, RenderPath::avx2},
        {nullptr, false, RenderPath::portable},
        {"portable", true, RenderPath::portable},
        {"portable", false, RenderPath::portable},
        {"avx2", true, RenderPath::avx2},
        {"avx2", false, RenderPath::portable},
        {"", true, RenderPath::avx2},
        {"PORTABLE", true, RenderPath::avx2},
        {"portable ", true, RenderPath::avx2},
        {"scalar", false, RenderPath::portable},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(chooseRenderPath(row.forced, row.avx2Available), row.expected)
            << (row.forced ? row.forced : "(unset)") << ", AVX2 " << row.avx2Available;
    }
}

}  // namespace
}  // namespace miravel::music
