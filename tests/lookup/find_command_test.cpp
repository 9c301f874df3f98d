/*
 * Runs the find-my-address command against loopback HTTP servers and test doubles. It checks which
 * server answers each query, what lands in the address and host-name fields, which boxes appear,
 * and that no scratch files remain. The fixture wraps a curl network with short limits in a
 * logging network. That wrapper and the recording window share one event log, whose entries show
 * probes, downloads, reverse lookups and pointer changes. Each query probes its primary and then
 * its mirror, and downloads only from the first one that answers. Later tests cover the command's
 * time limit, one run at a time through FindCommand with hand-answered calls, cancellation, and
 * endpoint settings.
 */
#include "lookup/find_command.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "ip_service.h"
#include "lookup/page_text.h"
#include "lookup_test_support.h"
#include "support/loopback_http_server.h"
#include "support/message_box_recorder.h"

namespace miravel::lookup {
namespace {

using testing::EventLog;
using testing::LoopbackHttpServer;
using Shown = testing::MessageBoxRecorder::Shown;

using testing::kOfflineBox;
// The host-name prompt that the fields double puts back when the address is written.
constexpr const char* kPrompt = testing::PlainFields::kPrompt;

// A loopback address with nothing listening, so a probe there fails at once.
std::string closedBase() { return "http://127.0.0.1:" + std::to_string(testing::closedLoopbackPort()); }

class FindCommandTest : public ::testing::Test {
protected:
    // Members are initialized in declaration order: curl_, network_, calls_ and window_ are all
    // declared before pages_, which is built from them. The starting values let tests see whether
    // anything was written.
    FindCommandTest() : network_(curl_, log), window_(log), pages_(window_, calls_, scratch.path()) {
        fields.ip = "10.0.0.1";
        fields.hostName = "antes";
    }

    void answer(LoopbackHttpServer& server, const std::string& address, const std::string& hostName) {
        server.serve("/ip/", {.body = address});
        server.serve("/ip/HostName.php", {.body = hostName});
    }
    // The command with both primary names on one server, as the tests host it.
    void find(const std::string& primaryBase, const std::string& mirrorBase) {
        // The arguments are the address primary, the host-name primary and the mirror base; here
        // both primaries point at the same server.
        findMyAddress(fields, calls_, pages_, boxes, ipServiceEndpoints(primaryBase, primaryBase, mirrorBase));
    }

