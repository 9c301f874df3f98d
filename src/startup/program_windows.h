#pragma once

namespace miravel::about {
class MusicControl;
}
namespace miravel::calculator {
class MainWindow;
}
namespace miravel::platform {
class MessageBoxes;
class ShellOpener;
class SystemAboutBox;
}  // namespace miravel::platform

namespace miravel::startup {

// What the program's windows show their boxes with, open links with and play
// their music with: the real ones are made in main(), tests make recorders.
struct WindowServices {
    platform::MessageBoxes& messageBoxes;
    platform::ShellOpener& shell;
    platform::SystemAboutBox& systemAboutBox;
    about::MusicControl& music;
};

// Creates the main window with its find command and its way to the about
// window, and shows it, modeless. It is deleted when it closes, which ends
// the program.
calculator::MainWindow* showMainWindow(const WindowServices& services);

}  // namespace miravel::startup
