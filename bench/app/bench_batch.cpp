// Times the main window's batch commands over N files offscreen, through
// their own handlers, each beside a plain loop that does the same file work
// with bare system calls, in the same run:
//
//   apply, in place     a short title applied to all N rows (ApplyToAllClick);
//                       plain: read 4 kB, write the tag area at 0 per file,
//                       one syncfs
//   apply, growing      a 160-character title that outgrows every tag area,
//                       so every file is copied; plain (a): per file a copy
//                       beside it, fsync, rename, folder fsync; plain (b):
//                       every copy written, one syncfs, the renames, one
//                       folder fsync
//   Save of N rows      Save with "ignore tags" and an import scheme: both
//                       tags of every file rebuilt from its name, in place;
//                       plain: as for apply in place, twice per file
//   Rename, Undo        every file renamed from its tag, then given its name
//                       back; plain: a rename per file
//   v2 to v1            Create ID3v1 from ID3v2 on files without a block;
//                       plain: read 4 kB, append 128 bytes, one syncfs
//   export              Write ID3v2 tags to a file into another folder;
//                       plain: read 4 kB, create a side file, write 2 kB
//   Refresh             Refresh of every row; plain: open, read 4 kB and the
//                       last 128 bytes, fstat, close
//
//   bench_batch [N] [RUNS] [ONLY]   (default 5000 5, every operation)
//
// ONLY, when given, names the operations to time, separated by commas:
// inplace, growing, save, rename, tov1, export, refresh.
//
// Each figure is the median of RUNS runs; before each timed run everything
// dirty is flushed (sync), untimed, so that no run pays for another's
// writes. The files (a 140-byte ID3v2.3 tag, 60 kB of audio, an ID3v1 block)
// live in a fresh folder under $TMPDIR (or /tmp), removed at the end.
#include "Bffolder.h"
#include "Dialogs.h"
#include "Loading.h"
#include "Main.h"
#include "Options.h"
#include "ScratchDir.h"
#include "ShellBrowse.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::string;

double Since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