    LoopbackHttpServer primary;
    LoopbackHttpServer mirror;
    testing::MessageBoxRecorder boxes;
    testing::ScratchFolder scratch;
    EventLog log;
    // Short limits keep timeouts brief, so a server that never answers fails quickly.
    platform::CurlNetwork curl_{testing::kShortLimits};
    testing::LoggingNetwork network_;
    platform::DirectNetworkCalls calls_{network_};
    testing::RecordingWindow window_;
    PageFetch pages_;
    testing::PlainFields fields;
};

// One request per path on the primary and no connection at all to the mirror. The empty scratch
// folder shows that the download files were removed.
TEST_F(FindCommandTest, AReachablePrimaryAnswersBothQueriesAndTheMirrorIsNeverContacted) {
    answer(primary, "198.51.100.1", "primario.example");
    answer(mirror, "203.0.113.9", "espejo.example");
    find(primary.address(), mirror.address());
    EXPECT_EQ(fields.ip, "198.51.100.1");
    EXPECT_EQ(fields.hostName, "primario.example");
    EXPECT_EQ(primary.requests("/ip/"), 1);
    EXPECT_EQ(primary.requests("/ip/HostName.php"), 1);
    EXPECT_EQ(mirror.connections(), 0);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(scratch.isEmpty());
}

TEST_F(FindCommandTest, WithNothingListeningOnThePrimaryBothAnswersComeFromTheMirror) {
    answer(mirror, "203.0.113.9", "espejo.example");
    const std::string closed = closedBase();
    find(closed, mirror.address());
    EXPECT_EQ(fields.ip, "203.0.113.9");
    EXPECT_EQ(fields.hostName, "espejo.example");
    EXPECT_EQ(mirror.requests("/ip/"), 1);
    EXPECT_EQ(mirror.requests("/ip/HostName.php"), 1);
    // For each query the primary probe fails and the mirror is probed next. The busy pointer, a
    // yield and the download follow, and then the default pointer returns. The address query
    // finishes before the host-name query starts.
    const EventLog expected{
        "probe " + closed + "/ip/",
        "probe " + mirror.address("/ip/"),
        "busy",
        "yield",
        "download " + mirror.address("/ip/"),
        "default",
        "probe " + closed + "/ip/HostName.php",
        "probe " + mirror.address("/ip/HostName.php"),
        "busy",
        "yield",
        "download " + mirror.address("/ip/HostName.php"),
        "default",
    };
    EXPECT_EQ(log, expected);
}

TEST_F(FindCommandTest, EachQueryChoosesItsServerByItself) {
    answer(mirror, "203.0.113.9", "espejo.example");
    primary.serve("/ip/HostName.php", {.body = "primario.example"});
    // The address primary is closed and the host-name primary is live, so the address comes from
    // the mirror and the host name from the primary.
    const auto endpoints = ipServiceEndpoints(closedBase(), primary.address(), mirror.address());
    findMyAddress(fields, calls_, pages_, boxes, endpoints);
    EXPECT_EQ(fields.ip, "203.0.113.9");
    EXPECT_EQ(fields.hostName, "primario.example");
    EXPECT_EQ(mirror.requests("/ip/HostName.php"), 0);
}

TEST_F(FindCommandTest, ADownloadFailingOnAReachablePrimaryEmptiesTheFieldAndSkipsTheMirror) {
    // A reachable server answering 404 or 500 counts as a failed download: the field is emptied,
    // one offline box is shown per query, and the mirror is never tried.
    for (const int status : {404, 500}) {
        boxes.shown.clear();
        fields.ip = "10.0.0.1";
        primary.serve("/ip/", {.status = status, .body = "fallo"});
        primary.serve("/ip/HostName.php", {.status = status, .body = "fallo"});
        answer(mirror, "203.0.113.9", "espejo.example");
        find(primary.address(), mirror.address());
        EXPECT_EQ(fields.ip, "") << status;
        EXPECT_EQ(fields.hostName, "") << status;
        EXPECT_EQ(boxes.shown, (std::vector<Shown>{kOfflineBox, kOfflineBox})) << "one message per query, " << status;
        EXPECT_EQ(mirror.connections(), 0) << status;
        EXPECT_TRUE(scratch.isEmpty());
    }
}

TEST_F(FindCommandTest, AServerThatNeverAnswersEndsInTheMessageNotInAHang) {
    // The address download runs into the short download limit and fails with one box. The
    // host-name query still runs afterwards.
    primary.neverAnswer("/ip/");
    primary.serve("/ip/HostName.php", {.body = "primario.example"});
    find(primary.address(), mirror.address());
    EXPECT_EQ(boxes.shown, std::vector<Shown>{kOfflineBox});
    EXPECT_EQ(fields.ip, "");
    EXPECT_EQ(fields.hostName, "primario.example");
}

TEST_F(FindCommandTest, WithNoServerAtAllNothingIsShownAndNothingChanges) {
    // With every server closed there are four failed probes, two per query. There is no download,
    // no field write, no box and no busy pointer.
    find(closedBase(), closedBase());
    EXPECT_EQ(fields.ip, "10.0.0.1");
    EXPECT_EQ(fields.hostName, "antes");
    EXPECT_EQ(fields.ipWrites, 0);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& e) { return e.starts_with("probe "); }), 4);
    EXPECT_EQ(std::count(log.begin(), log.end(), "busy"), 0) << "the busy pointer shows only during downloads";
}

