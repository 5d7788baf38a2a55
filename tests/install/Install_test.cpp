// The program as a user installs it: `cmake --install` into a scratch prefix
// and the Debian package, both made from this build tree; the desktop entry
// and the software-centre entry checked by the desktop's own validators.
#include "Main.h"

#include "TestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <iostream>

namespace {

const QString AppId = QStringLiteral(QUILLIN_APP_ID);

// A run counts as good only when code is 0. The value stays -1 when the program could not start or
// crashed, so a check against 0 fails in those cases too.
struct RunResult {
    int code = -1;
    QString output;  // stdout and stderr together
};

// Runs a program without a shell and waits for it.
RunResult RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    // With stderr merged into stdout, one readAll() takes both, and a failed check can print the
    // tool's own error message.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    RunResult result;
    // Without a process there is no output to read, so the result carries a message of its own and
    // keeps the code -1.
    if (!process.waitForStarted()) {
        result.output = program + QStringLiteral(": could not start");
        return result;
    }
    // The limit is four minutes, given outright because Qt's default of 30 seconds can be too
    // short for packing.
    process.waitForFinished(240000);
    result.output = QString::fromLocal8Bit(process.readAll());
    // After a crash the exit code has no meaning, so it is taken over only from a normal exit.
    if (process.exitStatus() == QProcess::NormalExit)
        result.code = process.exitCode();
    return result;
}

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

QByteArray Contents(const QString& path)
{
    // A file that cannot be opened reads as empty. The checks on the values of a desktop entry
    // then fail by themselves, without a separate test for the file.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file under Root, as paths relative to it, sorted.
QStringList FilesUnder(const QString& root)
{
    QStringList files;
    // Hidden files are included so that a stray dot file in the prefix shows up too. Folders are
    // walked but not listed themselves.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    // QDirIterator promises no order, so the list is sorted to be comparable with an expected list
    // sorted the same way.
    files.sort();
    return files;
}

QStringList IconSizes()
{
    // Skipping empty parts makes an empty setting an empty list instead of a list with one empty
    // size, so the loops over the sizes then do nothing. "16,32" gives two entries.
    return QStringLiteral(QUILLIN_ICON_SIZES).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// Width and height from a PNG's header chunk; 0 x 0 when it is no PNG.
QSize PngSize(const QByteArray& png)
{
    // The signature takes bytes 0 to 7, the chunk length 8 to 11, the type "IHDR" 12 to 15, the
    // width 16 to 19 and the height 20 to 23, hence the minimum of 24 bytes. The size is tested
    // first, which keeps the reads below within the data.
    if (png.size() < 24 || !png.startsWith("\x89PNG\r\n\x1a\n") || png.mid(12, 4) != "IHDR")
        return {};
    auto number = [&png](int at) {
        int value = 0;
        // PNG numbers are big-endian: the bytes 00 00 01 00 give 256. The cast to unsigned char
        // keeps a byte from 0x80 up, as in a width of 128, from being extended with its sign and
        // spoiling the bits above it.
        for (int i = 0; i < 4; ++i)
            value = value << 8 | static_cast<unsigned char>(png[at + i]);
        return value;
    };
    return {number(16), number(20)};
}

// The value of a "Key=" line of the desktop entry.
QString DesktopValue(const QByteArray& entry, const QString& key)
{
    for (const QString& line : QString::fromUtf8(entry).split(QLatin1Char('\n'))) {
        // The "=" belongs to the match, so "Icon" does not pick up a translated "Icon[de]=" line.
        // For "Exec=quillin-mp3 %F" the key has 4 characters and the value starts at index 5. The
        // first matching line wins, and a missing key gives an empty string.
        if (line.startsWith(key + QLatin1Char('=')))
            return line.mid(key.size() + 1);
    }
    return {};
}

// GoogleTest makes a new fixture object for each test, so each installs into its own empty prefix
// and may delete installed files without disturbing the other.
class InstallTest : public ::testing::Test {
protected:
    // Installs this build tree into the scratch prefix.
    void Install()
    {
        const RunResult run =
            RunTool(QStringLiteral(QUILLIN_CMAKE),
                    {QStringLiteral("--install"), QStringLiteral(QUILLIN_BUILD_DIR), QStringLiteral("--config"),
                     QStringLiteral(QUILLIN_BUILD_CONFIG), QStringLiteral("--prefix"), Prefix()});
        // A fatal failure here leaves only Install(), not the test that called it. Callers
        // therefore wrap the call in ASSERT_NO_FATAL_FAILURE, or they would go on with an
        // incomplete prefix.
        ASSERT_EQ(run.code, 0) << run.output.toStdString();
    }

    QString Prefix() const { return Q(prefix_.Path()); }
    QString InPrefix(const QString& relative) const { return Prefix() + QLatin1Char('/') + relative; }

private:
    ScratchDir prefix_;
};

}  // namespace

TEST_F(InstallTest, PutsEachFileWhereTheDesktopLooksForIt)
{
    ASSERT_NO_FATAL_FAILURE(Install());

    QStringList expected = {
        QStringLiteral("bin/quillin-mp3"),
        QStringLiteral("share/quillin-mp3/Help/index.htm"),
        QStringLiteral("share/applications/") + AppId + QStringLiteral(".desktop"),
        QStringLiteral("share/metainfo/") + AppId + QStringLiteral(".metainfo.xml"),
        QStringLiteral("share/icons/hicolor/scalable/apps/") + AppId + QStringLiteral(".svg"),
    };
    // Both %1 places take the size, so 48 gives the folder 48x48. The expected list follows the
    // sizes set at configure time and has no fixed-size icons when there are none.
    for (const QString& size : IconSizes())
        expected << QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size, AppId);
    expected.sort();
    // Comparing the whole lists catches a file too many as well as a missing one.
    EXPECT_EQ(FilesUnder(Prefix()), expected);

    EXPECT_TRUE(QFileInfo(InPrefix(QStringLiteral("bin/quillin-mp3"))).isExecutable());
    const QString source = QStringLiteral(QUILLIN_SOURCE_DIR "/");
    // The help page and the scalable icon must arrive byte for byte as they are in the source
    // tree.
    EXPECT_EQ(Contents(InPrefix(QStringLiteral("share/quillin-mp3/Help/index.htm"))),
              Contents(source + QStringLiteral("app/Help/index.htm")));
    EXPECT_EQ(Contents(InPrefix(QStringLiteral("share/icons/hicolor/scalable/apps/") + AppId + QStringLiteral(".svg"))),
              Contents(source + QStringLiteral("app/resources/svg/quillin.svg")));
    for (const QString& size : IconSizes()) {
        const QByteArray png =
            Contents(InPrefix(QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size, AppId)));
        // The size is read from the image itself, so an icon rendered at 32 pixels but installed
        // under 48x48 fails.
        EXPECT_EQ(PngSize(png), QSize(size.toInt(), size.toInt())) << size.toStdString();
    }

    // The entry starts the installed program on the chosen files and names
    // the installed icon.
    const QByteArray entry =
        Contents(InPrefix(QStringLiteral("share/applications/") + AppId + QStringLiteral(".desktop")));
    EXPECT_EQ(DesktopValue(entry, QStringLiteral("Exec")), QStringLiteral("quillin-mp3 %F"));
    EXPECT_EQ(DesktopValue(entry, QStringLiteral("Icon")), AppId);
    EXPECT_EQ(DesktopValue(entry, QStringLiteral("MimeType")), QStringLiteral("audio/mpeg;"));
    EXPECT_EQ(DesktopValue(entry, QStringLiteral("Categories")), QStringLiteral("AudioVideo;Audio;"));
    if (IconSizes().isEmpty())
        std::cout << "[  NOTE    ] rsvg-convert was missing at configure time: no fixed-size icons\n";
}

