// Adds a tree of N small tagged MP3 files (spread over 100 folders) to the
// main window's list offscreen, as Add Directory does, refreshes the list,
// and puts both beside a plain loop over the same files.
//
//   bench_add [N...]      (default: 10000 50000 100000)
//
// The tree lives in a fresh folder under $TMPDIR (or /tmp) and grows from one
// N to the next; it is removed at the end. Every figure comes from a fresh
// process (the program runs itself again), so the peak resident size is that
// of one N alone, and the files are in the page cache (just written).
// Five runs per figure, the kinds taking turns, the median printed. For
// each N:
//
//   add      Add Directory on the tree root: the scan, the test for rows
//            already listed, and the rows filled from the files;
//   plain    the reference: the same tree walked with opendir and readdir,
//            each matching file opened, read (up to 64 KiB, all of these
//            files), asked for its status and closed;
//   again    Add Directory a second time in the same process: every file is
//            found listed, so only the scan and the test remain;
//   engine   the plain loop's walk with each file read by a temporary tag
//            object as a new row reads it (tags and first audio frame),
//            nothing else: the part of add that the tag engine takes;
//   refresh  Refresh of the N rows (added first, in the same process, not
//            timed): every file read again and its row filled again;
//   RSS      the peak resident size of the add's process (VmHWM) once the
//            rows are in, and of the same process before adding (windows:
//            the windows alone).
//
// Times are wall-clock seconds, with the processor time of add beside it
// (steadier on a busy machine). The main window has been shown and painted
// before anything is timed, as it has when someone adds a folder.
#include "Bffolder.h"
#include "ChildRun.h"
#include "FindFile.h"
#include "ID3_Tag.h"
#include "Loading.h"
#include "Main.h"
#include "ScratchDir.h"
#include "ShellBrowse.h"
#include "SysUtils.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QWindow>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int Folders = 100;
constexpr int Runs = 5;

using Bytes = std::string;

Bytes BigEndian(size_t v)
{
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// An ID3v2.3 title, eight MPEG-1 Layer III frames and an ID3v1 block.
Bytes Mp3(int index)
{
    const Bytes title = std::string(1, '\0') + "Song number " + std::to_string(index);
    const Bytes frames = "TIT2" + BigEndian(title.size()) + std::string(2, '\0') + title;
    const size_t n = frames.size();
    Bytes out =
        "ID3" +
        std::string{3, 0, 0, char((n >> 21) & 0x7F), char((n >> 14) & 0x7F), char((n >> 7) & 0x7F), char(n & 0x7F)} +
        frames;
    for (int i = 0; i < 8; ++i)
        out += std::string{char(0xFF), char(0xFB), char(0x90), char(0x64)} + std::string(413, '\0');
    Bytes block = "TAG" + ("Song number " + std::to_string(index)).substr(0, 30);
    block.resize(127, '\0');
    block += char(12);
    return out + block;
}

std::string FolderOf(const std::string& root, int index)
{
    char name[16];
    std::snprintf(name, sizeof name, "/d%02d", index % Folders);
    return root + name;
}

// File k goes into folder k mod 100, so the tree for a larger N is the tree
// for a smaller one plus more files.
bool GrowTree(const std::string& root, int from, int to)
{
    for (int k = from; k < to; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "/track%06d.mp3", k);
        std::ofstream out(FolderOf(root, k) + name, std::ios::binary);
        out << Mp3(k);
        if (!out)
            return false;
    }
    return true;
}

// Wall-clock and processor time of one measurement: on a busy machine the
// second moves less with the neighbours' load.
class Stopwatch {
public:
    Stopwatch() { Restart(); }
    void Restart()
    {
        wall_.start();
        cpu_ = Cpu();
    }
    double Seconds() const { return static_cast<double>(wall_.nsecsElapsed()) / 1e9; }
    double CpuSeconds() const { return Cpu() - cpu_; }

private:
    static double Cpu()
    {
        timespec t{};
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
    }
    QElapsedTimer wall_;
    double cpu_ = 0;
};

// Peak resident size so far, in MB.
double PeakMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    }
    return -1;
}

// A name that "*.MP?" matches, letter case aside.
bool PlainMatch(const char* name)
{
    const size_t n = std::strlen(name);
    return n >= 4 && name[n - 4] == '.' && (name[n - 3] == 'm' || name[n - 3] == 'M') &&
           (name[n - 2] == 'p' || name[n - 2] == 'P');
}

// The reference loop: files of a folder, then its sub-folders; each file
// opened, read, asked for its status and closed (or, with a tag object,
// read as a new row reads it). Returns the files read.
long PlainWalk(const std::string& folder, std::vector<char>& buffer, bool engine)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return 0;
    std::vector<std::string> folders;
    long files = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string path = folder + entry->d_name;
        if (entry->d_type == DT_DIR) {
            folders.push_back(path + "/");
            continue;
        }
        if (!PlainMatch(entry->d_name))
            continue;
        if (engine) {
            ID3_Tag tag;
            tag.SetFileName(path.c_str());
            tag.ReadTags();
            tag.FindFirstAudioFrame();
            ++files;
            continue;
        }
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st;
        if (::read(fd, buffer.data(), buffer.size()) >= 0 && ::fstat(fd, &st) == 0)
            ++files;
        ::close(fd);
    }
    ::closedir(dir);
    for (const std::string& sub : folders)
        files += PlainWalk(sub, buffer, engine);
    return files;
}

