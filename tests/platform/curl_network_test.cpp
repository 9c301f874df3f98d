#include "platform/network.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <set>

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

std::string contentOf(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

TEST(CurlNetwork, ProbeConnectsOnlyWhereSomethingListens) {
    LoopbackHttpServer server;
    CurlNetwork network(kTestLimits);
    EXPECT_TRUE(network.canConnect(server.address("/ip/")));
    EXPECT_EQ(server.connections(), 1);
    EXPECT_EQ(server.requests(), 0) << "a probe only connects";
    const std::string closed = "http://127.0.0.1:" + std::to_string(testing::closedLoopbackPort()) + "/ip/";
    EXPECT_FALSE(network.canConnect(closed));
    EXPECT_FALSE(network.canConnect("ftp://127.0.0.1:" + std::to_string(server.port()) + "/"));
    EXPECT_FALSE(network.canConnect("not an address"));
}

TEST(CurlNetwork, DownloadWritesTheReplyBytesAndFailsOnBadOutcomes) {
    LoopbackHttpServer server;
    const std::string binary("a\0b\r\n\xff\xfe ", 8);
    server.serve("/ok", {.body = binary});
    server.serve("/empty", {.body = ""});
    server.serve("/largest", {.body = std::string(kTestLimits.maxReplyBytes, 'x')});
    server.serve("/too-large", {.body = std::string(kTestLimits.maxReplyBytes + 1, 'x')});
    server.serve("/largest-chunked", {.body = std::string(kTestLimits.maxReplyBytes, 'y'), .chunked = true});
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
        std::error_code error;
        auto file = TemporaryFile::create(TemporaryFile::userFolder(), error);
        ASSERT_TRUE(file);
        const DownloadResult result = network.downloadToFile(server.address(row.path), file->path());
        EXPECT_EQ(result.succeeded, row.succeeds) << row.path;
        EXPECT_EQ(result.fileError, 0) << "the server's fault, not the file's: " << row.path;
        if (row.succeeds) {
            EXPECT_EQ(contentOf(file->path()), row.content) << row.path;
        }
    }
}

TEST(CurlNetwork, DownloadNeverCreatesAFileNorFollowsALink) {
    LoopbackHttpServer server;
    server.serve("/ok", {.body = "planted?"});
    CurlNetwork network(kTestLimits);
    std::error_code error;
    auto folder = TemporaryFile::create(TemporaryFile::userFolder(), error);
    ASSERT_TRUE(folder);
    const std::filesystem::path absent = folder->path().string() + ".absent";
    EXPECT_EQ(network.downloadToFile(server.address("/ok"), absent).fileError, ENOENT);
    EXPECT_FALSE(std::filesystem::exists(absent));

    const std::filesystem::path link = folder->path().string() + ".link";
    std::filesystem::create_symlink(folder->path(), link);
    EXPECT_EQ(network.downloadToFile(server.address("/ok"), link).fileError, ELOOP);
    EXPECT_EQ(contentOf(folder->path()), "");
    std::filesystem::remove(link);
    EXPECT_EQ(server.requests(), 0) << "no request without a file to write";
}

TEST(TemporaryFile, IsPrivateUniqueAndRemovedAtTheEndOfItsScope) {
    std::set<std::filesystem::path> seen;
    for (int i = 0; i < 3; ++i) {
        std::error_code error;
        auto file = TemporaryFile::create(TemporaryFile::userFolder(), error);
        ASSERT_TRUE(file);
        EXPECT_FALSE(error);
        const std::filesystem::path path = file->path();
        struct stat status {};
        ASSERT_EQ(::stat(path.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0600u);
        EXPECT_TRUE(seen.insert(path).second);
        file.reset();
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    std::error_code error;
    EXPECT_FALSE(TemporaryFile::create("/nonexistent-folder-for-miravel", error));
    EXPECT_EQ(error.value(), ENOENT);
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
    limits.command = std::chrono::milliseconds(300);
    CurlNetwork network(limits);
    std::error_code error;
    auto file = TemporaryFile::create(TemporaryFile::userFolder(), error);
    ASSERT_TRUE(file);

    network.beginCommand();
    EXPECT_FALSE(network.downloadToFile(server.address("/silent"), file->path()).succeeded)
        << "cut off by the command's time, well before the download's own limit";
    EXPECT_EQ(server.connections(), 1);
    network.beginCommand();
    EXPECT_FALSE(network.canConnect(server.address("/ip/")));
    EXPECT_FALSE(network.downloadToFile(server.address("/ip/"), file->path()).succeeded);
    EXPECT_EQ(network.hostNameOf("127.0.0.1"), "127.0.0.1") << "no time left to ask the resolver";
    network.endCommand();
    EXPECT_FALSE(network.canConnect(server.address("/ip/"))) << "the inner command shared the outer one's time";
    EXPECT_EQ(server.connections(), 1) << "nothing contacted once the time was spent";
    network.endCommand();

    EXPECT_TRUE(network.canConnect(server.address("/ip/"))) << "outside a command, only each call's own limit";
    network.beginCommand();
    EXPECT_TRUE(network.downloadToFile(server.address("/ip/"), file->path()).succeeded);
    network.endCommand();
    EXPECT_EQ(contentOf(file->path()), "203.0.113.7");
}

TEST(CurlNetwork, HostNameOfAnAddressComesFromTheSystemsResolver) {
    CurlNetwork network(kTestLimits);
    EXPECT_EQ(network.hostNameOf("127.0.0.1"), "localhost");
    // Not an address: nothing is asked, the text comes back as it was.
    for (const std::string text : {"", "localhost", "127.0.0.1.5", "::1", "127.0.0.1 ", "1.2.3.4\n"}) {
        EXPECT_EQ(network.hostNameOf(text), text) << text;
    }
    EXPECT_EQ(reverseLookup("127.0.0.1", std::chrono::milliseconds::zero()), std::nullopt);
}

// A file that cannot grow (as on a full disk): the system's reason comes back.
TEST(CurlNetwork, AFileThatCannotBeWrittenGivesTheSystemsReason) {
    LoopbackHttpServer server;
    server.serve("/ip/", {.body = "203.0.113.7"});
    CurlNetwork network(kTestLimits);
    std::error_code error;
    auto file = TemporaryFile::create(TemporaryFile::userFolder(), error);
    ASSERT_TRUE(file);
    DownloadResult result;
    {
        const testing::FileSizeLimit tiny(4);
        result = network.downloadToFile(server.address("/ip/"), file->path());
    }
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.fileError, EFBIG);
}

}  // namespace
}  // namespace miravel::platform
