/*
 * Tests SourceReader, which serves memory, a file or a program resource through one seek, read and
 * position interface, and openMusicSource, which opens it from play arguments. Reads past the end
 * leave the destination's tail untouched but still advance the position by the full count. Seeks
 * landing below zero or beyond the length are dropped. The caching file reader must match the
 * memory reader byte for byte over a script of relative seeks and reads, and missing sources read
 * as nothing.
 */
#include "music/source_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "music/player.h"

namespace miravel::music {
namespace {

std::vector<unsigned char> patternBytes(std::size_t count) {
    std::vector<unsigned char> bytes(count);
    for (std::size_t index = 0; index < count; ++index)
        bytes[index] = static_cast<unsigned char>(index * 7 + index / 251);
    return bytes;
}

TEST(SourceReader, MemoryReadPastTheEndKeepsTheDestinationAndAdvancesFully) {
    const auto bytes = patternBytes(10);
    SourceReader reader;
    reader.openMemory(bytes.data(), bytes.size());
    reader.seek(8, SourceReader::Origin::absolute);
    std::vector<unsigned char> out(5, 0xEE);
    // Only bytes 8 and 9 exist, so three 0xEE stay and the position moves from 8 to 13.
    reader.read(out.data(), out.size());
    EXPECT_EQ(out, (std::vector<unsigned char>{bytes[8], bytes[9], 0xEE, 0xEE, 0xEE}));
    EXPECT_EQ(reader.position(), 13u);
    reader.read(out.data(), 2);  // at or past the end: nothing
    EXPECT_EQ(out[0], bytes[8]);
    EXPECT_EQ(reader.position(), 15u);
}

TEST(SourceReader, SeeksBelowZeroOrBeyondTheLengthAreIgnored) {
    const auto bytes = patternBytes(100);
    SourceReader reader;
    reader.openMemory(bytes.data(), bytes.size());
    // An end position of 100, equal to the length, is accepted. From 40, a seek of -41 would give
    // -1, and from 100, +1 would give 101, so both leave the position as it was.
    const struct {
        std::int64_t offset;
        SourceReader::Origin origin;
        std::uint64_t expected;
    } steps[] = {
        {40, SourceReader::Origin::absolute, 40},  {-41, SourceReader::Origin::relative, 40},
        {-40, SourceReader::Origin::relative, 0},  {100, SourceReader::Origin::absolute, 100},
        {1, SourceReader::Origin::relative, 100},  {101, SourceReader::Origin::absolute, 100},
        {-1, SourceReader::Origin::absolute, 100}, {-60, SourceReader::Origin::relative, 40},
    };
    for (const auto& step : steps) {
        reader.seek(step.offset, step.origin);
        EXPECT_EQ(reader.position(), step.expected) << step.offset;
    }
}

// The file reader caches; it must deliver exactly what the memory reader does.
TEST(SourceReader, FileReaderDeliversTheSameBytesAndPositionsAsMemory) {
    const auto bytes = patternBytes(30000);
    const auto path = std::filesystem::temp_directory_path() / "miravel_source_reader_test.bin";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // openFile.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    SourceReader file;
    file.openFile(path.c_str());
    SourceReader memory;
    memory.openMemory(bytes.data(), bytes.size());
    // Positions run 1, 101, 8101 and on. The 20000-byte read from 12304 stops at the 30000-byte
    // end but leaves the position at 32304, and the next seek of -29000 lands at 3304.
    const std::pair<std::int64_t, std::size_t> script[] = {{0, 1},     {0, 100},      {0, 8000},  {0, 200},
                                                           {-5000, 3}, {0, 9000},     {0, 20000}, {-29000, 16384},
                                                           {100, 1},   {-8192, 8193}, {0, 5000},  {-700, 4000}};
    for (const auto& [seekBy, count] : script) {
        file.seek(seekBy, SourceReader::Origin::relative);
        memory.seek(seekBy, SourceReader::Origin::relative);
        // Both buffers start as 0xEE, so any byte one reader fails to deliver must also be missed
        // by the other.
        std::vector<unsigned char> fromFile(count, 0xEE);
        std::vector<unsigned char> fromMemory(count, 0xEE);
        file.read(fromFile.data(), count);
        memory.read(fromMemory.data(), count);
        ASSERT_EQ(fromFile, fromMemory) << "seek " << seekBy << " read " << count;
        ASSERT_EQ(file.position(), memory.position());
    }
    std::filesystem::remove(path);
}

TEST(SourceReader, MissingSourcesReadAsEmpty) {
    SourceReader reader;
    const auto check = [&](const char* what) {
        unsigned char out[4] = {1, 2, 3, 4};
        reader.read(out, sizeof out);
        EXPECT_EQ(out[0], 1) << what;
        EXPECT_EQ(out[3], 4) << what;
    };
    reader.openFile("/nonexistent/miravel/module.xm");
    check("file");
    reader.openResource(0, 0xFFFFFF);
    check("resource");
    reader.openResource(12345, 101);
    check("resource of another module");
    reader.openMemory(nullptr, 100);
    check("null memory");
}

TEST(SourceReader, PlayArgumentsChooseTheSource) {
    const auto bytes = patternBytes(4);
    SourceReader reader;
    openMusicSource(reader, reinterpret_cast<std::uintptr_t>(bytes.data()), bytes.size(),
                    MUSIC_SOURCE_MEMORY | MUSIC_SOURCE_FILE);
    unsigned char out[4] = {};
    reader.read(out, 4);
    EXPECT_EQ(out[3], bytes[3]);
}

}  // namespace
}  // namespace miravel::music
