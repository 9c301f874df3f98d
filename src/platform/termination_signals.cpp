#include "platform/termination_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <iterator>

#include <QApplication>
#include <QSocketNotifier>

namespace miravel::platform {
namespace {

constexpr int kHandledSignals[] = {SIGINT, SIGTERM};
// The handling each signal had before, given back at the end.
struct sigaction previousActions[std::size(kHandledSignals)];

// Read by the signal handler, which may run on any thread.
std::atomic<int> pipeWriteEnd{-1};
std::atomic<int> pendingSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs lock-free atomics");

// Only async-signal-safe calls in here.
extern "C" void onTerminationSignal(int signalNumber) {
    const int savedErrno = errno;
    if (pendingSignal.exchange(signalNumber) != 0) {
        // The first one has not ended the program: the user insists.
        signal(signalNumber, SIG_DFL);
        raise(signalNumber);
    }
    const auto byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = write(pipeWriteEnd.load(), &byte, 1);
    errno = savedErrno;
}

void installHandler() {
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // Slow system calls on other threads (the network's, the sound device's)
    // go on instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kHandledSignals); ++i) {
        sigaction(kHandledSignals[i], nullptr, &previousActions[i]);
        // A signal ignored from the start stays ignored: a shell starts
        // background programs with SIGINT ignored so that Ctrl+C spares them.
        if (previousActions[i].sa_handler == SIG_IGN) continue;
        sigaction(kHandledSignals[i], &action, nullptr);
    }
}

void restoreHandling() {
    for (std::size_t i = 0; i < std::size(kHandledSignals); ++i) {
        sigaction(kHandledSignals[i], &previousActions[i], nullptr);
    }
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
    readEnd_ = ends[0];
    pipeWriteEnd.store(ends[1]);
    pendingSignal.store(0);
    notifier_ = new QSocketNotifier(readEnd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::endProgram);
    installHandler();
}

TerminationSignals::~TerminationSignals() {
    if (readEnd_ < 0) return;
    restoreHandling();
    delete notifier_;
    close(readEnd_);
    close(pipeWriteEnd.exchange(-1));
}

void TerminationSignals::endProgram() {
    unsigned char drained[16];
    while (read(readEnd_, drained, sizeof drained) > 0) {
    }
    notifier_->setEnabled(false);
    // Each window closes through its own code; a window that refuses to
    // close (or one that appears meanwhile) does not keep the program alive.
    QApplication::closeAllWindows();
    QCoreApplication::exit(0);
}

}  // namespace miravel::platform
