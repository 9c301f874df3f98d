/*
 * Runs endProcessWithin in forked children and checks their exit statuses. When the process hangs
 * past the deadline, it ends with the status that was passed in. When it exits in time, its own
 * status stands.
 */
#include "platform/exit_deadline.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>

namespace miravel::platform {
namespace {

// The exit status of a child process that runs `body`.
template <typename Body>
int statusOfChild(Body body) {
    // Each body runs in its own forked process, so a deadline that ends the process ends only the
    // child and never the test runner.
    const pid_t child = fork();
    if (child == 0) {
        body();
        // Status 99 marks a body that returned on its own, so it can never pass for any status the
        // tests expect.
        std::_Exit(99);
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    // A child ended by a signal yields -1, which no test expects.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ExitDeadline, AHangingEndIsCutShortWithTheProgramsStatus) {
    EXPECT_EQ(statusOfChild([] {
                  // The 20 ms deadline runs out while the child waits in pause() forever, so the
                  // status can only come from endProcessWithin.
                  endProcessWithin(std::chrono::milliseconds(20), 0);
                  for (;;) pause();  // a teardown that never returns
              }),
              0);
    EXPECT_EQ(statusOfChild([] {
                  endProcessWithin(std::chrono::milliseconds(20), 3);
                  for (;;) pause();
              }),
              3);
}

TEST(ExitDeadline, AnEndInTimeKeepsItsOwnStatus) {
    EXPECT_EQ(statusOfChild([] {
                  // With an hour left, the child's own _Exit(5) comes first, and the deadline must
                  // not replace that status with 0.
                  endProcessWithin(std::chrono::hours(1), 0);
                  std::_Exit(5);
              }),
              5);
}

}  // namespace
}  // namespace miravel::platform
