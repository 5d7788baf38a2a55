// Whole-file replacement for the tag writer: a temporary file beside the
// target, flushed, and put in the target's place with one replacing rename.
// The writer's own algorithm lives in the tag engine.
//
// At every instant the target's name holds either the whole old file or the
// whole new one: the new content only becomes visible through the rename, and
// only after it is on disk. The new file is the old one in everything but its
// content: owner, group, mode, extended attributes and ACLs are copied onto it
// before it takes the old one's place. A file with more than one hard link
// keeps its inode instead: the finished, flushed copy is written back into it.
//
// Where the file system allows it the temporary file has no name until the
// moment of the rename (O_TMPFILE), so a save killed half way leaves nothing
// behind; elsewhere it is created under a hidden name, exclusively. A
// replacement that is not committed removes its temporary file.
#ifndef QUILLIN_FILEREPLACE_H
#define QUILLIN_FILEREPLACE_H

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace crt {

class FileReplacement {
public:
    FileReplacement() = default;
    ~FileReplacement();  // discards whatever was not committed
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Resolves `path` to the file it names (a symbolic link is followed, so
    // the link stays a link and its target is rewritten) and creates the
    // temporary file in that file's folder. False when the file cannot be
    // resolved or no temporary file can be made there.
    bool Begin(const char* path);

    // Appends to the temporary file: the full count, or -1 on any failure.
    int32_t Write(const void* data, int32_t count);

    // Appends everything of the open file `handle` from `offset` to its end,
    // inside the kernel where it can (copy_file_range), else through a large
    // buffer. The bytes copied, or -1 on any failure.
    int64_t CopyRest(int handle, int64_t offset);

    // Seal, then Install with the folder flushed. On failure the target is
    // untouched (see Install for the one exception) and the temporary file
    // is gone. The replaced file's blocks are freed in the background after
    // the call returns (see WaitForReleases).
    bool Commit();

    // Gives the temporary file the target's owner, group, mode, extended
    // attributes and ACLs (a file whose attributes cannot be copied is not
    // replaced), and, when `flush`, puts it on disk. A caller that passes
    // false flushes it some other way before Install (see ReplaceBatch).
    bool Seal(bool flush);

    // Puts the sealed copy in the target's place: a rename, or for a file
    // with several hard links a write of the copy into the file itself,
    // flushed. A failure of that write leaves the complete copy under a
    // name of its own (KeptCopy) and says so in Failure. The folder is
    // flushed when `syncFolder`.
    bool Install(bool syncFolder);

    // Closes and removes the temporary file; harmless when there is none.
    void Discard();

    const std::string& TargetPath() const { return target_; }
    // The path as Begin was given it (a link stays a link here).
    const std::string& GivenPath() const { return given_; }
    // The temporary file's name while it has one (empty for an unnamed one).
    const std::string& TempPath() const { return temp_; }
    // The folder the target lives in.
    std::string Folder() const;
    // The file system of the target (st_dev) and the temporary file's handle,
    // for a caller that flushes several replacements together.
    uint64_t Device() const { return device_; }
    uint64_t Inode() const { return inode_; }
    int Handle() const { return fd_; }

    // Why the last step failed: the errno of the failing call (0 when none
    // applies) and a text in words a message can show ("" when errno says it
    // all).
    int Errno() const { return errno_; }
    const std::string& Failure() const { return failure_; }
    // Where the complete copy was left by a write-back that failed, or "".
    const std::string& KeptCopy() const { return kept_; }

private:
    bool Fail(int error, const char* text);
    bool CreateTemp(const std::string& folder);
    bool NameTemp();
    bool CopyAttributes(int source);
    bool WriteBack();

    std::string target_;
    std::string given_;
    std::string temp_;
    std::string kept_;
    std::string failure_;
    int fd_ = -1;
    int old_ = -1;  // the target, held from Seal to be let go of after the rename
    int errno_ = 0;
    uint64_t device_ = 0;
    uint64_t inode_ = 0;
    bool sealed_ = false;
    bool writeBack_ = false;
};

// Several replacements put in place together, for a command that rewrites
// many files: each keeps the guarantee of one replacement (its name holds
// the whole old or the whole new file at every instant, and when Commit
// returns every new file is on disk), with fewer flushes. The copies are
// flushed together before the first rename: one syncfs for each file system
// that flushes through it, a flush of each copy on the others (FUSE, network
// file systems); then each copy is renamed into place; then each folder is
// flushed once. In-place writes of the batch may leave their flush to the
// same syncfs.
class ReplaceBatch {
public:
    // A file the batch could not change (or, for an in-place write, could
    // not put on disk), and why.
    struct Failure {
        std::string path;
        int error;
        std::string text;
    };

    ReplaceBatch() = default;
    ~ReplaceBatch();  // commits whatever is pending
    ReplaceBatch(const ReplaceBatch&) = delete;
    ReplaceBatch& operator=(const ReplaceBatch&) = delete;

    // Takes over a sealed replacement (Seal(false)); it is put in place by
    // the next Commit. A batch holding many pending copies commits them by
    // itself, so that it never holds more open files than a process may.
    void Add(std::unique_ptr<FileReplacement> copy);

    // For an in-place write through `handle` to `path`: true when the batch
    // takes over its flush (a syncfs at Commit), false when the caller must
    // flush it itself now.
    bool DeferFlush(int handle, const char* path);

    // Whether a replacement of the file `path` names is pending: a write to
    // it must wait for the Commit, or it would work on the old file.
    bool Pending(const char* path) const;

    // Flushes, renames and flushes the folders of everything pending. False
    // when some file could not be changed (see Failures).
    bool Commit();

    // Every file not changed since the batch began, in the order met.
    const std::vector<Failure>& Failures() const { return failures_; }
    // The files replaced so far.
    const std::vector<std::string>& Replaced() const { return replaced_; }

private:
    struct Deferred {
        uint64_t device;
        int handle;  // a duplicate, for the syncfs
        std::vector<std::string> paths;
    };
    void Fail(const std::string& path, int error, const std::string& text);

    std::vector<std::unique_ptr<FileReplacement>> pending_;
    std::set<std::pair<uint64_t, uint64_t>> pendingFiles_;  // device and inode of each target
    std::vector<Deferred> deferred_;
    std::vector<Failure> failures_;
    std::vector<std::string> replaced_;
};

// Candidate names of temporary files in `folder`, tried from n = 1 upwards
// until one can be created exclusively. Hidden, so that an orphan left by a
// power cut does not show up in the file list.
std::string TempCandidate(const std::string& folder, int n);

// Waits until every file replaced by a commit so far has been let go of (its
// blocks freed), for callers that measure or count what a save leaves behind.
void WaitForReleases();

// Flushes a folder, so that a rename inside it survives a power cut.
void SyncFolder(const std::string& folder);

// ---- test seam
// The steps of a replacement that can fail for reasons a test cannot easily
// provoke (a full disk, a folder that root may still write to, a failing
// rename). When a hook is set, it is asked before each step; a non-zero answer
// is taken as the errno of that step, which then fails without being tried.
// Null, the default, lets every step run for real. Not for production use.
enum class ReplaceStep { CreateTemp, WriteTemp, CopyAttributes, SyncTemp, Rename, WriteBack };
using ReplaceFaultHook = int (*)(ReplaceStep step);
void SetReplaceFaultHook(ReplaceFaultHook hook);

}  // namespace crt

#endif
