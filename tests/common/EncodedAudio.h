// MP3 and MP2 files made by Debian's encoders (lame, ffmpeg) from a few
// seconds of generated noise, and what ffprobe reads in them. The tools are
// started directly, never through a shell, so no path is ever parsed as a
// command; a test that cannot find them skips.
#ifndef QUILLIN_ENCODEDAUDIO_H
#define QUILLIN_ENCODEDAUDIO_H

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace encoded {

// The tool's full path on PATH, or empty.
inline std::string FindTool(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t begin = 0;
    while (begin <= dirs.size()) {
        const size_t end = dirs.find(':', begin);
        const std::string dir = dirs.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (end == std::string::npos)
            break;
        begin = end + 1;
    }
    return std::string();
}

// Runs the program with its arguments, stdin and stderr on /dev/null; its
// standard output goes into `output` when given. True when it exits with 0.
inline bool Run(const std::vector<std::string>& command, std::string* output = nullptr)
{
    if (command.empty())
        return false;
    int pipeEnds[2] = {-1, -1};
    if (output && ::pipe(pipeEnds) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (output) {
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    std::vector<char*> argv;
    for (const std::string& part : command)
        argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, command[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (output) {
        ::close(pipeEnds[1]);
        output->clear();
        char buffer[4096];
        ssize_t n;
        while (spawned == 0 && (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0)
            output->append(buffer, static_cast<size_t>(n));
        ::close(pipeEnds[0]);
    }
    if (spawned != 0)
        return false;
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// What ffprobe reads in the file's first audio stream.
struct Probe {
    bool ok = false;
    double duration = 0;  // seconds
    double bitRate = 0;   // bit/s
    long frames = 0;      // frames decoded
};

inline double NumberAfter(const std::string& text, const std::string& key)
{
    const size_t at = text.find(key + "=");
    return at == std::string::npos ? -1 : std::atof(text.c_str() + at + key.size() + 1);
}

inline Probe ProbeFile(const std::string& ffprobe, const std::string& file)
{
    std::string out;
    Probe probe;
    if (!Run({ffprobe, "-v", "error", "-count_frames", "-select_streams", "a:0", "-show_entries",
              "stream=duration,bit_rate,nb_read_frames", "-of", "default=noprint_wrappers=1", file},
             &out))
        return probe;
    probe.duration = NumberAfter(out, "duration");
    probe.bitRate = NumberAfter(out, "bit_rate");
    probe.frames = static_cast<long>(NumberAfter(out, "nb_read_frames"));
    probe.ok = probe.duration > 0 && probe.bitRate > 0 && probe.frames > 0;
    return probe;
}

// The tools the encoded files need, found once per test.
struct Tools {
    std::string lame = FindTool("lame");
    std::string ffmpeg = FindTool("ffmpeg");
    std::string ffprobe = FindTool("ffprobe");
    bool All() const { return !lame.empty() && !ffmpeg.empty() && !ffprobe.empty(); }
    static const char* Missing() { return "lame, ffmpeg or ffprobe is not installed: no encoded files to check"; }
};

// Four seconds of stereo pink noise at 44.1 kHz as a WAV file: noise keeps a
// variable-rate encoder's frame sizes changing.
inline bool MakeSource(const Tools& tools, const std::string& wav, const char* seconds = "4")
{
    return Run({tools.ffmpeg, "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                std::string("anoisesrc=color=pink:amplitude=0.3:duration=") + seconds, "-ac", "2", "-ar", "44100",
                wav});
}

}  // namespace encoded

#endif
