// Watching a settings file from a test: how often it is opened and
// replaced, and a guard that keeps a test from hanging on a FIFO that the
// code under test would wait on.
#ifndef QUILLIN_SETTINGSFILES_H
#define QUILLIN_SETTINGSFILES_H

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <string>
#include <thread>

// Counts the events on one file name in a folder, through inotify: the
// opens of the file and the renames that put a new file in its place.
class FileEvents {
public:
    FileEvents(const std::string& folder, std::string name) : name_(std::move(name))
    {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ >= 0 && ::inotify_add_watch(fd_, folder.c_str(), IN_OPEN | IN_MOVED_TO) < 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~FileEvents()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileEvents(const FileEvents&) = delete;
    FileEvents& operator=(const FileEvents&) = delete;

    bool Watching() const { return fd_ >= 0; }

    // Reads what has happened since the last call.
    void Take()
    {
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0)
                return;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->mask & IN_Q_OVERFLOW)
                    overflowed_ = true;
                if (event->len > 0 && name_ == event->name) {
                    if (event->mask & IN_OPEN)
                        ++opens_;
                    if (event->mask & IN_MOVED_TO)
                        ++replacements_;
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }
    void Reset()
    {
        Take();
        opens_ = replacements_ = 0;
        overflowed_ = false;
    }
    // Since the last Reset; an overflow of the event queue counts as many.
    int Opens() { return Take(), overflowed_ ? INT_MAX : opens_; }
    int Replacements() { return Take(), overflowed_ ? INT_MAX : replacements_; }

private:
    std::string name_;
    int fd_ = -1;
    int opens_ = 0;
    int replacements_ = 0;
    bool overflowed_ = false;
};

// While it lives, a reader that waits on the FIFO at `path` for longer than
// `grace` is let go: the guard opens the FIFO for writing and closes it
// again, so the reader sees an empty file instead of hanging the test, and
// the guard records that someone waited.
class FifoGuard {
public:
    explicit FifoGuard(std::string path, std::chrono::milliseconds grace = std::chrono::milliseconds(2000))
        : path_(std::move(path)),
          thread_([this, grace] { Run(grace); })
    {}
    ~FifoGuard()
    {
        stop_ = true;
        thread_.join();
    }
    FifoGuard(const FifoGuard&) = delete;
    FifoGuard& operator=(const FifoGuard&) = delete;

    bool ReaderWaited() const { return waited_; }

private:
    void Run(std::chrono::milliseconds grace)
    {
        const auto start = std::chrono::steady_clock::now();
        while (!stop_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (std::chrono::steady_clock::now() - start < grace)
                continue;
            // Opening for writing without blocking succeeds only while a
            // reader has the FIFO open.
            const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                waited_ = true;
                ::close(fd);
            }
        }
    }

    std::string path_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> waited_{false};
    std::thread thread_;
};

#endif
