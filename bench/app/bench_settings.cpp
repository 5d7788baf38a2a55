// Starts the seven windows offscreen on a settings file holding N character
// filters and prints how the start-up time grows with N.
//
//   bench_settings [N...]      (default: 1000 2000 4000 8000)
//
// The filters are split evenly between the import and the rename list,
// beside the main window's and the options window's own values. Every figure
// comes from a fresh process (the program runs itself again), five runs
// each, the median (by start) printed. For each N:
//
//   start   the windows made as the program makes them and the main window
//           shown: every window reads its settings;
//   base    the same start in the same process just before, on an empty
//           settings folder (after a first start that warms up fonts,
//           styles and pictures), so that start - base is what reading the
//           settings costs;
//   parse   the reference: the settings file read and split into its values
//           by a few lines of code here, nothing else, in a fresh process;
//   save    closing the filters window, which writes both lists back;
//   close   closing the main window, which writes its own values.
//
// Times are wall-clock seconds. At the end the growth exponent of start -
// base and of parse from the smallest to the largest N (least squares of log
// time on log N); 1 is linear, 2 quadratic.
#include "ChildRun.h"
#include "Filters.h"
#include "Main.h"
#include "Registry.h"
#include "ScratchDir.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int Runs = 5;

// The settings file of a user with `filters` filters, in the stand-in's
// format.
QByteArray SettingsText(int filters)
{
    QString out = QStringLiteral(
        "; Settings of the current user, one [key] per registry key\n"
        "[Software\\Orvel Software\\Quillin MP3]\n");
    for (const char* name :
         {"ImpFilters", "RenFilters", "AutoAdvanceSave", "AutoAdvanceDelete", "AutoAdvanceRename", "EndBeep",
          "SaveWindowPos", "ShowGridLines", "PadTrack", "CapitalizeFirst", "CollapseRepeatedImport", "LowercaseAll",
          "CollapseRepeatedRename", "ConfirmOnRename", "SaveOnRen", "IgnoreID3", "UseImport"})
        out += QStringLiteral("\"%1\"=dword:00000001\n").arg(QLatin1String(name));
    out += QStringLiteral(
        "\"DefaultPicker\"=sz:\"\"\n\"DefaultBrowse\"=sz:\"\"\n"
        "\"ImportCB\"=sz:\"$ARTIST-$TITLE\"\n\"RenScheme\"=sz:\"$TRACK - $TITLE\"\n"
        "\"WinLeft\"=dword:00000020\n\"WinTop\"=dword:00000010\n"
        "\"WinWidth\"=dword:00000302\n\"WinHeight\"=dword:00000235\n");
    out += QStringLiteral("[Software\\Orvel Software\\Quillin MP3\\Filters]\n");
    for (int i = 0; i < filters; ++i) {
        // Distinct source characters from the CJK block, each to "_".
        const QString entry = QString(QChar(0x4E00 + i)) + QStringLiteral(" -> _");
        const QString name = (i % 2 == 0 ? QStringLiteral("Import%1") : QStringLiteral("Rename%1")).arg(i / 2 + 1);
        out += QStringLiteral("\"%1\"=sz:\"%2\"\n").arg(name, entry);
    }
    return out.toUtf8();
}

// The reference: the file read and cut into name = value pairs, no more.
int ParseAlone(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QString text = QString::fromUtf8(file.readAll());
    QHash<QString, QString> values;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const qsizetype eq = line.indexOf(QStringLiteral("\"="));
        if (line.startsWith(QLatin1Char('"')) && eq > 0)
            values.insert(line.mid(1, eq - 1), line.mid(eq + 2));
    }
    return static_cast<int>(values.size());
}