TEST_F(InstallTest, InstalledProgramFindsItsHelpPageAndPrefersOneBesideItself)
{
    ASSERT_NO_FATAL_FAILURE(Install());
    // The closing slash matters, since the paths below are made by appending directly to this
    // text.
    const QString programDir = InPrefix(QStringLiteral("bin/"));
    const QString installed = InPrefix(QStringLiteral("share/quillin-mp3/Help/index.htm"));
    EXPECT_EQ(HelpPagePath(programDir), installed);

    // A page beside the program (a build tree, a copied folder) comes first.
    ASSERT_TRUE(QDir().mkpath(programDir + QStringLiteral("Help")));
    // An empty page is enough here, because only the path that HelpPagePath returns is compared,
    // not what the page holds.
    QFile beside(programDir + QStringLiteral("Help/index.htm"));
    ASSERT_TRUE(beside.open(QIODevice::WriteOnly));
    beside.close();
    EXPECT_EQ(HelpPagePath(programDir), beside.fileName());

    // With neither, the page beside the program is asked for, and Help says nothing.
    ASSERT_TRUE(beside.remove());
    ASSERT_TRUE(QFile::remove(installed));
    EXPECT_EQ(HelpPagePath(programDir), beside.fileName());
}

TEST(DesktopFiles, EntryPassesDesktopFileValidate)
{
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty())
        GTEST_SKIP() << "desktop-file-validate not found (Debian package desktop-file-utils)";
    // The entry is taken from the source tree, so this test needs no installation.
    const RunResult run =
        RunTool(validator, {QStringLiteral(QUILLIN_SOURCE_DIR "/desktop/") + AppId + QStringLiteral(".desktop")});
    EXPECT_EQ(run.code, 0) << run.output.toStdString();
    // It prints hints as well as errors; a clean entry gives neither.
    EXPECT_TRUE(run.output.trimmed().isEmpty()) << run.output.toStdString();
}

