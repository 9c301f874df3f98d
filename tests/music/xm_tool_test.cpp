/*
 * Runs the miravel-xm program through the shell on XM modules written into a temporary folder, and
 * checks its exit status and its merged standard output and error. The XmTool fixture creates that
 * folder before each test and removes it after, and `write` puts module bytes into it. `runTool`
 * runs one command line, collects everything printed and turns the exit into a number.
 * `songsOfKnownLength` builds songs whose frame counts follow from their rows, jumps and loops;
 * the length tests compare those counts with what info prints and what render writes. A WAV is
 * expected to be 44 bytes plus 4 per frame.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "xm_fixture_set.h"
#include "xm_writer.h"

// Runs the miravel-xm program on written modules.
namespace {

namespace fs = std::filesystem;

// `status` is the tool's exit code, or -1 when it could not be started or did not exit normally;
// `output` holds standard output and error together.
struct ToolRun {
    int status;
    std::string output;
};

// `environment` goes before the program on the shell line, so a `NAME=value` there is set for the
// tool alone; an empty one leaves the environment as it is.
ToolRun runTool(const std::string& arguments, const std::string& environment = {}) {
    // `2>&1` sends error messages into the pipe too, so tests find error texts in `output`.
    const std::string command = environment + " " + std::string(MIRAVEL_XM_TOOL) + " " + arguments + " 2>&1";
    ToolRun run{-1, {}};
    std::FILE* pipe = popen(command.c_str(), "r");
    // If popen fails, the status stays -1, which matches no expected exit code.
    if (pipe == nullptr) return run;
    std::array<char, 4096> buffer;
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) run.output += buffer.data();
    const int status = pclose(pipe);
    // A tool killed by a signal gives -1, so a crash never passes as a failure with a particular
    // code.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

class XmTool : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder is named after the process id, so test programs running at the same time do
        // not share it. Tests in one process reuse it, because TearDown empties it each time.
        directory_ = fs::temp_directory_path() / ("miravel_xm_tool_" + std::to_string(::getpid()));
        fs::create_directories(directory_);
    }
    void TearDown() override { fs::remove_all(directory_); }

    // An existing file of the same name is overwritten; several tests write "song.xm" more than
    // once. The path comes back as a string, ready to go on a command line.
    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const fs::path path = directory_ / name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return path.string();
    }

    fs::path directory_;
};

TEST_F(XmTool, InfoDescribesTheModule) {
    miravel::testing::XmModule module = miravel::testing::busySong(8, 16);
    module.title = "Prueba";
    module.linearFrequencies = false;
    // A title, eight channels and the non-linear (amiga) frequency table are set, so each must
    // show up in the info output; each line may appear anywhere in it.
    const ToolRun run = runTool("info " + write("song.xm", miravel::testing::writeXm(module)));
    EXPECT_EQ(run.status, 0) << run.output;
    for (const char* line : {"title: Prueba", "channels: 8", "patterns: 1", "instruments: 1", "frequency table: amiga",
                             "song length: 1"}) {
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
    }
}

TEST_F(XmTool, RenderWritesTheRequestedSecondsOfWav) {
    const std::string song = write("song.xm", miravel::testing::writeXm(miravel::testing::busySong(4, 16)));
    const fs::path wav = directory_ / "out.wav";
    const ToolRun run = runTool("render " + song + " " + wav.string() + " --seconds 0.5 --positions");
    ASSERT_EQ(run.status, 0) << run.output;
    // 0.5 seconds giving 24,000 frames means 48,000 frames a second, so the file holds 44 + 24,000
    // × 4 = 96,044 bytes.
    EXPECT_EQ(fs::file_size(wav), 44u + 24000u * 4u);
    // Rows of 5,760 frames (120 ms): row 4 starts after 23,040 frames.
    EXPECT_EQ(run.output.rfind("0 0 0\n", 0), 0u) << run.output;
    // The first number on a position line is milliseconds: row 4 starts at 4 × 120 = 480 ms.
    EXPECT_NE(run.output.find("\n480 0 4\n"), std::string::npos) << run.output;
    // Row 5 would start at 600 ms, past the 500 ms rendered, so no line of order 0 may name it.
    EXPECT_EQ(run.output.find(" 0 5\n"), std::string::npos) << run.output;
}

// Songs of one channel at speed 6 and tempo 125 (5,760 frames a row) unless
// said otherwise, each with the frames it lasts.
struct SongOfKnownLength {
    const char* what;
    miravel::testing::XmModule module;
    // `frames` is the exact length the tool must report and render, with or without --no-loop.
    std::uint64_t frames;
};

// The patterns and order table are replaced; the rest of the module, including speed and tempo,
// stays as busySong(1, 4) made it.
miravel::testing::XmModule songOfPatterns(std::vector<miravel::testing::XmPattern> patterns,
                                          std::vector<std::uint8_t> orders) {
    miravel::testing::XmModule module = miravel::testing::busySong(1, 4);
    module.patterns = std::move(patterns);
    module.orders = std::move(orders);
    return module;
}

// A pattern of looped notes with the given effects (row, effect and parameter).
miravel::testing::XmPattern patternOf(std::uint16_t rows,
                                      std::vector<std::pair<std::uint16_t, std::uint16_t>> effects) {
    // The song has a single channel, so `cells[row]` is the one cell of that row.
    miravel::testing::XmPattern pattern = miravel::testing::busySong(1, rows).patterns[0];
    for (const auto& [row, effect] : effects) {
        // The high byte is the effect and the low byte its parameter: 0x0B01 gives effect 0x0B
        // with parameter 0x01.
        pattern.cells[row].effect = static_cast<std::uint8_t>(effect >> 8);
        pattern.cells[row].parameter = static_cast<std::uint8_t>(effect & 0xFF);
    }
    return pattern;
}

std::vector<SongOfKnownLength> songsOfKnownLength() {
    std::vector<SongOfKnownLength> songs;
    // Ended by the order table, the last block partly filled.
    for (const std::uint16_t rows : {1, 2, 3, 4}) {
        miravel::testing::XmModule module = miravel::testing::busySong(1, rows);
        // At speed 1 a row lasts a sixth of the 5,760 frames it lasts at speed 6: 960 frames.
        if (rows == 1) module.speed = 1;
        // Longer single patterns last `rows` × 5,760 frames: 4 rows give 23,040.
        songs.push_back({"one pattern", module, rows == 1 ? 960u : rows * 5'760u});
    }
    songs.push_back(
        {"two orders, restart at the second", songOfPatterns({patternOf(4, {}), patternOf(3, {})}, {0, 1}), 7 * 5'760});
    // The restart position is set on the copy already in the vector, because `push_back` copied
    // the module.
    songs.back().module.restartPosition = 1;
    // B01 on row 1 of order 2: back to order 1 after 4 + 4 + 2 rows.
    songs.push_back(
        {"Bxx back", songOfPatterns({patternOf(4, {}), patternOf(4, {{1, 0x0B01}})}, {0, 0, 1}), 10 * 5'760});
    // D02 on row 1 of the last order: row 2 of order 0, played already.
    songs.push_back(
        {"Dxx into a played row", songOfPatterns({patternOf(4, {}), patternOf(4, {{1, 0x0D02}})}, {0, 1}), 6 * 5'760});
    // Rows 2 to 4 three times (E60, E62), then B00 on order 1's second row:
    // 14 + 2 rows.
    songs.push_back({"E6x loop, then Bxx back",
                     songOfPatterns({patternOf(8, {{2, 0x0E60}, {4, 0x0E62}}), patternOf(2, {{1, 0x0B00}})}, {0, 1}),
                     16 * 5'760});
    return songs;
}

// MIRAVEL_RENDER_PATH picks the code path; every path renders the same bytes.
TEST_F(XmTool, EveryForcedRenderPathWritesTheSameWav) {
    const std::string song = write("song.xm", miravel::testing::writeXm(miravel::testing::busySong(8, 16)));
    std::vector<std::string> renders;
    // The empty string runs the tool with no forced path.
    for (const char* path : {"", "MIRAVEL_RENDER_PATH=portable", "MIRAVEL_RENDER_PATH=avx2"}) {
        // Each run writes the same file, which is read back before the next run replaces it.
        const fs::path wav = directory_ / "path.wav";
        const ToolRun run = runTool("render " + song + " " + wav.string() + " --seconds 2", path);
        ASSERT_EQ(run.status, 0) << path << ": " << run.output;
        std::ifstream file(wav, std::ios::binary);
        renders.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    // Both forced paths are compared byte for byte with the run that had no variable.
    EXPECT_EQ(renders[1], renders[0]);
    EXPECT_EQ(renders[2], renders[0]);
}

TEST_F(XmTool, InfoTellsTheSongsLengthAndRenderWithoutSecondsLastsIt) {
    for (const SongOfKnownLength& song : songsOfKnownLength()) {
        SCOPED_TRACE(std::string(song.what) + ", " + std::to_string(song.frames) + " frames");
        const std::string path = write("song.xm", miravel::testing::writeXm(song.module));
        const ToolRun info = runTool("info " + path);
        ASSERT_EQ(info.status, 0) << info.output;
        // The frame count must be printed in parentheses and end its line.
        EXPECT_NE(info.output.find("(" + std::to_string(song.frames) + " frames)\n"), std::string::npos) << info.output;
        // Even without --no-loop, a render with no --seconds must stop after exactly one pass of
        // the song.
        for (const char* loop : {" --no-loop", ""}) {
            const fs::path wav = directory_ / "song.wav";
            const ToolRun render = runTool("render " + path + " " + wav.string() + loop);
            ASSERT_EQ(render.status, 0) << render.output;
            EXPECT_EQ(fs::file_size(wav), 44 + 4 * song.frames) << loop;
        }
    }
}

TEST_F(XmTool, InfoShowsTheDurationInMinutesSecondsAndMilliseconds) {
    // Ten rows of 5,760 frames: 1.2 s.
    const auto songs = songsOfKnownLength();
    // 57,600 frames at 48,000 a second are 1.2 s, hence "0:01.200".
    const auto song = std::ranges::find_if(songs, [](const auto& each) { return each.frames == 57'600; });
    ASSERT_NE(song, songs.end());
    const ToolRun run = runTool("info " + write("b.xm", miravel::testing::writeXm(song->module)));
    EXPECT_NE(run.output.find("duration: 0:01.200 (57600 frames)\n"), std::string::npos) << run.output;
}

TEST_F(XmTool, RenderPositionsFollowJumpsLoopsAndDelays) {
    // The timeline must be the same with linear and amiga frequency tables.
    for (const bool linear : {true, false}) {
        const std::string song =
            write("every.xm", miravel::testing::writeXm(miravel::testing::everyEffectSong(linear)));
        const std::string wav = (directory_ / "every.wav").string();
        const ToolRun run = runTool("render " + song + " " + wav + " --no-loop --positions");
        ASSERT_EQ(run.status, 0) << run.output;
        // From order 12 (12 sections of 16 rows of 120 ms before it), at speed 3
        // (60 ms rows): rows 2 to 4 three times, D05 to row 5 of order 13, which
        // lasts three rows (EE2), B0F over order 14 to order 15, at speed 6 again.
        const std::string expected =
            "23040 12 0\n23100 12 1\n23160 12 2\n23220 12 3\n23280 12 4\n23340 12 2\n23400 12 3\n23460 12 4\n"
            "23520 12 2\n23580 12 3\n23640 12 4\n23700 12 5\n23760 12 6\n23820 13 5\n24000 13 6\n24060 15 0\n"
            "24180 15 1\n24300 15 2\n24420 15 3\n";
        // Lines before order 12 are not checked; from it on, `substr` runs to the end of the
        // output, so any extra line after 24,420 ms fails the test too.
        const std::size_t from = run.output.find("23040 12 0\n");
        ASSERT_NE(from, std::string::npos) << run.output;
        EXPECT_EQ(run.output.substr(from), expected);
    }
}

TEST_F(XmTool, RejectedModulesExplainWhyAndFail) {
    miravel::testing::XmModule module = miravel::testing::busySong(2, 2);
    // 65 channels are written into the header, which the tool must refuse while naming the channel
    // count.
    module.channelCountOverride = 65;
    const ToolRun rejected = runTool("info " + write("bad.xm", miravel::testing::writeXm(module)));
    EXPECT_NE(rejected.status, 0);
    EXPECT_NE(rejected.output.find("channel count"), std::string::npos) << rejected.output;
    // A missing input must fail and say it cannot open it; only a non-zero status is required, not
    // a particular code.
    const ToolRun missing = runTool("render " + (directory_ / "none.xm").string() + " out.wav");
    EXPECT_NE(missing.status, 0);
    EXPECT_NE(missing.output.find("cannot open"), std::string::npos) << missing.output;
    // An unknown subcommand must fail as well.
    EXPECT_NE(runTool("frobnicate").status, 0);
}

}  // namespace
