/*
 * Checks and downloads HTTP(S) addresses through libcurl under time and size limits, and lets
 * another thread cancel them. Each call goes through timed, which caps its limit at what is left
 * of the current command's budget and then subtracts the time used. beginCommand and endCommand
 * bracket a command and are counted, so nested commands share the outermost budget. perform runs
 * the transfer on a multi handle it publishes under activeMutex_, so cancel() can wake the wait;
 * the progress callback also aborts once cancelled_ is set. downloadToFile empties the given
 * descriptor, then writes the reply into it up to maxReplyBytes.
 */
#include "platform/network.h"

#include "app_version.h"
#include "platform/reverse_lookup.h"

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>

namespace miravel::platform {
namespace {

constexpr long kMaxRedirects = 5;
// These schemes bind both the first request and, in downloads, every redirect.
constexpr const char* kAllowedProtocols = "http,https";
// How long one wait for the transfer's sockets may last; cancel() wakes it earlier.
constexpr int kPollMilliseconds = 1000;

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;

using Clock = std::chrono::steady_clock;

// libcurl reads a time limit of 0 as none at all.
long curlMilliseconds(std::chrono::milliseconds limit) {
    // Zero or negative limits become 1 ms, so an exhausted budget still gives the shortest
    // timeout.
    return static_cast<long>(std::max<std::int64_t>(limit.count(), 1));
}

// libcurl aborts the transfer when this returns non-zero.
int abortWhenCancelled(void* cancelled, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // Returning 1 makes the transfer end with CURLE_ABORTED_BY_CALLBACK.
    return static_cast<const std::atomic<bool>*>(cancelled)->load() ? 1 : 0;
}

Easy newEasy(const std::string& address, std::chrono::milliseconds connectLimit, const std::atomic<bool>& cancelled) {
    // The global initialisation is tried only once; if it failed, every later call gets a null
    // handle.
    static const CURLcode globalInit = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (globalInit != CURLE_OK) return nullptr;
    Easy easy(curl_easy_init());
    if (!easy) return easy;
    CURL* e = easy.get();
    curl_easy_setopt(e, CURLOPT_URL, address.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
    // No signals, so timeouts also work off the main thread.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // Only IPv4 addresses are resolved and used.
    curl_easy_setopt(e, CURLOPT_IPRESOLVE, CURL_IPRESOLVE_V4);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, curlMilliseconds(connectLimit));
    // Progress must be switched on, or the cancel callback is never called.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, abortWhenCancelled);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(&cancelled));
    static const std::string userAgent = std::string(build::kProductName) + "/" + build::kVersionText;
    curl_easy_setopt(e, CURLOPT_USERAGENT, userAgent.c_str());
    return easy;
}

struct FileSink {
    // Not owned: the caller opened the descriptor and closes it.
    int fd;
    std::uint64_t written;
    std::uint64_t limit;
    // Set when a chunk would pass the limit; the chunk is then not written.
    bool overLimit;
    // The errno of the failed write; zero while writing succeeds.
    int error;
};

size_t writeToFile(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<FileSink*>(user);
    const size_t length = size * count;
    // The check comes before writing, so the file never passes the limit: with 900 of 1000 bytes
    // written, a 200-byte chunk is refused whole.
    if (sink->written + length > sink->limit) {
        sink->overLimit = true;
        return 0;  // a short count makes libcurl abort the transfer
    }
    size_t done = 0;
    // A write may take only part of the chunk or be interrupted; the loop carries on until every
    // byte is written.
    while (done < length) {
        const ssize_t n = ::write(sink->fd, data + done, length - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            sink->error = errno;
            return 0;
        }
        done += static_cast<size_t>(n);
    }
    sink->written += length;
    return length;
}

DownloadFailure fileNotWritten(int number) {
    return {NetworkError::FileNotWritten, std::error_code(number, std::generic_category())};
}

}  // namespace

CurlNetwork::CurlNetwork(NetworkLimits limits) : limits_(limits) {}

void CurlNetwork::beginCommand() {
    // Each command starts uncancelled; the budget is set only when the outermost command begins.
    cancelled_ = false;
    if (commandDepth_++ == 0) commandTimeLeft_ = limits_.command.count();
}

void CurlNetwork::endCommand() {
    // When the last nested command ends, calls have no budget again.
    if (--commandDepth_ == 0) commandTimeLeft_ = kUnbounded;
}

void CurlNetwork::cancel() {
    cancelled_ = true;
    const std::lock_guard lock(activeMutex_);
    // The wake only reaches a transfer in progress; a later one sees cancelled_ before it waits.
    if (activeMulti_) curl_multi_wakeup(static_cast<CURLM*>(activeMulti_));
}

template <typename Call>
auto CurlNetwork::timed(std::chrono::milliseconds limit, Call&& call) {
    // Once cancelled, a call gets a zero limit, and the lambdas below then give up without using
    // the network.
    const std::int64_t left = cancelled_ ? 0 : commandTimeLeft_.load();
    const auto started = Clock::now();
    // With 3200 ms left and a 2000 ms limit, the call gets 2000 ms; if it took 2400 ms, 800 ms
    // remain.
    auto result = call(std::chrono::milliseconds(std::min<std::int64_t>(limit.count(), left)));
    if (left != kUnbounded) {
        // Rounding up counts every started millisecond against the budget.
        const auto used = std::chrono::ceil<std::chrono::milliseconds>(Clock::now() - started).count();
        commandTimeLeft_ = std::max<std::int64_t>(left - used, 0);
    }
    return result;
}

// Through the multi interface, so that cancel() can wake the wait on the
// transfer's sockets at once instead of at the next progress call.
bool CurlNetwork::perform(void* easy) {
    struct MultiDeleter {
        void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
    };
    const std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!multi || curl_multi_add_handle(multi.get(), easy) != CURLM_OK) return false;
    {
        const std::lock_guard lock(activeMutex_);
        activeMulti_ = multi.get();
    }
    // Any way out of the loop without a finished message, such as cancel, an error or nothing
    // running, reports failure.
    CURLcode outcome = CURLE_ABORTED_BY_CALLBACK;
    int running = 1;
    while (!cancelled_) {
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) break;
        int queued = 0;
        if (const CURLMsg* message = curl_multi_info_read(multi.get(), &queued);
            message && message->msg == CURLMSG_DONE) {
            outcome = message->data.result;
            break;
        }
        if (running == 0) break;
        // The wait ends on socket activity, after a second, or when cancel() wakes it.
        if (curl_multi_poll(multi.get(), nullptr, 0, kPollMilliseconds, nullptr) != CURLM_OK) break;
    }
    {
        const std::lock_guard lock(activeMutex_);
        // Cleared before the multi handle is destroyed, so cancel() never wakes a freed handle.
        activeMulti_ = nullptr;
    }
    // The easy handle stays with the caller and is cleaned up by its own deleter.
    curl_multi_remove_handle(multi.get(), easy);
    return outcome == CURLE_OK;
}

