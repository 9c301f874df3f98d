/*
 * Writes each module of peerModuleSet() as NAME.xm into the directory given as the only argument,
 * exiting 2 on bad usage and 1 on the first file that cannot be written.
 */
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "peer_module_set.h"

// Writes the songs of peerModuleSet() into a directory, one NAME.xm each.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write-module-set DIRECTORY\n");
        return 2;
    }
    const std::filesystem::path directory = argv[1];
    std::error_code error;
    // A failure here is not reported; it shows up below as a failed write.
    std::filesystem::create_directories(directory, error);
    for (const auto& [name, module] : miravel::testing::peerModuleSet()) {
        const auto bytes = miravel::testing::writeXm(module);
        const std::filesystem::path path = directory / (name + ".xm");
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // A file that could not be opened has its failbit set, so flush() also reports it.
        if (!file.flush()) {
            std::fprintf(stderr, "write-module-set: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
