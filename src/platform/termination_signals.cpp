#include "platform/termination_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <iterator>

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>

namespace miravel::platform {
namespace {

constexpr int kHandledSignals[] = {SIGINT, SIGTERM};
// The handling each signal had before, given back at the end.
struct sigaction previousActions[std::size(kHandledSignals)];

// Read by the signal handler, which may run on any thread. The pipe is made
// once and stays open for the life of the program, so the handler can never
// write into a descriptor that was closed and handed to another file.
std::atomic<int> pipeWriteEnd{-1};
int pipeReadEnd = -1;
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
    if (pipeReadEnd < 0) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
        pipeReadEnd = ends[0];
        pipeWriteEnd.store(ends[1]);
    }
    readEnd_ = pipeReadEnd;
    pendingSignal.store(0);
    notifier_ = new QSocketNotifier(readEnd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::endProgram);
    installHandler();
}

TerminationSignals::~TerminationSignals() {
    if (readEnd_ < 0) return;
    restoreHandling();
    delete notifier_;
}

void TerminationSignals::endProgram() {
    unsigned char drained[16];
    while (read(readEnd_, drained, sizeof drained) > 0) {
    }
    notifier_->setEnabled(false);
    // Each window closes through its own code: first the windows that own
    // others (a main window cancels the command it runs), so that a box
    // closing afterwards cannot carry a cancelled command on, then the rest.
    // A window that refuses to close (or one that appears meanwhile) does not
    // keep the program alive.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->parentWidget() && window->isVisible()) window->close();
    }
    QApplication::closeAllWindows();
    QCoreApplication::exit(0);
}

}  // namespace miravel::platform
