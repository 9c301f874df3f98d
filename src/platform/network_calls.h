#pragma once

#include <functional>
#include <string>

#include "platform/network.h"

// The network's calls as the window thread makes them: each is started and
// returns at once; its result is handed to `done` later, on the caller's
// thread, while the caller's events go on being handled meanwhile.
namespace miravel::platform {

class NetworkCalls {
public:
    virtual ~NetworkCalls() = default;
    // The network itself, for its command time and its cancellation.
    virtual Network& network() = 0;
    virtual void canConnect(const std::string& address, std::function<void(bool)> done) = 0;
    virtual void downloadToFile(const std::string& address, int file, std::function<void(DownloadResult)> done) = 0;
    virtual void hostNameOf(const std::string& dottedAddress, std::function<void(std::string)> done) = 0;
};

// Each call made there and then, `done` called before the call returns: for
// the command-line tools and for tests that follow a command step by step.
class DirectNetworkCalls final : public NetworkCalls {
public:
    explicit DirectNetworkCalls(Network& network) : network_(network) {}
    Network& network() override { return network_; }
    void canConnect(const std::string& address, std::function<void(bool)> done) override {
        done(network_.canConnect(address));
    }
    void downloadToFile(const std::string& address, int file, std::function<void(DownloadResult)> done) override {
        done(network_.downloadToFile(address, file));
    }
    void hostNameOf(const std::string& dottedAddress, std::function<void(std::string)> done) override {
        done(network_.hostNameOf(dottedAddress));
    }

private:
    Network& network_;
};

}  // namespace miravel::platform
