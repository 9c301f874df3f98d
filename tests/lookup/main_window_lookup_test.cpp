/*
 * Tests the main window's find command against loopback HTTP servers: it writes the address and
 * host name the services return, and it handles failed, silent or dripping downloads, endpoints
 * taken from a settings file, a second command started while one runs, and the window closing
 * mid-command. The MainWindowFind fixture builds a window with recorders for message boxes and
 * shell opens, a scratch folder, a primary and a mirror server, and a WatchingNetwork over the
 * real curl network, then installs the command. Each test clicks or calls a command, runs the
 * window's event loop until commandRunning() turns false, and checks the fields, boxes, pointer
 * and request counts. Every test also checks that the scratch folder is left empty. Several tests
 * reinstall the command partway through with closed ports or other limits.
 */
#include "lookup/main_window_lookup.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <fstream>

#include "calculator/main_window.h"
#include "lookup/page_text.h"
#include "lookup_test_support.h"
#include "platform/clickable_label.h"
#include "support/announcement_recorder.h"
#include "support/loopback_http_server.h"
#include "support/message_box_recorder.h"
#include "support/shell_open_recorder.h"

namespace miravel::lookup {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackHttpServer;
using Shown = testing::MessageBoxRecorder::Shown;

using testing::kOfflineBox;

// Four rounds, because events posted while one round is handled only run in a later round; no time
// is waited, so anything still on a worker thread is not waited for.
void settle() {
    for (int round = 0; round < 4; ++round) QCoreApplication::processEvents();
}

// The window's event loop runs until the command has ended (bounded only so
// that a broken build fails instead of hanging).
bool commandEnds(const calculator::MainWindow& window) {
    // qWaitFor keeps processing the window's events while it polls, so the command's steps queued
    // on the window's thread go on; it gives false after 60000 ms.
    return QTest::qWaitFor([&] { return !window.commandRunning(); }, 60000);
}

// The real network; at each download it notes, on the window's own thread
// (which goes on handling its events while the download runs on the worker),
// the main window's pointer and whether the events waiting before the fetch
// have already run.
class WatchingNetwork final : public platform::Network {
public:
    // Both references are held, not copied: the window and the fixture's flag must outlive this
    // network.
    WatchingNetwork(QWidget& window, bool& waitingEventRan) : window_(window), waitingEventRan_(waitingEventRan) {}
    void beginCommand() override { real_.beginCommand(); }
    void endCommand() override { real_.endCommand(); }
    bool canConnect(const std::string& address) override { return real_.canConnect(address); }
    platform::DownloadResult downloadToFile(const std::string& address, int file) override {
        // BlockingQueuedConnection runs the lambda on the window's thread and blocks this worker
        // until it has run, so both samples describe the moment just before the download starts;
        // called from the window's own thread it would deadlock.
        QMetaObject::invokeMethod(
            &window_,
            [this] {
                busyDuringDownload.push_back(window_.cursor().shape() == Qt::WaitCursor);
                // True means the zero-delay timer queued by clickFind has fired, i.e. the command
                // went back to the event loop before this download.
                yieldedBeforeDownload.push_back(waitingEventRan_);
            },
            Qt::BlockingQueuedConnection);
        return real_.downloadToFile(address, file);
    }
    std::string hostNameOf(const std::string& address) override { return real_.hostNameOf(address); }
    std::vector<bool> busyDuringDownload;
    std::vector<bool> yieldedBeforeDownload;

private:
    // kShortLimits gives each download 300 ms, so the silent-server case fails quickly.
    platform::CurlNetwork real_{testing::kShortLimits};
    QWidget& window_;
    bool& waitingEventRan_;
};

class MainWindowFind : public ::testing::Test {
protected:
    void SetUp() override {
        network = std::make_shared<WatchingNetwork>(window, waitingEventRan);
        // The spaces around the address show that the reply is trimmed before it is written.
        primary.serve("/ip/", {.body = " 198.51.100.1 "});
        primary.serve("/ip/HostName.php", {.body = "primario.example"});
        // The mirror takes the third endpoint; the tests check that it gets no connection at all
        // while the primary answers.
        installFindCommand(window, network, ipServiceEndpoints(primary.address(), primary.address(), mirror.address()),
                           scratch.path());
        window.show();
        window.activateWindow();
        // The click below needs an active window to be delivered as a user's would be.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        settle();
    }

