#include "lookup/main_window_lookup.h"

#include <QApplication>
#include <QInputDevice>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPointingDevice>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>
#include <qpa/qwindowsysteminterface.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "calculator/frm_main.h"
#include "lookup/page_text.h"
#include "lookup_test_support.h"
#include "platform/clickable_label.h"
#include "support/loopback_http_server.h"
#include "support/message_box_recorder.h"

namespace miravel::lookup {
namespace {

using testing::LoopbackHttpServer;
using Shown = testing::MessageBoxRecorder::Shown;

using testing::kOfflineBox;

void settle() {
    for (int round = 0; round < 4; ++round) QCoreApplication::processEvents();
}

// The real network; at each download it notes, on the window's own thread
// (which goes on handling events while the download runs on a worker), the
// main window's pointer and whether the events waiting before the fetch have
// already run.
class WatchingNetwork final : public platform::Network {
public:
    WatchingNetwork(QWidget& window, bool& waitingEventRan) : window_(window), waitingEventRan_(waitingEventRan) {}
    void beginCommand() override { real_.beginCommand(); }
    void endCommand() override { real_.endCommand(); }
    bool canConnect(const std::string& address) override { return real_.canConnect(address); }
    platform::DownloadResult downloadToFile(const std::string& address, const std::filesystem::path& file) override {
        QMetaObject::invokeMethod(
            &window_,
            [this] {
                busyDuringDownload.push_back(window_.cursor().shape() == Qt::WaitCursor);
                yieldedBeforeDownload.push_back(waitingEventRan_);
            },
            Qt::BlockingQueuedConnection);
        return real_.downloadToFile(address, file);
    }
    std::string hostNameOf(const std::string& address) override { return real_.hostNameOf(address); }
    std::vector<bool> busyDuringDownload;
    std::vector<bool> yieldedBeforeDownload;

private:
    platform::CurlNetwork real_{testing::kShortLimits};
    QWidget& window_;
    bool& waitingEventRan_;
};

class MainWindowFind : public ::testing::Test {
protected:
    void SetUp() override {
        network = std::make_shared<WatchingNetwork>(window, waitingEventRan);
        primary.serve("/ip/", {.body = " 198.51.100.1 "});
        primary.serve("/ip/HostName.php", {.body = "primario.example"});
        installFindCommand(window, network, ipServiceEndpoints(primary.address(), primary.address(), mirror.address()),
                           scratch.path());
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        settle();
    }

    // Clicks "Buscar mi IP" with an event waiting in the queue.
    void clickFind() {
        waitingEventRan = false;
        QTimer::singleShot(0, &window, [this] { waitingEventRan = true; });
        QTest::mouseClick(window.findChild<QPushButton*>("cmdBuscar"), Qt::LeftButton);
    }
    std::string text(QLineEdit* field) const { return field->text().toStdString(); }
    bool pointerIsDefault() const { return window.cursor().shape() == Qt::ArrowCursor; }

