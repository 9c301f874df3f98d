#pragma once

#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "lookup/fetch_failure_box.h"
#include "lookup/find_command.h"
#include "lookup/page_fetch.h"
#include "platform/network.h"
#include "platform/network_calls.h"
#include "platform/temporary_file.h"
#include "resources/texts.h"
#include "support/message_box_recorder.h"

namespace miravel::testing {

// The box a failed download shows.
inline const MessageBoxRecorder::Shown kOfflineBox{
    texts::lookup::kOfflineText, {platform::MessageIcon::Critical}, texts::lookup::kOfflineTitle};

// Short limits keep the silent-server cases quick; nothing measures time.
inline constexpr platform::NetworkLimits kShortLimits{
    .connect = std::chrono::milliseconds(2000),
    .download = std::chrono::milliseconds(300),
    .command = std::chrono::seconds(60),
    .maxReplyBytes = 4096,
};

// A private temporary folder for one test, removed with it.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string name = (platform::TemporaryFile::userFolder() / "miravel-test-XXXXXX").string();
        path_ = ::mkdtemp(name.data()) ? name : "";
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }
    bool isEmpty() const { return std::filesystem::is_empty(path_); }

private:
    std::filesystem::path path_;
};

// The order of the things that happen during a fetch, as one log.
using EventLog = std::vector<std::string>;

// The window's side of a fetch: each yield goes on at once.
class RecordingWindow final : public lookup::PageFetchWindow {
public:
    explicit RecordingWindow(EventLog& log) : log_(log) {}
    void setBusyPointer(bool busy) override { log_.push_back(busy ? "busy" : "default"); }
    void yieldThen(std::function<void()> next) override {
        log_.push_back("yield");
        next();
    }

private:
    EventLog& log_;
};

// The real network, with every call written into the log first; a test may
// also act on the file (its descriptor) once the real download has written it. This machine's
// resolver is asked only about 127.0.0.1 (no test leaves the loopback): any
// other address gets what the real lookup gives for an address without a name,
// the address itself.
class LoggingNetwork final : public platform::Network {
public:
    LoggingNetwork(platform::Network& real, EventLog& log) : real_(real), log_(log) {}
    void beginCommand() override { real_.beginCommand(); }
    void endCommand() override { real_.endCommand(); }
    bool canConnect(const std::string& address) override {
        log_.push_back("probe " + address);
        return real_.canConnect(address);
    }
    platform::DownloadResult downloadToFile(const std::string& address, int file) override {
        log_.push_back("download " + address);
        const platform::DownloadResult done = real_.downloadToFile(address, file);
        if (afterDownload) afterDownload(file);
        return done;
    }
    std::string hostNameOf(const std::string& address) override {
        log_.push_back("reverse " + address);
        return address == "127.0.0.1" ? real_.hostNameOf(address) : address;
    }
    std::function<void(int file)> afterDownload;

private:
    platform::Network& real_;
    EventLog& log_;
};

// The two fields, with the one Change rule of the address field that the find
// command relies on: any write to it puts the prompt back in the host name.
class PlainFields final : public lookup::AddressFields {
public:
    static constexpr const char* kPrompt = texts::main_window::kHostNamePrompt;
    std::string ipText() const override { return ip; }
    void setIpText(const std::string& text) override {
        ip = text;
        hostName = kPrompt;
        ++ipWrites;
    }
    std::string hostNameText() const override { return hostName; }
    void setHostNameText(const std::string& text) override { hostName = text; }

    std::string ip;
    std::string hostName = kPrompt;
    int ipWrites = 0;
};

// A whole fetch, for a window, a network and boxes that go on at once.
inline std::string fetchNow(lookup::PageFetch& pages, platform::MessageBoxes& boxes, const std::string& url) {
    std::string reply = "(no reply)";
    pages.fetch(url, [&](lookup::PageResult page) {
        if (page) {
            reply = std::move(*page);
            return;
        }
        // As the find command does: the failure's box, then nothing.
        lookup::showFetchFailure(boxes, page.error(), [&] { reply = ""; });
    });
    return reply;
}

}  // namespace miravel::testing
