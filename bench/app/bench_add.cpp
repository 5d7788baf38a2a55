// Adds a folder of N tagged MP3 files to the main window's list offscreen,
// as Add Directory does, and prints how fast that goes.
//
//   bench_add [N...]      (default: 500 1000 2000 4000)
//
// For each N a fresh folder under $TMPDIR (or /tmp) gets N files, each with
// an ID3v2.3 title, a few MPEG-1 Layer III frames and an ID3v1 block; the
// folder is removed at the end. Two passes are timed on the seven windows of
// the program: the first adds every file (each opened, both tags read, the
// first audio frame found, its row filled); the second scans the same folder
// again, so every file is found listed already and only the scan and the
// search for listed rows remain. That search walks the list for each file,
// which is what makes the first pass grow faster than N.
#include "Bffolder.h"
#include "Loading.h"
#include "Main.h"
#include "ShellBrowse.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::string;

Bytes BigEndian(size_t v)
{
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

Bytes Mp3(int index)
{
    const Bytes title = std::string(1, '\0') + "Song number " + std::to_string(index);
    const Bytes frames = "TIT2" + BigEndian(title.size()) + std::string(2, '\0') + title;
    const size_t n = frames.size();
    Bytes out = "ID3" + std::string{3, 0, 0, char((n >> 21) & 0x7F), char((n >> 14) & 0x7F),
                                    char((n >> 7) & 0x7F), char(n & 0x7F)} + frames;
    for (int i = 0; i < 24; ++i)
        out += std::string{char(0xFF), char(0xFB), char(0x90), char(0x64)} + std::string(413, '\0');
    Bytes block = "TAG" + ("Song number " + std::to_string(index)).substr(0, 30);
    block.resize(127, '\0');
    block += char(12);
    return out + block;
}

double Seconds(const QElapsedTimer& t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e9;
}

void Run(int n)
{
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/bench-add-XXXXXX"));
    for (int i = 0; i < n; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/track%05d.mp3", i);
        std::ofstream(QFile::encodeName(folder.path()).toStdString() + name, std::ios::binary) << Mp3(i);
    }

    CreateApplicationForms();
    MainForm->Show();
    SetBrowseHandler([&folder](BrowseDialog&) { return std::optional<ShellItem>(ShellItem{folder.path()}); });

    QElapsedTimer first;
    first.start();
    MainForm->AddDirectoryMIClick(MainForm->AddDirectoryMI);
    const double added = Seconds(first);
    const int rows = MainForm->FileList->Count();

    QElapsedTimer second;
    second.start();
    MainForm->AddDirectoryMIClick(MainForm->AddDirectoryMI);
    const double again = Seconds(second);

    std::printf("%6d files  add %8.3f s  %7.1f us/file  %8.0f files/s   rescan (all listed) %8.3f s   rows %d\n",
                n, added, added * 1e6 / n, n / added, again, rows);
    SetBrowseHandler({});
    DestroyApplicationForms();
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings of a scratch user: the windows read them at start.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QApplication app(argc, argv);

    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::atoi(argv[i]));
    if (counts.empty())
        counts = {500, 1000, 2000, 4000};
    for (int n : counts) {
        if (n > 0)
            Run(n);
    }
    return 0;
}