Bytes BigEndian(size_t v)
{
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

Bytes TextFrame(const char* id, const std::string& text)
{
    const Bytes body = std::string(1, '\0') + text;
    return id + BigEndian(body.size()) + std::string(2, '\0') + body;
}

// An ID3v2.3 tag with a title and an artist and 100 bytes of padding (as
// tags written without room to spare are), 60 kB of MPEG frames, an ID3v1
// block.
Bytes Mp3(int index, bool withV1)
{
    char title[32];
    std::snprintf(title, sizeof title, "Song %05d", index);
    const Bytes frames = TextFrame("TIT2", title) + TextFrame("TPE1", "Artist");
    const size_t n = frames.size() + 100;
    Bytes area = "ID3" + std::string{3, 0, 0, 0, 0, char((n >> 7) & 0x7F), char(n & 0x7F)} + frames;
    area.resize(10 + n, '\0');
    Bytes audio;
    while (audio.size() + 417 <= 60 * 1024)
        audio += std::string{char(0xFF), char(0xFB), char(0x90), char(0x64)} + std::string(413, '\x55');
    Bytes block;
    if (withV1) {
        block = std::string("TAG") + title;
        block.resize(127, '\0');
        block += char(12);
    }
    return area + audio + block;
}

std::string Name(int index)
{
    char name[64];
    std::snprintf(name, sizeof name, "Artist - Song %05d.mp3", index);
    return name;
}

bool WriteFile(const std::string& path, const Bytes& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    return ::close(fd) == 0 && ok;
}

Bytes ReadAll(const std::string& path)
{
    Bytes out;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return out;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    return out;
}

void Quiet(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void SyncFs(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
}

class Bench {
public:
    Bench(std::string folder, int count) : folder_(std::move(folder)), count_(count) {}

    std::string Path(int i) const { return folder_ + "/" + Name(i); }

    bool Make(bool withV1)
    {
        for (int i = 0; i < count_; ++i)
            if (!WriteFile(Path(i), Mp3(i, withV1)))
                return false;
        return true;
    }

    // ---- the plain loops
    void PlainInPlace(int passes)
    {
        // The tag area read is written back as it is: the files stay tagged.
        char head[4096];
        for (int i = 0; i < count_; ++i) {
            const int fd = ::open(Path(i).c_str(), O_RDWR | O_CLOEXEC);
            for (int p = 0; p < passes; ++p) {
                (void)!::pread(fd, head, sizeof head, 0);
                (void)!::pwrite(fd, head, 140, 0);
            }
            ::close(fd);
        }
        SyncFs(folder_);
    }

    // A copy with a 4 kB area in front of each file's audio.
    void PlainGrowing(bool batched)
    {
        const std::string area(4096, 'g');
        std::vector<std::string> temps;
        for (int i = 0; i < count_; ++i) {
            const Bytes old = ReadAll(Path(i));
            const std::string temp = folder_ + "/.plain-" + std::to_string(i) + ".tmp";
            const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            (void)!::write(fd, area.data(), area.size());
            (void)!::write(fd, old.data() + 140, old.size() - 140);
            if (!batched) {
                ::fsync(fd);
                ::close(fd);
                ::rename(temp.c_str(), Path(i).c_str());
                SyncFolder(folder_);
            } else {
                ::close(fd);
                temps.push_back(temp);
            }
        }
        if (batched) {
            SyncFs(folder_);
            for (int i = 0; i < count_; ++i)
                ::rename(temps[static_cast<size_t>(i)].c_str(), Path(i).c_str());
            SyncFolder(folder_);
        }
    }

    void PlainRename()
    {
        for (int i = 0; i < count_; ++i)
            ::rename(Path(i).c_str(), (Path(i) + ".renamed").c_str());
        for (int i = 0; i < count_; ++i)
            ::rename((Path(i) + ".renamed").c_str(), Path(i).c_str());
    }

    void PlainAppend()
    {
        char head[4096];
        const std::string block = "TAG" + std::string(125, '\0');
        for (int i = 0; i < count_; ++i) {
            const int fd = ::open(Path(i).c_str(), O_RDWR | O_CLOEXEC);
            (void)!::pread(fd, head, sizeof head, 0);
            struct stat st;
            ::fstat(fd, &st);
            (void)!::pwrite(fd, block.data(), block.size(), st.st_size);
            ::close(fd);
        }
        SyncFs(folder_);
    }

    void PlainExport(const std::string& out)
    {
        char head[4096];
        for (int i = 0; i < count_; ++i) {
            const int fd = ::open(Path(i).c_str(), O_RDONLY | O_CLOEXEC);
            (void)!::pread(fd, head, sizeof head, 0);
            ::close(fd);
            const int side = ::open((out + "/" + std::to_string(i) + ".id2").c_str(),
                                    O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            (void)!::write(side, head, 140);
            ::close(side);
        }
    }

    void PlainRefresh()
    {
        char head[4096];
        char tail[128];
        for (int i = 0; i < count_; ++i) {
            const int fd = ::open(Path(i).c_str(), O_RDONLY | O_CLOEXEC);
            struct stat st;
            ::fstat(fd, &st);
            (void)!::pread(fd, head, sizeof head, 0);
            (void)!::pread(fd, tail, sizeof tail, st.st_size - 128);
            ::close(fd);
        }
    }

    bool AllEndInBlocks() const
    {
        for (int i = 0; i < count_; ++i) {
            const Bytes file = ReadAll(Path(i));
            if (file.size() < 128 || file.compare(file.size() - 128, 3, "TAG") != 0)
                return false;
        }
        return true;
    }

    // Strips the ID3v1 blocks, for the conversion to make them again.
    void StripV1()
    {
        for (int i = 0; i < count_; ++i) {
            struct stat st;
            if (::stat(Path(i).c_str(), &st) == 0)
                (void)!::truncate(Path(i).c_str(), st.st_size - 128);
        }
    }

private:
    std::string folder_;
    int count_;
};

void SelectAll()
{
    // At once: row by row, the selection model's work grows with the rows
    // selected before.
    MainForm->FileList->selectAll();
    MainForm->CurrentItem = 0;
}

struct Row {
    const char* name;
    std::vector<double> window, plain, plainB;
};

void Print(const Row& row, const char* plainName, const char* plainBName = nullptr)
{
    const double w = Median(row.window), p = Median(row.plain);
    std::printf("  %-22s %8.3f s   plain%-4s %8.3f s   ratio %5.2f", row.name, w, plainName, p, w / p);
    if (plainBName) {
        const double b = Median(row.plainB);
        std::printf("   plain%-4s %8.3f s   ratio %5.2f", plainBName, b, w / b);
    }
    std::printf("\n");
}

int Run(int argc, char** argv, int count, int runs, const std::string& only)
{
    const auto wanted = [&only](const char* op) {
        return only.empty() || ("," + only + ",").find("," + std::string(op) + ",") != std::string::npos;
    };
    qInstallMessageHandler(Quiet);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QApplication app(argc, argv);

    const std::string folder = MakeScratchFolder("bench_batch");
    const std::string out = MakeScratchFolder("bench_batch-out");
    if (folder.empty() || out.empty())
        return 1;
    Bench bench(folder, count);
    if (!bench.Make(true)) {
        std::fprintf(stderr, "bench_batch: cannot create the files\n");
        return 1;
    }

    int boxes = 0;
    SetDialogHandler([&boxes](const DialogRequest& request) {
        // Yes to the commands' questions, No to saving the panels first;
        // anything else is a failure box, counted.
        const bool yes = request.text.startsWith(QStringLiteral("ACTION:"));
        if (request.kind != DialogRequest::Question)
            ++boxes;
        for (int i = 0; i < request.buttons.size(); ++i)
            if (request.buttons[i] == (yes ? QStringLiteral("&Yes") : QStringLiteral("&No")))
                return request.results[i];
        return request.dismissed;
    });
    SetBeepHandler([] {});
    SetBrowseHandler(
        [&out](BrowseDialog&) { return std::optional<ShellItem>(ShellItem{QString::fromStdString(out)}); });
    CreateApplicationForms();
    MainForm->Show();
    SetBrowseHandler(
        [&folder](BrowseDialog&) { return std::optional<ShellItem>(ShellItem{QString::fromStdString(folder)}); });
    MainForm->AddDirectoryMIClick(MainForm->AddDirectoryMI);
    if (MainForm->FileList->Count() != count) {
        std::fprintf(stderr, "bench_batch: %d rows listed of %d files\n", MainForm->FileList->Count(), count);
        return 1;
    }
    SetBrowseHandler(
        [&out](BrowseDialog&) { return std::optional<ShellItem>(ShellItem{QString::fromStdString(out)}); });
    MainForm->UseImport->setChecked(false);
    MainForm->IgnoreID3->setChecked(false);
    OptionsForm->EndBeep->setChecked(false);

    const auto timed = [](const std::function<void()>& work) {
        ::sync();
        const Clock::time_point start = Clock::now();
        work();
        return Since(start);
    };

    Row inPlace{"apply, in place", {}, {}, {}}, growing{"apply, growing", {}, {}, {}},
        save{"Save of N rows", {}, {}, {}}, rename{"Rename + Undo", {}, {}, {}}, toV1{"v2 to v1", {}, {}, {}},
        exporting{"export", {}, {}, {}}, refresh{"Refresh", {}, {}, {}};
    for (int run = 0; run < runs; ++run) {
        std::fprintf(stderr, "run %d of %d\n", run + 1, runs);
        // apply in place
        if (wanted("inplace")) {
            SelectAll();
            MainForm->TitleV2->setText(QStringLiteral("Short %1").arg(run));
            inPlace.window.push_back(timed([] { MainForm->ApplyToAllClick(MainForm->TitleV2ATA); }));
            inPlace.plain.push_back(timed([&] { bench.PlainInPlace(1); }));
        }

        // apply growing, from the original files each time
        if (wanted("growing")) {
            bench.Make(true);
            SelectAll();
            MainForm->TitleV2->setText(QString(160, QLatin1Char('g')));  // more than the padding takes
            growing.window.push_back(timed([] { MainForm->ApplyToAllClick(MainForm->TitleV2ATA); }));
            bench.Make(true);
            growing.plain.push_back(timed([&] { bench.PlainGrowing(false); }));
            bench.Make(true);
            growing.plainB.push_back(timed([&] { bench.PlainGrowing(true); }));
            bench.Make(true);
            MainForm->RefreshTagsMIClick(MainForm->RefreshTagsMI);
        }

        // Save of N rows: both tags from the file names
        if (wanted("save")) {
            MainForm->UseImport->setChecked(true);
            MainForm->IgnoreID3->setChecked(true);
            MainForm->ImportCB->setEditText(QStringLiteral("$ARTIST - $TITLE"));
            SelectAll();
            save.window.push_back(timed([] { MainForm->SaveBtnClick(MainForm->SaveBtn); }));
            save.plain.push_back(timed([&] { bench.PlainInPlace(2); }));
            MainForm->UseImport->setChecked(false);
            MainForm->IgnoreID3->setChecked(false);
        }

        // Rename from the tags, then Undo
        if (wanted("rename")) {
            MainForm->RenScheme->setEditText(QStringLiteral("$ARTIST - $TITLE renamed"));
            MainForm->ConfirmOnRename->setChecked(false);
            MainForm->SaveOnRen->setChecked(false);
            SelectAll();
            rename.window.push_back(timed([] {
                MainForm->RenameBtnClick(MainForm->RenameBtn);
                SelectAll();
                MainForm->UndoRenameMIClick(MainForm->UndoRenameMI);
            }));
            rename.plain.push_back(timed([&] { bench.PlainRename(); }));
        }

        // v2 to v1 on files without a block
        if (wanted("tov1")) {
            bench.StripV1();
            MainForm->RefreshTagsMIClick(MainForm->RefreshTagsMI);
            SelectAll();
            toV1.window.push_back(timed([] { MainForm->CreateID3v1Click(MainForm->CreateID3v1); }));
            if (!bench.AllEndInBlocks())
                std::fprintf(stderr, "bench_batch: v2 to v1 left files without a block\n");
            bench.StripV1();
            toV1.plain.push_back(timed([&] { bench.PlainAppend(); }));
            bench.Make(true);
        }

        // export and Refresh
        if (wanted("export")) {
            SelectAll();
            exporting.window.push_back(timed([] { MainForm->WriteID3Click(MainForm->WriteID3v2); }));
            exporting.plain.push_back(timed([&] { bench.PlainExport(out); }));
        }
        if (wanted("refresh")) {
            refresh.window.push_back(timed([] { MainForm->RefreshTagsMIClick(MainForm->RefreshTagsMI); }));
            refresh.plain.push_back(timed([&] { bench.PlainRefresh(); }));
        }
    }

    std::printf("batch commands over %d files (140-byte tag, 60 kB audio), median of %d runs:\n", count, runs);
    for (const Row* row : {&inPlace, &save, &rename, &toV1, &exporting, &refresh}) {
        if (!row->window.empty())
            Print(*row, "");
        if (row == &inPlace && !growing.window.empty())
            Print(growing, " (a)", " (b)");
    }
    std::printf(
        "  (a) copy, fsync, rename, folder fsync per file; (b) all copies, one syncfs, renames, one folder fsync\n");
    if (boxes != 0)
        std::printf("  %d message boxes were shown: some command failed\n", boxes);

    DestroyApplicationForms();
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    std::filesystem::remove_all(out, error);
    return boxes == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 5000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    const std::string only = argc > 3 ? argv[3] : "";
    if (argc > 4 || count < 1 || runs < 1) {
        std::fprintf(stderr, "usage: bench_batch [N] [RUNS] [ONLY]   (default 5000 5, every operation)\n");
        return 2;
    }
    return Run(argc, argv, count, runs, only);
}
