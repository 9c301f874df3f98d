#include "lookup/fetch_failure_box.h"

#include <cerrno>
#include <string>
#include <system_error>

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

void showFetchFailure(platform::MessageBoxes& boxes, const FetchFailure& failure, platform::AfterBox closed) {
    const int number = failure.reason.value();
    switch (failure.error) {
    case FetchError::ServerOffline:
        boxes.show(kOfflineText, {.icon = platform::MessageIcon::Critical}, kOfflineTitle, std::move(closed));
        return;
    case FetchError::TemporaryFileNotCreated:
        platform::showErrorPair(boxes, number,
                                "No se pudo crear el archivo temporal en " + failure.place + ": " + describe(number),
                                std::move(closed));
        return;
    case FetchError::TemporaryFileNotWritten:
        platform::showErrorPair(boxes, number,
                                "No se pudo escribir el archivo temporal " + failure.place + ": " + describe(number),
                                std::move(closed));
        return;
    case FetchError::TemporaryFileNotRead:
        platform::showErrorPair(boxes, number, describe(number), std::move(closed));
        return;
    }
}

}  // namespace miravel::lookup
