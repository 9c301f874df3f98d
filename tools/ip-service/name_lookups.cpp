#include "name_lookups.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace miravel::ipservice {
namespace {

// How long stop() waits for the threads to leave the lookups they are in.
constexpr auto kStopGrace = std::chrono::milliseconds(250);

struct Job {
    std::string address;
    NameLookups::Done done;
    std::chrono::steady_clock::time_point queuedAt;
};

}  // namespace

// Shared by the threads and the owner: a thread stuck in a lookup may outlive
// the owner, so it keeps what it touches alive itself.
struct NameLookups::Shared {
    ReverseLookup lookup;
    std::size_t maxWaiting;
    std::chrono::milliseconds maxQueueWait;
    Clock clock;
    std::mutex mutex;
    std::condition_variable work;
    std::condition_variable threadEnded;
    std::deque<Job> waiting;
    unsigned runningThreads = 0;
    bool stopping = false;

    void run() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex);
                work.wait(lock, [this] { return stopping || !waiting.empty(); });
                if (stopping) break;
                job = std::move(waiting.front());
                waiting.pop_front();
            }
            // A lookup that waited too long answers nothing rather than make
            // the queue behind it wait longer still.
            const bool stale = clock() - job.queuedAt > maxQueueWait;
            job.done(stale ? std::string() : lookup(job.address));
        }
        std::lock_guard lock(mutex);
        --runningThreads;
        threadEnded.notify_all();
    }
};

NameLookups::NameLookups(ReverseLookup lookup, unsigned threads, std::size_t maxWaiting,
                         std::chrono::milliseconds maxQueueWait, Clock clock)
    : shared_(std::make_shared<Shared>()) {
    shared_->lookup = std::move(lookup);
    shared_->maxWaiting = maxWaiting;
    shared_->maxQueueWait = maxQueueWait;
    shared_->clock = std::move(clock);
    shared_->runningThreads = threads;
    for (unsigned i = 0; i < threads; ++i) std::thread([shared = shared_] { shared->run(); }).detach();
}

NameLookups::~NameLookups() { stop(); }

bool NameLookups::submit(std::string address, Done done) {
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->stopping || shared_->waiting.size() >= shared_->maxWaiting) return false;
        shared_->waiting.push_back({std::move(address), std::move(done), shared_->clock()});
    }
    shared_->work.notify_one();
    return true;
}

void NameLookups::stop() {
    std::unique_lock lock(shared_->mutex);
    shared_->stopping = true;
    shared_->waiting.clear();
    shared_->work.notify_all();
    shared_->threadEnded.wait_for(lock, kStopGrace, [this] { return shared_->runningThreads == 0; });
}

}  // namespace miravel::ipservice
