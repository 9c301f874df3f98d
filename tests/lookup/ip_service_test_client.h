#pragma once

// A bare HTTP/1.1 client over one loopback connection, for the service's
// tests: it sends exactly the bytes given (partial heads, pipelined requests,
// bodies) and reads replies one at a time.
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace miravel::ipservice::testing {

struct Reply {
    int status = 0;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;

    std::string header(const std::string& lowerCaseName) const {
        const auto found = headers.find(lowerCaseName);
        return found == headers.end() ? "" : found->second;
    }
};

class Connection {
public:
    explicit Connection(int port) : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        // Only a guard against a hang: no test waits this long when it passes.
        timeval guard{.tv_sec = 30, .tv_usec = 0};
        setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
        setsockopt(socket_, SOL_SOCKET, SO_SNDTIMEO, &guard, sizeof guard);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~Connection() { ::close(socket_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool connected() const { return connected_; }

    // False when the service closed the connection (or it broke) first.
    bool send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t sent = ::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }

    // The next reply; nothing when the connection ends before a whole one.
    // A reply to HEAD has no body whatever its Content-Length says.
    std::optional<Reply> readReply(bool toHead = false) {
        std::size_t headEnd;
        while ((headEnd = buffered_.find("\r\n\r\n")) == std::string::npos) {
            if (!fill()) return std::nullopt;
        }
        Reply reply;
        const std::string head = buffered_.substr(0, headEnd);
        buffered_.erase(0, headEnd + 4);
        std::size_t lineEnd = head.find("\r\n");
        const std::string statusLine = head.substr(0, lineEnd);
        if (!statusLine.starts_with("HTTP/1.") || statusLine.size() < 12) return std::nullopt;
        reply.status = std::atoi(statusLine.c_str() + 9);
        while (lineEnd != std::string::npos) {
            const std::size_t start = lineEnd + 2;
            lineEnd = head.find("\r\n", start);
            const std::size_t length = lineEnd == std::string::npos ? std::string::npos : lineEnd - start;
            const std::string line = head.substr(start, length);
            const std::size_t colon = line.find(':');
            if (colon == std::string::npos) continue;
            std::string name = line.substr(0, colon);
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
            reply.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
        }
        const auto length = reply.headers.find("content-length");
        const std::size_t bodyLength = toHead || length == reply.headers.end() ? 0 : std::stoul(length->second);
        while (buffered_.size() < bodyLength) {
            if (!fill()) return std::nullopt;
        }
        reply.body = buffered_.substr(0, bodyLength);
        buffered_.erase(0, bodyLength);
        return reply;
    }

    // True when the service has closed the connection (after what it sent).
    bool closedByService() {
        while (fill()) {
        }
        return closed_;
    }

private:
    bool fill() {
        char chunk[4096];
        const ssize_t got = ::recv(socket_, chunk, sizeof chunk, 0);
        if (got <= 0) {
            closed_ = got == 0 || errno == ECONNRESET;
            return false;
        }
        buffered_.append(chunk, static_cast<std::size_t>(got));
        return true;
    }

    int socket_;
    bool connected_ = false;
    bool closed_ = false;
    std::string buffered_;
};

inline std::string request(std::string_view path, std::string_view extraHeaders = "") {
    return "GET " + std::string(path) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + std::string(extraHeaders) + "\r\n";
}

// One GET over a new connection.
inline std::optional<Reply> get(int port, std::string_view path, std::string_view extraHeaders = "") {
    Connection connection(port);
    if (!connection.send(request(path, extraHeaders))) return std::nullopt;
    return connection.readReply();
}

}  // namespace miravel::ipservice::testing
