/*
 * Turns every named fixture module into bytes and saves each one as NAME.xm in the single
 * directory argument, which it creates first if needed; a wrong argument count prints usage and
 * returns 2.
 */
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "xm_fixture_set.h"

// Writes the fixture modules into a directory as the fuzzer's seed corpus.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: xm_fuzz_corpus DIRECTORY\n");
        return 2;
    }
    const std::filesystem::path directory = argv[1];
    std::filesystem::create_directories(directory);
    for (const auto& [name, module] : miravel::testing::xmFixtureSet()) {
        const auto bytes = miravel::testing::writeXm(module);
        std::ofstream(directory / (name + ".xm"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    return 0;
}
