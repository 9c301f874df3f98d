/*
 * Checks CurlNetwork against a loopback HTTP server: connection probes, downloads into temporary
 * file descriptors, the reply size limit, failing statuses, a silent server, the time budget
 * shared by a command's calls, reverse lookups, write failures and cancelling from another thread.
 * TemporaryFile is checked too: files are private, unique and already unlinked. Each test builds
 * its own server and network with short limits, and `newFile` and `contentOf` give each download
 * an empty file and read it back.
 */
#include "platform/network.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

#include "platform/reverse_lookup.h"
#include "platform/temporary_file.h"
#include "support/file_size_limit.h"
#include "support/loopback_http_server.h"

namespace miravel::platform {
namespace {

using testing::LoopbackHttpServer;

// Short limits keep the silent-server cases quick; nothing measures time.
constexpr NetworkLimits kTestLimits{
    .connect = std::chrono::milliseconds(2000),
    .download = std::chrono::milliseconds(300),
    .command = std::chrono::seconds(60),
    .maxReplyBytes = 64,
};

// A failed read gives "(unreadable)", so the comparison fails and shows it instead of stopping the
// test.
std::string contentOf(const TemporaryFile& file) { return file.readAll().value_or("(unreadable)"); }

// Creation in the user folder is taken to succeed; `value()` is read without a check.
TemporaryFile newFile() { return TemporaryFile::create(TemporaryFile::userFolder()).value(); }

TEST(CurlNetwork, ProbeConnectsOnlyWhereSomethingListens) {
    LoopbackHttpServer server;
    CurlNetwork network(kTestLimits);
    EXPECT_TRUE(network.canConnect(server.address("/ip/")));
    EXPECT_EQ(server.connections(), 1);
    // A probe must open one connection and send no request. A closed port, an ftp address and text
    // that is no address must all fail.
    EXPECT_EQ(server.requests(), 0) << "a probe only connects";
    const std::string closed = "http://127.0.0.1:" + std::to_string(testing::closedLoopbackPort()) + "/ip/";
    EXPECT_FALSE(network.canConnect(closed));
    EXPECT_FALSE(network.canConnect("ftp://127.0.0.1:" + std::to_string(server.port()) + "/"));
    EXPECT_FALSE(network.canConnect("not an address"));
}

TEST(CurlNetwork, DownloadWritesTheReplyBytesAndFailsOnBadOutcomes) {
    LoopbackHttpServer server;
    // The length 8 keeps the embedded NUL, which a plain C string literal would end at.
    const std::string binary("a\0b\r\n\xff\xfe ", 8);
    server.serve("/ok", {.body = binary});
    server.serve("/empty", {.body = ""});
    // With `maxReplyBytes` of 64, a body of exactly 64 bytes passes and one of 65 fails, both with
    // a declared length and with chunks.
    server.serve("/largest", {.body = std::string(kTestLimits.maxReplyBytes, 'x')});
    server.serve("/too-large", {.body = std::string(kTestLimits.maxReplyBytes + 1, 'x')});
    server.serve("/largest-chunked", {.body = std::string(kTestLimits.maxReplyBytes, 'y'), .chunked = true});
    // A chunked body of 6,400 bytes announces no length, so it must be stopped as it arrives.
    server.serve("/too-large-chunked", {.body = std::string(100 * kTestLimits.maxReplyBytes, 'y'), .chunked = true});
    server.serve("/missing", {.status = 404, .body = "not here"});
    server.serve("/broken", {.status = 500, .body = "broken"});
    server.neverAnswer("/silent");
    CurlNetwork network(kTestLimits);

    struct Row {
        std::string path;
        bool succeeds;
        std::string content;
    };
    const Row rows[] = {
        {"/ok", true, binary},
        {"/empty", true, ""},
        {"/largest", true, std::string(kTestLimits.maxReplyBytes, 'x')},
        {"/too-large", false, {}},
        {"/largest-chunked", true, std::string(kTestLimits.maxReplyBytes, 'y')},
        {"/too-large-chunked", false, {}},  // no length known in advance: cut off while arriving
        {"/missing", false, {}},
        {"/broken", false, {}},
        {"/silent", false, {}},
        {"/unknown", false, {}},
    };
    for (const Row& row : rows) {
        const TemporaryFile file = newFile();
        const DownloadResult result = network.downloadToFile(server.address(row.path), file.descriptor());
        EXPECT_EQ(result.has_value(), row.succeeds) << row.path;
        if (row.succeeds) {
            EXPECT_EQ(contentOf(file), row.content) << row.path;
        } else {
            // Every failing row, whether an error status, silence or an unknown path, counts as
            // the server's failure.
            EXPECT_EQ(result.error().error, NetworkError::ServerFailed)
                << "the server's fault, not the file's: " << row.path;
        }
    }
}

TEST(CurlNetwork, DownloadReplacesWhatTheFileHeld) {
    LoopbackHttpServer server;
    server.serve("/long", {.body = "0123456789"});
    server.serve("/short", {.body = "ab"});
    CurlNetwork network(kTestLimits);
    const TemporaryFile file = newFile();
    ASSERT_TRUE(network.downloadToFile(server.address("/long"), file.descriptor()));
    // The shorter second reply must replace the file, leaving "ab" rather than "ab23456789".
    ASSERT_TRUE(network.downloadToFile(server.address("/short"), file.descriptor()));
    EXPECT_EQ(contentOf(file), "ab");
}

TEST(TemporaryFile, IsPrivateUniqueAndNamelessFromTheStart) {
    const std::filesystem::path folder = TemporaryFile::userFolder();
    std::set<std::string> seen;
    for (int i = 0; i < 3; ++i) {
        const auto file = TemporaryFile::create(folder);
        ASSERT_TRUE(file);
        // Each name must be new and start with the folder followed by "miravel-".
        EXPECT_TRUE(seen.insert(file->createdAs()).second);
        EXPECT_TRUE(file->createdAs().starts_with((folder / "miravel-").string()));
        // The name is already gone from the folder, yet the descriptor is still open: mode 0600
        // and a link count of 0.
        EXPECT_FALSE(std::filesystem::exists(file->createdAs())) << "no name left to find or to leave behind";
        struct stat status {};
        ASSERT_EQ(::fstat(file->descriptor(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0600u);
        EXPECT_EQ(status.st_nlink, 0u);
    }
    const auto missing = TemporaryFile::create("/nonexistent-folder-for-miravel");
    ASSERT_FALSE(missing);
    // A folder that does not exist gives ENOENT.
    EXPECT_EQ(missing.error().value(), ENOENT);
}

// A command's calls share one budget of network time: a silent server spends
// it, the calls after that fail at once without a connection, a command begun
// inside another shares its budget, and the next command starts afresh.
TEST(CurlNetwork, EveryCallOfACommandDrawsOnOneBudgetOfNetworkTime) {
    LoopbackHttpServer server;
    server.serve("/ip/", {.body = "203.0.113.7"});
    server.neverAnswer("/silent");
    NetworkLimits limits = kTestLimits;
    limits.download = std::chrono::seconds(60);
    // The download's own limit is 60 s and the command's is 300 ms, so only the command budget can
    // end the silent download soon.
    limits.command = std::chrono::milliseconds(300);
    CurlNetwork network(limits);
    const TemporaryFile file = newFile();

    network.beginCommand();
    EXPECT_FALSE(network.downloadToFile(server.address("/silent"), file.descriptor()))
        << "cut off by the command's time, well before the download's own limit";
    EXPECT_EQ(server.connections(), 1);
    // A command begun inside another shares the spent budget: the probe and the download fail
    // without connecting, and `hostNameOf` gives its input back unchanged.
    network.beginCommand();
    EXPECT_FALSE(network.canConnect(server.address("/ip/")));
    EXPECT_FALSE(network.downloadToFile(server.address("/ip/"), file.descriptor()));
    EXPECT_EQ(network.hostNameOf("127.0.0.1"), "127.0.0.1") << "no time left to ask the resolver";
    network.endCommand();
    // Ending the inner command leaves the outer one's spent time in force.
    EXPECT_FALSE(network.canConnect(server.address("/ip/"))) << "the inner command shared the outer one's time";
    EXPECT_EQ(server.connections(), 1) << "nothing contacted once the time was spent";
    network.endCommand();

    // With every command ended, only each call's own limit applies, so the probe succeeds.
    EXPECT_TRUE(network.canConnect(server.address("/ip/"))) << "outside a command, only each call's own limit";
    network.beginCommand();
    EXPECT_TRUE(network.downloadToFile(server.address("/ip/"), file.descriptor()));
    network.endCommand();
    EXPECT_EQ(contentOf(file), "203.0.113.7");
}

TEST(CurlNetwork, HostNameOfAnAddressComesFromTheSystemsResolver) {
    CurlNetwork network(kTestLimits);
    EXPECT_EQ(network.hostNameOf("127.0.0.1"), "localhost");
    // Not an address: nothing is asked, the text comes back as it was.
    for (const std::string text : {"", "localhost", "127.0.0.1.5", "::1", "127.0.0.1 ", "1.2.3.4\n"}) {
        EXPECT_EQ(network.hostNameOf(text), text) << text;
    }
    const std::atomic<bool> notCancelled{false};
    // A zero timeout, or a cancel flag that is already set even with five seconds allowed, gives
    // no name.
    EXPECT_EQ(reverseLookup("127.0.0.1", std::chrono::milliseconds::zero(), notCancelled), std::nullopt);
    const std::atomic<bool> cancelled{true};
    EXPECT_EQ(reverseLookup("127.0.0.1", std::chrono::seconds(5), cancelled), std::nullopt);
}

// A file that cannot grow (as on a full disk): the system's reason comes back.
TEST(CurlNetwork, AFileThatCannotBeWrittenGivesTheSystemsReason) {
    LoopbackHttpServer server;
    server.serve("/ip/", {.body = "203.0.113.7"});
    CurlNetwork network(kTestLimits);
    const TemporaryFile file = newFile();
    DownloadResult result;
    {
        // The size limit stays in force only until the closing brace, so the 11-byte body cannot
        // be written and the limit is lifted before the checks.
        const testing::FileSizeLimit tiny(4);
        result = network.downloadToFile(server.address("/ip/"), file.descriptor());
    }
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().error, NetworkError::FileNotWritten);
    // The reason must be EFBIG in the generic category, telling a write failure from a server
    // failure.
    EXPECT_EQ(result.error().reason, std::error_code(EFBIG, std::generic_category()));
}

// cancel() from another thread ends a transfer at once, the server dripping its
// reply or silent, and every later call fails at once until a command begins.
TEST(CurlNetwork, CancelAbortsTheTransferUnderWayAndRefusesTheCallsAfterIt) {
    LoopbackHttpServer server;
    // The body of 60 bytes drips out over time, so without a cancel the download would run close
    // to a minute.
    server.serve("/drip", {.body = std::string(60, '1'), .dripEvery = std::chrono::seconds(1)});
    server.neverAnswer("/silent");
    server.serve("/ip/", {.body = "203.0.113.7"});
    NetworkLimits limits = kTestLimits;
    limits.download = std::chrono::seconds(60);
    CurlNetwork network(limits);
    for (const std::string path : {"/drip", "/silent"}) {
        // A new command is begun each round, because a cancel keeps later calls failing until one
        // begins.
        network.beginCommand();
        const TemporaryFile file = newFile();
        std::thread canceller([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            network.cancel();
        });
        // Without the cancel this would take a minute: the test's own time shows a failure.
        EXPECT_FALSE(network.downloadToFile(server.address(path), file.descriptor())) << path;
        // The thread is joined before the next calls, so the cancel has certainly happened by
        // then.
        canceller.join();
        const int requestsBefore = server.requests();
        EXPECT_FALSE(network.canConnect(server.address("/ip/")));
        EXPECT_FALSE(network.downloadToFile(server.address("/ip/"), file.descriptor()));
        EXPECT_EQ(network.hostNameOf("127.0.0.1"), "127.0.0.1") << "no resolver asked once cancelled";
        // No request may reach the server between the cancel and the end of the command.
        EXPECT_EQ(server.requests(), requestsBefore) << "nothing asked once cancelled";
        network.endCommand();
    }
    network.beginCommand();
    // Beginning a command clears the cancel, so this probe connects again.
    EXPECT_TRUE(network.canConnect(server.address("/ip/"))) << "a new command is not cancelled";
    network.endCommand();
}

}  // namespace
}  // namespace miravel::platform
