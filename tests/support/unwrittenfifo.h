// A FIFO at a data file's name that nobody writes, for tests of the programs that read it.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace testsupport {

// A FIFO nobody writes: a program that opens it to read waits for a writer for ever. After
// `seconds` the guard opens it for writing and closes it again, so a program that waits reads an
// empty file and goes on, and the test fails instead of hanging.
class UnwrittenFifo {
public:
    UnwrittenFifo(const std::string& path, int seconds) : path_(path) {
        ::mkfifo(path.c_str(), 0644);
        guard_ = std::thread([this, seconds] {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
            while (!done_ && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            while (!done_) {
                // Opens only while a reader waits on it.
                const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    released_ = true;
                    ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~UnwrittenFifo() {
        done_ = true;
        guard_.join();
        ::unlink(path_.c_str());
    }
    UnwrittenFifo(const UnwrittenFifo&) = delete;
    UnwrittenFifo& operator=(const UnwrittenFifo&) = delete;

    // Whether the program had to be released from waiting on the FIFO.
    bool released() const { return released_; }

private:
    std::string path_;
    std::atomic<bool> done_{false};
    std::atomic<bool> released_{false};
    std::thread guard_;
};

}  // namespace testsupport