    testing::MessageBoxRecorder boxes;
    testing::ScratchFolder scratch;
    LoopbackHttpServer primary;
    LoopbackHttpServer mirror;
    calculator::frmMain window;
    bool waitingEventRan = false;
    std::shared_ptr<WatchingNetwork> network;
};

TEST_F(MainWindowFind, TheFindButtonFillsBothFieldsWithTheBusyPointerOnlyDuringDownloads) {
    clickFind();
    EXPECT_EQ(text(window.txtIp()), "198.51.100.1");
    EXPECT_EQ(text(window.txtHostName()), "primario.example");
    EXPECT_EQ(network->busyDuringDownload, (std::vector<bool>{true, true}));
    EXPECT_EQ(network->yieldedBeforeDownload, (std::vector<bool>{true, true}));
    EXPECT_TRUE(pointerIsDefault());
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(mirror.connections(), 0);
    EXPECT_TRUE(scratch.isEmpty());
}

TEST_F(MainWindowFind, WritingTheSameAddressAgainStillResetsTheHostName) {
    clickFind();
    ASSERT_EQ(text(window.txtHostName()), "primario.example");
    const std::string closed = "http://127.0.0.1:" + std::to_string(testing::closedLoopbackPort());
    installFindCommand(window, network, ipServiceEndpoints(primary.address(), closed, closed), scratch.path());
    clickFind();
    EXPECT_EQ(text(window.txtIp()), "198.51.100.1");
    EXPECT_EQ(text(window.txtHostName()), "Presiona Buscar mi IP");

    // An empty address field emptied again by a failed download: the same.
    window.txtIp()->clear();
    window.txtHostName()->setText("antes");
    primary.serve("/ip/", {.status = 404, .body = ""});
    clickFind();
    EXPECT_EQ(text(window.txtHostName()), "Presiona Buscar mi IP");
}

TEST_F(MainWindowFind, CalculatingWithAnEmptyAddressFindsIt) {
    window.cmdCalcular_Click();
    EXPECT_EQ(text(window.txtIp()), "198.51.100.1");
    EXPECT_EQ(text(window.txtHostName()), "primario.example");
}

TEST_F(MainWindowFind, AFailedDownloadEmptiesTheAddressAndTheChangeRulesClearTheResults) {
    window.txtIp()->setText("192.168.1.1");
    window.cmdCalcular_Click();
    ASSERT_TRUE(window.findChild<QLabel*>("lblLink")->isVisible());
    ASSERT_FALSE(text(window.findChild<QLineEdit*>("txtDec")).empty());
    for (const int status : {404, 500}) {
        primary.serve("/ip/", {.status = status, .body = "fallo"});
        primary.serve("/ip/HostName.php", {.body = "primario.example"});
        boxes.shown.clear();
        clickFind();
        EXPECT_EQ(boxes.shown, std::vector<Shown>{kOfflineBox}) << status;
        EXPECT_EQ(text(window.txtIp()), "") << status;
        EXPECT_FALSE(window.findChild<QLabel*>("lblLink")->isVisible()) << status;
        EXPECT_FALSE(window.findChild<QLabel*>("lblVisita")->isVisible()) << status;
        EXPECT_EQ(text(window.findChild<QLineEdit*>("txtDec")), "") << status;
        EXPECT_EQ(text(window.findChild<QLineEdit*>("txtHex")), "") << status;
        EXPECT_EQ(text(window.txtHostName()), "primario.example") << status;
        EXPECT_TRUE(pointerIsDefault()) << status;
        EXPECT_EQ(mirror.connections(), 0) << status;
    }
}

TEST_F(MainWindowFind, AServerThatNeverAnswersEndsInTheMessageWithThePointerBack) {
    primary.neverAnswer("/ip/");
    primary.neverAnswer("/ip/HostName.php");
    clickFind();
    EXPECT_EQ(boxes.shown, (std::vector<Shown>{kOfflineBox, kOfflineBox}));
    EXPECT_EQ(network->busyDuringDownload, (std::vector<bool>{true, true}));
    EXPECT_TRUE(pointerIsDefault());
    EXPECT_TRUE(scratch.isEmpty());
}

TEST_F(MainWindowFind, WithNoServerAtAllNothingChanges) {
    window.txtIp()->setText("10.0.0.1");
    window.txtHostName()->setText("antes");
    const std::string closed = "http://127.0.0.1:" + std::to_string(testing::closedLoopbackPort());
    installFindCommand(window, network, ipServiceEndpoints(closed, closed, closed), scratch.path());
    clickFind();
    EXPECT_EQ(text(window.txtIp()), "10.0.0.1");
    EXPECT_EQ(text(window.txtHostName()), "antes");
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(network->busyDuringDownload.empty());
    EXPECT_TRUE(pointerIsDefault());
}

// A second click waiting when the first fetch yields runs inside it; each
// fetch has a file of its own, so both finish whole and leave nothing behind.
TEST_F(MainWindowFind, ASecondClickRunDuringTheYieldDoesNotDisturbTheFirst) {
    QTimer::singleShot(0, &window,
                       [this] { QTest::mouseClick(window.findChild<QPushButton*>("cmdBuscar"), Qt::LeftButton); });
    QTest::mouseClick(window.findChild<QPushButton*>("cmdBuscar"), Qt::LeftButton);
    EXPECT_EQ(primary.requests("/ip/"), 2);
    EXPECT_EQ(primary.requests("/ip/HostName.php"), 2);
    EXPECT_EQ(text(window.txtIp()), "198.51.100.1");
    EXPECT_EQ(text(window.txtHostName()), "primario.example");
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(pointerIsDefault());
    EXPECT_TRUE(scratch.isEmpty());
}

// Whatever the service sends, the address field takes it as its rules say
// (at most 15 characters) and the calculate command then deals with it.
TEST_F(MainWindowFind, AnyReplyIsWrittenAndThenCalculatedWithoutHarm) {
    std::string binary;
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
        std::string expected = trimReply(pageBytesToText(reply));
        if (startsLikeHtmlPage(expected)) expected = "Sin Servidor";
        const QString held = QString::fromStdString(expected).left(window.txtIp()->maxLength());
        EXPECT_EQ(window.txtIp()->text(), held) << reply.substr(0, 20);
        EXPECT_EQ(text(window.txtHostName()), "primario.example");
        settle();  // the Backspace that the Change rules may have queued
        window.cmdCalcular_Click();
        settle();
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
        const std::filesystem::path config = folder_.path() / std::to_string(++files_);
        std::filesystem::create_directories(config / "Miravel");
        std::ofstream(config / "Miravel" / "miravel.conf") << "[BuscarMiIP]\n" << lines;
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
        window.txtIp()->setText("10.0.0.1");
        clickFind();
        EXPECT_EQ(text(window.txtIp()), row.ip) << row.what;
        EXPECT_EQ(text(window.txtHostName()), row.hostName) << row.what;
        EXPECT_EQ(ipify.requests("/"), row.ipify ? 1 : 0) << row.what;
        EXPECT_EQ(icanhazip.requests("/"), row.icanhazipRequests) << row.what;
        if (row.icanhazipRequests == 0) {
            EXPECT_EQ(icanhazip.connections(), 0) << row.what;
        }
        EXPECT_EQ(ipinfo.requests("/hostname"), row.ipinfo ? 1 : 0) << row.what;
        EXPECT_EQ(ipify.requests() + icanhazip.requests() + ipinfo.requests(),
                  (row.ipify ? 1 : 0) + row.icanhazipRequests + (row.ipinfo ? 1 : 0))
            << "no other request: " << row.what;
    }
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(scratch.isEmpty());
}

// A log that the window thread and a download's worker both write.
class Journal {
public:
    void note(std::string entry) {
        std::lock_guard lock(mutex_);
        entries_.push_back(std::move(entry));
    }
    std::vector<std::string> entries() const {
        std::lock_guard lock(mutex_);
        return entries_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> entries_;
};

// Counts the window's paint events and lets another thread wait for the next.
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(QWidget& watched) : watched_(watched) { watched.installEventFilter(this); }
    // Asks the window thread to repaint the widget; true once it has, while
    // the caller waited (bounded only so that a hung window fails the test).
    bool repaintedOnRequest() {
        std::unique_lock lock(mutex_);
        const int before = paints_;
        QMetaObject::invokeMethod(
            &watched_, [this] { watched_.update(); }, Qt::QueuedConnection);
        return painted_.wait_for(lock, std::chrono::seconds(10), [&] { return paints_ > before; });
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (object == &watched_ && event->type() == QEvent::Paint) {
            std::lock_guard lock(mutex_);
            ++paints_;
            painted_.notify_all();
        }
        return false;
    }

private:
    QWidget& watched_;
    std::mutex mutex_;
    std::condition_variable painted_;
    int paints_ = 0;
};

// The real network. While the host-name download drips, it types "5" and
// clicks "Calcular Valores" the way a desktop delivers input (through Qt's
// window-system queue), and asks the window to repaint three times.
class DrippingDownloadWatcher final : public platform::Network {
public:
    DrippingDownloadWatcher(calculator::frmMain& window, Journal& journal, platform::NetworkLimits limits)
        : window_(window), journal_(journal), real_(limits), paints_(*window.findChild<QLabel*>("lblIp")) {
        // The input devices Qt makes on first use belong to the window thread.
        QInputDevice::primaryKeyboard();
        QPointingDevice::primaryPointingDevice();
        const QPoint centre = window.findChild<QPushButton*>("cmdCalcular")->rect().center();
        clickAt_ = window.findChild<QPushButton*>("cmdCalcular")->mapTo(&window, centre);
        clickAtOnScreen_ = window.findChild<QPushButton*>("cmdCalcular")->mapToGlobal(centre);
    }
    void beginCommand() override { real_.beginCommand(); }
    void endCommand() override { real_.endCommand(); }
    bool canConnect(const std::string& address) override { return real_.canConnect(address); }
    std::string hostNameOf(const std::string& address) override { return real_.hostNameOf(address); }
    platform::DownloadResult downloadToFile(const std::string& address, const std::filesystem::path& file) override {
        const bool hostName = address.ends_with("HostName.php");
        journal_.note(hostName ? "download host name" : "download address");
        if (!hostName) return real_.downloadToFile(address, file);
        std::atomic<bool> done{false};
        platform::DownloadResult result;
        std::thread download([&] {
            result = real_.downloadToFile(address, file);
            done = true;
        });
        typeAndClick();
        for (int round = 0; round < 3; ++round) {
            if (paints_.repaintedOnRequest() && !done) ++repaintsWhileDownloading;
        }
        download.join();
        journal_.note("download ends");
        return result;
    }

