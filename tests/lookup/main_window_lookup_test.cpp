#include "lookup/main_window_lookup.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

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
        QTest::mouseClick(window.cmdBuscar(), Qt::LeftButton);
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
    ASSERT_TRUE(window.lblLink()->isVisible());
    ASSERT_FALSE(text(window.txtDec()).empty());
    for (const int status : {404, 500}) {
        primary.serve("/ip/", {.status = status, .body = "fallo"});
        primary.serve("/ip/HostName.php", {.body = "primario.example"});
        boxes.shown.clear();
        clickFind();
        EXPECT_EQ(boxes.shown, std::vector<Shown>{kOfflineBox}) << status;
        EXPECT_EQ(text(window.txtIp()), "") << status;
        EXPECT_FALSE(window.lblLink()->isVisible()) << status;
        EXPECT_FALSE(window.lblVisita()->isVisible()) << status;
        EXPECT_EQ(text(window.txtDec()), "") << status;
        EXPECT_EQ(text(window.txtHex()), "") << status;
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
    QTimer::singleShot(0, &window, [this] { QTest::mouseClick(window.cmdBuscar(), Qt::LeftButton); });
    QTest::mouseClick(window.cmdBuscar(), Qt::LeftButton);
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
    const std::string rows[] = {
        binary, "", "hola mundo", "1.2.3.x", "999.1.1.1", "1234", "<HTML><BODY>", "<html>", "1.2.3.4\r\n",
        std::string(testing::kShortLimits.maxReplyBytes, '7'),
    };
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

}  // namespace
}  // namespace miravel::lookup