void Quiet(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

// One measurement in this process; prints "seconds cpu-seconds again rows
// rss-before rss".
int Child(int argc, char** argv, const std::string& mode, const QString& root)
{
    qInstallMessageHandler(Quiet);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;  // a scratch user: the windows read settings at start
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QApplication app(argc, argv);

    if (mode == "plain" || mode == "engine") {
        std::vector<char> buffer(64 * 1024);
        const Stopwatch watch;
        const long files = PlainWalk(root.toStdString(), buffer, mode == "engine");
        std::printf("%.6f %.6f 0 %ld %.1f %.1f\n", watch.Seconds(), watch.CpuSeconds(), files, PeakMegabytes(),
                    PeakMegabytes());
        return 0;
    }

    CreateApplicationForms();
    MainForm->Show();
    // The main window is on screen, painted, before anyone can add a folder:
    // its first paint (the fonts loaded and all) is no part of adding.
    QElapsedTimer shown;
    shown.start();
    while (shown.elapsed() < 2000 && !(MainForm->windowHandle() && MainForm->windowHandle()->isExposed()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
    const double before = PeakMegabytes();
    double seconds = 0, cpu = 0, again = 0, peak = 0;
    SetBrowseHandler([&root](BrowseDialog&) { return std::optional<ShellItem>(ShellItem{root}); });
    Stopwatch watch;
    MainForm->AddDirectoryMIClick(MainForm->AddDirectoryMI);
    seconds = watch.Seconds();
    cpu = watch.CpuSeconds();
    peak = PeakMegabytes();
    if (mode == "add") {
        watch.Restart();
        MainForm->AddDirectoryMIClick(MainForm->AddDirectoryMI);
        again = watch.Seconds();
    } else {
        watch.Restart();
        MainForm->RefreshTagsMIClick(MainForm->RefreshTagsMI);
        seconds = watch.Seconds();
        cpu = watch.CpuSeconds();
    }
    SetBrowseHandler({});
    std::printf("%.6f %.6f %.6f %d %.1f %.1f\n", seconds, cpu, again, MainForm->FileList->Count(), before, peak);
    std::fflush(stdout);
    DestroyApplicationForms();
    return 0;
}

struct Figure {
    double seconds = 0, cpu = 0, again = 0, before = 0, peak = 0;
    int rows = 0;
};

// Runs this program again as a child and reads its one line.
bool Measure(const std::string& mode, const std::string& root, Figure& figure)
{
    std::string line;
    return RunSelf({"bench_add", "--child", mode, root}, line) &&
           std::sscanf(line.c_str(), "%lf %lf %lf %d %lf %lf", &figure.seconds, &figure.cpu, &figure.again,
                       &figure.rows, &figure.before, &figure.peak) == 6;
}

// The median run by time; the largest peak of the runs.
Figure MedianOf(std::vector<Figure> runs)
{
    double peak = 0;
    for (const Figure& f : runs)
        peak = std::max(peak, f.peak);
    std::sort(runs.begin(), runs.end(), [](const Figure& a, const Figure& b) { return a.seconds < b.seconds; });
    Figure median = runs[runs.size() / 2];
    median.peak = peak;
    return median;
}

// Runs of the three kinds by turns, each round in another order, so that
// none of them always comes first after the tree has grown.
bool MeasureAll(const std::string& root, Figure& add, Figure& plain, Figure& refresh, Figure& engine)
{
    const char* const modes[] = {"add", "plain", "refresh", "engine"};
    std::map<std::string, std::vector<Figure>> runs;
    for (int round = 0; round < Runs; ++round) {
        for (int step = 0; step < 4; ++step) {
            const std::string mode = modes[(step + round) % 4];
            Figure f;
            if (!Measure(mode, root, f))
                return false;
            runs[mode].push_back(f);
        }
    }
    add = MedianOf(runs["add"]);
    plain = MedianOf(runs["plain"]);
    refresh = MedianOf(runs["refresh"]);
    engine = MedianOf(runs["engine"]);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0)
        return Child(argc, argv, argv[2], QString::fromLocal8Bit(argv[3]));

    std::vector<int> counts;
    if (!SizesFromArguments(argc, argv, INT_MAX, {10000, 50000, 100000},
                            "usage: bench_add [N...]   (files, each above 0)", counts))
        return 2;

    const std::string root = MakeScratchFolder("bench_add");
    if (root.empty())
        return 1;
    for (int d = 0; d < Folders; ++d)
        QDir().mkpath(QString::fromStdString(FolderOf(root, d)));

    std::printf("median of %d fresh processes per figure; %d folders; times in seconds (cpu: processor time)\n", Runs,
                Folders);
    std::printf("%7s %8s %8s %8s %8s %10s %8s %8s %13s %8s %8s %8s\n", "files", "add", "add cpu", "us/file", "plain",
                "add/plain", "again", "refresh", "refresh/plain", "engine", "RSS MB", "windows");
    int have = 0, status = 0;
    for (int n : counts) {
        Figure add, plain, refresh, engine;
        const bool grown = GrowTree(root, have, n);
        ::sync();  // the new files' writeback must not fall into a measurement
        if (!grown || !MeasureAll(root + "/", add, plain, refresh, engine) || add.rows != n || plain.rows != n ||
            refresh.rows != n) {
            std::fprintf(stderr, "bench_add: the run for %d files failed (rows %d, plain %d, refreshed %d)\n", n,
                         add.rows, plain.rows, refresh.rows);
            status = 1;
            break;
        }
        have = n;
        std::printf("%7d %8.3f %8.3f %8.1f %8.3f %10.2f %8.3f %8.3f %13.2f %8.3f %8.1f %8.1f\n", n, add.seconds,
                    add.cpu, add.seconds * 1e6 / n, plain.seconds, add.seconds / plain.seconds, add.again,
                    refresh.seconds, refresh.seconds / plain.seconds, engine.seconds, add.peak, add.before);
        std::fflush(stdout);
    }

    QDir(QString::fromStdString(root)).removeRecursively();
    return status;
}
