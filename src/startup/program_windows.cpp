/*
 * Builds the main window over the shared services, gives it the find command and an about command
 * that opens the about window with the music, shell and system about box, then shows it.
 */
#include "startup/program_windows.h"

#include "about/about_window.h"
#include "calculator/main_window.h"
#include "lookup/main_window_lookup.h"

namespace miravel::startup {

calculator::MainWindow* showMainWindow(const WindowServices& services) {
    auto* main = new calculator::MainWindow(services.messageBoxes, services.shell);
    lookup::installFindCommand(*main);
    const about::AboutServices aboutServices{services.music, services.shell, services.systemAboutBox};
    main->setAboutCommand([main, aboutServices] { about::showAboutWindow(main, aboutServices); });
    main->setAttribute(Qt::WA_DeleteOnClose);
    main->show();
    return main;
}

}  // namespace miravel::startup