    int repaintsWhileDownloading = 0;

private:
    void typeAndClick() {
        using Input = QWindowSystemInterface;
        QWindow* handle = window_.windowHandle();
        Input::handleKeyEvent<Input::AsynchronousDelivery>(handle, QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, "5");
        Input::handleKeyEvent<Input::AsynchronousDelivery>(handle, QEvent::KeyRelease, Qt::Key_5, Qt::NoModifier, "5");
        Input::handleMouseEvent<Input::AsynchronousDelivery>(handle, clickAt_, clickAtOnScreen_, Qt::LeftButton,
                                                             Qt::LeftButton, QEvent::MouseButtonPress);
        Input::handleMouseEvent<Input::AsynchronousDelivery>(handle, clickAt_, clickAtOnScreen_, Qt::NoButton,
                                                             Qt::LeftButton, QEvent::MouseButtonRelease);
    }

    calculator::frmMain& window_;
    Journal& journal_;
    platform::CurlNetwork real_;
    PaintCounter paints_;  // made on the window thread, whose events it watches
    QPointF clickAt_;
    QPointF clickAtOnScreen_;
};

// Notes the keys that reach the address field.
class KeyNoter final : public QObject {
public:
    KeyNoter(QObject& watched, Journal& journal) : journal_(journal) { watched.installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            journal_.note("key " + static_cast<QKeyEvent*>(event)->text().toStdString());
        }
        return false;
    }

private:
    Journal& journal_;
};

