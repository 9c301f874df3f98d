#include "lookup/page_fetch.h"

#include <gtest/gtest.h>

#include "lookup_test_support.h"
#include "support/loopback_http_server.h"
#include "support/message_box_recorder.h"

namespace miravel::lookup {
namespace {

using testing::EventLog;
using testing::LoopbackHttpServer;
using Shown = testing::MessageBoxRecorder::Shown;

using testing::kOfflineBox;

class PageFetchTest : public ::testing::Test {
protected:
    PageFetchTest() : network_(curl_, log), window_(log), fetch_(window_, network_, scratch.path()) {}

    std::string fetch(const std::string& path) { return fetch_.GetPage(server.address(path)); }
    void expectPointerBusyOnlyAroundTheDownload(const std::string& path) {
        const EventLog expected{"busy", "yield", "download " + server.address(path), "default"};
        EXPECT_EQ(log, expected);
    }

    LoopbackHttpServer server;
    testing::MessageBoxRecorder boxes;
    testing::ScratchFolder scratch;
    EventLog log;
    platform::CurlNetwork curl_{testing::kShortLimits};
    testing::LoggingNetwork network_;
    testing::RecordingWindow window_;
    PageFetch fetch_;
};

TEST_F(PageFetchTest, ReturnsTheWholeReplyAndLeavesNoFileBehind) {
    const std::string reply = "  203.0.113.7 \r\nsegunda línea\n\n";
    server.serve("/ip/", {.body = reply});
    EXPECT_EQ(fetch("/ip/"), reply);
    EXPECT_TRUE(boxes.shown.empty());
    expectPointerBusyOnlyAroundTheDownload("/ip/");
    EXPECT_TRUE(scratch.isEmpty());
}

TEST_F(PageFetchTest, EveryFailedDownloadIsReportedOnceAndGivesNothing) {
    server.serve("/missing", {.status = 404, .body = "no"});
    server.serve("/broken", {.status = 500, .body = "<html>error</html>"});
    server.serve("/huge", {.body = std::string(testing::kShortLimits.maxReplyBytes + 1, '1')});
    server.neverAnswer("/silent");
    for (const std::string path : {"/missing", "/broken", "/huge", "/silent"}) {
        log.clear();
        boxes.shown.clear();
        EXPECT_EQ(fetch(path), "") << path;
        EXPECT_EQ(boxes.shown, std::vector<Shown>{kOfflineBox}) << path;
        expectPointerBusyOnlyAroundTheDownload(path);
        EXPECT_TRUE(scratch.isEmpty()) << path;
    }
}

TEST_F(PageFetchTest, NothingListeningIsReportedLikeAnyFailedDownload) {
    const std::string closed = "http://127.0.0.1:" + std::to_string(testing::closedLoopbackPort()) + "/ip/";
    EXPECT_EQ(fetch_.GetPage(closed), "");
    EXPECT_EQ(boxes.shown, std::vector<Shown>{kOfflineBox});
    EXPECT_EQ(log.back(), "default");
}

TEST_F(PageFetchTest, AFolderThatCannotHoldTheFileIsAFailedDownload) {
    server.serve("/ip/", {.body = "203.0.113.7"});
    PageFetch nowhere(window_, network_, scratch.path() / "absent");
    EXPECT_EQ(nowhere.GetPage(server.address("/ip/")), "");
    EXPECT_EQ(boxes.shown, std::vector<Shown>{kOfflineBox});
    EXPECT_EQ(log, (EventLog{"busy", "yield", "default"}));
}

TEST_F(PageFetchTest, AFileThatCannotBeReadShowsTheErrorPairAndIsNotLeftBehind) {
    server.serve("/ip/", {.body = "203.0.113.7"});
    network_.afterDownload = [](const std::filesystem::path& file) {
        std::filesystem::remove(file);
        std::filesystem::create_directory(file);  // there, but not readable as a file
    };
    EXPECT_EQ(fetch("/ip/"), "");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].text.starts_with("Descripción: "));
    EXPECT_TRUE(boxes.shown[0].title.starts_with("Error # "));
    EXPECT_EQ(boxes.shown[0].flags, 0x10u);
    expectPointerBusyOnlyAroundTheDownload("/ip/");
    EXPECT_TRUE(scratch.isEmpty());
}

TEST_F(PageFetchTest, BytesThatAreNotUtf8ArriveAsLatin1Characters) {
    server.serve("/ip/", {.body = std::string("caf\xe9\0", 5)});
    EXPECT_EQ(fetch("/ip/"), std::string("caf\xc3\xa9\0", 6));
}

}  // namespace
}  // namespace miravel::lookup
