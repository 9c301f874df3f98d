/*
 * Drives the about window under Google Test and QTest, giving it recorders for the music player,
 * the shell opener and the system about box so that each outside call can be checked in order. A
 * fixture shows an owner widget first, and each test builds the window over it, either directly or
 * through openModally, which runs its checks from inside the modal loop. The tests cover the order
 * of the load steps, the music toggle, keys, links, the tab chain, accessibility, layout in twips,
 * the see-through mask made by colour key and by alpha, and dragging the window. Controls are
 * found by their object names, so a renamed control fails under its name.
 */
#include "about/about_window.h"

#include <functional>
#include <string>
#include <vector>

#include <QAccessible>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include "about/about_links.h"
#include "about/memory_panel.h"
#include "about/music_control.h"
#include "about/symbol_button.h"
#include "about/text_box.h"
#include "calculator/main_window.h"
#include "platform/clickable_label.h"
#include "platform/clipboard.h"
#include "platform/picture_box.h"
#include "platform/pictures.h"
#include "platform/system_about_box.h"
#include "platform/twips.h"
#include "platform/window_modality.h"
#include "platform/window_services.h"
#include "resources/texts.h"
#include "support/accessible_controls.h"
#include "support/announcement_recorder.h"
#include "support/message_box_recorder.h"
#include "support/see_through_check.h"
#include "support/shell_open_recorder.h"

namespace miravel::about {
namespace {

using platform::twipsRect;
namespace shown = texts::about_window;

// The text constants are UTF-8, so they are converted this way before being compared with widget
// texts.
QString qs(const char* text) { return QString::fromUtf8(text); }

// Stands in for the player: records every call in order, with the devices
// the test chose, and lets a test look at the window at the moment of a call.
class MusicRecorder final : public MusicControl {
public:
    // The device count is fixed when the recorder is made; a count of 0 makes the window skip
    // starting and stopping the music.
    explicit MusicRecorder(int devices) : devices_(devices) {}

    int deviceCount() override {
        record("deviceCount");
        return devices_;
    }
    // Each call is written in the player's own form: playing resource 101 records "MusicPlay(101,
    // 0, 0)", and stopping records "MusicPlay(0, 0, 0)".
    void play(std::uintptr_t resource) override { record("MusicPlay(" + std::to_string(resource) + ", 0, 0)"); }
    void stop() override { record("MusicPlay(0, 0, 0)"); }
    void pause() override { record("MusicPause"); }
    void resume() override { record("MusicResume"); }