TEST(DesktopFiles, MetainfoPassesAppStreamValidationAndNamesTheEntry)
{
    const QString metainfo = QStringLiteral(QUILLIN_SOURCE_DIR "/desktop/") + AppId + QStringLiteral(".metainfo.xml");
    const QString xml = QString::fromUtf8(Contents(metainfo));
    // The id and the launchable tie the metainfo to the desktop entry, so both must use the same
    // application id as the installed file names.
    EXPECT_TRUE(xml.contains(QStringLiteral("<id>") + AppId + QStringLiteral("</id>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<launchable type=\"desktop-id\">") + AppId +
                             QStringLiteral(".desktop</launchable>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<release version=\"") + QString::fromLatin1(ProgramVersion)))
        << "the newest release must be this version";

    const QString appstreamcli = QStandardPaths::findExecutable(QStringLiteral("appstreamcli"));
    const QString appstreamUtil = QStandardPaths::findExecutable(QStringLiteral("appstream-util"));
    RunResult run;
    // Either validator will do, with appstreamcli preferred. Both run with network checks off, so
    // the result does not depend on a connection.
    if (!appstreamcli.isEmpty())
        run = RunTool(appstreamcli, {QStringLiteral("validate"), QStringLiteral("--no-net"), metainfo});
    else if (!appstreamUtil.isEmpty())
        run = RunTool(appstreamUtil, {QStringLiteral("validate-relax"), QStringLiteral("--nonet"), metainfo});
    else
        GTEST_SKIP() << "neither appstreamcli (Debian package appstream) nor appstream-util found";
    EXPECT_EQ(run.code, 0) << run.output.toStdString();
}

TEST(DebianPackage, BuildsWithTheLibrariesItNeedsAsDependencies)
{
    const QString dpkgDeb = QStandardPaths::findExecutable(QStringLiteral("dpkg-deb"));
    if (dpkgDeb.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("dpkg-shlibdeps")).isEmpty())
        GTEST_SKIP() << "dpkg-deb or dpkg-shlibdeps not found (Debian package dpkg-dev)";

    // The package is written to a scratch folder through -B, which also keeps packages from
    // earlier runs out of the search below.
    ScratchDir out;
    const RunResult packed =
        RunTool(QStringLiteral(QUILLIN_CPACK),
                {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                 QStringLiteral(QUILLIN_BUILD_DIR "/CPackConfig.cmake"), QStringLiteral("-B"), Q(out.Path())});
    ASSERT_EQ(packed.code, 0) << packed.output.toStdString();
    const QStringList debs = QDir(Q(out.Path())).entryList({QStringLiteral("quillin-mp3_*.deb")}, QDir::Files);
    // This must be fatal, since debs[0] is read next. Two matches would leave open which package
    // is being checked.
    ASSERT_EQ(debs.size(), 1) << packed.output.toStdString();
    const QString deb = Q(out.Path()) + QLatin1Char('/') + debs[0];

    // Asks dpkg-deb for one control field. Trimming removes the newline after the value, so it can
    // be compared exactly.
    auto field = [&](const char* name) {
        return RunTool(dpkgDeb, {QStringLiteral("-f"), deb, QString::fromLatin1(name)}).output.trimmed();
    };
    EXPECT_EQ(field("Package"), QStringLiteral("quillin-mp3"));
    EXPECT_EQ(field("Version"), QString::fromLatin1(ProgramVersion));
    EXPECT_EQ(field("Section"), QStringLiteral("sound"));
    EXPECT_FALSE(field("Maintainer").isEmpty());
    // A synopsis line, then the long text: the synopsis is not repeated in it.
    const QString description = field("Description");
    EXPECT_EQ(description.count(QStringLiteral("Editor for the ID3 tags of MP3 files")), 1)
        << description.toStdString();
    // The field is already trimmed, so a newline left in it means that more text follows the
    // synopsis.
    EXPECT_GT(description.count(QLatin1Char('\n')), 0) << description.toStdString();
    const QString depends = field("Depends");
    // A substring is enough, because the entries carry version limits and a package name may have
    // a suffix, as in libqt6core6t64.
    for (const char* library : {"libc6", "libstdc++6", "libqt6core6", "libqt6gui6", "libqt6widgets6"})
        EXPECT_TRUE(depends.contains(QLatin1String(library))) << library << " missing from: " << depends.toStdString();

    // The listing shows paths as the archive stores them, starting with "./", and here under usr
    // instead of the scratch prefix of the install tests.
    const QString contents = RunTool(dpkgDeb, {QStringLiteral("-c"), deb}).output;
    for (const QString& file :
         {QStringLiteral("./usr/bin/quillin-mp3"), QStringLiteral("./usr/share/quillin-mp3/Help/index.htm"),
          QStringLiteral("./usr/share/applications/") + AppId + QStringLiteral(".desktop"),
          QStringLiteral("./usr/share/metainfo/") + AppId + QStringLiteral(".metainfo.xml"),
          QStringLiteral("./usr/share/icons/hicolor/scalable/apps/") + AppId + QStringLiteral(".svg")})
        EXPECT_TRUE(contents.contains(file)) << file.toStdString() << " missing from the package";
}
