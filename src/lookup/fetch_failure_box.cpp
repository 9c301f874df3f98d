/*
 * Turns a failed page fetch into a message box. A server or network failure gets a critical box.
 * Each temporary-file failure gets the platform's error pair, numbered with the system error code,
 * whose text names the folder or file where there is one, then a reason. describe gives that
 * reason in the program's own wording for common error numbers, and otherwise falls back to the
 * standard library's generic message.
 */
#include "lookup/fetch_failure_box.h"

#include <cerrno>
#include <string>
#include <system_error>

#include "resources/texts.h"

namespace miravel::lookup {
namespace {

namespace shown = texts::lookup;

std::string describe(int number) {
    switch (number) {
    case ENOENT: return shown::kNoSuchFile;
    case EACCES: return shown::kPermissionDenied;
    case EISDIR: return shown::kIsAFolder;
    case EIO: return shown::kInputOutputError;
    case ENOMEM: return shown::kOutOfMemory;
    case EROFS: return shown::kReadOnlyFileSystem;
    case ENOSPC: return shown::kNoSpaceLeft;
    case EDQUOT: return shown::kQuotaExceeded;
    case EFBIG: return shown::kFileTooLarge;
    case ENOTDIR: return shown::kNotAFolder;
    case ENAMETOOLONG: return shown::kNameTooLong;
    case EBADF: return shown::kBadFileNumber;
    case EMFILE:
    case ENFILE: return shown::kTooManyOpenFiles;
    // Numbers with no text of their own get the message std::generic_category gives for them.
    default: return std::generic_category().message(number);
    }
}

}  // namespace

void showFetchFailure(platform::MessageBoxes& boxes, const FetchFailure& failure, platform::AfterBox closed) {
    const int number = failure.reason.value();
    switch (failure.error) {
    case FetchError::ServerOffline:
        boxes.show(shown::kOfflineText, {.icon = platform::MessageIcon::Critical}, shown::kOfflineTitle,
                   std::move(closed));
        return;
    case FetchError::TemporaryFileNotCreated:
        platform::showErrorPair(
            boxes, number, shown::kTemporaryFileNotCreated + failure.place + shown::kReasonSeparator + describe(number),
            std::move(closed));
        return;
    case FetchError::TemporaryFileNotWritten:
        platform::showErrorPair(
            boxes, number, shown::kTemporaryFileNotWritten + failure.place + shown::kReasonSeparator + describe(number),
            std::move(closed));
        return;
    case FetchError::TemporaryFileNotRead:
        // A read failure shows only the reason, with no place in front of it.
        platform::showErrorPair(boxes, number, describe(number), std::move(closed));
        return;
    }
}

}  // namespace miravel::lookup
