#include "FileReplace.h"

#include "FileIO.h"

#include <acl/libacl.h>
#include <attr/libattr.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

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

int g_pendingReleases = 0;                   // guarded by ReleaseMutex()
std::vector<int>* g_releaseQueue = nullptr;  // guarded by ReleaseMutex(); never destroyed
pid_t g_releaseWorker = 0;                   // the process whose worker serves the queue

std::condition_variable& ReleaseWanted()
{
    static auto* wanted = new std::condition_variable;
    return *wanted;
}

// One thread lets go of every replaced file in turn: a batch of thousands
// of files costs no thread each.
void ReleaseWorker()
{
    std::unique_lock<std::mutex> lock(ReleaseMutex());
    for (;;) {
        ReleaseWanted().wait(lock, [] { return !g_releaseQueue->empty(); });
        std::vector<int> fds;
        fds.swap(*g_releaseQueue);
        lock.unlock();
        for (const int fd : fds)
            ::close(fd);
        lock.lock();
        g_pendingReleases -= static_cast<int>(fds.size());
        if (g_pendingReleases == 0)
            ReleaseDone().notify_all();
    }
}

void ReleaseLater(int fd)
{
    std::unique_lock<std::mutex> lock(ReleaseMutex());
    if (!g_releaseQueue)
        g_releaseQueue = new std::vector<int>;
    // A forked child has the queue but not the thread.
    if (g_releaseWorker != ::getpid()) {
        try {
            std::thread(ReleaseWorker).detach();
            g_releaseWorker = ::getpid();
        } catch (const std::system_error&) {
            lock.unlock();
            ::close(fd);
            return;
        }
    }
    ++g_pendingReleases;
    g_releaseQueue->push_back(fd);
    ReleaseWanted().notify_one();
}

constexpr int MaxTempAttempts = 1000;
const char* const NoTempText = "no temporary file can be made in the file's folder";
const char* const AclText = "the file's access control list could not be copied onto the new file";
const char* const XattrText = "the file's extended attributes could not be copied onto the new file";
constexpr size_t CopyChunk = size_t{1} << 20;

// The plain way, for file systems or kernels that refuse copy_file_range.
int64_t CopyThroughBuffer(int from, off_t at, int to, off_t toAt = -1)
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
        const int32_t put = toAt < 0 ? crt::Write(to, buffer.get(), n) : crt::WriteAt(to, buffer.get(), n, toAt);
        if (put != n)
            return -1;
        if (toAt >= 0)
            toAt += n;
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

FileReplacement::~FileReplacement()
{
    Discard();
}

std::string FileReplacement::Folder() const
{
    return FolderOf(target_);
}

bool FileReplacement::Fail(int error, const char* text)
{
    errno_ = error;
    failure_ = text ? text : "";
    return false;
}

bool FileReplacement::Begin(const char* path)
{
    Discard();
    target_.clear();
    given_ = path ? path : "";
    kept_.clear();
    Fail(0, nullptr);
    sealed_ = false;
    writeBack_ = false;
    if (!path || !*path)
        return Fail(ENOENT, nullptr);
    // The temporary file must live in the folder of the file itself, not of
    // a link to it: only there is the rename atomic and on the same file
    // system, and only so does the link keep pointing at the new content.
    char resolved[PATH_MAX];
    if (!::realpath(path, resolved))
        return Fail(errno, nullptr);
    struct stat st;
    if (::stat(resolved, &st) != 0)
        return Fail(errno, nullptr);
    if (!S_ISREG(st.st_mode))
        return Fail(0, "the file is not a regular file");
    target_ = resolved;
    device_ = static_cast<uint64_t>(st.st_dev);
    inode_ = static_cast<uint64_t>(st.st_ino);
    return CreateTemp(FolderOf(target_));
}

