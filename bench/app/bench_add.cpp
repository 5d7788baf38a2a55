// Adds a tree of N small tagged MP3 files (spread over 100 folders) to the
// main window's list offscreen, as Add Directory does, and prints how the
// time and memory grow with N.
//
//   bench_add [N...]      (default: 1000 2500 5000 10000 20000 50000)
//
// The tree lives in a fresh folder under $TMPDIR (or /tmp) and grows from one
// N to the next; it is removed at the end. Every figure comes from a fresh
// process (the program runs itself again), so the peak resident size is that
// of one N alone, and the files are in the page cache (just written).
// Three runs per figure, the kinds taking turns, the median printed. For
// each N:
//
//   add     Add Directory on the tree root: the scan, the test for rows
//           already listed, and the rows filled from the files;
//   rows    the reference: the same scan and the same rows, filled by the
//           loading window's own FillListItem, but without any test for
//           listed rows;
//   list    the folder listing alone (the two searches of each folder);
//   again   Add Directory a second time in the same process: every file is
//           found listed, so only the scan and the test remain;
//   RSS     the peak resident size of the add's process (VmHWM), and of the
//           same process before adding (windows: the windows alone).
//
// Times are wall-clock seconds, with the processor time of add and rows
// beside them (steadier on a busy machine).
//
// At the end the growth exponent of add and rows from 2,500 to 50,000 files
// (least squares of log time on log N); 1 is linear.
#include "Bffolder.h"
#include "FindFile.h"
#include "Loading.h"
#include "Main.h"
#include "ScratchFolder.h"
#include "ShellBrowse.h"
#include "SysUtils.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTreeWidgetItem>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Folders = 100;
constexpr int Runs = 3;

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
    Bytes out = "ID3" + std::string{3, 0, 0, char((n >> 21) & 0x7F), char((n >> 14) & 0x7F),
                                    char((n >> 7) & 0x7F), char(n & 0x7F)} + frames;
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

