// Another process holding a file's lock (flock), as a lab's script (`flock stats.xls ...`) or a
// copy of the program stopped in the middle of a row holds it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace testsupport {

// The child process opens the file (creating it when missing), locks it, says so, and holds the
// lock for `hold`, then ends (which releases it); it is ended at once when the guard goes.
class HeldLock {
public:
    HeldLock(const std::string& path, std::chrono::milliseconds hold) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            // Only what is safe between fork and exit in a process with threads.
            ::close(ready[0]);
            const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0644);
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
            const char one = 1;
            if (::write(ready[1], &one, 1) != 1) ::_exit(1);
            timespec left{static_cast<time_t>(hold.count() / 1000), static_cast<long>(hold.count() % 1000) * 1000000L};
            while (::nanosleep(&left, &left) != 0) {
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        char byte = 0;
        held_ = pid_ > 0 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
    }
    ~HeldLock() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

    bool held() const { return held_; }

private:
    pid_t pid_ = -1;
    bool held_ = false;
};

}  // namespace testsupport
