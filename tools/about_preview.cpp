// Opens the about window over the main window, as the "Acerca" label does, or
// prints what its copy button would put on the clipboard.
//
//     miravel-about-preview            the windows (for screenshots)
//     miravel-about-preview --print    the memory panel and the system report
#include <cstring>
#include <iostream>

#include <QApplication>
#include <QTimer>

#include "about/about_window.h"
#include "about/music_control.h"
#include "about/text_box.h"
#include "calculator/main_window.h"
#include "platform/clipboard.h"
#include "platform/message_box.h"
#include "platform/pictures.h"
#include "platform/shell_open.h"
#include "platform/system_about_box.h"

int main(int argc, char** argv) {
    const bool print = argc > 1 && std::strcmp(argv[1], "--print") == 0;
    QApplication app(argc, argv);
    QApplication::setWindowIcon(miravel::platform::programIcon());
    miravel::platform::QtMessageBoxes messageBoxes;
    miravel::platform::DesktopShellOpener shell;
    miravel::platform::QtSystemAboutBox systemAboutBox;
    miravel::about::PlayerMusicControl music;
    const miravel::about::AboutServices services{music, shell, systemAboutBox};
    miravel::calculator::MainWindow main(messageBoxes, shell);
    main.setAboutCommand([&main, &services] { miravel::about::showAboutWindow(&main, services); });
    main.show();
    if (print) {
        QTimer::singleShot(0, &main, [&main, &services] {
            miravel::about::AboutWindow about(&main, services);
            about.show();
            about.refreshMemoryPanel();
            about.copyReport();
            std::cout << miravel::platform::clipboardText() << "\n";
            about.accept();
            QApplication::quit();
        });
    } else {
        QTimer::singleShot(0, &main, [&main] { main.openAbout(); });
    }
    return app.exec();
}