    std::vector<std::string> calls;
    std::function<void(const std::string&)> onCall;

private:
    // The call is stored before onCall runs, so a callback already sees it at the end of calls.
    void record(const std::string& call) {
        calls.push_back(call);
        if (onCall) onCall(call);
    }
    int devices_;
};

// Keeps every request with its owner, title, text and whether an icon came with it, and shows
// nothing.
class AboutBoxRecorder final : public platform::SystemAboutBox {
public:
    void show(QWidget* owner, const std::string& title, const std::string& text, const QIcon& icon) override {
        shown.push_back({owner, title, text, !icon.isNull()});
    }
    struct Shown {
        QWidget* owner;
        std::string title;
        std::string text;
        bool hasIcon;
    };
    std::vector<Shown> shown;
};

// A control of the window, found by its designed name.
template <typename Control>
Control* child(const QWidget& window, const char* name) {
    // A missing control fails the expectation with its name in the message.
    auto* control = window.findChild<Control*>(QString::fromLatin1(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
}

// Looks up the hidden frame box by its indexed name, e.g. frame 3 is "Anto(3)"; it expects
// nothing, so a missing frame gives null.
platform::PictureBox* torchFrame(const QWidget& window, int frame) {
    return window.findChild<platform::PictureBox*>(QStringLiteral("Anto(%1)").arg(frame));
}

// Several rounds, so that events posted while earlier events are handled get delivered as well.
void settle() {
    for (int round = 0; round < 4; ++round) QCoreApplication::processEvents();
}

// The report separates its lines with CRLF; a trailing CRLF would leave an empty last entry.
std::vector<std::string> reportLines(const QString& report) {
    std::vector<std::string> lines;
    for (const QString& line : report.split(QStringLiteral("\r\n"))) lines.push_back(line.toStdString());
    return lines;
}

class AboutWindowTest : public ::testing::Test {
protected:
    // The owner carries the program icon, so the tests can check which icon the about window
    // shows.
    void SetUp() override {
        owner.setWindowIcon(platform::programIcon());
        owner.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    }

    // Opens the window as the main window does, runs `whileOpen` once it is
    // shown and returns when it has closed.
    void openModally(QWidget* from, MusicControl& music, const std::function<void(AboutWindow&)>& whileOpen) {
        // A zero-delay timer fires only once exec() below has started its loop, when the about
        // window is the active modal widget. If whileOpen has not closed the window, it is
        // accepted so that exec() returns. A failed ASSERT here leaves only this lambda.
        QTimer::singleShot(0, [&] {
            auto* about = qobject_cast<AboutWindow*>(QApplication::activeModalWidget());
            ASSERT_NE(about, nullptr);
            whileOpen(*about);
            if (about->isVisible()) about->accept();
        });
        // The window is built after the timer is set, and exec() blocks until it closes.
        AboutWindow about(from, services(music));
        about.exec();
    }

    // The window's services, with the music the test chose.
    AboutServices services(MusicControl& music) { return {music, shell, box}; }

    testing::MessageBoxRecorder boxes;
    testing::ShellOpenRecorder shell;
    AboutBoxRecorder box;
    QWidget owner;
};

// The checks run at the moment of each player call: at the device count the title, credit line,
// colour key and counters are already set, and at the play call the report is still empty.
TEST_F(AboutWindowTest, LoadStepsRunInOrderBeforeTheDeviceCountAndTheMusic) {
    MusicRecorder music(1);
    bool checked = false;
    music.onCall = [&](const std::string& call) {
        // The window is looked up through the owner, since the test's own variable is still being
        // constructed when the calls arrive.
        auto* about = owner.findChild<AboutWindow*>();
        ASSERT_NE(about, nullptr);
        if (call == "deviceCount") {
            EXPECT_EQ(about->windowTitle(), qs(shown::kTitlePrefix) + "Miravel");
            EXPECT_EQ(child<QLabel>(*about, "lblTitle")->text(), "Miravel v.1.0.22");
            EXPECT_EQ(child<QLabel>(*about, "lblAutor")->text(),
                      qs(shown::kCredit) + QString::number(QDate::currentDate().year()));
            EXPECT_FALSE(about->mask().isEmpty()) << "colour key applied before the device count";
            EXPECT_EQ(about->torchFrame(), 0);
            EXPECT_EQ(about->soundDeviceCount(), 0);
        } else if (call == "MusicPlay(101, 0, 0)") {
            EXPECT_EQ(about->soundDeviceCount(), 1);
            // The report is built on activation, after the load.
            EXPECT_TRUE(child<TextBox>(*about, "txtDatos")->text().isEmpty());
            checked = true;
        }
    };
    // Building the window runs its load steps, which make both player calls before the constructor
    // returns.
    AboutWindow about(&owner, services(music));
    // Proves that the play call was seen, so the checks inside it did run.
    EXPECT_TRUE(checked);
    EXPECT_EQ(music.calls, (std::vector<std::string>{"deviceCount", "MusicPlay(101, 0, 0)"}));
    EXPECT_TRUE(child<QTimer>(about, "tmrImg")->isActive());
    EXPECT_TRUE(child<QTimer>(about, "tmrAbout")->isActive());
    EXPECT_EQ(child<QTimer>(about, "tmrImg")->interval(), 135);
    EXPECT_EQ(child<QTimer>(about, "tmrAbout")->interval(), 1000);
    EXPECT_EQ(child<TextBox>(about, "txtDatoVari")->text().toStdString(), kMemoryPanelDesignText);

    music.onCall = nullptr;
    // The icon is compared before the window is shown and again after it, against the window's own
    // icon and then the owner's.
    EXPECT_EQ(child<QLabel>(about, "picIcon")->pixmap().toImage(), about.windowIcon().pixmap(32, 32).toImage());
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    const std::vector<std::string> lines = reportLines(child<TextBox>(about, "txtDatos")->text());
    // The report has 36 lines; index 12 is the sound card line, which reads Si when a device was
    // counted.
    ASSERT_EQ(lines.size(), 36u);
    EXPECT_EQ(lines[12], "Tarjeta de Sonido   : Si");
    EXPECT_EQ(child<QLabel>(about, "picIcon")->pixmap().toImage(), owner.windowIcon().pixmap(32, 32).toImage());
    // Centred with whole halves on the primary screen.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Centring with whole halves uses integer division: a screen 1920 wide and the window 601 wide
    // give (1920 - 601) / 2 = 659.
    EXPECT_EQ(about.x(), (screen.width() - about.width()) / 2);
    EXPECT_EQ(about.y(), (screen.height() - about.height()) / 2);

    // Accepting stops the music and both timers.
    about.accept();
    EXPECT_EQ(music.calls.back(), "MusicPlay(0, 0, 0)");
    EXPECT_FALSE(child<QTimer>(about, "tmrImg")->isActive());
    EXPECT_FALSE(child<QTimer>(about, "tmrAbout")->isActive());
}

// Zero devices: no play at load and no stop at close, but the toggle still flips the caption from
// U to V and back and calls pause, then resume.
TEST_F(AboutWindowTest, WithoutASoundDeviceNoMusicIsStartedOrStoppedButTheToggleStillCallsThePlayer) {
    MusicRecorder music(0);
    {
        AboutWindow about(&owner, services(music));
        about.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
        EXPECT_EQ(reportLines(child<TextBox>(about, "txtDatos")->text())[12], "Tarjeta de Sonido   : No");
        EXPECT_EQ(child<SymbolButton>(about, "cmdSound")->text(), "U");
        child<SymbolButton>(about, "cmdSound")->click();
        EXPECT_EQ(child<SymbolButton>(about, "cmdSound")->text(), "V");
        child<SymbolButton>(about, "cmdSound")->click();
        EXPECT_EQ(child<SymbolButton>(about, "cmdSound")->text(), "U");
        about.accept();
    }
    // Only the count, the pause and the resume: no MusicPlay call at all, not even when the window
    // goes.
    EXPECT_EQ(music.calls, (std::vector<std::string>{"deviceCount", "MusicPause", "MusicResume"}));
}

// The toggle acts only on the exact caption; a lowercase u matches neither state, so the caption
// stays and no pause is recorded.
TEST_F(AboutWindowTest, ToggleComparesTheCaptionExactly) {
    MusicRecorder music(1);
    AboutWindow about(&owner, services(music));
    child<SymbolButton>(about, "cmdSound")->setText(QStringLiteral("u"));
    about.toggleMusic();
    EXPECT_EQ(child<SymbolButton>(about, "cmdSound")->text(), "u");
    EXPECT_EQ(music.calls, (std::vector<std::string>{"deviceCount", "MusicPlay(101, 0, 0)"}));
}

TEST_F(AboutWindowTest, EscapeClosesWhereverTheFocusIsAndEnterPressesTheFocusedButton) {
    MusicRecorder music(1);
    // Builds a fresh window for each probe and returns whether it closed and the sound caption
    // after the key; the window is destroyed as the lambda returns.
    auto closesWith = [&](Qt::Key key, const char* focused) {
        AboutWindow about(&owner, services(music));
        about.show();
        about.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&about));
        QWidget* focus = child<QWidget>(about, focused);
        focus->setFocus();
        settle();
        QTest::keyClick(focus, key);
        settle();
        const bool closed = !about.isVisible();
        const QString caption = child<SymbolButton>(about, "cmdSound")->text();
        return std::pair{closed, caption};
    };
    for (const char* focused : {"txtDatos", "txtDatoVari", "cmdSound", "cmdCopy"}) {
        EXPECT_TRUE(closesWith(Qt::Key_Escape, focused).first) << focused;
    }
    EXPECT_TRUE(closesWith(Qt::Key_Return, "txtDatos").first);
    EXPECT_TRUE(closesWith(Qt::Key_Enter, "cmdOK").first);
    // With the sound button focused, Enter presses it and the window stays.
    const auto [closed, caption] = closesWith(Qt::Key_Return, "cmdSound");
    EXPECT_FALSE(closed);
    EXPECT_EQ(caption, "V");
    // Seven probes make seven windows, and each stops the music once as it goes, including the one
    // left open, which goes when its lambda returns: 4 + 1 + 1 + 1 = 7.
    EXPECT_EQ(std::count(music.calls.begin(), music.calls.end(), "MusicPlay(0, 0, 0)"), 7);
}

TEST_F(AboutWindowTest, AcercaOpensItOverTheMainWindowAndEveryOpeningStartsAfresh) {
    MusicRecorder music(1);
    calculator::MainWindow main{boxes, shell};
    // The about command is given the test's recorders, so both openings are recorded in one list.
    main.setAboutCommand([&main, this, &music] { showAboutWindow(&main, services(music)); });
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    // The first opening pauses before accepting, the second accepts while the music plays; each
    // starts again with the count and the play.
    for (const bool pauseFirst : {true, false}) {
        main.openAbout();
        settle();
        const QList<AboutWindow*> open = main.findChildren<AboutWindow*>();
        ASSERT_EQ(open.size(), 1);
        AboutWindow* about = open.front();
        EXPECT_TRUE(about->isVisible());
        EXPECT_TRUE(platform::hasWindowOver(&main));
        EXPECT_TRUE(about->windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_EQ(child<SymbolButton>(*about, "cmdSound")->text(), "U");
        EXPECT_EQ(about->torchFrame(), 0);
        // The main window takes no input meanwhile: "Acerca" opens no second one.
        QTest::mouseClick(main.findChild<QWidget*>(QStringLiteral("lblAcerca")), Qt::LeftButton);
        EXPECT_EQ(main.findChildren<AboutWindow*>().size(), 1);
        if (pauseFirst) about->toggleMusic();
        about->accept();
        // The closed window is deleted later, so posted deletions are run before counting its
        // children.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(main.findChildren<AboutWindow*>().isEmpty()) << "unloaded and deleted at every closing";
        EXPECT_FALSE(platform::hasWindowOver(&main));
    }
    // Per opening: count, play, then stop at closing, with the pause in front of the stop only on
    // the first.
    EXPECT_EQ(music.calls,
              (std::vector<std::string>{"deviceCount", "MusicPlay(101, 0, 0)", "MusicPause", "MusicPlay(0, 0, 0)",
                                        "deviceCount", "MusicPlay(101, 0, 0)", "MusicPlay(0, 0, 0)"}));
}

// Closing the main window with the about window open is an ordinary way out:
// the about window unloads (the music stops) and goes with it.
TEST_F(AboutWindowTest, ClosingTheMainWindowWithTheAboutWindowOpenUnloadsIt) {
    MusicRecorder music(1);
    // A guarded pointer, so the test can see that the main window was deleted on closing.
    QPointer<calculator::MainWindow> main = new calculator::MainWindow(boxes, shell);
    main->setAttribute(Qt::WA_DeleteOnClose);
    // The lambda keeps the raw pointer taken now, since the window's own command must not hold the
    // guard.
    main->setAboutCommand([window = main.data(), this, &music] { showAboutWindow(window, services(music)); });
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
    main->openAbout();
    QPointer<AboutWindow> about = main->findChild<AboutWindow*>();
    ASSERT_TRUE(about);
    // close() returns true when the close is accepted.
    EXPECT_TRUE(main->close()) << "the desktop's close reaches the main window";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The main window deletes itself on closing, and the about window, its child, goes with it
    // after stopping the music.
    EXPECT_TRUE(main.isNull());
    EXPECT_TRUE(about.isNull());
    EXPECT_EQ(music.calls.back(), "MusicPlay(0, 0, 0)");
}

TEST_F(AboutWindowTest, CopyPutsThePanelALineBreakAndTheReportOnTheClipboard) {
    MusicRecorder music(0);
    openModally(&owner, music, [](AboutWindow& about) {
        child<SymbolButton>(about, "cmdCopy")->click();
        // The clipboard holds the panel's text, a CRLF, then the whole report.
        const std::string expected =
            std::string(kMemoryPanelDesignText) + "\r\n" + child<TextBox>(about, "txtDatos")->text().toStdString();
        EXPECT_EQ(platform::clipboardText(), expected);
        EXPECT_TRUE(platform::clipboardText().starts_with(
            "Memoria Fis. Total  :\r\nPorc. Memoria Libre :\r\nMemoria Fis. Disp.  :\r\nTiempo PC Encendida :\r\n"
            "\r\nNombre de PC        : "));
        // After copying, the focus is on the panel.
        EXPECT_EQ(about.focusWidget(), child<TextBox>(about, "txtDatoVari"));

        // After a tick the panel's four lines come first.
        about.refreshMemoryPanel();
        about.copyReport();
        const std::string copied = platform::clipboardText();
        EXPECT_TRUE(copied.starts_with("Memoria Fis. Total  : ")) << copied;
        EXPECT_NE(copied.find(" Minutos\r\nNombre de PC        : "), std::string::npos) << copied;
    });
}

TEST_F(AboutWindowTest, TorchesShowTheSameFrameZeroToFiveAndRoundAndTheMaskFollows) {
    MusicRecorder music(0);
    AboutWindow about(&owner, services(music));
    // The timer is stopped so that only showNextTorchFrame moves the flames, one frame per call.
    child<QTimer>(about, "tmrImg")->stop();
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    std::vector<int> shown;
    QRegion previousMask;
    for (int step = 0; step < 14; ++step) {
        about.showNextTorchFrame();
        const platform::Picture left = child<platform::PictureBox>(about, "AntoIz")->picture();
        EXPECT_EQ(left, child<platform::PictureBox>(about, "AntoDe")->picture());
        // Every frame whose picture matches is pushed, so the expected list also shows that the
        // six pictures differ.
        for (int frame = 0; frame < kTorchFrames; ++frame) {
            if (left == torchFrame(about, frame)->picture()) shown.push_back(frame);
        }
        // The counter is one past the frame shown: after frame 5 it reads 6, not 0.
        EXPECT_EQ(about.torchFrame(), shown.back() + 1);
        // The mask is rebuilt from the rendering at every step, and it differs from the step
        // before.
        EXPECT_EQ(about.mask(), platform::colourKeyRegion(platform::colourKeyRendering(&about))) << "step " << step;
        if (step > 0) {
            EXPECT_NE(about.mask(), previousMask) << "the flames change the see-through shape";
        }
        previousMask = about.mask();
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 0, 1}));
    for (int frame = 0; frame < kTorchFrames; ++frame) {
        const QImage picture = torchFrame(about, frame)->picture().pixmap(1.0).toImage();
        EXPECT_EQ(picture.size(), QSize(65, 128));
        EXPECT_TRUE(picture.hasAlphaChannel());
        // The hidden frames sit between the window's height of 361 and 0 + 6720 / 15 + 1 = 449
        // pixels, so they never show inside the window.
        EXPECT_LT(torchFrame(about, frame)->y(), 0 + 6720 / 15 + 1);
        EXPECT_GE(torchFrame(about, frame)->y(), about.height()) << "held below the bottom edge";
    }
}

TEST_F(AboutWindowTest, ControlsSitAtTheirDesignPositionsWithTheirTips) {
    MusicRecorder music(0);
    AboutWindow about(&owner, services(music));
    // 601 by 361 pixels is the window's design size after twipsRect's conversion.
    EXPECT_EQ(about.size(), QSize(601, 361));
    EXPECT_TRUE(about.windowFlags().testFlag(Qt::FramelessWindowHint));
    struct Row {
        QWidget* control;
        QRect design;
        QString tip;
    };
    const Row rows[] = {
        {child<QLabel>(about, "picIcon"), twipsRect(1995, 720, 540, 540), qs(shown::kIconTip)},
        {child<QLabel>(about, "lblAutor"), twipsRect(2715, 840, 3765, 225), ""},
        {child<SymbolButton>(about, "cmdSound"), twipsRect(6360, 720, 540, 540), qs(shown::kMusicTip)},
        {child<QFrame>(about, "fraAbout"), twipsRect(1875, 1320, 5175, 87), ""},
        {child<platform::ClickableLabel>(about, "imgCorreo"), twipsRect(1920, 1560, 480, 480), qs(shown::kMailTip)},
        {child<platform::ClickableLabel>(about, "imgDonar"), twipsRect(2797, 1560, 690, 420), qs(shown::kDonateTip)},
        {child<platform::ClickableLabel>(about, "imgCC"), twipsRect(3884, 1560, 1320, 465), qs(shown::kLicenceTip)},
        {child<platform::ClickableLabel>(about, "imgWin"), twipsRect(5601, 1560, 480, 480), qs(shown::kSystemTip)},
        {child<platform::ClickableLabel>(about, "imgWeb"), twipsRect(6480, 1560, 480, 480), qs(shown::kWebTip)},
        {child<TextBox>(about, "txtDatoVari"), twipsRect(1875, 2160, 5175, 975), ""},
        {child<SymbolButton>(about, "cmdCopy"), twipsRect(6634, 2160, 420, 570), qs(shown::kCopyTip)},
        {child<TextBox>(about, "txtDatos"), twipsRect(1875, 3120, 5175, 1335), ""},
        {child<SymbolButton>(about, "cmdOK"), twipsRect(4020, 4590, 900, 450), qs(shown::kAcceptTip)},
        {child<platform::PictureBox>(about, "AntoIz"), twipsRect(0, 480, 975, 1920), ""},
        {child<platform::PictureBox>(about, "AntoDe"), twipsRect(7920, 480, 975, 1920), ""},
    };
    // Each control is checked against its design rectangle, and its tooltip must match exactly, or
    // be empty where none is listed.
    for (const Row& row : rows) {
        EXPECT_EQ(row.control->geometry(), row.design) << row.tip.toStdString();
        EXPECT_EQ(row.control->toolTip(), row.tip);
    }
    // Only the title's position is checked, not its size.
    EXPECT_EQ(child<QLabel>(about, "lblTitle")->pos(), twipsRect(1875, 240, 0, 0).topLeft());
    // Link images: the pictures at their sizes and the pointing hand.
    for (const char* name : {"imgCorreo", "imgDonar", "imgCC", "imgWin", "imgWeb"}) {
        auto* link = child<platform::ClickableLabel>(about, name);
        // A link image is exactly as large as its picture, in device-independent pixels.
        EXPECT_EQ(link->pixmap().deviceIndependentSize().toSize(), link->size());
        EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    }
    EXPECT_TRUE(child<SymbolButton>(about, "cmdOK")->isDefault());
    EXPECT_EQ(child<SymbolButton>(about, "cmdOK")->text(), "a");
    EXPECT_EQ(child<SymbolButton>(about, "cmdCopy")->text(), "4");
    EXPECT_EQ(child<TextBox>(about, "txtDatos")->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_TRUE(child<TextBox>(about, "txtDatos")->isReadOnly());
    EXPECT_TRUE(child<TextBox>(about, "txtDatoVari")->isReadOnly());
    EXPECT_EQ(child<TextBox>(about, "txtDatos")->palette().color(QPalette::Base), QColor(255, 255, 225));
    EXPECT_EQ(child<TextBox>(about, "txtDatos")->palette().color(QPalette::Text), QColor(0, 64, 0));
    EXPECT_EQ(child<QLabel>(about, "picIcon")->palette().color(QPalette::Window), QColor(255, 204, 0));
}

TEST_F(AboutWindowTest, SeeThroughWhereMagentaAndTheGrillesAreCut) {
    MusicRecorder music(0);
    AboutWindow about(&owner, services(music));
    child<QTimer>(about, "tmrImg")->stop();
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    // Until the first animation step the torch boxes hold no picture.
    EXPECT_FALSE(about.mask().contains(twipsRect(0, 480, 975, 1920).center()));
    about.showNextTorchFrame();
    const QRegion shape = about.mask();
    EXPECT_FALSE(shape.contains(QPoint(2, 2))) << "corner outside the panels";
    EXPECT_FALSE(shape.contains(QPoint(70, 300))) << "beside the panels, below the torch";
    EXPECT_TRUE(shape.contains(twipsRect(1170, 120, 6615, 5175).center())) << "the blue panel";
    EXPECT_TRUE(shape.contains(QPoint(76, 180))) << "the yellow rim";
    // 40 pixels below the box's middle is the torch's handle, which stays in the shape.
    EXPECT_TRUE(shape.contains(twipsRect(0, 480, 975, 1920).center() + QPoint(0, 40))) << "the left torch's handle";
    // A grille lets the desktop through between its hatch lines, not on them.
    const QRect grille = twipsRect(1275, 1440, 495, 3015).adjusted(3, 10, -3, -10);
    int cut = 0, kept = 0;
    for (int y = grille.top(); y <= grille.bottom(); ++y) {
        for (int x = grille.left(); x <= grille.right(); ++x) (shape.contains(QPoint(x, y)) ? kept : cut)++;
    }
    // More pixels are cut than kept, yet some are kept: the hatch lines.
    EXPECT_GT(cut, kept);
    EXPECT_GT(kept, 0);
}

// Also run at the scale factors of high-dpi screens (see CMakeLists.txt).
TEST_F(AboutWindowTest, ShowsNoPinkFringeAndKeepsTheHatchingAtAnyScaleFactor) {
    MusicRecorder music(0);
    AboutWindow about(&owner, services(music));
    child<QTimer>(about, "tmrImg")->stop();
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    // Each of the six frames must keep the mask equal to the region built from the rendering and
    // show no near-magenta pixel.
    for (int step = 0; step < kTorchFrames; ++step) {
        about.showNextTorchFrame();
        settle();
        EXPECT_EQ(about.mask(), platform::colourKeyRegion(platform::colourKeyRendering(&about)));
        const std::vector<QPoint> pink = testing::nearMagentaPixelsShown(about);
        // The message, pink.front() included, is built only when the check fails, and then pink is
        // not empty.
        EXPECT_TRUE(pink.empty()) << "frame " << step << ": " << pink.size() << " pink pixels, the first at "
                                  << pink.front().x() << "," << pink.front().y();
    }
    const qreal ratio = about.devicePixelRatioF();
    // The grilles: the desktop shows between the hatch lines, not on them.
    const QRegion shown = testing::maskInDevicePixels(about);
    const QRectF grille = QRectF(twipsRect(1275, 1440, 495, 3015).adjusted(3, 10, -3, -10));
    const QRect deviceGrille = QTransform::fromScale(ratio, ratio).mapRect(grille).toRect();
    int cut = 0, kept = 0;
    for (int y = deviceGrille.top(); y <= deviceGrille.bottom(); ++y) {
        for (int x = deviceGrille.left(); x <= deviceGrille.right(); ++x) (shown.contains(QPoint(x, y)) ? kept : cut)++;
    }
    EXPECT_GT(cut, kept);
    // More kept pixels than rows means the hatch lines run the whole height of the grille.
    EXPECT_GT(kept, deviceGrille.height()) << "hatch lines across the whole grille";
    for (int frame = 0; frame < kTorchFrames; ++frame) {
        // Each frame's 1x and 2x pictures must give the same see-through shape.
        const platform::Picture torch = torchFrame(about, frame)->picture();
        EXPECT_TRUE(testing::keepsTheSeeThroughShape(torch.pixmap(1.0).toImage(), torch.pixmap(2.0).toImage()))
            << "torch-" << frame << "@2x.gif";
    }
    // The torches are drawn from their 2x pictures on scaled screens.
    EXPECT_GE(child<platform::PictureBox>(about, "AntoIz")->picture().pixmap(ratio).height(),
              static_cast<int>(128 * ratio));
}

// Where a compositor draws the screen.
class AboutWindowWithAlpha : public AboutWindowTest {
protected:
    // Alpha is fixed before the owner is shown, and TearDown clears it with nullopt so that later
    // tests choose their own means.
    void SetUp() override {
        platform::fixSeeThroughMeans(platform::SeeThroughMeans::Alpha);
        AboutWindowTest::SetUp();
    }
    void TearDown() override { platform::fixSeeThroughMeans(std::nullopt); }
};

// Also run at the scale factors of high-dpi screens (see CMakeLists.txt).
TEST_F(AboutWindowWithAlpha, TheFlamesAreCutByAlphaAndTheClickRegionStopsChangingAfterOneCycle) {
    MusicRecorder music(0);
    AboutWindow about(&owner, services(music));
    child<QTimer>(about, "tmrImg")->stop();
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    EXPECT_EQ(platform::colourKeyMeans(&about), platform::SeeThroughMeans::Alpha);
    std::vector<QRegion> clickRegions;
    // Two full cycles, 12 steps, so that the second can be compared with the first.
    for (int step = 0; step < 2 * kTorchFrames; ++step) {
        about.showNextTorchFrame();
        settle();
        const QRegion opaque = platform::colourKeyRegion(platform::colourKeyRendering(&about));
        // A few pixels off the shape are allowed at the scaled edges, within an allowance that
        // depends on the scale.
        EXPECT_LE(testing::pixelsOffTheShape(about, opaque), testing::scaledEdgeAllowance(about, opaque))
            << "frame " << step;
        const std::vector<QPoint> pink = testing::nearMagentaPixelsShown(about);
        EXPECT_TRUE(pink.empty()) << "frame " << step << ": " << pink.size() << " pink pixels";
        // Every opaque pixel lies inside the mask, so it takes clicks.
        EXPECT_TRUE(opaque.subtracted(about.mask()).isEmpty()) << "every opaque pixel takes clicks";
        clickRegions.push_back(about.mask());
    }
    // Every region of the second cycle equals the last, so after one cycle the mask stops
    // changing.
    for (int step = kTorchFrames; step < 2 * kTorchFrames; ++step) {
        EXPECT_TRUE(clickRegions[static_cast<std::size_t>(step)].xored(clickRegions.back()).isEmpty())
            << "the second cycle sends no region";
    }
    // A coarse region of fewer than 200 rectangles.
    EXPECT_LT(about.mask().rectCount(), 200) << "a coarse region";
    EXPECT_FALSE(about.mask().contains(QPoint(2, 2))) << "the corner outside the panels passes clicks through";
}

TEST_F(AboutWindowTest, PressesOnThePanelsAndTheirLabelsMoveTheWindowButNotOnTextsButtonsOrLinks) {
    MusicRecorder music(0);
    AboutWindow about(&owner, services(music));
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    // Presses on the target, sends a move of (15, 25) with the button held, and reports whether
    // the window followed by exactly that much; the window is put back so that each probe starts
    // from the same place.
    auto moves = [&](QWidget* target, QPoint local, Qt::MouseButton button) {
        const QPoint start = about.pos();
        const QPoint global = target->mapToGlobal(local);
        QCursor::setPos(global);
        QTest::mousePress(target, button, Qt::NoModifier, local);
        QMouseEvent move(QEvent::MouseMove, about.mapFromGlobal(global + QPoint(15, 25)), global + QPoint(15, 25),
                         Qt::NoButton, button, Qt::NoModifier);
        QApplication::sendEvent(&about, &move);
        const bool moved = about.pos() == start + QPoint(15, 25);
        QTest::mouseRelease(target, button, Qt::NoModifier, local);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        about.move(start);
        return moved;
    };
    const QPoint bluePanel = twipsRect(4000, 4200, 0, 0).topLeft();
    EXPECT_TRUE(moves(&about, bluePanel, Qt::LeftButton));
    // A point 6 pixels from the top lies on the yellow rim.
    EXPECT_TRUE(moves(&about, QPoint(300, 6), Qt::LeftButton)) << "yellow rim";
    EXPECT_TRUE(moves(&about, bluePanel, Qt::RightButton)) << "any button";
    for (const char* name : {"AntoIz", "AntoDe", "fraAbout", "lblAutor", "lblTitle", "picIcon"}) {
        EXPECT_TRUE(moves(child<QWidget>(about, name), QPoint(2, 2), Qt::LeftButton)) << name;
    }
    for (const char* name : {"cmdOK", "cmdSound", "cmdCopy", "imgCC", "imgCorreo", "imgDonar", "imgWeb", "imgWin"}) {
        EXPECT_FALSE(moves(child<QWidget>(about, name), QPoint(5, 5), Qt::LeftButton)) << name;
    }
    // The texts are pressed on their viewports, which receive the mouse events.
    for (const char* name : {"txtDatos", "txtDatoVari"}) {
        EXPECT_FALSE(moves(child<TextBox>(about, name)->viewport(), QPoint(5, 5), Qt::LeftButton)) << name;
    }
}

TEST_F(AboutWindowTest, LinksOpenTheirPagesTheMailLinkAndTheSystemAboutBox) {
    MusicRecorder music(0);
    AboutWindow about(&owner, services(music));
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    // Four of the images go to the shell opener in click order; imgWin shows the system about box
    // instead.
    for (const char* name : {"imgCC", "imgDonar", "imgWeb", "imgCorreo", "imgWin"}) {
        QTest::mouseClick(child<QWidget>(about, name), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    }
    // The mail subject carries the running program's base name, here the test executable's.
    const std::string program = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdString();
    EXPECT_EQ(shell.opened,
              (std::vector<std::string>{
                  "https://creativecommons.org/licenses/by-nc-nd/4.0/deed.es",
                  "http://www.miravel.net/Donar.htm",
                  "http://www.miravel.net/Miravel.htm",
                  "mailto:contacto@miravel.net?Subject=Acerca del software " + program +
                      "&body=Estimado Dorvane, le envío este Email para felicitarlo por tan grandioso software, y "
                      "además para expresarle el siguiente comentario: ",
              }));
    ASSERT_EQ(box.shown.size(), 1u);
    // The system about box is owned by the about window, which stays open.
    EXPECT_EQ(box.shown[0].owner, &about);
    EXPECT_EQ(box.shown[0].title, "Miravel");
    EXPECT_EQ(box.shown[0].text,
              "Dorvane® " + std::to_string(QDate::currentDate().year()) + "\r\n" + shown::kDesignerLine);
    EXPECT_TRUE(box.shown[0].hasIcon);
    EXPECT_TRUE(about.isVisible());
}

TEST_F(AboutWindowTest, TabReachesEveryControlAndEnterOrSpaceOpensEachLink) {
    MusicRecorder music(0);
    AboutWindow about(&owner, services(music));
    about.show();
    about.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&about));
    child<QWidget>(about, "cmdOK")->setFocus();
    settle();
    // Ten tabs from cmdOK visit every control once and come back to cmdOK.
    const char* const chain[] = {"cmdSound", "imgCorreo",   "imgDonar", "imgCC",    "imgWin",
                                 "imgWeb",   "txtDatoVari", "cmdCopy",  "txtDatos", "cmdOK"};
    for (const char* name : chain) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), child<QWidget>(about, name)) << name;
    }
    // Every link by Enter, then by Space: the same as a click, and the window stays.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        for (const char* name : {"imgCC", "imgDonar", "imgWeb", "imgCorreo", "imgWin"}) {
            child<QWidget>(about, name)->setFocus(Qt::TabFocusReason);
            QTest::keyClick(child<QWidget>(about, name), key);
            settle();
            EXPECT_TRUE(about.isVisible()) << name;
        }
    }
    // Four shell links opened by two keys give 8; imgWin goes to the box twice instead.
    ASSERT_EQ(shell.opened.size(), 8u);
    EXPECT_EQ(shell.opened[0], "https://creativecommons.org/licenses/by-nc-nd/4.0/deed.es");
    EXPECT_EQ(shell.opened[1], "http://www.miravel.net/Donar.htm");
    EXPECT_EQ(shell.opened[2], "http://www.miravel.net/Miravel.htm");
    EXPECT_EQ(shell.opened[3].rfind("mailto:", 0), 0u);
    // The second half, by Space, repeats the first, by Enter, in the same order.
    EXPECT_EQ(std::vector(shell.opened.begin() + 4, shell.opened.end()),
              std::vector(shell.opened.begin(), shell.opened.begin() + 4));
    EXPECT_EQ(box.shown.size(), 2u);
}

