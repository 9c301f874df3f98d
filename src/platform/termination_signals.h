#pragma once

#include <QObject>

class QSocketNotifier;

// SIGINT (a terminal's Ctrl+C) and SIGTERM (kill, a session's end) end the
// program as closing its windows does: every window is closed by its own
// code (an open about window unloads and stops the music), every event loop
// is left, and main returns 0. The signal handler only writes the signal's
// number into a pipe, which the event loop reads; a second signal while the
// first is still waiting for the event loop (a handler that blocks) ends the
// program at once, the default way. A signal the program was started with
// ignored (SIGINT for a shell's background jobs) stays ignored.
namespace miravel::platform {

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // One at a time: the handlers are the process's. Without a pipe the
    // signals keep their default handling.
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;  // gives SIGINT and SIGTERM their earlier handling back

    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    void endProgram();

    int readEnd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace miravel::platform
