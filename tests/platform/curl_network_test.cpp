#include "platform/network.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <set>

#include "support/loopback_http_server.h"
#include "platform/temporary_file.h"

namespace miravel::platform {
namespace {

using testing::LoopbackHttpServer;

// Short limits keep the silent-server cases quick; nothing measures time.
constexpr NetworkLimits kTestLimits{
    .connect = std::chrono::milliseconds(2000),
    .download = std::chrono::milliseconds(300),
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
        auto file = TemporaryFile::create(TemporaryFile::userFolder());
        ASSERT_TRUE(file);
        EXPECT_EQ(network.downloadToFile(server.address(row.path), file->path()), row.succeeds) << row.path;
        if (row.succeeds) {
            EXPECT_EQ(contentOf(file->path()), row.content) << row.path;
        }
    }
}

TEST(CurlNetwork, DownloadNeverCreatesAFileNorFollowsALink) {
    LoopbackHttpServer server;
    server.serve("/ok", {.body = "planted?"});
    CurlNetwork network(kTestLimits);
    auto folder = TemporaryFile::create(TemporaryFile::userFolder());
    ASSERT_TRUE(folder);
    const std::filesystem::path absent = folder->path().string() + ".absent";
    EXPECT_FALSE(network.downloadToFile(server.address("/ok"), absent));
    EXPECT_FALSE(std::filesystem::exists(absent));

    const std::filesystem::path link = folder->path().string() + ".link";
    std::filesystem::create_symlink(folder->path(), link);
    EXPECT_FALSE(network.downloadToFile(server.address("/ok"), link));
    EXPECT_EQ(contentOf(folder->path()), "");
    std::filesystem::remove(link);
}

TEST(TemporaryFile, IsPrivateUniqueAndRemovedAtTheEndOfItsScope) {
    std::set<std::filesystem::path> seen;
    for (int i = 0; i < 3; ++i) {
        auto file = TemporaryFile::create(TemporaryFile::userFolder());
        ASSERT_TRUE(file);
        const std::filesystem::path path = file->path();
        struct stat status{};
        ASSERT_EQ(::stat(path.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0600u);
        EXPECT_TRUE(seen.insert(path).second);
        file.reset();
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    EXPECT_FALSE(TemporaryFile::create("/nonexistent-folder-for-miravel"));
}

}  // namespace
}  // namespace miravel::platform
