#include "lookup/find_command.h"

#include <arpa/inet.h>

#include <optional>

#include "lookup/fetch_failure_box.h"
#include "resources/texts.h"

namespace miravel::lookup {
namespace {

bool isDottedIpv4(const std::string& text) {
    in_addr ignored{};
    return ::inet_pton(AF_INET, text.c_str(), &ignored) == 1;
}

enum class Field { Address, HostName };

// Where a query's answer comes from: a server's address, or (an empty
// address) the reverse lookup of the address this run wrote.
struct Source {
    std::string url;
    bool isReverseLookup() const { return url.empty(); }
};

struct Query {
    Field field;
    Source primary;
    Source mirror;
};

}  // namespace

// One run: the address query, then the host-name query, each step started by
// the result of the one before. Every pending step holds the run alive; once
// the run is cancelled its steps' results fall away untouched, and nothing of
// the command (which may be gone by then) is reached again.
struct FindCommand::Run : std::enable_shared_from_this<Run> {
    Run(FindCommand& owner, std::function<void()> whenEnded)
        : command(owner), ended(std::move(whenEnded)), time(std::in_place, owner.network_.network()) {}

    void start() {
        const ServiceEndpoints& e = command.endpoints_;
        ask({Field::Address, {e.primaryAddress}, {e.mirrorAddress}}, [](Run& run) {
            const ServiceEndpoints& e = run.command.endpoints_;
            run.ask({Field::HostName, {e.primaryHostName}, {e.mirrorHostName}}, [](Run& run) { run.finish(); });
        });
    }

    void stop() {
        cancelled = true;
        time.reset();
    }

private:
    using Next = void (*)(Run&);

    // Probes the primary, and the mirror only when the primary cannot be
    // reached; a query whose two probes fail leaves its field as it was.
    void ask(const Query& query, Next next) {
        probe(query.primary, [self = shared_from_this(), query, next](bool primaryReachable) {
            if (self->cancelled) return;
            if (primaryReachable) return self->fetch(query.field, query.primary, next);
            self->probe(query.mirror, [self, query, next](bool mirrorReachable) {
                if (self->cancelled) return;
                if (mirrorReachable) return self->fetch(query.field, query.mirror, next);
                next(*self);
            });
        });
    }

    void probe(const Source& source, std::function<void(bool)> reachable) {
        if (source.isReverseLookup()) return reachable(isDottedIpv4(addressWritten));
        command.network_.canConnect(source.url, std::move(reachable));
    }

    void fetch(Field field, const Source& source, Next next) {
        auto answered = [self = shared_from_this(), field, next](const std::string& reply) {
            if (self->cancelled) return;
            self->write(field, reply);
            next(*self);
        };
        if (source.isReverseLookup()) {
            command.network_.hostNameOf(addressWritten, std::move(answered));
            return;
        }
        command.pages_.fetch(source.url, [self = shared_from_this(), answered](PageResult page) {
            if (self->cancelled) return;
            if (page) return answered(*page);
            // Once the user has read why, the field is written empty.
            showFetchFailure(self->command.boxes_, page.error(), [answered] { answered(""); });
        });
    }

    // Writes the trimmed answer into its field, then reads the field back and
    // replaces a page that starts like HTML by "Sin Servidor".
    void write(Field field, const std::string& reply) {
        AddressFields& fields = command.fields_;
        const std::string trimmed = trimReply(reply);
        if (field == Field::Address) {
            fields.setIpText(trimmed);
            addressWritten = trimmed;
            if (startsLikeHtmlPage(fields.ipText())) {
                fields.setIpText(texts::lookup::kNoServer);
                addressWritten = texts::lookup::kNoServer;
            }
        } else {
            fields.setHostNameText(trimmed);
            if (startsLikeHtmlPage(fields.hostNameText())) fields.setHostNameText(texts::lookup::kNoServer);
        }
    }

    void finish() {
        const std::shared_ptr<Run> self = shared_from_this();
        time.reset();
        command.running_.reset();
        if (ended) ended();
    }

    FindCommand& command;
    std::function<void()> ended;
    std::optional<platform::CommandTime> time;
    bool cancelled = false;
    std::string addressWritten;
};

FindCommand::FindCommand(AddressFields& fields, platform::NetworkCalls& network, PageFetch& pages,
                         platform::MessageBoxes& boxes, ServiceEndpoints endpoints)
    : fields_(fields), network_(network), pages_(pages), boxes_(boxes), endpoints_(std::move(endpoints)) {}

FindCommand::~FindCommand() { cancel(); }

bool FindCommand::isRunning() const { return running_ != nullptr; }

bool FindCommand::start(std::function<void()> ended) {
    if (running_) return false;
    const auto run = std::make_shared<Run>(*this, std::move(ended));
    running_ = run;
    run->start();  // a network and boxes that answer at once end the run in here
    return true;
}

void FindCommand::cancel() {
    if (!running_) return;
    network_.network().cancel();
    pages_.cancel();
    running_->stop();
    running_.reset();
}

void findMyAddress(AddressFields& fields, platform::NetworkCalls& network, PageFetch& pages,
                   platform::MessageBoxes& boxes, const ServiceEndpoints& endpoints) {
    FindCommand command(fields, network, pages, boxes, endpoints);
    command.start();
}

}  // namespace miravel::lookup
