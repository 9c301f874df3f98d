#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <httplib.h>

namespace miravel::testing {

// A real HTTP server on 127.0.0.1 and a free port, for as long as it lives.
// It serves the replies it was given per path (404 for any other path), can
// hold a path's requests without ever answering, and counts what it received.
class LoopbackHttpServer {
public:
    struct Reply {
        int status = 200;
        std::string body;
        std::string contentType = "text/plain";
        // Sent in chunks, with no length announced in advance.
        bool chunked = false;
        // When set, the body is sent one byte at a time, this long apart
        // (chunked), like a server that drips its reply.
        std::chrono::milliseconds dripEvery{0};
    };

    LoopbackHttpServer();
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    void serve(const std::string& path, Reply reply);
    // Requests for the path are read and then held, unanswered, until the
    // server stops.
    void neverAnswer(const std::string& path);

    int port() const { return port_; }
    // "http://127.0.0.1:<port>" followed by the path.
    std::string address(const std::string& path = "") const;

    int requests(const std::string& path) const;
    int requests() const;
    // Connections accepted so far, probes included; waits until every
    // connection made before the call has been accepted.
    int connections();

private:
    class CountingQueue;
    void handle(const httplib::Request& request, httplib::Response& response);

    httplib::Server server_;
    int port_ = -1;
    std::thread thread_;
    std::atomic<int> accepted_{0};
    int settles_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool stopping_ = false;
    std::map<std::string, Reply> replies_;
    std::map<std::string, bool> held_;
    std::map<std::string, int> requests_;
};

// A loopback port with nothing listening on it.
int closedLoopbackPort();

}  // namespace miravel::testing
