#include "platform/network.h"

#include "app_version.h"
#include "platform/reverse_lookup.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>
#include <string>

namespace miravel::platform {
namespace {

constexpr long kMaxRedirects = 5;
constexpr const char* kAllowedProtocols = "http,https";

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;

using Clock = std::chrono::steady_clock;

// libcurl reads a time limit of 0 as none at all.
long curlMilliseconds(std::chrono::milliseconds limit) {
    return static_cast<long>(std::max<std::int64_t>(limit.count(), 1));
}

Easy newEasy(const std::string& address, std::chrono::milliseconds connectLimit) {
    static std::once_flag globalInit;
    std::call_once(globalInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    Easy easy(curl_easy_init());
    if (!easy) return easy;
    CURL* e = easy.get();
    curl_easy_setopt(e, CURLOPT_URL, address.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_IPRESOLVE, CURL_IPRESOLVE_V4);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, curlMilliseconds(connectLimit));
    static const std::string userAgent = std::string(build::kProductName) + "/" + build::kVersionText;
    curl_easy_setopt(e, CURLOPT_USERAGENT, userAgent.c_str());
    return easy;
}

struct FileSink {
    int fd;
    std::uint64_t written;
    std::uint64_t limit;
    bool overLimit;
    int error;
};

size_t writeToFile(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<FileSink*>(user);
    const size_t length = size * count;
    if (sink->written + length > sink->limit) {
        sink->overLimit = true;
        return 0;  // a short count makes libcurl abort the transfer
    }
    size_t done = 0;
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

}  // namespace

CurlNetwork::CurlNetwork(NetworkLimits limits) : limits_(limits) {}

void CurlNetwork::beginCommand() {
    if (commandDepth_++ == 0) commandTimeLeft_ = limits_.command.count();
}

void CurlNetwork::endCommand() {
    if (--commandDepth_ == 0) commandTimeLeft_ = kUnbounded;
}

template <typename Call>
auto CurlNetwork::timed(std::chrono::milliseconds limit, Call&& call) {
    const std::int64_t left = commandTimeLeft_;
    const auto started = Clock::now();
    auto result = call(std::chrono::milliseconds(std::min<std::int64_t>(limit.count(), left)));
    if (left != kUnbounded) {
        const auto used = std::chrono::ceil<std::chrono::milliseconds>(Clock::now() - started).count();
        commandTimeLeft_ = std::max<std::int64_t>(left - used, 0);
    }
    return result;
}

bool CurlNetwork::canConnect(const std::string& address) {
    return timed(limits_.connect, [&](std::chrono::milliseconds limit) {
        if (limit <= std::chrono::milliseconds::zero()) return false;
        Easy easy = newEasy(address, limit);
        if (!easy) return false;
        curl_easy_setopt(easy.get(), CURLOPT_CONNECT_ONLY, 1L);
        // Bounds the TLS handshake of an https address as well.
        curl_easy_setopt(easy.get(), CURLOPT_TIMEOUT_MS, curlMilliseconds(limit));
        return curl_easy_perform(easy.get()) == CURLE_OK;
    });
}

DownloadResult CurlNetwork::downloadToFile(const std::string& address, const std::filesystem::path& file) {
    // The file must already exist (the caller created it under a unique name);
    // never follow a link planted in its place.
    const int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return {.fileError = errno};
    FileSink sink{fd, 0, limits_.maxReplyBytes, false, 0};
    const bool transferred = timed(limits_.download, [&](std::chrono::milliseconds limit) {
        if (limit <= std::chrono::milliseconds::zero()) return false;
        Easy easy = newEasy(address, std::min(limits_.connect, limit));
        if (!easy) return false;
        CURL* e = easy.get();
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, curlMilliseconds(limit));
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
        curl_easy_setopt(e, CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits_.maxReplyBytes));
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, writeToFile);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &sink);
        const CURLcode result = curl_easy_perform(e);
        long status = 0;
        curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
        return result == CURLE_OK && status < 400;
    });
    if (::close(fd) != 0 && sink.error == 0) sink.error = errno;
    if (sink.error != 0) return {.fileError = sink.error};
    return {.succeeded = transferred && !sink.overLimit};
}

std::string CurlNetwork::hostNameOf(const std::string& dottedAddress) {
    return timed(limits_.download, [&](std::chrono::milliseconds limit) {
        return reverseLookup(dottedAddress, limit).value_or(dottedAddress);
    });
}

}  // namespace miravel::platform
