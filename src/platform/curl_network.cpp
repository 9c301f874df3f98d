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
long curlMilliseconds(std::chrono::milliseconds limit) { return static_cast<long>(std::max<std::int64_t>(limit.count(), 1)); }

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
    if (commandDepth_++ == 0) commandEnds_ = (Clock::now() + limits_.command).time_since_epoch().count();
}

void CurlNetwork::endCommand() {
    if (--commandDepth_ == 0) commandEnds_ = Clock::time_point::max().time_since_epoch().count();
}

std::chrono::milliseconds CurlNetwork::within(std::chrono::milliseconds limit) const {
    const Clock::time_point ends{Clock::duration(commandEnds_.load())};
    const Clock::time_point now = Clock::now();
    if (now >= ends) return std::chrono::milliseconds::zero();
    return std::min(limit, std::chrono::ceil<std::chrono::milliseconds>(ends - now));
}

bool CurlNetwork::canConnect(const std::string& address) {
    const std::chrono::milliseconds limit = within(limits_.connect);
    if (limit == std::chrono::milliseconds::zero()) return false;
    Easy easy = newEasy(address, limit);
    if (!easy) return false;
    curl_easy_setopt(easy.get(), CURLOPT_CONNECT_ONLY, 1L);
    // Bounds the TLS handshake of an https address as well.
    curl_easy_setopt(easy.get(), CURLOPT_TIMEOUT_MS, curlMilliseconds(limit));
    return curl_easy_perform(easy.get()) == CURLE_OK;
}

DownloadResult CurlNetwork::downloadToFile(const std::string& address, const std::filesystem::path& file) {
    // The file must already exist (the caller created it under a unique name);
    // never follow a link planted in its place.
    const int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return {.fileError = errno};
    const std::chrono::milliseconds limit = within(limits_.download);
    Easy easy = limit == std::chrono::milliseconds::zero() ? Easy() : newEasy(address, std::min(limits_.connect, limit));
    if (!easy) {
        ::close(fd);
        return {};
    }
    FileSink sink{fd, 0, limits_.maxReplyBytes, false, 0};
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
    if (::close(fd) != 0 && sink.error == 0) sink.error = errno;
    if (sink.error != 0) return {.fileError = sink.error};
    return {.succeeded = result == CURLE_OK && status < 400 && !sink.overLimit};
}

std::string CurlNetwork::hostNameOf(const std::string& dottedAddress) {
    return reverseLookup(dottedAddress, within(limits_.download)).value_or(dottedAddress);
}

}  // namespace miravel::platform
