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
#include "about/text_box.h"
#include "calculator/main_window.h"
#include "platform/clipboard.h"
#include "platform/pictures.h"

int main(int argc, char** argv) {
    const bool print = argc > 1 && std::strcmp(argv[1], "--print") == 0;
    QApplication app(argc, argv);
    QApplication::setWindowIcon(miravel::platform::programIcon());
    miravel::calculator::MainWindow main;
    main.setAboutCommand([&main] { miravel::about::showAboutWindow(&main); });
    main.show();
    if (print) {
        QTimer::singleShot(0, &main, [&main] {
            miravel::about::AboutWindow about(&main);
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