// A host-name server that drips its reply one byte a second, for longer than a
// command may last: the window keeps repainting, the input made meanwhile
// reaches it only after the command (in its order), and the command's own
// limit ends the download.
TEST_F(MainWindowFind, WhileAServerDripsTheWindowRepaintsAndHoldsInputUntilTheCommandEnds) {
    primary.serve("/ip/", {.body = "198.51.100.1"});
    primary.serve("/ip/HostName.php", {.body = "primario.example\n", .dripEvery = std::chrono::seconds(1)});
    Journal journal;
    auto watcher =
        std::make_shared<DrippingDownloadWatcher>(window, journal,
                                                  platform::NetworkLimits{.connect = std::chrono::seconds(2),
                                                                          .download = std::chrono::seconds(60),
                                                                          .command = std::chrono::seconds(5),
                                                                          .maxReplyBytes = 4096});
    installFindCommand(window, watcher, ipServiceEndpoints(primary.address(), primary.address(), mirror.address()),
                       scratch.path());
    const KeyNoter keys(*window.txtIp(), journal);
    QObject::connect(window.findChild<QPushButton*>("cmdCalcular"), &QPushButton::clicked,
                     [&] { journal.note("click Calcular"); });
    ASSERT_EQ(QApplication::focusWidget(), window.txtIp());

    window.cmdBuscar_Click();
    journal.note("command ends");
    EXPECT_EQ(watcher->repaintsWhileDownloading, 3);
    settle();

    const std::vector<std::string> expected{
        "download address", "download host name", "download ends", "command ends", "key 5", "click Calcular",
    };
    EXPECT_EQ(journal.entries(), expected);
    EXPECT_EQ(boxes.shown, std::vector<Shown>{kOfflineBox}) << "the command's limit cut the dripping download";
    EXPECT_EQ(text(window.txtIp()), "198.51.100.15") << "the key came after the address";
    EXPECT_EQ(text(window.findChild<QLineEdit*>("txtDec")), "3325256719")
        << "the click calculated the address with the key";
    EXPECT_EQ(mirror.connections(), 0);
    EXPECT_TRUE(pointerIsDefault());
    EXPECT_TRUE(scratch.isEmpty());
}