TEST_F(AboutWindowTest, EveryControlHasASpanishNameAndARole) {
    MusicRecorder music(1);
    AboutWindow about(&owner, services(music));
    // clang-format off
    testing::expectAccessibleControls(about, {
        {"cmdSound", qs(shown::kMusicName), QAccessible::CheckBox},  // a checkable button: checked while the music plays
        {"imgCorreo", qs(shown::kMailName), QAccessible::Link},
        {"imgDonar", qs(shown::kDonateName), QAccessible::Link},
        {"imgCC", qs(shown::kLicenceName), QAccessible::Link},
        {"imgWin", qs(shown::kSystemInformationName), QAccessible::Link},
        {"imgWeb", qs(shown::kWebSiteName), QAccessible::Link},
        {"txtDatoVari", qs(shown::kMemoryPanelName), QAccessible::EditableText},
        {"cmdCopy", qs(shown::kCopyName), QAccessible::Button},
        {"txtDatos", qs(shown::kSystemReportName), QAccessible::EditableText},
        {"cmdOK", qs(shown::kAcceptName), QAccessible::Button},
    });
    // clang-format on
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(child<QWidget>(about, "txtDatos"))->state().readOnly);
}

TEST_F(AboutWindowTest, TheMusicButtonIsCheckedWhileTheMusicPlaysAndLooksTheSameEitherWay) {
    MusicRecorder music(1);
    AboutWindow about(&owner, services(music));
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    auto* sound = child<SymbolButton>(about, "cmdSound");
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(sound);
    // The caption alternates with each click; the button counts as checked while it shows U, the
    // caption it has while the music plays.
    for (const char* caption : {"U", "V", "U", "V"}) {
        EXPECT_EQ(sound->text(), caption);
        EXPECT_TRUE(accessible->state().checkable);
        EXPECT_EQ(accessible->state().checked, sound->text() == "U") << caption;
        sound->click();
    }
    // Checked or not, only the caption (its symbol) differs on the screen.
    sound->setChecked(true);
    // Checked and unchecked draw the same image, so only the caption changes what is seen.
    const QImage checked = sound->grab().toImage();
    sound->setChecked(false);
    EXPECT_EQ(sound->grab().toImage(), checked);
}

