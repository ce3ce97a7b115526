// What stands at a data file's name when the readers open it: a regular file opens, directly or
// through a link the user made; a FIFO is refused and never waited on, also when it is swapped in
// at the name between the program's look at the name and its open; a folder, a device, another
// user's link in a folder others can write are refused, each said by name and what it is.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "input/fileutil.h"
#include "inputtest.h"
#include "support/shareddata.h"

namespace {

// Ends a wait in an open that does not come back: when the thread that made the watchdog has been
// inside one open for `patience`, it gets a signal whose handler asks for no restart, so the
// waiting open() returns (EINTR). A build that waits on a FIFO then fails the test instead of
// hanging it. `Stuck()` counts the opens it had to end.
class OpenWatchdog {
public:
    explicit OpenWatchdog(std::chrono::seconds patience) : target_(::pthread_self()) {
        struct sigaction quiet {};
        quiet.sa_handler = [](int) {};
        sigemptyset(&quiet.sa_mask);
        quiet.sa_flags = 0;  // no SA_RESTART: the interrupted open gives up
        ::sigaction(SIGUSR1, &quiet, &kept_);
        thread_ = std::thread([this, patience] {
            long seen = -1;
            auto since = std::chrono::steady_clock::now();
            while (!done_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                const long now = opens_.load();
                if (!inOpen_ || now != seen) {
                    seen = now;
                    since = std::chrono::steady_clock::now();
                    continue;
                }
                if (std::chrono::steady_clock::now() - since > patience) {
                    ++stuck_;
                    ::pthread_kill(target_, SIGUSR1);
                    since = std::chrono::steady_clock::now();
                }
            }
        });
    }
    ~OpenWatchdog() {
        done_ = true;
        thread_.join();
        ::sigaction(SIGUSR1, &kept_, nullptr);
    }
    OpenWatchdog(const OpenWatchdog&) = delete;
    OpenWatchdog& operator=(const OpenWatchdog&) = delete;