bool FileReplacement::CreateTemp(const std::string& folder)
{
    if (!StepAllowed(ReplaceStep::CreateTemp))
        return Fail(errno, NoTempText);
    // Unnamed until it takes the file's place: a save killed before then
    // leaves nothing in the folder.
    int fd;
    do {
        fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
        fd_ = fd;
        return true;
    }
    // File systems without unnamed files (FUSE, some network ones) get a
    // hidden name instead. mkostemps opens it with O_EXCL (which also refuses
    // a planted symbolic link), which is what makes the name ours: a name
    // found free and opened later could by then be someone else's file.
    std::string candidate;
    do {
        candidate = folder + "/.quillin-XXXXXX.tmp";
        fd = ::mkostemps(candidate.data(), 4, O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return Fail(errno, NoTempText);
    fd_ = fd;
    temp_ = candidate;
    return true;
}

// Gives an unnamed temporary file a hidden name beside the target, with the
// same exclusive rule as a named one: an existing name is never taken over.
bool FileReplacement::NameTemp()
{
    if (!temp_.empty())
        return true;
    const std::string folder = FolderOf(target_);
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    for (int n = 1; n <= MaxTempAttempts; ++n) {
        const std::string candidate = TempCandidate(folder, n);
        int rc = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW);
        if (rc != 0 && errno == ENOENT)  // no /proc: the direct way, which needs a capability
            rc = ::linkat(fd_, "", AT_FDCWD, candidate.c_str(), AT_EMPTY_PATH);
        if (rc == 0) {
            temp_ = candidate;
            return true;
        }
        if (errno != EEXIST)
            return Fail(errno, NoTempText);
    }
    return Fail(EEXIST, NoTempText);
}

int32_t FileReplacement::Write(const void* data, int32_t count)
{
    if (fd_ < 0 || count < 0) {
        Fail(EBADF, nullptr);
        return -1;
    }
    // A part written is as good as none: the copy is thrown away.
    if (!StepAllowed(ReplaceStep::WriteTemp) || crt::Write(fd_, data, count) != count) {
        Fail(errno, nullptr);
        return -1;
    }
    return count;
}

int64_t FileReplacement::CopyRest(int handle, int64_t offset)
{
    if (fd_ < 0 || handle < 0 || offset < 0) {
        Fail(EBADF, nullptr);
        return -1;
    }
    if (!StepAllowed(ReplaceStep::WriteTemp)) {
        Fail(errno, nullptr);
        return -1;
    }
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
            if (rest < 0) {
                Fail(errno, nullptr);
                return -1;
            }
            return copied + rest;
        }
        Fail(errno, nullptr);
        return -1;
    }
}

bool FileReplacement::CopyAttributes(int source)
{
    struct stat st;
    if (::fstat(source, &st) != 0)
        return Fail(errno, nullptr);
    // Owner first: changing the owner may clear set-id bits, which the mode
    // below then puts back. Either may be refused (another user's file, a
    // file system without permissions); the copy is still the file's content.
    if (::fchown(fd_, st.st_uid, st.st_gid) != 0)
        (void)::fchown(fd_, static_cast<uid_t>(-1), st.st_gid);
    if (!StepAllowed(ReplaceStep::CopyAttributes))
        return Fail(errno, XattrText);
    // The ACL also replaces one the copy may have inherited from a default
    // ACL of the folder. A file system without ACLs refuses the call, which
    // matters only when the file has one to lose.
    const char* name = temp_.empty() ? target_.c_str() : temp_.c_str();
    if (::perm_copy_fd(target_.c_str(), source, name, fd_, nullptr) != 0) {
        const int error = errno;
        if (::acl_extended_fd(source) == 1)
            return Fail(error, AclText);
    }
    // The mode's group bits are the ACL's mask, so this keeps the ACL as
    // copied and puts back the set-id bits.
    (void)::fchmod(fd_, st.st_mode & 07777);
    if (::attr_copy_fd(target_.c_str(), source, name, fd_, nullptr, nullptr) != 0)
        return Fail(errno, XattrText);
    return true;
}

