#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <QObject>

#include "platform/network_calls.h"

namespace miravel::platform {

// Runs the network's blocking calls one after the other on a thread of its
// own and hands each result back to the thread that made the worker, by a
// queued call: that thread never waits for the network. Destroying the worker
// cancels the call under way, drops the results not yet handed back, and
// waits only for the thread to notice (at once for a transfer, within a
// fraction of a second for a reverse lookup).
class NetworkWorker final : public NetworkCalls {
public:
    explicit NetworkWorker(std::shared_ptr<Network> network);
    ~NetworkWorker() override;
    NetworkWorker(const NetworkWorker&) = delete;
    NetworkWorker& operator=(const NetworkWorker&) = delete;

    Network& network() override { return *network_; }
    void canConnect(const std::string& address, std::function<void(bool)> done) override;
    void downloadToFile(const std::string& address, int file, std::function<void(DownloadResult)> done) override;
    void hostNameOf(const std::string& dottedAddress, std::function<void(std::string)> done) override;

private:
    template <typename Result>
    void post(std::function<Result(Network&)> call, std::function<void(Result)> done);
    void work();

    std::shared_ptr<Network> network_;
    // Results are delivered to it; made on, and living on, the caller's thread.
    QObject receiver_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> calls_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace miravel::platform
