#include "lookup/page_fetch.h"

#include <cerrno>
#include <fstream>
#include <optional>
#include <system_error>

#include "lookup/page_text.h"
#include "platform/message_box.h"
#include "platform/temporary_file.h"

namespace miravel::lookup {
namespace {

struct ReadError {
    int number;
    std::string description;
};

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
    case EMFILE:
    case ENFILE: return "Demasiados archivos abiertos";
    default: return std::generic_category().message(number);
    }
}

ReadError errorFromErrno(int fallback) {
    const int number = errno != 0 ? errno : fallback;
    return {number, describe(number)};
}

// The whole file as bytes, or the error that stopped the reading.
std::string readWholeFile(const std::filesystem::path& path, std::optional<ReadError>& error) {
    errno = 0;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = errorFromErrno(EIO);
        return {};
    }
    std::error_code sizeError;
    const std::uintmax_t size = std::filesystem::file_size(path, sizeError);
    if (sizeError) {
        error = ReadError{sizeError.value(), describe(sizeError.value())};
        return {};
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    errno = 0;
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (static_cast<std::uintmax_t>(file.gcount()) != size) {
        error = errno != 0 ? errorFromErrno(EIO) : ReadError{EIO, "La entrada pasa del final del archivo"};
        return {};
    }
    return bytes;
}

void showLocalError(int number, const std::string& what) {
    platform::showErrorPair(number, what + ": " + describe(number));
}

}  // namespace

PageFetch::PageFetch(PageFetchWindow& window, platform::Network& network, std::filesystem::path temporaryFolder)
    : window_(window), network_(network), temporaryFolder_(std::move(temporaryFolder)) {}

std::filesystem::path PageFetch::defaultTemporaryFolder() { return platform::TemporaryFile::userFolder(); }

std::string PageFetch::GetPage(const std::string& sUrl) {
    try {
        window_.setBusyPointer(true);
        window_.yieldToWaitingEvents();
        std::error_code createError;
        std::optional<platform::TemporaryFile> file = platform::TemporaryFile::create(temporaryFolder_, createError);
        const platform::DownloadResult download =
            file ? network_.downloadToFile(sUrl, file->path()) : platform::DownloadResult{};
        window_.setBusyPointer(false);
        // A file that cannot be created or written is this computer's fault,
        // not the server's: the error pair says so, with the system's reason.
        if (!file) {
            showLocalError(createError.value(), "No se pudo crear el archivo temporal en " + temporaryFolder_.string());
            return "";
        }
        const std::string path = file->path().string();
        if (!download.succeeded) file->remove();  // gone before any message shows
        if (download.fileError != 0) {
            showLocalError(download.fileError, "No se pudo escribir el archivo temporal " + path);
            return "";
        }
        if (!download.succeeded) {
            platform::messageBoxes().show(kOfflineText, platform::kMessageCritical, kOfflineTitle);
            return "";
        }
        std::optional<ReadError> error;
        const std::string bytes = readWholeFile(file->path(), error);
        file->remove();
        if (error) {
            platform::showErrorPair(error->number, error->description);
            return "";
        }
        return pageBytesToText(bytes);
    } catch (const std::bad_alloc&) {
        window_.setBusyPointer(false);
        platform::showErrorPair(ENOMEM, describe(ENOMEM));
        return "";
    } catch (const std::system_error& error) {
        window_.setBusyPointer(false);
        platform::showErrorPair(error.code().value(), describe(error.code().value()));
        return "";
    }
}

}  // namespace miravel::lookup
