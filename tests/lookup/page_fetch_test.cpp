/*
 * Tests PageFetch, which downloads an address from a loopback HTTP server into a temporary file
 * under a scratch folder and hands back the reply as text. The fixture routes one shared EventLog
 * through a logging network and a recording window, so each test can check the exact order of
 * pointer changes, yields and downloads. testing::fetchNow turns a failed result into a recorded
 * message box, while calling fetch directly gives the typed PageResult error. Almost every test
 * ends by requiring the scratch folder to be empty, so a temporary file must never outlive a
 * fetch, whether it succeeds or fails.
 */
#include "lookup/page_fetch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <unistd.h>

#include "lookup_test_support.h"
#include "support/file_size_limit.h"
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
    // Members are built in declaration order, so log, scratch, curl_ and calls_ already exist when
    // network_, window_ and fetch_ take them by reference; moving these fields around would pass
    // unbuilt objects to these constructors.
    PageFetchTest() : network_(curl_, log), window_(log), fetch_(window_, calls_, scratch.path()) {}

    // Passes boxes to fetchNow, so a failure shows up in boxes.shown while the text that came back
    // is returned; an empty string is the result of every failure tested below.
    std::string fetch(const std::string& path) { return testing::fetchNow(fetch_, boxes, server.address(path)); }
    void expectPointerBusyOnlyAroundTheDownload(const std::string& path) {
        // Exactly four entries: busy, one yield, a single download of this address, then default.
        // A second download, a missing yield or a pointer left busy all fail this comparison.
        const EventLog expected{"busy", "yield", "download " + server.address(path), "default"};
        EXPECT_EQ(log, expected);
    }

    LoopbackHttpServer server;
    testing::MessageBoxRecorder boxes;
    testing::ScratchFolder scratch;
    EventLog log;
    // kShortLimits also sets maxReplyBytes, which the /huge case exceeds by one byte.
    platform::CurlNetwork curl_{testing::kShortLimits};
    testing::LoggingNetwork network_;
    platform::DirectNetworkCalls calls_{network_};
    testing::RecordingWindow window_;
    // Declared last because it takes window_, calls_ and the scratch path, so all three must
    // already be built.
    PageFetch fetch_;
};

TEST_F(PageFetchTest, ReturnsTheWholeReplyAndLeavesNoFileBehind) {
    // Leading spaces, a CRLF, a non-ASCII letter and two trailing newlines must all survive, so
    // the fetch neither trims nor splits the reply.
    const std::string reply = "  203.0.113.7 \r\nsegunda línea\n\n";
    server.serve("/ip/", {.body = reply});
    bool namelessWhileWritten = false;
    // The hook runs with the file's descriptor after the body is written; an empty scratch folder
    // at that moment shows the file already has no name, rather than being removed only at the
    // end.
    network_.afterDownload = [&](int) { namelessWhileWritten = scratch.isEmpty(); };
    EXPECT_EQ(fetch("/ip/"), reply);
    EXPECT_TRUE(namelessWhileWritten) << "the file has no name from the moment it is created";
    EXPECT_TRUE(boxes.shown.empty());
    expectPointerBusyOnlyAroundTheDownload("/ip/");
    EXPECT_TRUE(scratch.isEmpty());
}

TEST_F(PageFetchTest, EveryFailedDownloadIsReportedOnceAndGivesNothing) {
    server.serve("/missing", {.status = 404, .body = "no"});
    server.serve("/broken", {.status = 500, .body = "<html>error</html>"});
    server.serve("/huge", {.body = std::string(testing::kShortLimits.maxReplyBytes + 1, '1')});
    server.neverAnswer("/silent");
    // Each path is checked alone: the log and the boxes are cleared first, so a single offline box
    // and one busy-to-default cycle are required for a 404, a 500, a reply one byte over the limit
    // and a server that never answers.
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
    // A port with nothing listening yields a refused connection rather than an HTTP status, and it
    // still has to give the same offline box as a failed download.
    const std::string closed = "http://127.0.0.1:" + std::to_string(testing::closedLoopbackPort()) + "/ip/";
    EXPECT_EQ(testing::fetchNow(fetch_, boxes, closed), "");
    EXPECT_EQ(boxes.shown, std::vector<Shown>{kOfflineBox});
    // Only the last entry is checked: whatever happened before, the pointer ends at default.
    EXPECT_EQ(log.back(), "default");
}