// The real network; it has the window closed (and so destroyed, as the
// program's main window is) during the first download.
class ClosingNetwork final : public platform::Network {
public:
    explicit ClosingNetwork(QPointer<calculator::frmMain>& window) : window_(window) {}
    void beginCommand() override { real_.beginCommand(); }
    void endCommand() override { real_.endCommand(); }
    bool canConnect(const std::string& address) override { return real_.canConnect(address); }
    std::string hostNameOf(const std::string& address) override { return real_.hostNameOf(address); }
    platform::DownloadResult downloadToFile(const std::string& address, const std::filesystem::path& file) override {
        if (!closed_) {
            closed_ = true;
            QMetaObject::invokeMethod(window_, &QWidget::close, Qt::BlockingQueuedConnection);
        }
        return real_.downloadToFile(address, file);
    }

private:
    QPointer<calculator::frmMain>& window_;
    platform::CurlNetwork real_{testing::kShortLimits};
    bool closed_ = false;
};

TEST(MainWindowClosing, AWindowClosedWhileTheCommandRunsIsLeftAloneAndTheCommandEnds) {
    testing::MessageBoxRecorder boxes;
    testing::ScratchFolder scratch;
    LoopbackHttpServer server;
    server.serve("/ip/", {.body = "198.51.100.1"});
    server.serve("/ip/HostName.php", {.body = "primario.example"});
    QPointer<calculator::frmMain> window = new calculator::frmMain;
    window->setAttribute(Qt::WA_DeleteOnClose);
    installFindCommand(*window, std::make_shared<ClosingNetwork>(window),
                       ipServiceEndpoints(server.address(), server.address(), server.address()), scratch.path());
    window->show();
    window->cmdBuscar_Click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(server.requests("/ip/"), 1);
    EXPECT_EQ(server.requests("/ip/HostName.php"), 1);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(scratch.isEmpty());
}

}  // namespace
}  // namespace miravel::lookup
