// Whole-file replacement for the tag writer: a temporary file beside the
// target, created exclusively, flushed, and put in the target's place with one
// replacing rename. The writer's own algorithm lives in the tag engine.
//
// At every instant the target's name holds either the whole old file or the
// whole new one: the new content only becomes visible through the rename, and
// only after it is on disk. A replacement that is not committed removes its
// temporary file, so a failed write leaves nothing behind.
#ifndef QUILLIN_FILEREPLACE_H
#define QUILLIN_FILEREPLACE_H

#include <cstdint>
#include <string>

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

    // Gives the temporary file the target's permission bits and, where the
    // system allows it, its owner and group; flushes it to disk; renames it
    // over the target; flushes the folder. On failure the target is untouched
    // and the temporary file is gone. The replaced file's blocks are freed in
    // the background after the call returns (see WaitForReleases).
    bool Commit();

    // Closes and removes the temporary file; harmless when there is none.
    void Discard();

    const std::string& TargetPath() const { return target_; }
    const std::string& TempPath() const { return temp_; }

private:
    std::string target_;
    std::string temp_;
    int fd_ = -1;
};

// Candidate names of temporary files in `folder`, tried from n = 1 upwards
// until one can be created exclusively. Hidden, so that an orphan left by a
// power cut does not show up in the file list.
std::string TempCandidate(const std::string& folder, int n);

// Waits until every file replaced by a commit so far has been let go of (its
// blocks freed), for callers that measure or count what a save leaves behind.
void WaitForReleases();

// True when both paths name the same existing file (after following links).
bool SameFile(const char* a, const char* b);

// ---- test seam
// The steps of a replacement that can fail for reasons a test cannot easily
// provoke (a full disk, a folder that root may still write to, a failing
// rename). When a hook is set, it is asked before each step; a non-zero answer
// is taken as the errno of that step, which then fails without being tried.
// Null, the default, lets every step run for real. Not for production use.
enum class ReplaceStep { CreateTemp, WriteTemp, SyncTemp, Rename };
using ReplaceFaultHook = int (*)(ReplaceStep step);
void SetReplaceFaultHook(ReplaceFaultHook hook);

}  // namespace crt

#endif