// For as long as it lives, file permissions are checked on this thread as for
// an ordinary user, so a read-only folder is read-only to a test run as root.
class OrdinaryFileUser {
public:
    // Only when the effective user is root are the filesystem ids switched; setfsuid and setfsgid
    // return the previous ids, which are kept for the destructor. They affect permission checks on
    // this thread alone.
    OrdinaryFileUser()
        : root_(::geteuid() == 0),
          previousUser_(root_ ? ::setfsuid(kNobody) : -1),
          previousGroup_(root_ ? ::setfsgid(kNobody) : -1) {}
    // Restores in the reverse order of the constructor: group first, then user. When not root
    // nothing was changed, and the stored -1 values are never used.
    ~OrdinaryFileUser() {
        if (!root_) return;
        ::setfsgid(static_cast<gid_t>(previousGroup_));
        ::setfsuid(static_cast<uid_t>(previousUser_));
    }

private:
    static constexpr unsigned kNobody = 65534;
    bool root_;
    int previousUser_;
    int previousGroup_;
};

// The temporary file cannot be created, or cannot be written: the message
// blames this computer, with the system's reason, never the server.
TEST_F(PageFetchTest, ATemporaryFileThatCannotBeCreatedOrWrittenIsNamedAsALocalFault) {
    server.serve("/ip/", {.body = "203.0.113.7"});
    using std::filesystem::perms;
    // No write bit for anyone, so creating a file inside fails with EACCES once OrdinaryFileUser
    // stops root from bypassing the check.
    const perms readAndPass = perms::owner_read | perms::owner_exec | perms::others_read | perms::others_exec;
    // An ordinary user may pass through the scratch folder to the two below.
    std::filesystem::permissions(scratch.path(), perms::others_read | perms::others_exec,
                                 std::filesystem::perm_options::add);
    const std::filesystem::path readOnly = scratch.path() / "solo-lectura";
    std::filesystem::create_directory(readOnly);
    std::filesystem::permissions(readOnly, readAndPass);
    // Never created, so creating a file in it fails with ENOENT.
    const std::filesystem::path missing = scratch.path() / "no-existe";
    struct Row {
        std::filesystem::path folder;
        int number;
    };
    // Each row pairs a folder with the errno the fetch must report for it.
    for (const Row& row : {Row{readOnly, EACCES}, Row{missing, ENOENT}}) {
        boxes.shown.clear();
        log.clear();
        // A separate PageFetch aimed at the row's folder, leaving the fixture's fetch_ and the
        // scratch folder untouched.
        PageFetch local(window_, calls_, row.folder);
        {
            const OrdinaryFileUser user;
            EXPECT_EQ(testing::fetchNow(local, boxes, server.address("/ip/")), "");
        }
        // The text names the folder and the system's reason for the errno; the title carries the
        // errno number. For EACCES the title is "Error # 13".
        const Shown expected{"Descripción: No se pudo crear el archivo temporal en " + row.folder.string() + ": " +
                                 (row.number == EACCES ? "Permiso denegado" : "No se encontró el archivo"),
                             {platform::MessageIcon::Critical},
                             "Error # " + std::to_string(row.number)};
        EXPECT_EQ(boxes.shown, std::vector<Shown>{expected});
        // No download appears in the log, because the file is created before anything is
        // requested.
        EXPECT_EQ(log, (EventLog{"busy", "yield", "default"})) << "no download without a file";
        // Confirms the server was never contacted, not just that the reply was discarded.
        EXPECT_EQ(server.requests(), 0);
    }
    EXPECT_TRUE(std::filesystem::is_empty(readOnly));
    EXPECT_FALSE(std::filesystem::exists(missing));
    std::filesystem::remove(readOnly);

    // A file that cannot grow (as on a full disk): the write fails, the file goes.
    boxes.shown.clear();
    {
        // Caps how large a file may grow to 4 bytes while it lives, so writing the 11-byte body
        // fails with EFBIG.
        const testing::FileSizeLimit tiny(4);
        EXPECT_EQ(fetch("/ip/"), "");
    }
    ASSERT_EQ(boxes.shown.size(), 1u);
    // Only the start is matched, since the file's own name inside the scratch folder is not known
    // in advance.
    EXPECT_TRUE(boxes.shown[0].text.starts_with("Descripción: No se pudo escribir el archivo temporal " +
                                                scratch.path().string()))
        << boxes.shown[0].text;
    EXPECT_TRUE(boxes.shown[0].text.ends_with(": Archivo demasiado grande")) << boxes.shown[0].text;
    EXPECT_EQ(boxes.shown[0].title, "Error # " + std::to_string(EFBIG));
    EXPECT_TRUE(scratch.isEmpty());
}

