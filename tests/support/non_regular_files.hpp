#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace velorin::test {

// Makes a character device node at `path` like the system's null device (the
// same major and minor numbers), so that even a write to it would go nowhere.
// False where making device nodes is not permitted.
inline bool make_null_device(const std::filesystem::path& path) {
    return ::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
}

// Keeps a test that reads named pipes from hanging the suite: once the scope
// has lasted a few seconds, each pipe is opened for writing and closed again,
// every second, which ends a reader blocked in open or read. The test then
// fails through `fired` instead of blocking for ever.
class PipeWatchdog {
public:
    explicit PipeWatchdog(std::vector<std::filesystem::path> pipes,
                          std::chrono::seconds patience = std::chrono::seconds(5))
        : pipes_(std::move(pipes)), thread_([this, patience] { watch(patience); }) {}

    PipeWatchdog(const PipeWatchdog&) = delete;
    PipeWatchdog& operator=(const PipeWatchdog&) = delete;

    ~PipeWatchdog() {
        {
            const std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

    [[nodiscard]] bool fired() const { return fired_; }

private:
    // Goes on ending blocked readers until the scope ends: a test may read
    // more than once.
    void watch(std::chrono::seconds patience) {
        std::unique_lock lock(mutex_);
        while (!wake_.wait_for(lock, patience, [this] { return done_; })) {
            fired_ = true;
            for (const auto& pipe : pipes_) {
                // Opening a pipe for reading and writing never blocks on Linux.
                const int fd = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) ::close(fd);
            }
            patience = std::chrono::seconds(1);
        }
    }

    std::vector<std::filesystem::path> pipes_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::atomic<bool> fired_{false};
    std::thread thread_;
};

// The file type bits of what is at `path`, without following a link; 0 when nothing is there.
inline mode_t file_type(const std::filesystem::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

}  // namespace velorin::test