bool CurlNetwork::canConnect(const std::string& address) {
    return timed(limits_.connect, [&](std::chrono::milliseconds limit) {
        if (limit <= std::chrono::milliseconds::zero()) return false;
        Easy easy = newEasy(address, limit, cancelled_);
        if (!easy) return false;
        // Connect-only: success means the connection, and for https the handshake, was made, and
        // no request is sent.
        curl_easy_setopt(easy.get(), CURLOPT_CONNECT_ONLY, 1L);
        // Bounds the TLS handshake of an https address as well.
        curl_easy_setopt(easy.get(), CURLOPT_TIMEOUT_MS, curlMilliseconds(limit));
        return perform(easy.get());
    });
}

DownloadResult CurlNetwork::downloadToFile(const std::string& address, int file) {
    // Emptying and rewinding the file drops whatever an earlier download left in it; a failure
    // reports its errno.
    if (::ftruncate(file, 0) != 0 || ::lseek(file, 0, SEEK_SET) != 0) {
        return std::unexpected(fileNotWritten(errno));
    }
    FileSink sink{file, 0, limits_.maxReplyBytes, false, 0};
    const bool transferred = timed(limits_.download, [&](std::chrono::milliseconds limit) {
        if (limit <= std::chrono::milliseconds::zero()) return false;
        // The connect phase gets the smaller of the connect limit and what remains.
        Easy easy = newEasy(address, std::min(limits_.connect, limit), cancelled_);
        if (!easy) return false;
        CURL* e = easy.get();
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, curlMilliseconds(limit));
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
        // Replies of 400 and above fail the transfer instead of being written to the file.
        curl_easy_setopt(e, CURLOPT_FAILONERROR, 1L);
        // A reply that announces a larger size is refused before its body arrives; writeToFile
        // still stops one that does not announce its size.
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits_.maxReplyBytes));
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, writeToFile);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &sink);
        const bool done = perform(e);
        long status = 0;
        curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
        return done && status < 400;
    });
    // A write error wins over every other failure and keeps its errno.
    if (sink.error != 0) return std::unexpected(fileNotWritten(sink.error));
    // Timeouts, cancellation, HTTP errors and oversized replies all give the default failure.
    if (!transferred || sink.overLimit) return std::unexpected(DownloadFailure{});
    return {};
}

std::string CurlNetwork::hostNameOf(const std::string& dottedAddress) {
    return timed(limits_.download, [&](std::chrono::milliseconds limit) {
        // When the lookup fails, the dotted address itself is returned; it uses the download
        // limit.
        return reverseLookup(dottedAddress, limit, cancelled_).value_or(dottedAddress);
    });
}

}  // namespace miravel::platform
