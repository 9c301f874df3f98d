/*
 * Downloads one web address into an unnamed temporary file and hands back its bytes as text. fetch
 * sets the busy pointer, lets the window's waiting events run, creates the file and downloads into
 * its descriptor. It then reads the file back and converts it with pageBytesToText, and each
 * failure along the way is reported as a FetchFailure. A generation counter, bumped by cancel,
 * makes any step of an older fetch return before it touches the window or calls done.
 */
#include "lookup/page_fetch.h"

#include <memory>

#include "lookup/page_text.h"
#include "platform/temporary_file.h"

namespace miravel::lookup {

PageFetch::PageFetch(PageFetchWindow& window, platform::NetworkCalls& network, std::filesystem::path temporaryFolder)
    : window_(window), network_(network), temporaryFolder_(std::move(temporaryFolder)) {}

std::filesystem::path PageFetch::defaultTemporaryFolder() { return platform::TemporaryFile::userFolder(); }

void PageFetch::fetch(const std::string& url, Done done) {
    window_.setBusyPointer(true);
    // The generation is captured here and compared at each later step; a cancel in between makes
    // that step return at once.
    window_.yieldThen([this, url, done = std::move(done), generation = generation_]() mutable {
        if (generation != generation_) return;
        auto file = platform::TemporaryFile::create(temporaryFolder_);
        if (!file) {
            window_.setBusyPointer(false);
            done(std::unexpected(
                FetchFailure{FetchError::TemporaryFileNotCreated, file.error(), temporaryFolder_.string()}));
            return;
        }
        // Shared, so that the file and its descriptor live until the download's callback has run
        // and read it back.
        auto kept = std::make_shared<platform::TemporaryFile>(std::move(*file));
        network_.downloadToFile(
            url, kept->descriptor(), [this, kept, done, generation](platform::DownloadResult download) {
                if (generation != generation_) return;
                window_.setBusyPointer(false);
                if (!download) {
                    // A file that cannot be written is this computer's fault, not the server's.
                    const bool fileFailed = download.error().error == platform::NetworkError::FileNotWritten;
                    done(std::unexpected(fileFailed ? FetchFailure{FetchError::TemporaryFileNotWritten,
                                                                   download.error().reason, kept->createdAs()}
                                                    : FetchFailure{FetchError::ServerOffline, {}, {}}));
                    return;
                }
                const auto bytes = kept->readAll();
                if (!bytes) {
                    done(std::unexpected(
                        FetchFailure{FetchError::TemporaryFileNotRead, bytes.error(), kept->createdAs()}));
                    return;
                }
                done(pageBytesToText(*bytes));
            });
    });
}

}  // namespace miravel::lookup