TEST_F(AboutWindowTest, CopyingTellsAssistiveTechnologyThatItCopied) {
    MusicRecorder music(0);
    testing::AnnouncementRecorder recorder;
    AboutWindow about(&owner, services(music));
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    // The number of top-level windows before copying, to show that the copy opens no box.
    const int windowsBefore = static_cast<int>(QApplication::topLevelWidgets().size());
    about.copyReport();
    // The announcement is heard as the copied text.
    EXPECT_EQ(recorder.heardLines(), shown::kCopied);
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windowsBefore) << "no new window";
}

TEST(MailLink, ReachesTheMailProgramWithBlanksAndAccentsIntact) {
    // What the shell open hands on: every blank and accented letter encoded,
    // the trailing blank kept, and the fields decoding back to the exact texts.
    const QUrl url(QString::fromStdString(mailLink("miravel")), QUrl::TolerantMode);
    ASSERT_TRUE(url.isValid());
    EXPECT_EQ(url.toEncoded().toStdString(),
              "mailto:contacto@miravel.net?Subject=Acerca%20del%20software%20miravel&body=Estimado%20Dorvane,"
              "%20le%20env%C3%ADo%20este%20Email%20para%20felicitarlo%20por%20tan%20grandioso%20software,%20y%20"
              "adem%C3%A1s%20para%20expresarle%20el%20siguiente%20comentario:%20");
    // Decoding gives back the exact subject and body, the trailing blank included.
    EXPECT_EQ(url.query(QUrl::FullyDecoded).toStdString(),
              "Subject=Acerca del software miravel&body=Estimado Dorvane, le envío este Email para felicitarlo por "
              "tan grandioso software, y además para expresarle el siguiente comentario: ");
}

TEST(SymbolButtons, ShowOurIconsWhileTheCaptionsKeepTheirValues) {
    QWidget parent;
    SymbolButton button(QStringLiteral("U"), QStringLiteral("Webdings"), 20.25, &parent);
    EXPECT_EQ(button.text(), "U");
    // When the symbol font is installed it draws the captions itself, and the icon path has
    // nothing to check.
    if (button.drawsSymbolFont()) GTEST_SKIP() << "Webdings is installed here";
    button.resize(36, 36);
    button.setIconSize(QSize(24, 24));
    const QImage bare = button.grab().toImage();
    // An icon is set for U only, so the button changes only while U is its caption.
    button.setSymbolIcon(QStringLiteral("U"), QIcon(QPixmap(24, 24)));
    EXPECT_NE(button.grab().toImage(), bare) << "the icon is drawn";
    button.setText(QStringLiteral("V"));
    // With V, which has no icon, the button looks as it did bare: the caption's letter is never
    // drawn.
    EXPECT_EQ(button.grab().toImage(), bare) << "no icon for V, and never the caption's letter";
}

}  // namespace
}  // namespace miravel::about