bool FileReplacement::Seal(bool flush)
{
    if (fd_ < 0)
        return Fail(EBADF, nullptr);
    // Held from here to be let go of after the rename (see ReleaseLater),
    // and the source of the attributes.
    const int source = ::open(target_.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (source < 0 || ::fstat(source, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = source < 0 ? errno : EINVAL;
        if (source >= 0)
            ::close(source);
        Discard();
        return Fail(error, nullptr);
    }
    old_ = source;
    // A file with several names keeps its inode, and with it its attributes:
    // the copy only carries the content.
    writeBack_ = st.st_nlink > 1;
    if (!writeBack_ && !CopyAttributes(source)) {
        Discard();
        return false;
    }
    if (flush && (!StepAllowed(ReplaceStep::SyncTemp) || ::fsync(fd_) != 0)) {
        const int error = errno;
        Discard();
        return Fail(error, nullptr);
    }
    sealed_ = true;
    return true;
}

bool FileReplacement::Install(bool syncFolder)
{
    if (fd_ < 0 || !sealed_)
        return Fail(EBADF, nullptr);
    if (writeBack_) {
        if (!WriteBack())
            return false;
        if (syncFolder)
            SyncFolder(FolderOf(target_));
        return true;
    }
    if (!NameTemp()) {
        Discard();  // keeps the cause NameTemp noted
        return false;
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 || !StepAllowed(ReplaceStep::Rename) || ::rename(temp_.c_str(), target_.c_str()) != 0) {
        const int error = errno;
        Discard();
        return Fail(error, nullptr);
    }
    temp_.clear();
    if (syncFolder)
        SyncFolder(FolderOf(target_));
    if (old_ >= 0)
        ReleaseLater(old_);
    old_ = -1;
    sealed_ = false;
    return true;
}

// The copy goes into the file itself, so every name of it sees the new tag.
// Until it is through, the copy is kept under a name, on disk: if the write
// fails half way, that copy is the whole new file.
bool FileReplacement::WriteBack()
{
    if (!NameTemp()) {
        Discard();  // keeps the cause NameTemp noted
        return false;
    }
    SyncFolder(FolderOf(target_));
    struct stat st;
    int out = -1;
    bool ok = ::fstat(fd_, &st) == 0 && StepAllowed(ReplaceStep::WriteBack);
    if (ok) {
        out = ::open(target_.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        ok = out >= 0;
    }
    off_t in = 0;
    while (ok && in < st.st_size) {
        off_t at = in;
        const ssize_t n = ::copy_file_range(fd_, &in, out, &at, static_cast<size_t>(st.st_size - in), 0);
        if (n > 0)
            continue;
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF)
            ok = CopyThroughBuffer(fd_, in, out, in) == st.st_size - in;
        else
            ok = false;
        break;
    }
    ok = ok && crt::ChangeSize(out, st.st_size) == 0 && ::fsync(out) == 0;
    const int error = errno;
    if (out >= 0 && ::close(out) != 0 && ok)
        ok = false;
    if (!ok) {
        kept_ = temp_;
        temp_.clear();  // not removed: it is the only whole copy of the new file
        Discard();
        errno_ = error;
        failure_ =
            "the new content could not be written into the file, whose other names would have kept the "
            "old one; the complete new file is kept as " +
            kept_;
        return false;
    }
    ::unlink(temp_.c_str());
    temp_.clear();
    Discard();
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
    if (old_ >= 0) {
        ::close(old_);
        old_ = -1;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
    sealed_ = false;
}

bool FileReplacement::Commit()
{
    return Seal(true) && Install(true);
}

// ---------------------------------------------------------------- batches

namespace {

// The most copies a batch holds open (two handles each) before it commits
// them by itself: up to 1,000, within a quarter of the handles the process
// may open.
size_t MaxPending()
{
    struct rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 1000;
    const rlim_t share = limit.rlim_cur / 8;
    return static_cast<size_t>(std::max<rlim_t>(16, std::min<rlim_t>(1000, share)));
}

// File systems whose syncfs puts every file's data and metadata on disk.
// FUSE passes no syncfs on to its daemon, and network file systems flush
// what the client holds only; there each copy is flushed on its own.
bool SyncfsReachesDisk(int handle)
{
    struct statfs fs;
    if (::fstatfs(handle, &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53UL:      // ext2, ext3, ext4
    case 0x58465342UL:  // XFS
    case 0x9123683EUL:  // Btrfs
    case 0xF2F52010UL:  // F2FS
    case 0x01021994UL:  // tmpfs: nothing to put on disk
        return true;
    default: return false;
    }
}

}  // namespace

ReplaceBatch::~ReplaceBatch()
{
    Commit();
}

void ReplaceBatch::Fail(const std::string& path, int error, const std::string& text)
{
    failures_.push_back({path, error, text});
}

void ReplaceBatch::Add(std::unique_ptr<FileReplacement> copy)
{
    if (!copy)
        return;
    pendingFiles_.insert({copy->Device(), copy->Inode()});
    pending_.push_back(std::move(copy));
    static const size_t most = MaxPending();
    if (pending_.size() >= most)
        Commit();
}

bool ReplaceBatch::DeferFlush(int handle, const char* path)
{
    struct stat st;
    if (handle < 0 || ::fstat(handle, &st) != 0 || !SyncfsReachesDisk(handle))
        return false;
    const auto device = static_cast<uint64_t>(st.st_dev);
    for (Deferred& d : deferred_) {
        if (d.device == device) {
            d.paths.push_back(path ? path : "");
            return true;
        }
    }
    const int copy = ::fcntl(handle, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return false;
    deferred_.push_back({device, copy, {path ? path : ""}});
    return true;
}

bool ReplaceBatch::Pending(const char* path) const
{
    struct stat st;
    if (pendingFiles_.empty() || !path || ::stat(path, &st) != 0)
        return false;
    return pendingFiles_.count({static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)}) != 0;
}

bool ReplaceBatch::Commit()
{
    const size_t failedBefore = failures_.size();
    // 1. Every copy on disk before the first rename: one syncfs per file
    //    system where that suffices (the in-place writes left to the batch
    //    go with it), else a flush of each copy.
    std::map<uint64_t, int> syncfsBy;  // device -> a handle on it
    for (const Deferred& d : deferred_)
        syncfsBy[d.device] = d.handle;
    std::vector<bool> flushed(pending_.size(), false);
    for (size_t i = 0; i < pending_.size(); ++i) {
        FileReplacement& copy = *pending_[i];
        if (syncfsBy.count(copy.Device()) || SyncfsReachesDisk(copy.Handle())) {
            syncfsBy.emplace(copy.Device(), copy.Handle());
            continue;
        }
        flushed[i] = StepAllowed(ReplaceStep::SyncTemp) && ::fsync(copy.Handle()) == 0;
        if (!flushed[i]) {
            Fail(copy.GivenPath(), errno, "");
            copy.Discard();
        }
    }
    std::map<uint64_t, int> syncfsError;  // device -> errno, 0 when flushed
    for (const auto& [device, handle] : syncfsBy) {
        const bool ok = StepAllowed(ReplaceStep::SyncTemp) && ::syncfs(handle) == 0;
        syncfsError[device] = ok ? 0 : errno;
    }
    for (size_t i = 0; i < pending_.size(); ++i) {
        FileReplacement& copy = *pending_[i];
        const auto found = syncfsError.find(copy.Device());
        if (!flushed[i] && found != syncfsError.end()) {
            flushed[i] = found->second == 0;
            if (!flushed[i]) {
                Fail(copy.GivenPath(), found->second, "");
                copy.Discard();
            }
        }
    }
    for (Deferred& d : deferred_) {
        const int error = syncfsError[d.device];
        if (error != 0) {
            for (const std::string& path : d.paths)
                Fail(path, error, "the change was written but could not be flushed to disk");
        }
        ::close(d.handle);
    }
    deferred_.clear();

    // 2. Each copy into its file's place, 3. each folder flushed once.
    std::set<std::string> folders;
    for (size_t i = 0; i < pending_.size(); ++i) {
        FileReplacement& copy = *pending_[i];
        if (!flushed[i])
            continue;
        if (copy.Install(false)) {
            replaced_.push_back(copy.GivenPath());
            folders.insert(copy.Folder());
        } else {
            Fail(copy.GivenPath(), copy.Errno(), copy.Failure());
        }
    }
    for (const std::string& folder : folders)
        SyncFolder(folder);
    pending_.clear();
    pendingFiles_.clear();
    return failures_.size() == failedBefore;
}

}  // namespace crt