    void Begin() { inOpen_ = true; }
    void End() {
        inOpen_ = false;
        ++opens_;
    }
    int Stuck() const { return stuck_; }

private:
    pthread_t target_;
    struct sigaction kept_ {};
    std::atomic<bool> done_{false};
    std::atomic<bool> inOpen_{false};
    std::atomic<long> opens_{0};
    std::atomic<int> stuck_{0};
    std::thread thread_;
};

class DataFileOpen : public inputtest::InputTest {
protected:
    // Opens path as every reader opens a data file: whether it opened, its size when it did.
    bool Open(const std::string& path, int* size = nullptr) {
        int handle = kClosedHandle, bytes = 0, status = -1;
        cOpenDataFile(handle, bytes, path.c_str(), status);
        if (status != 0) return false;
        if (size) *size = bytes;
        cCloseDataFile(handle);
        return true;
    }
};

// Another program swaps a FIFO in at a data file's name and a regular file back, again and again,
// while the program opens the name. Each open either opens the file or refuses the FIFO by name;
// none waits on the FIFO (before: an open that looked at the regular file and then opened the
// FIFO waited for a writer for ever).
TEST_F(DataFileOpen, AFifoSwappedInAtTheNameIsRefusedAndNeverWaitedOn) {
    const std::string real = dir.file("real.fcs");
    const std::string bytes(3000, 'x');
    testsupport::WriteFileBytes(real, bytes);
    const std::string name = dir.file("sample.fcs");
    ASSERT_EQ(::link(real.c_str(), name.c_str()), 0);

    std::atomic<bool> stop{false};
    std::atomic<long> swaps{0};
    std::thread swapper([&] {
        const std::string fileAside = dir.file("file.aside");
        const std::string fifoAside = dir.file("fifo.aside");
        while (!stop) {
            // Made aside and renamed in: the name always stands for one or the other. (An aside
            // name left from a rename that found the same file at the name is used again.)
            (void)::mkfifo(fifoAside.c_str(), 0600);
            (void)::rename(fifoAside.c_str(), name.c_str());
            (void)::link(real.c_str(), fileAside.c_str());
            (void)::rename(fileAside.c_str(), name.c_str());
            ++swaps;
        }
    });
    int opened = 0;
    int refused = 0;
    int stuck = 0;
    {
        OpenWatchdog watchdog(std::chrono::seconds(10));
        for (int i = 0; i < 3000 && watchdog.Stuck() == 0; ++i) {
            watchdog.Begin();
            int size = 0;
            const bool ok = Open(name, &size);
            watchdog.End();
            if (ok) {
                ++opened;
                EXPECT_EQ(size, static_cast<int>(bytes.size()));
            } else {
                ++refused;
            }
        }
        stuck = watchdog.Stuck();
    }
    stop = true;
    swapper.join();
    EXPECT_EQ(stuck, 0) << "an open waited on the FIFO swapped in (after " << opened + refused << " opens)";
    EXPECT_GT(swaps.load(), 0);
    EXPECT_GT(opened, 0);
    // Every refusal names the file and what stood at its name.
    ASSERT_EQ(messages.size(), static_cast<std::size_t>(refused));
    for (const std::string& m : messages) {
        ASSERT_EQ(m, "Error Opening " + name + ": it is a FIFO (named pipe), not a file.");
    }
}

// What may stand at a data file's name, each opened as the readers open it. Real instrument files
// open as they are, through the user's own link (also in a folder others can write) and in a
// folder reached through a link; what is no file is refused at once with its name and what it
// is; so is a link another user made in a folder others can write, which could lead anywhere the
// user may read.
TEST_F(DataFileOpen, RealFilesAndTheUsersOwnLinksOpenAndWhatIsNoFileIsSaidByName) {
    const std::string data = testsupport::SharedDataFile("fcs") + "/";
    const std::string own = dir.file("own");
    const std::string shared = dir.file("shared");
    std::filesystem::create_directories(own);
    std::filesystem::create_directories(shared);
    ::chmod(shared.c_str(), 0777);
    ASSERT_EQ(::mkfifo((own + "/fifo.fcs").c_str(), 0600), 0);
    std::filesystem::create_directories(own + "/folder.fcs");
    const auto link = [](const std::string& target, const std::string& at) {
        EXPECT_EQ(::symlink(target.c_str(), at.c_str()), 0) << at;
        return at;
    };
    constexpr uid_t kOther = 65534;
    const std::string othersLink = link(data + "dna/A01-A01", shared + "/others.fcs");
    const bool othersLinkMade = ::lchown(othersLink.c_str(), kOther, kOther) == 0;
    const std::string linkedFolder = link(data + "dna", own + "/dna-link");

    const struct {
        std::string path;
        const char* said;  // nullptr: opens
    } cases[] = {
        {data + "dna/A01-A01", nullptr},
        {data + "dna/188-15.LMD", nullptr},
        {data + "robust/Data001.fcs", nullptr},
        {data + "robust/MACSQuant_FCS2.0_float.fcs", nullptr},
        {link(data + "dna/08.328", own + "/today.fcs"), nullptr},
        {link(data + "dna/vac", shared + "/mine.fcs"), nullptr},
        {linkedFolder + "/222.LMD", nullptr},
        {link(own + "/today.fcs", own + "/link-to-link.fcs"), nullptr},
        {own + "/fifo.fcs", "is a FIFO (named pipe), not a file"},
        {link(own + "/fifo.fcs", own + "/to-fifo.fcs"), "is a FIFO (named pipe), not a file"},
        {own + "/folder.fcs", "is a folder, not a file"},
        {link("/dev/null", own + "/null.fcs"), "is a device, not a file"},
        {own + "/missing.fcs", "does not exist"},
        {link(own + "/missing.fcs", own + "/dangling.fcs"), "does not exist"},
        {othersLink, othersLinkMade ? "is a link another user made in a folder others can write" : nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        messages.clear();
        int size = 0;
        const bool opened = Open(c.path, &size);
        if (c.said == nullptr) {
            EXPECT_TRUE(opened) << (messages.empty() ? "" : messages.front());
            EXPECT_EQ(size, static_cast<int>(std::filesystem::file_size(c.path)));
            EXPECT_TRUE(messages.empty());
            continue;
        }
        EXPECT_FALSE(opened);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages.front(), "Error Opening " + c.path + ": it " + c.said + ".");
    }
    ::chmod(shared.c_str(), 0755);
}

}  // namespace
