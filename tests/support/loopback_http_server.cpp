/*
 * Runs a real HTTP server on a loopback port for tests, with its own listening thread and one
 * handler that answers every request. The handler reads the per-path reply table under mutex_,
 * counts each request, and then answers at once, in chunks, byte by byte, or only at shutdown. A
 * custom task queue counts accepted connections, and connections() checks that count against
 * settle requests the object sends to itself. Shutdown sets stopping_ and wakes the condition
 * variable before the server stops and its thread is joined, so held and dripping handlers finish
 * first.
 */
#include "loopback_http_server.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace miravel::testing {
namespace {
constexpr const char* kSettlePath = "/.settle";
constexpr int kWorkers = 8;
constexpr std::size_t kChunk = 1024;
}  // namespace

// Counts each accepted connection as it is handed to the workers.
class LoopbackHttpServer::CountingQueue final : public httplib::TaskQueue {
public:
    // The pool has kWorkers threads. Each held or dripping request keeps one of them busy until it
    // ends.
    explicit CountingQueue(std::atomic<int>& accepted) : accepted_(accepted), pool_(kWorkers) {}
    void enqueue(std::function<void()> task) override {
        // The count rises before the task reaches the pool, so it includes a connection whose
        // request has not been read yet.
        ++accepted_;
        pool_.enqueue(std::move(task));
    }
    void shutdown() override { pool_.shutdown(); }

private:
    std::atomic<int>& accepted_;
    httplib::ThreadPool pool_;
};

LoopbackHttpServer::LoopbackHttpServer() {
    // Requests to these servers must never go through a proxy set for the machine.
    ::setenv("no_proxy", "127.0.0.1", 1);
    ::setenv("NO_PROXY", "127.0.0.1", 1);
    // The server gets its task queue from this factory, so each accepted connection goes through
    // CountingQueue::enqueue and raises accepted_.
    server_.new_task_queue = [this] { return new CountingQueue(accepted_); };
    // The pre-routing handler claims every request, so no routes are registered and handle() alone
    // decides each answer.
    server_.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        handle(request, response);
        return httplib::Server::HandlerResponse::Handled;
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("no loopback port to listen on");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // Stopping a server that has not started listening yet would not stop it.
    while (!server_.is_running()) std::this_thread::yield();
}

LoopbackHttpServer::~LoopbackHttpServer() {
    {
        // stopping_ is set under the lock before waiters are woken. Handlers blocked on a held
        // path or between drips then return before stop() and join() wait for them.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    released_.notify_all();
    server_.stop();
    thread_.join();
}

void LoopbackHttpServer::serve(const std::string& path, Reply reply) {
    std::lock_guard lock(mutex_);
    // A later request to the path is served again. A request already held stays held until the
    // server stops, because only stopping_ ends that wait.
    replies_[path] = std::move(reply);
    held_.erase(path);
}

void LoopbackHttpServer::neverAnswer(const std::string& path) {
    std::lock_guard lock(mutex_);
    held_[path] = true;
}

std::string LoopbackHttpServer::address(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

int LoopbackHttpServer::requests(const std::string& path) const {
    std::lock_guard lock(mutex_);
    const auto found = requests_.find(path);
    return found == requests_.end() ? 0 : found->second;
}

int LoopbackHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    int total = 0;
    for (const auto& [path, count] : requests_) total += count;
    return total;
}

int LoopbackHttpServer::connections() {
    // Connections are accepted in order, so once this request has been
    // answered every earlier connection has been accepted and counted.
    ++settles_;
    httplib::Client client("127.0.0.1", port_);
    client.Get(kSettlePath);
    // Settle connections are counted in accepted_ but handle() returns for kSettlePath before
    // counting, so subtracting settles_ leaves them out of the result.
    return accepted_ - settles_;
}

void LoopbackHttpServer::handle(const httplib::Request& request, httplib::Response& response) {
    std::unique_lock lock(mutex_);
    if (request.path == kSettlePath) return;
    ++requests_[request.path];
    if (held_.contains(request.path)) {
        // The wait releases the lock, so other requests go on. The held request keeps httplib's
        // default response once stopping_ is set.
        released_.wait(lock, [this] { return stopping_; });
        return;
    }
    const auto found = replies_.find(request.path);
    if (found == replies_.end()) {
        response.status = 404;
        return;
    }
    const Reply& reply = found->second;
    response.status = reply.status;
    if (reply.dripEvery > std::chrono::milliseconds::zero()) {
        // Each provider call waits `every` and then sends the byte at offset. A 12-byte body at
        // 500 ms takes 13 waits, about 6.5 s, and the last one calls done().
        response.set_chunked_content_provider(reply.contentType, [this, body = reply.body, every = reply.dripEvery](
                                                                     std::size_t offset, httplib::DataSink& sink) {
            std::unique_lock lock(mutex_);
            // Stopping the server ends the wait at once.
            if (released_.wait_for(lock, every, [this] { return stopping_; })) return false;
            lock.unlock();
            if (offset >= body.size()) {
                sink.done();
                return true;
            }
            return sink.write(body.data() + offset, 1);
        });
        return;
    }
    if (!reply.chunked) {
        response.set_content(reply.body, reply.contentType.c_str());
        return;
    }
    // Sends the body in pieces of at most kChunk bytes. A 2500-byte body goes out as 1024, 1024
    // and 452 bytes, then done().
    response.set_chunked_content_provider(
        reply.contentType, [body = reply.body](std::size_t offset, httplib::DataSink& sink) {
            if (offset < body.size()) {
                sink.write(body.data() + offset, std::min(kChunk, body.size() - offset));
            } else {
                sink.done();
            }
            return true;
        });
}

int closedLoopbackPort() {
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), length);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);
    return ntohs(address.sin_port);
}

}  // namespace miravel::testing
