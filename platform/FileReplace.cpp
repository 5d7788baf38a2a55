#include "FileReplace.h"

#include "FileIO.h"

#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace crt {

namespace {

ReplaceFaultHook g_faultHook = nullptr;

// True when the step may run; otherwise errno holds the injected failure.
bool StepAllowed(ReplaceStep step)
{
    if (!g_faultHook)
        return true;
    const int injected = g_faultHook(step);
    if (injected == 0)
        return true;
    errno = injected;
    return false;
}

std::string FolderOf(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Without this the rename itself may not survive a power cut: the new name
// lives in the folder, not in the file.
void SyncFolder(const std::string& folder)
{
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return;
    // Some file systems cannot flush a folder; the rename has happened by
    // then, so the file is replaced either way and this is not a failure.
    ::fsync(dir);
    ::close(dir);
}

// ---- letting go of replaced files
// Freeing the blocks of a replaced file is work for the kernel (about 20 ms
// for 50 MB on an ext4 disk mounted with discard) that nobody has to wait for:
// the old file is held open across the rename and let go on a thread of its
// own, where the last close frees it. Until then it has no name, so nothing
// can see or reach it; after a crash the file system reclaims it.
// Never destroyed: a release may still be running while the program exits.
std::mutex& ReleaseMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}

std::condition_variable& ReleaseDone()
{
    static auto* done = new std::condition_variable;
    return *done;
}

int g_pendingReleases = 0;  // guarded by ReleaseMutex()

void ReleaseFinished()
{
    std::lock_guard<std::mutex> lock(ReleaseMutex());
    if (--g_pendingReleases == 0)
        ReleaseDone().notify_all();
}

void ReleaseLater(int fd)
{
    {
        std::lock_guard<std::mutex> lock(ReleaseMutex());
        ++g_pendingReleases;
    }
    try {
        std::thread([fd] {
            ::close(fd);
            ReleaseFinished();
        }).detach();
    } catch (const std::system_error&) {
        ::close(fd);
        ReleaseFinished();
    }
}

constexpr int MaxTempAttempts = 1000;
constexpr size_t CopyChunk = size_t{1} << 20;

// The plain way, for file systems or kernels that refuse copy_file_range.
int64_t CopyThroughBuffer(int from, off_t at, int to)
{
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[CopyChunk]);
    if (!buffer)
        return -1;
    int64_t copied = 0;
    for (;;) {
        const int32_t n = crt::ReadAt(from, buffer.get(), static_cast<int32_t>(CopyChunk), at);
        if (n < 0)
            return -1;
        if (n == 0)
            return copied;
        if (crt::Write(to, buffer.get(), n) != n)
            return -1;
        at += n;
        copied += n;
    }
}

}  // namespace

void SetReplaceFaultHook(ReplaceFaultHook hook)
{
    g_faultHook = hook;
}

std::string TempCandidate(const std::string& folder, int n)
{
    return folder + "/.quillin-" + std::to_string(n) + ".tmp";
}

bool SameFile(const char* a, const char* b)
{
    struct stat sa, sb;
    if (!a || !b || ::stat(a, &sa) != 0 || ::stat(b, &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

FileReplacement::~FileReplacement()
{
    Discard();
}

bool FileReplacement::Begin(const char* path)
{
    Discard();
    target_.clear();
    if (!path || !*path)
        return false;
    // The temporary file must live in the folder of the file itself, not of
    // a link to it: only there is the rename atomic and on the same file
    // system, and only so does the link keep pointing at the new content.
    char resolved[PATH_MAX];
    if (!::realpath(path, resolved))
        return false;
    struct stat st;
    if (::stat(resolved, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    target_ = resolved;
    const std::string folder = FolderOf(target_);
    for (int n = 1; n <= MaxTempAttempts; ++n) {
        if (!StepAllowed(ReplaceStep::CreateTemp))
            return false;
        const std::string candidate = TempCandidate(folder, n);
        // O_EXCL (which also refuses a planted symbolic link) is what makes
        // the name ours: a name found free and opened later could by then be
        // someone else's file.
        int fd;
        do {
            fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        } while (fd < 0 && errno == EINTR);
        if (fd >= 0) {
            fd_ = fd;
            temp_ = candidate;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

int32_t FileReplacement::Write(const void* data, int32_t count)
{
    if (fd_ < 0 || count < 0 || !StepAllowed(ReplaceStep::WriteTemp))
        return -1;
    // A part written is as good as none: the copy is thrown away.
    return crt::Write(fd_, data, count) == count ? count : -1;
}

int64_t FileReplacement::CopyRest(int handle, int64_t offset)
{
    if (fd_ < 0 || handle < 0 || offset < 0 || !StepAllowed(ReplaceStep::WriteTemp))
        return -1;
    off_t at = static_cast<off_t>(offset);
    int64_t copied = 0;
    for (;;) {
        const off_t written = ::lseek(fd_, 0, SEEK_CUR);
        const ssize_t n = ::copy_file_range(handle, &at, fd_, nullptr, CopyChunk * 8, 0);
        if (n > 0) {
            copied += n;
            // Start putting this part on disk while the next one is copied,
            // so that the flush before the rename has little left to wait for.
            if (written >= 0)
                (void)::sync_file_range(fd_, written, n, SYNC_FILE_RANGE_WRITE);
            continue;
        }
        if (n == 0)
            return copied;
        if (errno == EINTR)
            continue;
        // Nothing is half done by a refused call: what it copied so far is
        // in place and `at` says where to go on from.
        if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF) {
            const int64_t rest = CopyThroughBuffer(handle, at, fd_);
            return rest < 0 ? -1 : copied + rest;
        }
        return -1;
    }
}

bool FileReplacement::Commit()
{
    if (fd_ < 0)
        return false;
    struct stat st;
    if (::stat(target_.c_str(), &st) != 0) {
        Discard();
        return false;
    }
    // Owner first: changing the owner may clear set-id bits, which the mode
    // below then puts back. Either may be refused (another user's file, a
    // file system without permissions); the copy is still the file's content.
    if (::fchown(fd_, st.st_uid, st.st_gid) != 0)
        (void)::fchown(fd_, static_cast<uid_t>(-1), st.st_gid);
    (void)::fchmod(fd_, st.st_mode & 07777);

    if (!StepAllowed(ReplaceStep::SyncTemp) || ::fsync(fd_) != 0) {
        Discard();
        return false;
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        Discard();
        return false;
    }
    // Held only to be let go of later; when it cannot be opened, the rename
    // frees the old file itself.
    const int old = ::open(target_.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (!StepAllowed(ReplaceStep::Rename) || ::rename(temp_.c_str(), target_.c_str()) != 0) {
        if (old >= 0)
            ::close(old);
        Discard();
        return false;
    }
    temp_.clear();
    SyncFolder(FolderOf(target_));
    if (old >= 0)
        ReleaseLater(old);
    return true;
}

void WaitForReleases()
{
    std::unique_lock<std::mutex> lock(ReleaseMutex());
    ReleaseDone().wait(lock, [] { return g_pendingReleases == 0; });
}

void FileReplacement::Discard()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}

}  // namespace crt