// The walk ScanDirectory makes: a folder's files, then its sub-folders.
template <typename OnFile>
void Walk(const QString& folder, OnFile onFile)
{
    TSearchRec found;
    if (FindFirst(folder + TLoadingForm::ScanMask, faReadOnly | faHidden | faSysFile | faArchive, found) == 0) {
        do
            onFile(folder, found.Name);
        while (FindNext(found) == 0);
    }
    FindClose(found);
    if (FindFirst(folder + QStringLiteral("*.*"), faDirectory, found) == 0) {
        do {
            if (found.Name != QLatin1String(".") && found.Name != QLatin1String("..") && (found.Attr & faDirectory))
                Walk(folder + found.Name + QLatin1Char('/'), onFile);
        } while (FindNext(found) == 0);
    }
    FindClose(found);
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
    QTemporaryDir config;   // a scratch user: the windows read settings at start
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QApplication app(argc, argv);

    if (mode == "list") {
        long files = 0;
        const Stopwatch watch;
        Walk(root, [&files](const QString&, const QString&) { ++files; });
        std::printf("%.6f %.6f 0 %ld %.1f %.1f\n", watch.Seconds(), watch.CpuSeconds(), files, PeakMegabytes(),
                    PeakMegabytes());
        return 0;
    }

    CreateApplicationForms();
    MainForm->Show();
    const double before = PeakMegabytes();
    double seconds = 0, cpu = 0, again = 0, peak = 0;
    if (mode == "add") {
        SetBrowseHandler([&root](BrowseDialog&) { return std::optional<ShellItem>(ShellItem{root}); });
        Stopwatch watch;
        MainForm->AddDirectoryMIClick(MainForm->AddDirectoryMI);
        seconds = watch.Seconds();
        cpu = watch.CpuSeconds();
        peak = PeakMegabytes();
        watch.Restart();
        MainForm->AddDirectoryMIClick(MainForm->AddDirectoryMI);
        again = watch.Seconds();
        SetBrowseHandler({});
    } else {
        // As Add Directory shows the window and runs the scan, minus the
        // test for listed rows.
        const Stopwatch watch;
        LoadingForm->ResetProgress(100, false);
        LoadingForm->Show();
        LoadingForm->Update();
        TCGauge* bar = LoadingForm->ProgressBar;
        bar->SetMaxValue(300);
        Walk(root, [bar](const QString& folder, const QString& name) {
            bar->SetProgress((bar->Progress() + 1) % bar->MaxValue());
            auto* item = new QTreeWidgetItem;
            MainForm->FileList->addTopLevelItem(item);
            LoadingForm->FillListItem(item, folder, name);
        });
        LoadingForm->Close();
        seconds = watch.Seconds();
        cpu = watch.CpuSeconds();
        peak = PeakMegabytes();
    }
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
    int out[2];
    if (::pipe(out) != 0)
        return false;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        const std::string self = "/proc/self/exe";
        const char* args[] = {"bench_add", "--child", mode.c_str(), root.c_str(), nullptr};
        ::execv(self.c_str(), const_cast<char* const*>(args));
        ::_exit(127);
    }
    ::close(out[1]);
    std::string line;
    char buffer[256];
    ssize_t n;
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0)
        line.append(buffer, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0
           && std::sscanf(line.c_str(), "%lf %lf %lf %d %lf %lf", &figure.seconds, &figure.cpu, &figure.again,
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
bool MeasureAll(const std::string& root, Figure& add, Figure& rows, Figure& list)
{
    const char* const modes[] = {"add", "rows", "list"};
    std::map<std::string, std::vector<Figure>> runs;
    for (int round = 0; round < Runs; ++round) {
        for (int step = 0; step < 3; ++step) {
            const std::string mode = modes[(step + round) % 3];
            Figure f;
            if (!Measure(mode, root, f))
                return false;
            runs[mode].push_back(f);
        }
    }
    add = MedianOf(runs["add"]);
    rows = MedianOf(runs["rows"]);
    list = MedianOf(runs["list"]);
    return true;
}

double Exponent(const std::vector<std::pair<int, double>>& points)
{
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    int k = 0;
    for (const auto& [n, t] : points) {
        if (n < 2500 || n > 50000 || t <= 0)
            continue;
        const double x = std::log(n), y = std::log(t);
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
        ++k;
    }
    if (k < 2)
        return NAN;
    return (k * sxy - sx * sy) / (k * sxx - sx * sx);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0)
        return Child(argc, argv, argv[2], QString::fromLocal8Bit(argv[3]));

    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) {
        const int n = std::atoi(argv[i]);
        if (n <= 0) {
            std::fprintf(stderr, "usage: bench_add [N...]   (files, each above 0)\n");
            return 2;
        }
        counts.push_back(n);
    }
    if (counts.empty())
        counts = {1000, 2500, 5000, 10000, 20000, 50000};
    std::sort(counts.begin(), counts.end());

    const std::string root = MakeScratchFolder("bench_add");
    if (root.empty())
        return 1;
    for (int d = 0; d < Folders; ++d)
        QDir().mkpath(QString::fromStdString(FolderOf(root, d)));

    std::printf("median of %d fresh processes per figure; %d folders; times in seconds (cpu: processor time)\n",
                Runs, Folders);
    std::printf("%7s %8s %8s %8s %8s %8s %8s %9s %8s %8s %8s\n", "files", "add", "add cpu", "us/file", "rows",
                "rows cpu", "list", "add/rows", "again", "RSS MB", "windows");
    std::vector<std::pair<int, double>> adds, addsCpu, refs;
    int have = 0, status = 0;
    for (int n : counts) {
        Figure add, rows, list;
        const bool grown = GrowTree(root, have, n);
        ::sync();   // the new files' writeback must not fall into a measurement
        if (!grown || !MeasureAll(root + "/", add, rows, list) || add.rows != n || rows.rows != n) {
            std::fprintf(stderr, "bench_add: the run for %d files failed (rows %d, reference rows %d)\n", n,
                         add.rows, rows.rows);
            status = 1;
            break;
        }
        have = n;
        std::printf("%7d %8.3f %8.3f %8.1f %8.3f %8.3f %8.3f %9.2f %8.3f %8.1f %8.1f\n", n, add.seconds, add.cpu,
                    add.seconds * 1e6 / n, rows.seconds, rows.cpu, list.seconds, add.seconds / rows.seconds,
                    add.again, add.peak, add.before);
        std::fflush(stdout);
        adds.emplace_back(n, add.seconds);
        addsCpu.emplace_back(n, add.cpu);
        refs.emplace_back(n, rows.seconds);
    }
    if (status == 0)
        std::printf("growth exponent from 2,500 to 50,000 files: add %.3f (cpu %.3f), rows without the test %.3f\n",
                    Exponent(adds), Exponent(addsCpu), Exponent(refs));

    QDir(QString::fromStdString(root)).removeRecursively();
    return status;
}
