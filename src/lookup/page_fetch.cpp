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

}  // namespace

PageFetch::PageFetch(PageFetchWindow& window, platform::Network& network, std::filesystem::path temporaryFolder)
    : window_(window), network_(network), temporaryFolder_(std::move(temporaryFolder)) {}

std::filesystem::path PageFetch::defaultTemporaryFolder() { return platform::TemporaryFile::userFolder(); }

std::string PageFetch::GetPage(const std::string& sUrl) {
    try {
        window_.setBusyPointer(true);
        window_.yieldToWaitingEvents();
        std::optional<platform::TemporaryFile> file = platform::TemporaryFile::create(temporaryFolder_);
        // A file that cannot be created is a download that cannot be written.
        const bool downloaded = file && network_.downloadToFile(sUrl, file->path());
        window_.setBusyPointer(false);
        if (!downloaded) {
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
