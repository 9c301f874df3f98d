/*
 * Each call is queued as a closure on a deque guarded by a mutex. One thread, started by the
 * constructor, takes the calls in posting order, runs each without holding the lock, and queues
 * its result to receiver_, so `done` runs on the thread that made the worker. Destruction stops
 * the loop, drops the calls not yet started and cancels the network before joining.
 */
#include "platform/network_worker.h"

#include <QMetaObject>

namespace miravel::platform {

NetworkWorker::NetworkWorker(std::shared_ptr<Network> network)
    : network_(std::move(network)), thread_([this] { work(); }) {}

NetworkWorker::~NetworkWorker() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        // Calls not yet started never run, and their done is never called.
        calls_.clear();
    }
    network_->cancel();
    wake_.notify_all();
    thread_.join();
    // Results already queued to receiver_ are dropped with it.
}

template <typename Result>
void NetworkWorker::post(std::function<Result(Network&)> call, std::function<void(Result)> done) {
    {
        const std::lock_guard lock(mutex_);
        calls_.push_back([this, call = std::move(call), done = std::move(done)]() mutable {
            Result result = call(*network_);
            QMetaObject::invokeMethod(
                &receiver_, [done = std::move(done), result = std::move(result)] { done(result); },
                Qt::QueuedConnection);
        });
    }
    wake_.notify_all();
}

void NetworkWorker::work() {
    for (;;) {
        std::function<void()> call;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !calls_.empty(); });
            if (stopping_) return;
            call = std::move(calls_.front());
            calls_.pop_front();
        }
        // This runs without the lock, so a blocking call does not hold up new posts or the
        // destructor.
        call();
    }
}

void NetworkWorker::canConnect(const std::string& address, std::function<void(bool)> done) {
    post<bool>([address](Network& network) { return network.canConnect(address); }, std::move(done));
}

void NetworkWorker::downloadToFile(const std::string& address, int file, std::function<void(DownloadResult)> done) {
    post<DownloadResult>([address, file](Network& network) { return network.downloadToFile(address, file); },
                         std::move(done));
}

void NetworkWorker::hostNameOf(const std::string& dottedAddress, std::function<void(std::string)> done) {
    post<std::string>([dottedAddress](Network& network) { return network.hostNameOf(dottedAddress); }, std::move(done));
}

}  // namespace miravel::platform
