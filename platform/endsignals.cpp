#include "platform/endsignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "engine/appendfile.h"

namespace platform {

namespace {

// The signal handler may only do what is safe in a signal handler: it writes the signal's
// number into a pipe, and the event loop reads it there.
int g_signalPipe[2] = {-1, -1};
volatile sig_atomic_t g_signalSeen = 0;

extern "C" void OnEndSignal(int signo) {
    if (g_signalSeen) {
        // Asked again while ending: the default, now.
        ::signal(signo, SIG_DFL);
        ::raise(signo);
        return;
    }
    g_signalSeen = 1;
    // The event loop hears of the end only once the window thread is back in it: a wait on that
    // thread for another program's file lock stops now.
    StopWaitingForLocks();
    const int saved = errno;
    const char byte = static_cast<char>(signo);
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

bool EndOnSignals(std::function<void()> end) {
    if (g_signalPipe[0] >= 0 || QCoreApplication::instance() == nullptr) return false;
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, end = std::move(end)] {
        char bytes[16];
        while (::read(g_signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        notifier->setEnabled(false);
        end();
    });
    struct sigaction sa {};
    sa.sa_handler = OnEndSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &sa, nullptr) == 0 && ::sigaction(SIGINT, &sa, nullptr) == 0;
}

}  // namespace platform
