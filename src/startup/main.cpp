/*
 * Starts the program: a first argument of --calc with one address runs the text calculator and
 * returns its status, --help or -h prints the usage, and anything else opens the windows.
 * runWindows refuses to start without a display, hands Qt the arguments with the X11 platform
 * added where preferred, and rejects any argument Qt leaves. It makes the services the windows
 * share on its own stack, shows the splash, which opens the main window as it closes, and runs the
 * event loop. Afterwards it bounds the teardown time and deletes the windows still left.
 */
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string_view>
#include <vector>

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "about/music_control.h"
#include "app_version.h"
#include "calculator/calc_command_line.h"
#include "platform/display_compositor.h"
#include "platform/exit_deadline.h"
#include "platform/message_box.h"
#include "platform/pictures.h"
#include "platform/shell_open.h"
#include "platform/system_about_box.h"
#include "platform/termination_signals.h"
#include "platform/toolkit_translation.h"
#include "resources/texts.h"
#include "startup/program_windows.h"
#include "startup/splash_window.h"

namespace {

// Returned for a usage error, for a missing display and for any std::exception that reaches main.
constexpr int kExitUsage = 1;
// From the last window's close to the process's end, whatever the display
// connection's teardown does.
constexpr std::chrono::seconds kTeardownLimit{2};

void printUsage(std::ostream& out) { out << miravel::texts::command_line::kUsage; }

// An empty value counts as unset: DISPLAY set to an empty string gives false, as no DISPLAY does.
bool variableSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// Only the presence of a platform is checked, never its value.
bool platformNamed(int argc, char** argv) {
    if (variableSet("QT_QPA_PLATFORM")) return true;
    for (int index = 1; index < argc; ++index) {
        const std::string_view argument(argv[index]);
        if (argument == "-platform" || argument == "--platform") return true;
    }
    return false;
}

// Checked before QApplication is built: without any of the three, the message and usage are
// printed and kExitUsage is returned.
bool displayAvailable(int argc, char** argv) {
    return variableSet("DISPLAY") || variableSet("WAYLAND_DISPLAY") || platformNamed(argc, argv);
}

// The arguments Qt is given: the program's own, and the X11 platform where
// the program prefers it (not through the environment, which the browser
// and mail programs it opens would inherit).
std::vector<char*> qtArguments(int argc, char** argv) {
    // Static and writable, because the vector holds only pointers to them, argv's entries are
    // char*, and QApplication keeps using the argv it is given.
    static char platformOption[] = "-platform";
    static char x11Platform[] = "xcb";
    std::vector<char*> arguments(argv, argv + argc);
    if (miravel::platform::asksForX11(platformNamed(argc, argv), variableSet("DISPLAY"),
                                      variableSet("WAYLAND_DISPLAY"))) {
        arguments.push_back(platformOption);
        arguments.push_back(x11Platform);
    }
    // A null after the last argument, as argv has; it is left out of the count below.
    arguments.push_back(nullptr);
    return arguments;
}

int runWindows(int argc, char** argv) {
    if (!displayAvailable(argc, argv)) {
        std::cerr << miravel::texts::command_line::kNoDisplay;
        printUsage(std::cerr);
        return kExitUsage;
    }
    std::vector<char*> arguments = qtArguments(argc, argv);
    // QApplication takes the count by reference and removes the options it understands, so after
    // -platform xcb app.arguments() holds the program name alone.
    int argumentCount = static_cast<int>(arguments.size()) - 1;
    QApplication app(argumentCount, arguments.data());
    // Anything left past the program name is neither the program's nor Qt's, e.g. a stray --foo.
    if (app.arguments().size() > 1) {
        std::cerr << miravel::texts::command_line::kUnknownArgument;
        printUsage(std::cerr);
        return kExitUsage;
    }
    QApplication::setApplicationName(QString::fromLatin1(miravel::build::kProductName));
    QApplication::setApplicationVersion(QString::fromLatin1(miravel::build::kVersionText));
    QApplication::setWindowIcon(miravel::platform::programIcon());
    miravel::platform::loadSpanishToolkitTexts();
    const miravel::platform::TerminationSignals terminationSignals;
    // The windows' services: they outlive every window, deleted below.
    miravel::platform::QtMessageBoxes messageBoxes;
    miravel::platform::DesktopShellOpener shell;
    miravel::platform::QtSystemAboutBox systemAboutBox;
    miravel::about::PlayerMusicControl music;
    // Refers to the objects above; the splash's callback captures it by reference, which holds
    // because every window runs inside app.exec() below.
    const miravel::startup::WindowServices services{messageBoxes, shell, systemAboutBox, music};
    (new miravel::startup::SplashWindow([&services] { miravel::startup::showMainWindow(services); }))->show();
    const int status = app.exec();
    // Armed once the event loop ends, so the deletions below and the display's teardown both fall
    // under kTeardownLimit.
    miravel::platform::endProcessWithin(kTeardownLimit, status);
    // The windows closed on the way out are deleted here, and with them
    // whatever they still run (a lookup's worker, the music), before the
    // application goes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Guarded pointers, because deleting one window can delete a later one that is its child; that
    // guard then reads null, and deleting null does nothing.
    QList<QPointer<QWidget>> remaining;
    for (QWidget* window : QApplication::topLevelWidgets()) remaining.append(window);
    for (const QPointer<QWidget>& window : remaining) delete window.data();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc >= 2) {
            const std::string_view first(argv[1]);
            // --calc must come first with exactly one address after it, so argc is 3; no
            // QApplication is made on this path.
            if (first == "--calc") {
                if (argc != 3) {
                    std::cerr << miravel::texts::command_line::kCalcNeedsOneAddress;
                    printUsage(std::cerr);
                    return kExitUsage;
                }
                return miravel::calculator::runCalcCommand(argv[2], std::cout, std::cerr);
            }
            if (first == "--help" || first == "-h") {
                printUsage(std::cout);
                return EXIT_SUCCESS;
            }
        }
        return runWindows(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << "miravel: " << error.what() << '\n';
        return kExitUsage;
    }
}