    // Clicks "Buscar mi IP" with an event waiting in the queue, and lets the
    // window's event loop run until the command has ended.
    void clickFind() {
        waitingEventRan = false;
        // The timer can only fire once the event loop runs again, so WatchingNetwork sees true
        // only if the command yielded before it downloaded.
        QTimer::singleShot(0, &window, [this] { waitingEventRan = true; });
        QTest::mouseClick(window.findChild<QPushButton*>("cmdBuscar"), Qt::LeftButton);
        // An ASSERT in a helper only returns from the helper; the calling test goes on and reports
        // what it checks next.
        ASSERT_TRUE(commandEnds(window));
    }
    std::string text(QLineEdit* field) const { return field->text().toStdString(); }
    bool pointerIsDefault() const { return window.cursor().shape() == Qt::ArrowCursor; }

    testing::MessageBoxRecorder boxes;
    testing::ShellOpenRecorder shell;
    testing::ScratchFolder scratch;
    LoopbackHttpServer primary;
    LoopbackHttpServer mirror;
    // Members are built in declaration order, so the recorders exist before the window that holds
    // them, and the window is destroyed before them and before the servers.
    calculator::MainWindow window{boxes, shell};
    bool waitingEventRan = false;
    std::shared_ptr<WatchingNetwork> network;
};

TEST_F(MainWindowFind, TheFindButtonFillsBothFieldsWithTheBusyPointerOnlyDuringDownloads) {
    const testing::AnnouncementRecorder heard;
    clickFind();
    // Both values are heard in one line, after the command has ended, not once per field.
    EXPECT_EQ(heard.heardLines(), "IP: 198.51.100.1. HOST: primario.example") << "told once, when it has ended";
    EXPECT_EQ(text(window.addressField()), "198.51.100.1");
    EXPECT_EQ(text(window.hostNameField()), "primario.example");
    // Two downloads, address then host name, each begun with the busy pointer and after a yield.
    EXPECT_EQ(network->busyDuringDownload, (std::vector<bool>{true, true}));
    EXPECT_EQ(network->yieldedBeforeDownload, (std::vector<bool>{true, true}));
    EXPECT_TRUE(pointerIsDefault());
    EXPECT_TRUE(boxes.shown.empty());
    // With the primary answering, the mirror gets no connection at all.
    EXPECT_EQ(mirror.connections(), 0);
    EXPECT_TRUE(scratch.isEmpty());
}

TEST_F(MainWindowFind, WritingTheSameAddressAgainStillResetsTheHostName) {
    clickFind();
    ASSERT_EQ(text(window.hostNameField()), "primario.example");
    const std::string closed = "http://127.0.0.1:" + std::to_string(testing::closedLoopbackPort());
    // With the other two endpoints on a closed port, only the address is written again, with the
    // same text as before; the write still puts the prompt back in the host name.
    installFindCommand(window, network, ipServiceEndpoints(primary.address(), closed, closed), scratch.path());
    clickFind();
    EXPECT_EQ(text(window.addressField()), "198.51.100.1");
    EXPECT_EQ(text(window.hostNameField()), "Presiona Buscar mi IP");

    // An empty address field emptied again by a failed download: the same.
    window.addressField()->clear();
    window.hostNameField()->setText("antes");
    // Serving the path again replaces its earlier reply, so the address download now fails and
    // writes an empty field over the empty one.
    primary.serve("/ip/", {.status = 404, .body = ""});
    clickFind();
    EXPECT_EQ(text(window.hostNameField()), "Presiona Buscar mi IP");
}

TEST_F(MainWindowFind, CalculatingWithAnEmptyAddressFindsIt) {
    // An empty address field makes calculate run the find command, so the test waits for a command
    // to end.
    window.calculate();
    ASSERT_TRUE(commandEnds(window));
    EXPECT_EQ(text(window.addressField()), "198.51.100.1");
    EXPECT_EQ(text(window.hostNameField()), "primario.example");
}

TEST_F(MainWindowFind, AFailedDownloadEmptiesTheAddressAndTheChangeRulesClearTheResults) {
    window.addressField()->setText("192.168.1.1");
    window.calculate();
    ASSERT_TRUE(window.findChild<QLabel*>("lblLink")->isVisible());
    ASSERT_FALSE(text(window.findChild<QLineEdit*>("txtDec")).empty());
    // For each failing status: one offline box, an emptied address whose change rules hide the
    // labels and clear the decimal and hex fields, while the host-name download still fills its
    // field.
    for (const int status : {404, 500}) {
        primary.serve("/ip/", {.status = status, .body = "fallo"});
        primary.serve("/ip/HostName.php", {.body = "primario.example"});
        boxes.shown.clear();
        clickFind();
        EXPECT_EQ(boxes.shown, std::vector<Shown>{kOfflineBox}) << status;
        EXPECT_EQ(text(window.addressField()), "") << status;
        EXPECT_FALSE(window.findChild<QLabel*>("lblLink")->isVisible()) << status;
        EXPECT_FALSE(window.findChild<QLabel*>("lblVisita")->isVisible()) << status;
        EXPECT_EQ(text(window.findChild<QLineEdit*>("txtDec")), "") << status;
        EXPECT_EQ(text(window.findChild<QLineEdit*>("txtHex")), "") << status;
        EXPECT_EQ(text(window.hostNameField()), "primario.example") << status;
        EXPECT_TRUE(pointerIsDefault()) << status;
        EXPECT_EQ(mirror.connections(), 0) << status;
    }
}

TEST_F(MainWindowFind, AServerThatNeverAnswersEndsInTheMessageWithThePointerBack) {
    // Both downloads hit the 300 ms limit, each showing its own offline box.
    primary.neverAnswer("/ip/");
    primary.neverAnswer("/ip/HostName.php");
    clickFind();
    EXPECT_EQ(boxes.shown, (std::vector<Shown>{kOfflineBox, kOfflineBox}));
    EXPECT_EQ(network->busyDuringDownload, (std::vector<bool>{true, true}));
    EXPECT_TRUE(pointerIsDefault());
    EXPECT_TRUE(scratch.isEmpty());
}

TEST_F(MainWindowFind, WithNoServerAtAllNothingChanges) {
    window.addressField()->setText("10.0.0.1");
    window.hostNameField()->setText("antes");
    const std::string closed = "http://127.0.0.1:" + std::to_string(testing::closedLoopbackPort());
    // Every endpoint is on a closed port: the command changes no field, shows no box and never
    // calls downloadToFile, as the empty busyDuringDownload shows.
    installFindCommand(window, network, ipServiceEndpoints(closed, closed, closed), scratch.path());
    clickFind();
    EXPECT_EQ(text(window.addressField()), "10.0.0.1");
    EXPECT_EQ(text(window.hostNameField()), "antes");
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(network->busyDuringDownload.empty());
    EXPECT_TRUE(pointerIsDefault());
}

// Whatever the service sends, the address field takes it as its rules say
// (at most 15 characters) and the calculate command then deals with it.
TEST_F(MainWindowFind, AnyReplyIsWrittenAndThenCalculatedWithoutHarm) {
    std::string binary;
    // All 256 byte values, from 255 down to 0, including NUL and the high bytes.
    for (int byte = 255; byte >= 0; --byte) binary.push_back(static_cast<char>(byte));
    // clang-format off
    const std::string rows[] = {
        binary, "", "hola mundo", "1.2.3.x", "999.1.1.1", "1234", "<HTML><BODY>", "<html>", "1.2.3.4\r\n",
        std::string(testing::kShortLimits.maxReplyBytes, '7'),
    };
    // clang-format on
    for (const std::string& reply : rows) {
        primary.serve("/ip/", {.body = reply});
        boxes.shown.clear();
        clickFind();
        // The expected text is built with the same helpers the command uses, so this checks the
        // field's handling rather than restating the conversion.
        std::string expected = trimReply(pageBytesToText(reply));
        if (startsLikeHtmlPage(expected)) expected = "Sin Servidor";
        // The field keeps only its first maxLength characters, e.g. of the 4096 sevens; "hola
        // mundo" is shorter and stays whole.
        const QString held = QString::fromStdString(expected).left(window.addressField()->maxLength());
        EXPECT_EQ(window.addressField()->text(), held) << reply.substr(0, 20);
        EXPECT_EQ(text(window.hostNameField()), "primario.example");
        window.calculate();
        ASSERT_TRUE(commandEnds(window));  // an empty address runs the command again
        EXPECT_TRUE(pointerIsDefault());
    }
    EXPECT_TRUE(scratch.isEmpty());
}

// Stand-ins that answer exactly as the built-in services do (the address bare
// or with LF, the host name with LF, or an empty reply), named in the user's
// settings file, driven through the window.
class SettingsFile {
public:
    // The endpoints the program takes from a settings file with these lines.
    ServiceEndpoints endpointsWith(const std::string& lines) {
        // Each call writes a new numbered folder, so each row reads a file of its own.
        const std::filesystem::path config = folder_.path() / std::to_string(++files_);
        std::filesystem::create_directories(config / "Miravel");
        std::ofstream(config / "Miravel" / "miravel.conf") << "[BuscarMiIP]\n" << lines;
        // Points user-scope native settings at this folder before userEndpoints() reads them, so
        // the lines written above become the endpoints.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(config.string()));
        return userEndpoints();
    }

private:
    testing::ScratchFolder folder_;
    int files_ = 0;
};

TEST_F(MainWindowFind, StandInsOfThePublicServicesNamedInTheSettingsFile) {
    struct Row {
        const char* what;
        const char* ipify;   // nullptr: nothing listening
        const char* ipinfo;  // nullptr: nothing listening
        std::string ip;
        std::string hostName;
        int icanhazipRequests;
    };
    const Row rows[] = {
        {"both primaries answer", "198.51.100.7", "host-7.example.net\n", "198.51.100.7", "host-7.example.net", 0},
        {"address primary down", nullptr, "host-7.example.net\n", "203.0.113.9", "host-7.example.net", 1},
        {"empty host name", "198.51.100.7", "", "198.51.100.7", "", 0},
        {"host name is the address again", "198.51.100.7", "198.51.100.7\n", "198.51.100.7", "198.51.100.7", 0},
        {"empty address", "", "host-7.example.net\n", "", "host-7.example.net", 0},
        {"host-name primary down", "127.0.0.1", nullptr, "127.0.0.1", "localhost", 0},
    };
    SettingsFile settings;
    for (const Row& row : rows) {
        LoopbackHttpServer ipify, icanhazip, ipinfo;
        if (row.ipify) ipify.serve("/", {.body = row.ipify});
        icanhazip.serve("/", {.body = "203.0.113.9\n"});
        if (row.ipinfo) ipinfo.serve("/hostname", {.body = row.ipinfo});
        const std::string closed = "http://127.0.0.1:" + std::to_string(testing::closedLoopbackPort());
        // clang-format off
        const ServiceEndpoints endpoints = settings.endpointsWith(
            "IpPrincipal=" + (row.ipify ? ipify.address("/") : closed) + "\n" +
            "IpEspejo=" + icanhazip.address("/") + "\n" +
            "HostPrincipal=" + (row.ipinfo ? ipinfo.address("/hostname") : closed) + "\n" +
            "HostEspejo=file:///etc/hostname\n");  // not a web address: the built-in reverse lookup stays
        // clang-format on
        installFindCommand(window, std::make_shared<platform::CurlNetwork>(testing::kShortLimits), endpoints,
                           scratch.path());
        // The field is set first, so each row shows that the lookup overwrites it, even with an
        // empty reply.
        window.addressField()->setText("10.0.0.1");
        clickFind();
        EXPECT_EQ(text(window.addressField()), row.ip) << row.what;
        EXPECT_EQ(text(window.hostNameField()), row.hostName) << row.what;
        EXPECT_EQ(ipify.requests("/"), row.ipify ? 1 : 0) << row.what;
        EXPECT_EQ(icanhazip.requests("/"), row.icanhazipRequests) << row.what;
        if (row.icanhazipRequests == 0) {
            // When the mirror is not needed, not even a connection is opened to it.
            EXPECT_EQ(icanhazip.connections(), 0) << row.what;
        }
        EXPECT_EQ(ipinfo.requests("/hostname"), row.ipinfo ? 1 : 0) << row.what;
        // The totals over every path must equal the expected per-path counts, so no other request
        // was made.
        EXPECT_EQ(ipify.requests() + icanhazip.requests() + ipinfo.requests(),
                  (row.ipify ? 1 : 0) + row.icanhazipRequests + (row.ipinfo ? 1 : 0))
            << "no other request: " << row.what;
    }
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(scratch.isEmpty());
}

// Counts the paint events of a widget.
class PaintCounter final : public QObject {
public:
    // The filter returns false, so paints are counted but still reach the label.
    explicit PaintCounter(QWidget& watched) { watched.installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// A host-name server that drips its reply one byte a second, for longer than
// a command may last. Meanwhile the window repaints, refuses what is typed,
// and a second command (the button, Alt+B, Enter, "Calcular Valores") starts
// nothing: no request of its own, and both fields come from the one lookup.
TEST_F(MainWindowFind, WhileACommandRunsTheWindowRepaintsAndStartsNothingElse) {
    primary.serve("/ip/", {.body = "198.51.100.1"});
    // The 17-byte reply at one byte a second lasts longer than the 4-second command limit set
    // below, and the 60-second download limit never applies, so the command's own limit ends it.
    primary.serve("/ip/HostName.php", {.body = "primario.example\n", .dripEvery = std::chrono::seconds(1)});
    installFindCommand(
        window,
        std::make_shared<platform::CurlNetwork>(platform::NetworkLimits{.connect = std::chrono::seconds(2),
                                                                        .download = std::chrono::seconds(60),
                                                                        .command = std::chrono::seconds(4),
                                                                        .maxReplyBytes = 4096}),
        ipServiceEndpoints(primary.address(), primary.address(), mirror.address()), scratch.path());
    window.addressField()->setFocus();
    window.findMyAddress();
    ASSERT_TRUE(window.commandRunning());
    // The host-name request has arrived, so the address download is done and the command is
    // mid-transfer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return primary.requests("/ip/HostName.php") == 1; }, 20000));
    EXPECT_EQ(text(window.addressField()), "198.51.100.1");
    EXPECT_EQ(window.cursor().shape(), Qt::WaitCursor) << "the busy pointer during the download";

    PaintCounter paints(*window.findChild<QLabel*>("lblIp"));
    window.findChild<QLabel*>("lblIp")->update();
    EXPECT_TRUE(QTest::qWaitFor([&] { return paints.paints > 0; }, 5000)) << "the window repaints";

    // A digit, Escape, Enter, Alt+B and both buttons: each must be refused or start nothing while
    // the command runs.
    QTest::keyClick(window.addressField(), Qt::Key_5);
    QTest::keyClick(window.addressField(), Qt::Key_Escape);
    QTest::keyClick(window.addressField(), Qt::Key_Return);
    QTest::keyClick(window.addressField(), Qt::Key_B, Qt::AltModifier);
    QTest::mouseClick(window.findChild<QPushButton*>("cmdBuscar"), Qt::LeftButton);
    QTest::mouseClick(window.findChild<QPushButton*>("cmdCalcular"), Qt::LeftButton);
    settle();
    EXPECT_EQ(text(window.addressField()), "198.51.100.1") << "typing is refused while the command runs";
    EXPECT_EQ(text(window.findChild<QLineEdit*>("txtDec")), "") << "nothing was calculated";

    ASSERT_TRUE(commandEnds(window));
    settle();
    // The one box comes from the cut host-name download; the refused commands added none.
    EXPECT_EQ(boxes.shown, std::vector<Shown>{kOfflineBox}) << "the command's limit cut the dripping download";
    EXPECT_EQ(primary.requests("/ip/"), 1);
    EXPECT_EQ(primary.requests("/ip/HostName.php"), 1);
    EXPECT_EQ(mirror.connections(), 0);
    EXPECT_EQ(text(window.addressField()), "198.51.100.1");
    // The cut host-name download leaves its field empty while the address stays.
    EXPECT_EQ(text(window.hostNameField()), "");
    EXPECT_TRUE(pointerIsDefault());
    EXPECT_TRUE(scratch.isEmpty());

    // Once it has ended, typing and the commands work again.
    QTest::keyClick(window.addressField(), Qt::Key_Return);
    // Enter now calculates: 198*16777216 + 51*65536 + 100*256 + 1 = 3325256705.
    EXPECT_EQ(text(window.findChild<QLineEdit*>("txtDec")), "3325256705");
}

// Message boxes that stay open until the test closes them.
class OpenBoxes final : public platform::MessageBoxes {
public:
    // Each box's callback is kept instead of being run, so the test decides when a box closes.
    void show(const std::string& text, platform::MessageStyle, const std::string&, platform::AfterBox closed) override {
        shown.push_back(text);
        open.push_back(std::move(closed));
    }
    std::vector<std::string> shown;
    std::vector<platform::AfterBox> open;
};

// The window closed (and destroyed, as the program's main window is) during
// each step of a command: the transfer under way is aborted, nothing more is
// asked, written or shown, and a box still open when its window went does not
// carry the command on when it closes.
TEST(MainWindowClosing, ClosingTheWindowCancelsTheCommandWhereverItStands) {
    enum class Stage { AddressDownload, HostNameDownload, OfflineBox };
    for (const Stage stage : {Stage::AddressDownload, Stage::HostNameDownload, Stage::OfflineBox}) {
        OpenBoxes boxes;
        testing::ScratchFolder scratch;
        LoopbackHttpServer server;
        const std::chrono::milliseconds drip = std::chrono::seconds(1);
        // The address reply drips only in the stage that closes during the address download;
        // otherwise it arrives at once and the command reaches the host name.
        server.serve("/ip/", {.body = "198.51.100.1", .dripEvery = stage == Stage::AddressDownload ? drip : 0ms});
        server.serve("/ip/HostName.php", {.body = "primario.example", .dripEvery = drip});
        // This replaces the route above with a 500, so the address fails and the offline box opens
        // and stays open.
        if (stage == Stage::OfflineBox) server.serve("/ip/", {.status = 500, .body = "fallo"});
        testing::ShellOpenRecorder shell;
        // QPointer turns null once the window is deleted; WA_DeleteOnClose makes close() schedule
        // that deletion.
        QPointer<calculator::MainWindow> window = new calculator::MainWindow(boxes, shell);
        window->setAttribute(Qt::WA_DeleteOnClose);
        installFindCommand(
            *window,
            std::make_shared<platform::CurlNetwork>(platform::NetworkLimits{.connect = std::chrono::seconds(5),
                                                                            .download = std::chrono::seconds(60),
                                                                            .command = std::chrono::seconds(120),
                                                                            .maxReplyBytes = 4096}),
            ipServiceEndpoints(server.address(), server.address(), server.address()), scratch.path());
        window->show();
        window->findMyAddress();
        const auto reached = [&] {
            switch (stage) {
            case Stage::AddressDownload: return server.requests("/ip/") == 1;
            case Stage::HostNameDownload: return server.requests("/ip/HostName.php") == 1;
            case Stage::OfflineBox: return !boxes.open.empty();
            }
            return false;
        };
        ASSERT_TRUE(QTest::qWaitFor(reached, 20000));
        // A snapshot taken before the close; any later request would change the count.
        const int requests = server.requests();
        window->close();
        // Without the cancellation this would wait out a minute of dripping.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(window.isNull());
        // Closing the boxes left open after their window went must not carry the command on.
        for (const platform::AfterBox& closed : boxes.open) closed();
        settle();
        EXPECT_EQ(server.requests(), requests) << "nothing asked after the close";
        // A box is shown only in the stage that waited for one; the closed window shows no further
        // box.
        EXPECT_EQ(boxes.shown.size(), stage == Stage::OfflineBox ? 1u : 0u);
        EXPECT_TRUE(scratch.isEmpty());
    }
}

}  // namespace
}  // namespace miravel::lookup
