#include <cstdlib>
#include <exception>
#include <iostream>
#include <string_view>

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "app_version.h"
#include "calculator/calc_command_line.h"
#include "platform/pictures.h"
#include "platform/termination_signals.h"
#include "platform/toolkit_translation.h"
#include "startup/frm_splash.h"

namespace {

constexpr int kExitUsage = 1;

void printUsage(std::ostream& out) {
    out << "Uso: miravel                 abre la ventana\n"
           "     miravel --calc DIRECCIÓN convierte una IP (por ejemplo 192.168.1.1) a decimal,\n"
           "                              hexadecimal y enlace, sin ventana\n"
           "Códigos de salida de --calc: 0 convertida, 2 rechazada, 3 error.\n";
}

bool displayAvailable(int argc, char** argv) {
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        if (const char* value = std::getenv(variable); value && *value) return true;
    }
    for (int index = 1; index < argc; ++index) {
        const std::string_view argument(argv[index]);
        if (argument == "-platform" || argument == "--platform") return true;
    }
    return false;
}

int runWindows(int argc, char** argv) {
    if (!displayAvailable(argc, argv)) {
        std::cerr << "miravel: no hay pantalla (DISPLAY o WAYLAND_DISPLAY) para abrir la ventana.\n";
        printUsage(std::cerr);
        return kExitUsage;
    }
    QApplication app(argc, argv);
    if (app.arguments().size() > 1) {
        std::cerr << "miravel: argumento desconocido.\n";
        printUsage(std::cerr);
        return kExitUsage;
    }
    QApplication::setApplicationName(QString::fromLatin1(miravel::build::kProductName));
    QApplication::setApplicationVersion(QString::fromLatin1(miravel::build::kVersionText));
    QApplication::setWindowIcon(miravel::platform::programIcon());
    miravel::platform::loadSpanishToolkitTexts();
    const miravel::platform::TerminationSignals terminationSignals;
    (new miravel::startup::frmSplash)->show();
    const int status = app.exec();
    // The windows closed on the way out are deleted here, and with them
    // whatever they still run (a lookup's worker, the music), before the
    // application goes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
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
            if (first == "--calc") {
                if (argc != 3) {
                    std::cerr << "miravel: --calc necesita exactamente una dirección.\n";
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