void Quiet(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

double Seconds(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// One measurement in this process, on the settings under `config`; prints
// "start save close entries".
int Child(int argc, char** argv, const std::string& mode, const QString& config)
{
    qInstallMessageHandler(Quiet);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    QApplication app(argc, argv);
    if (mode == "parse") {
        QElapsedTimer timer;
        timer.start();
        const int values = ParseAlone(RegistryFilePath());
        std::printf("%.6f 0 0 0 %d\n", Seconds(timer), values);
        return 0;
    }
    // A first start warms up what every start pays once per process (fonts,
    // styles, pictures); the base start then runs on an empty settings
    // folder, the measured one on the file.
    QTemporaryDir empty;
    QElapsedTimer timer;
    double base = 0;
    for (int round = 0; round < 2; ++round) {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(empty.path()));
        timer.start();
        CreateApplicationForms();
        MainForm->Show();
        base = Seconds(timer);
        DestroyApplicationForms();
    }
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    timer.restart();
    CreateApplicationForms();
    MainForm->Show();
    const double start = Seconds(timer);
    const int entries = FiltersForm->ImportFilterBox->count() + FiltersForm->RenameFilterBox->count();

    FiltersForm->Show();
    timer.restart();
    FiltersForm->Close();
    const double save = Seconds(timer);

    timer.restart();
    MainForm->ExitMI->trigger();
    const double close = Seconds(timer);
    std::printf("%.6f %.6f %.6f %.6f %d\n", start, base, save, close, entries);
    std::fflush(stdout);
    DestroyApplicationForms();
    return 0;
}

struct Figure {
    double start = 0, base = 0, save = 0, close = 0;
    int entries = 0;
};

// Runs this program again as a child and reads its one line.
bool Measure(const std::string& mode, const std::string& config, Figure& figure)
{
    std::string line;
    return RunSelf({"bench_settings", "--child", mode, config}, line) &&
           std::sscanf(line.c_str(), "%lf %lf %lf %lf %d", &figure.start, &figure.base, &figure.save, &figure.close,
                       &figure.entries) == 5;
}

// Writes the settings file afresh before every run: the runs save into it.
bool MeasureMedian(const std::string& mode, const std::string& config, int filters, Figure& median)
{
    std::vector<Figure> runs;
    for (int round = 0; round < Runs; ++round) {
        const QString folder = QString::fromStdString(config) + QStringLiteral("/Orvel Software");
        QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/Quillin MP3.conf"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(SettingsText(filters)) < 0)
            return false;
        file.close();
        Figure f;
        if (!Measure(mode, config, f))
            return false;
        runs.push_back(f);
    }
    std::sort(runs.begin(), runs.end(), [](const Figure& a, const Figure& b) { return a.start < b.start; });
    median = runs[runs.size() / 2];
    return true;
}

double Exponent(const std::vector<std::pair<int, double>>& points)
{
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    int k = 0;
    for (const auto& [n, t] : points) {
        if (t <= 0)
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
    if (!SizesFromArguments(argc, argv, 20000, {1000, 2000, 4000, 8000},
                            "usage: bench_settings [N...]   (filters, 1 to 20000)", counts))
        return 2;

    const std::string config = MakeScratchFolder("bench_settings");
    if (config.empty())
        return 1;
    std::printf("median of %d fresh processes per figure; times in seconds\n", Runs);
    std::printf("%7s %8s %8s %11s %9s %8s %8s\n", "filters", "start", "base", "start-base", "parse", "save", "close");
    int status = 0;
    std::vector<std::pair<int, double>> starts, parses;
    for (int n : counts) {
        Figure start, parse;
        if (!MeasureMedian("start", config, n, start) || start.entries != n ||
            !MeasureMedian("parse", config, n, parse)) {
            std::fprintf(stderr, "bench_settings: the run for %d filters failed (%d entries shown)\n", n,
                         start.entries);
            status = 1;
            break;
        }
        std::printf("%7d %8.3f %8.3f %11.4f %9.4f %8.3f %8.3f\n", n, start.start, start.base, start.start - start.base,
                    parse.start, start.save, start.close);
        std::fflush(stdout);
        starts.emplace_back(n, start.start - start.base);
        parses.emplace_back(n, parse.start);
    }
    if (status == 0 && counts.size() > 1)
        std::printf("growth exponent from %d to %d filters: start-base %.3f, parse %.3f\n", counts.front(),
                    counts.back(), Exponent(starts), Exponent(parses));

    QDir(QString::fromStdString(config)).removeRecursively();
    return status;
}
