#include "lookup/page_fetch.h"

#include <cerrno>
#include <memory>
#include <system_error>

#include "lookup/page_text.h"
#include "platform/temporary_file.h"

namespace miravel::lookup {
namespace {

std::string describe(int number) {
    switch (number) {
    case ENOENT: return "No se encontró el archivo";
    case EACCES: return "Permiso denegado";
    case EISDIR: return "El nombre es una carpeta";
    case EIO: return "Error de entrada/salida";
    case ENOMEM: return "Memoria insuficiente";
    case EROFS: return "Sistema de archivos de solo lectura";
    case ENOSPC: return "No queda espacio en el disco";
    case EDQUOT: return "Cuota de disco superada";
    case EFBIG: return "Archivo demasiado grande";
    case ENOTDIR: return "Una parte de la ruta no es una carpeta";
    case ENAMETOOLONG: return "Nombre de archivo demasiado largo";
    case EBADF: return "Número de archivo incorrecto";
    case EMFILE:
    case ENFILE: return "Demasiados archivos abiertos";
    default: return std::generic_category().message(number);
    }
}

}  // namespace

PageFetch::PageFetch(PageFetchWindow& window, platform::NetworkCalls& network, platform::MessageBoxes& boxes,
                     std::filesystem::path temporaryFolder)
    : window_(window), network_(network), boxes_(boxes), temporaryFolder_(std::move(temporaryFolder)) {}

std::filesystem::path PageFetch::defaultTemporaryFolder() { return platform::TemporaryFile::userFolder(); }

void PageFetch::GetPage(const std::string& sUrl, Reply reply) {
    window_.setBusyPointer(true);
    window_.yieldThen([this, sUrl, reply = std::move(reply), generation = generation_]() mutable {
        if (generation != generation_) return;
        auto file = platform::TemporaryFile::create(temporaryFolder_);
        // A file that cannot be created or written is this computer's fault,
        // not the server's: the error pair says so, with the system's reason.
        if (!file) {
            window_.setBusyPointer(false);
            const int number = file.error().value();
            platform::showErrorPair(
                boxes_, number,
                "No se pudo crear el archivo temporal en " + temporaryFolder_.string() + ": " + describe(number),
                [reply] { reply(""); });
            return;
        }
        auto kept = std::make_shared<platform::TemporaryFile>(std::move(*file));
        network_.downloadToFile(
            sUrl, kept->descriptor(), [this, kept, reply, generation](platform::DownloadResult download) {
                if (generation != generation_) return;
                window_.setBusyPointer(false);
                if (!download && download.error().fileError != 0) {
                    const int number = download.error().fileError;
                    platform::showErrorPair(
                        boxes_, number,
                        "No se pudo escribir el archivo temporal " + kept->createdAs() + ": " + describe(number),
                        [reply] { reply(""); });
                    return;
                }
                if (!download) {
                    boxes_.show(kOfflineText, {.icon = platform::MessageIcon::Critical}, kOfflineTitle,
                                [reply] { reply(""); });
                    return;
                }
                const auto bytes = kept->readAll();
                if (!bytes) {
                    platform::showErrorPair(boxes_, bytes.error().value(), describe(bytes.error().value()),
                                            [reply] { reply(""); });
                    return;
                }
                reply(pageBytesToText(*bytes));
            });
    });
}

}  // namespace miravel::lookup