TEST_F(FindCommandTest, TheHostNameWrittenSecondIsTheOneThatStays) {
    answer(primary, "198.51.100.1", "primario.example");
    find(primary.address(), mirror.address());
    // ipWrites counts writes to the address field. The address write puts the prompt back in the
    // host-name field, and the host-name reply written after it replaces that prompt.
    EXPECT_EQ(fields.ipWrites, 1);
    EXPECT_EQ(fields.hostName, "primario.example");

    // When neither host-name server answers, the prompt put back by the
    // address write stays.
    primary.serve("/ip/HostName.php", {.body = "otro"});
    // Both host-name endpoints are closed, so the "otro" now served on the primary is never
    // fetched and the prompt stays.
    findMyAddress(fields, calls_, pages_, boxes, ipServiceEndpoints(primary.address(), closedBase(), closedBase()));
    EXPECT_EQ(fields.hostName, kPrompt);
}

// Each reply as both fields show it.
TEST_F(FindCommandTest, RepliesAreTrimmedOfBlanksAndHtmlPagesShowSinServidor) {
    // The rows show the trimming rules: spaces, CR and LF are stripped from the end, and spaces
    // from the front, but not a leading tab or newline. A trimmed reply that starts with the HTML
    // marks in exactly that letter case shows Sin Servidor.
    struct Row {
        std::string reply;
        std::string shown;
    };
    const Row rows[] = {
        {"198.51.100.1", "198.51.100.1"},
        {"   198.51.100.1  ", "198.51.100.1"},
        {"198.51.100.1\n", "198.51.100.1"},  // the line end a service puts after its answer
        {"198.51.100.1\r\n  ", "198.51.100.1"},
        {"198.51.100.1 \n\n", "198.51.100.1"},
        {"\n", ""},
        {"\t198.51.100.1", "\t198.51.100.1"},  // a tab is not a blank
        {"\n198.51.100.1", "\n198.51.100.1"},  // nor is a line break in front
        {"uno\ndos\ntres\n", "uno\ndos\ntres"},
        {"     ", ""},
        {"", ""},
        {"<html><body>portal</body></html>", "Sin Servidor"},
        {"<!DOCTYPE html>\n<html></html>", "Sin Servidor"},
        {"  <html>", "Sin Servidor"},  // the test looks at the trimmed text
        {"<html>", "Sin Servidor"},
        {"<HTML><BODY>", "<HTML><BODY>"},  // letter case counts
        {"<!doctype html>", "<!doctype html>"},
        {"<html", "<html"},  // shorter than the mark
        {"\n<html>", "\n<html>"},
        {"<html>\r\n", "Sin Servidor"},
        {"no es una dirección", "no es una dirección"},
    };
    for (const Row& row : rows) {
        // The same reply is served for both paths, so both fields must show the same result.
        answer(primary, row.reply, row.reply);
        find(primary.address(), mirror.address());
        EXPECT_EQ(fields.ip, row.shown) << '"' << row.reply << '"';
        EXPECT_EQ(fields.hostName, row.shown) << '"' << row.reply << '"';
    }
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(FindCommandTest, AnyBytesAreWrittenAsTextWithoutHarm) {
    std::string binary;
    for (int byte = 0; byte < 256; ++byte) binary.push_back(static_cast<char>(byte));
    answer(primary, binary, binary);
    find(primary.address(), mirror.address());
    // The expected text comes from pageBytesToText itself, so this row checks that raw bytes are
    // written without a box, not any particular conversion.
    EXPECT_EQ(fields.ip, pageBytesToText(binary));
    EXPECT_TRUE(boxes.shown.empty());

    // A reply above the size limit is a failed download, not a full disk.
    const std::string huge(testing::kShortLimits.maxReplyBytes * 4, '9');
    answer(primary, huge, huge);
    find(primary.address(), mirror.address());
    EXPECT_EQ(fields.ip, "");
    EXPECT_EQ(fields.hostName, "");
    EXPECT_EQ(boxes.shown, (std::vector<Shown>{kOfflineBox, kOfflineBox}));
    EXPECT_TRUE(scratch.isEmpty());
}

TEST_F(FindCommandTest, TheIpServiceAnswersTheCallersAddressAndHostName) {
    ipservice::IpService service({.listenAddress = "127.0.0.1", .port = 0}, [](const std::string& address) {
        return address == "127.0.0.1" ? "equipo.local" : "";
    });
    const int port = service.bind();
    ASSERT_GT(port, 0);
    std::thread serving([&] { service.serve(); });
    while (!service.isServing()) std::this_thread::yield();
    find("http://127.0.0.1:" + std::to_string(port), mirror.address());
    // The service is stopped and its thread joined before the fields are checked.
    service.stop();
    serving.join();
    EXPECT_EQ(fields.ip, "127.0.0.1");
    EXPECT_EQ(fields.hostName, "equipo.local");
    EXPECT_TRUE(boxes.shown.empty());
}

// The host-name mirror left empty: the program's own reverse lookup of the
// address this run wrote, used only when the host-name primary cannot be reached.
TEST_F(FindCommandTest, AnEmptyHostNameMirrorLooksUpTheNameOfTheAddressJustFound) {
    // Each row gives the address reply (nullptr means nothing listens), the host name expected,
    // and whether a reverse lookup was logged. A reverse lookup happens only after a real address
    // has been written.
    struct Row {
        const char* addressReply;  // nullptr: no address server at all
        std::string hostName;
        bool reverseLookup;
    };
    const Row rows[] = {
        {"127.0.0.1\n", "localhost", true},
        {"192.0.2.1", "192.0.2.1", true},  // no name: the address itself, as a host-name service answers
        {"", kPrompt, false},              // nothing found, nothing to look up
        {"<html>", kPrompt, false},
        {"no es una dirección", kPrompt, false},
        {nullptr, "antes", false},
    };
    for (const Row& row : rows) {
        log.clear();
        fields.hostName = "antes";
        if (row.addressReply) primary.serve("/ip/", {.body = row.addressReply});
        const std::string addressServer = row.addressReply ? primary.address() : closedBase();
        // Both host-name servers are closed and the mirror is emptied, so the program's own
        // reverse lookup is the only possible source of a name.
        ServiceEndpoints endpoints = ipServiceEndpoints(addressServer, closedBase(), closedBase());
        endpoints.mirrorHostName = "";
        findMyAddress(fields, calls_, pages_, boxes, endpoints);
        const std::string shown = row.addressReply ? row.addressReply : "(none)";
        // When no address was found, the address write still puts the prompt back; with no server
        // at all, nothing is written and "antes" stays.
        EXPECT_EQ(fields.hostName, row.hostName) << shown;
        const bool looked =
            std::any_of(log.begin(), log.end(), [](const std::string& e) { return e.starts_with("reverse "); });
        EXPECT_EQ(looked, row.reverseLookup) << shown;
    }

    // A reachable host-name primary leaves the reverse lookup alone.
    log.clear();
    // Once the host-name primary is reachable, no reverse lookup of the address just found is
    // made.
    answer(primary, "127.0.0.1", "primario.example");
    ServiceEndpoints endpoints = ipServiceEndpoints(primary.address(), primary.address(), closedBase());
    endpoints.mirrorHostName = "";
    findMyAddress(fields, calls_, pages_, boxes, endpoints);
    EXPECT_EQ(fields.hostName, "primario.example");
    EXPECT_EQ(std::count(log.begin(), log.end(), "reverse 127.0.0.1"), 0);
}

// The command's own limit, shorter than a download's: a server dripping its
// reply takes the whole time, and what is left of the command fails at once
// without contacting anyone.
TEST(FindCommandTime, ADrippingServerUsesUpTheCommandsTimeAndTheRestIsNotAsked) {
    LoopbackHttpServer primary;
    LoopbackHttpServer mirror;
    primary.serve("/ip/", {.body = "198.51.100.1\n", .dripEvery = std::chrono::seconds(1)});
    primary.serve("/ip/HostName.php", {.body = "primario.example"});
    mirror.serve("/ip/HostName.php", {.body = "espejo.example"});
    testing::MessageBoxRecorder boxes;
    testing::ScratchFolder scratch;
    EventLog log;
    testing::RecordingWindow window(log);
    // A 3-second command limit against a reply that drips once a second: the address download uses
    // up the command's time, so it fails with one box.
    platform::CurlNetwork network({.connect = std::chrono::seconds(2),
                                   .download = std::chrono::seconds(60),
                                   .command = std::chrono::seconds(3),
                                   .maxReplyBytes = 4096});
    platform::DirectNetworkCalls calls(network);
    PageFetch pages(window, calls, scratch.path());
    testing::PlainFields fields;
    fields.ip = "10.0.0.1";
    findMyAddress(fields, calls, pages, boxes,
                  ipServiceEndpoints(primary.address(), primary.address(), mirror.address()));
    EXPECT_EQ(boxes.shown, std::vector<Shown>{kOfflineBox});
    EXPECT_EQ(fields.ip, "");
    // The empty address write put the prompt back, and no host-name server was asked after the
    // time ran out.
    EXPECT_EQ(fields.hostName, kPrompt) << "neither host-name server was asked";
    EXPECT_EQ(primary.requests("/ip/HostName.php"), 0);
    EXPECT_EQ(mirror.connections(), 0);
    EXPECT_TRUE(scratch.isEmpty());

    // The next command has its full time again.
    primary.serve("/ip/", {.body = "198.51.100.1\n"});
    // A new command starts with its full limit again, so both queries succeed.
    findMyAddress(fields, calls, pages, boxes,
                  ipServiceEndpoints(primary.address(), primary.address(), mirror.address()));
    EXPECT_EQ(fields.ip, "198.51.100.1");
    EXPECT_EQ(fields.hostName, "primario.example");
}

// A user who takes a while to close each message box.
class SlowReader final : public platform::MessageBoxes {
public:
    // Sleeps 1.5 seconds before calling closed, which is longer than the 1-second command limit.
    // The host name is still fetched afterwards, so time spent in a box is not counted as network
    // time.
    void show(const std::string&, platform::MessageStyle, const std::string&, platform::AfterBox closed) override {
        ++shown;
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        closed();
    }
    int shown = 0;
};

TEST(FindCommandTime, TimeSpentOnAMessageBoxIsNotNetworkTime) {
    LoopbackHttpServer primary;
    primary.serve("/ip/", {.status = 500, .body = "fallo"});
    primary.serve("/ip/HostName.php", {.body = "primario.example"});
    SlowReader reader;
    testing::ScratchFolder scratch;
    EventLog log;
    testing::RecordingWindow window(log);
    platform::CurlNetwork network({.connect = std::chrono::seconds(2),
                                   .download = std::chrono::seconds(2),
                                   .command = std::chrono::seconds(1),
                                   .maxReplyBytes = 4096});
    platform::DirectNetworkCalls calls(network);
    PageFetch pages(window, calls, scratch.path());
    testing::PlainFields fields;
    findMyAddress(fields, calls, pages, reader,
                  ipServiceEndpoints(primary.address(), primary.address(), primary.address()));
    EXPECT_EQ(reader.shown, 1);
    EXPECT_EQ(fields.ip, "");
    EXPECT_EQ(fields.hostName, "primario.example") << "the host name was still asked after the box";
}

// A network whose calls wait until the test answers them, one at a time, as
// the worker's results come back to the window thread.
class PendingCalls final : public platform::NetworkCalls {
public:
    // One queued network call. Exactly one of probed and downloaded is set for a probe or a
    // download, neither is set for a reverse lookup, and file is the descriptor a download writes
    // to.
    struct Call {
        std::string what;
        std::function<void(bool)> probed;
        std::function<void(platform::DownloadResult)> downloaded;
        int file = -1;
    };
    platform::Network& network() override { return network_; }
    void canConnect(const std::string& address, std::function<void(bool)> done) override {
        // Queues the probe instead of answering it, so the command waits until the test calls
        // answer().
        pending.push_back({"probe " + address, std::move(done), {}, -1});
    }
    void downloadToFile(const std::string& address, int file,
                        std::function<void(platform::DownloadResult)> done) override {
        pending.push_back({"download " + address, {}, std::move(done), file});
    }
    // The reverse lookup is queued without its callback, so answering it only removes it from the
    // queue.
    void hostNameOf(const std::string& address, std::function<void(std::string)>) override {
        pending.push_back({"reverse " + address, {}, {}, -1});
    }
    // Answers the oldest call.
    void answer(bool reachable) {
        Call call = std::move(pending.front());
        pending.pop_front();
        if (call.probed) call.probed(reachable);
        if (call.downloaded) {
            if (reachable) (void)::write(call.file, "198.51.100.1", 12);
            call.downloaded(reachable ? platform::DownloadResult{} : std::unexpected(platform::DownloadFailure{}));
        }
    }

    // Counts command starts, ends and cancels, so tests can check that a run opens and closes
    // exactly one command time.
    class CountingNetwork final : public platform::Network {
    public:
        void beginCommand() override { ++begun; }
        void endCommand() override { ++ended; }
        bool canConnect(const std::string&) override { return false; }
        platform::DownloadResult downloadToFile(const std::string&, int) override { return {}; }
        std::string hostNameOf(const std::string& address) override { return address; }
        void cancel() override { ++cancelled; }
        int begun = 0, ended = 0, cancelled = 0;
    };
    CountingNetwork network_;
    std::deque<Call> pending;
};

// What a run needs around it, with the network's answers in the test's hands.
struct PendingRunSetting {
    testing::MessageBoxRecorder boxes;
    testing::ScratchFolder scratch;
    EventLog log;
    // The members are declared in dependency order: window is built from log, and pages from
    // window, calls and scratch.
    testing::RecordingWindow window{log};
    PendingCalls calls;
    PageFetch pages{window, calls, scratch.path()};
    testing::PlainFields fields;
    // These bases are only queued as text by PendingCalls and never contacted.
    ServiceEndpoints endpoints = ipServiceEndpoints("http://a", "http://h", "http://m");
};

// One run at a time: a second start while the first waits for the network is
// refused and asks nothing; the run ends when its last answer comes.
TEST(FindCommandRun, ASecondStartWhileARunWaitsAsksNothing) {
    PendingRunSetting setting;
    // The structured binding names the aggregate's members by reference, in declaration order.
    auto& [boxes, scratch, log, window, calls, pages, fields, endpoints] = setting;
    FindCommand command(fields, calls, pages, boxes, endpoints);
    int ended = 0;
    ASSERT_TRUE(command.start([&] { ++ended; }));
    // A second start while the first run waits for its probe is refused and queues nothing. After
    // the probe is answered, a start with no callback is refused too.
    EXPECT_FALSE(command.start([&] { ++ended; }));
    ASSERT_EQ(calls.pending.size(), 1u) << "the second start asked nothing";
    calls.answer(true);  // address probe
    EXPECT_FALSE(command.start());
    calls.answer(true);  // address download
    EXPECT_EQ(fields.ip, "198.51.100.1");
    // The host-name mirror is not empty, so after the primary probe fails the mirror is probed
    // rather than looked up in reverse, and failing both ends the run.
    calls.answer(false);  // host-name primary probe
    calls.answer(false);  // host-name mirror probe
    EXPECT_TRUE(calls.pending.empty());
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(command.isRunning());
    EXPECT_EQ(calls.network_.begun, 1);
    EXPECT_EQ(calls.network_.ended, 1);
    EXPECT_TRUE(scratch.isEmpty());
}

// Cancelled at any step, a run cancels the network and takes no further step
// when the answer it waited for comes after all: nothing is written or shown.
TEST(FindCommandRun, ACancelledRunTakesNoFurtherStep) {
    // Cancels with 0, 1 or 2 answers already given: before the address probe is answered, after it
    // is answered, or after a failed download.
    for (int answeredBefore = 0; answeredBefore < 3; ++answeredBefore) {
        PendingRunSetting setting;
        auto& [boxes, scratch, log, window, calls, pages, fields, endpoints] = setting;
        fields.ip = "10.0.0.1";
        int ended = 0;
        {
            FindCommand command(fields, calls, pages, boxes, endpoints);
            ASSERT_TRUE(command.start([&] { ++ended; }));
            // Step 1 is the address download, which is answered as failed; step 0 is the probe,
            // answered as reachable.
            for (int step = 0; step < answeredBefore; ++step) calls.answer(step != 1);  // a failed download at 1
            command.cancel();
            EXPECT_FALSE(command.isRunning());
            EXPECT_EQ(calls.network_.cancelled, 1) << answeredBefore;
            EXPECT_EQ(calls.network_.ended, 1) << "the command's time ended with it";
        }
        // Captured after the cancel, so whatever the failed download showed or wrote before it is
        // excluded.
        const std::size_t boxesBefore = boxes.shown.size();
        const std::string ipBefore = fields.ip;
        while (!calls.pending.empty()) calls.answer(false);  // answers arriving after the cancel
        EXPECT_EQ(boxes.shown.size(), boxesBefore) << answeredBefore;
        EXPECT_EQ(fields.ip, ipBefore) << answeredBefore;
        EXPECT_EQ(ended, 0) << answeredBefore;
        EXPECT_TRUE(scratch.isEmpty());
    }
}

class MapSettings final : public platform::Settings {
public:
    // Returns nullopt for a missing key, so an empty map stands for no settings at all.
    std::optional<std::string> text(const std::string& key) const override {
        const auto found = values.find(key);
        return found == values.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
    std::map<std::string, std::string> values;
};

TEST(ServiceEndpoints, BuiltInArePublicPlainTextServicesWithTheReverseLookupAsHostNameMirror) {
    // The built-in host-name mirror is empty, which selects the program's own reverse lookup, and
    // empty settings give the built-in address primary.
    const ServiceEndpoints& endpoints = builtInEndpoints();
    EXPECT_EQ(endpoints.primaryAddress, "https://api.ipify.org");
    EXPECT_EQ(endpoints.mirrorAddress, "https://ipv4.icanhazip.com");
    EXPECT_EQ(endpoints.primaryHostName, "https://ipinfo.io/hostname");
    EXPECT_EQ(endpoints.mirrorHostName, "");
    EXPECT_EQ(endpointsFrom(MapSettings()).primaryAddress, endpoints.primaryAddress);
}

TEST(ServiceEndpoints, ASettingReplacesItsEndpointOnlyWhenItIsAWebAddress) {
    struct Row {
        std::string value;
        bool taken;
    };
    // Only http or https addresses are taken, with the scheme in any letter case. They need a
    // host, must have no blanks or control characters anywhere (a leading blank included), and
    // must not be overly long; anything else falls back to the built-in value.
    const Row rows[] = {
        {"http://127.0.0.1:8080/ip/", true},
        {"https://ip.example.org/ip/HostName.php", true},
        {"HTTPS://ip.example.org", true},
        {"http://[::1]:8080/", true},
        {"", false},
        {"ip.example.org", false},
        {"ftp://ip.example.org/", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"http://", false},
        {"http:///ip/", false},
        {"https://ip.example.org/a b", false},
        {"https://ip.example.org/\n", false},
        {" https://ip.example.org", false},
        {"https://" + std::string(3000, 'a'), false},
    };
    for (const Row& row : rows) {
        MapSettings settings;
        settings.values[kPrimaryAddressKey] = row.value;
        settings.values[kMirrorHostNameKey] = row.value;
        const ServiceEndpoints endpoints = endpointsFrom(settings);
        EXPECT_EQ(endpoints.primaryAddress, row.taken ? row.value : builtInEndpoints().primaryAddress) << row.value;
        EXPECT_EQ(endpoints.mirrorHostName, row.taken ? row.value : "") << row.value;
        // Only the keys that were set are replaced; the address mirror keeps its built-in value.
        EXPECT_EQ(endpoints.mirrorAddress, builtInEndpoints().mirrorAddress) << "other keys untouched";
    }
}

}  // namespace
}  // namespace miravel::lookup