TEST_F(PageFetchTest, AFileThatCannotBeReadShowsTheErrorPairAndIsNotLeftBehind) {
    server.serve("/ip/", {.body = "203.0.113.7"});
    // dup2 puts a directory descriptor in the file's slot, so the fetch's later read of that
    // descriptor fails even though the download succeeded.
    network_.afterDownload = [this](int file) {
        // A folder in the file's place: there, but not readable as a file.
        const int folder = ::open(scratch.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::dup2(folder, file);
        ::close(folder);
    };
    EXPECT_EQ(fetch("/ip/"), "");
    ASSERT_EQ(boxes.shown.size(), 1u);
    // Only the prefixes are pinned, because the exact errno from reading a directory is left to
    // the system.
    EXPECT_TRUE(boxes.shown[0].text.starts_with("Descripción: "));
    EXPECT_TRUE(boxes.shown[0].title.starts_with("Error # "));
    EXPECT_EQ(boxes.shown[0].style, platform::MessageStyle{platform::MessageIcon::Critical});
    expectPointerBusyOnlyAroundTheDownload("/ip/");
    EXPECT_TRUE(scratch.isEmpty());
}

// The fetch shows nothing itself: it hands back why it failed, and the
// command that asked chooses what to tell the user.
TEST_F(PageFetchTest, FailuresComeBackTypedWithoutABox) {
    server.serve("/missing", {.status = 404, .body = "no"});
    PageResult result;
    fetch_.fetch(server.address("/missing"), [&](PageResult page) { result = std::move(page); });
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().error, FetchError::ServerOffline);

    const std::filesystem::path missing = scratch.path() / "no-existe";
    PageFetch local(window_, calls_, missing);
    local.fetch(server.address("/missing"), [&](PageResult page) { result = std::move(page); });
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().error, FetchError::TemporaryFileNotCreated);
    EXPECT_EQ(result.error().reason, std::error_code(ENOENT, std::generic_category()));
    EXPECT_EQ(result.error().place, missing.string());

    // A text value, so only this third fetch can turn it back into an error.
    result = "(nothing yet)";
    {
        const testing::FileSizeLimit tiny(4);
        server.serve("/ip/", {.body = "203.0.113.7"});
        fetch_.fetch(server.address("/ip/"), [&](PageResult page) { result = std::move(page); });
    }
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().error, FetchError::TemporaryFileNotWritten);
    EXPECT_EQ(result.error().reason, std::error_code(EFBIG, std::generic_category()));
    EXPECT_TRUE(result.error().place.starts_with(scratch.path().string())) << result.error().place;
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(PageFetchTest, BytesThatAreNotUtf8ArriveAsLatin1Characters) {
    // 0xE9 is not valid UTF-8 and becomes the two bytes C3 A9; the NUL is kept, which makes the
    // result 6 bytes.
    server.serve("/ip/", {.body = std::string("caf\xe9\0", 5)});
    EXPECT_EQ(fetch("/ip/"), std::string("caf\xc3\xa9\0", 6));
}

}  // namespace
}  // namespace miravel::lookup
