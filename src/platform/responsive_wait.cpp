#include "platform/responsive_wait.h"

#include <exception>
#include <thread>

#include <QEventLoop>
#include <QMetaObject>

namespace miravel::platform {

void runKeepingWindowsAlive(const std::function<void()>& job) {
    QEventLoop loop;
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            job();
        } catch (...) {
            failure = std::current_exception();
        }
        // Queued, so the quit also arrives when the job ends before the loop starts.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The loop also ends early when the application quits; the job still runs
    // to its end (it is bounded in time) before anything it uses goes away.
    worker.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace miravel::platform
