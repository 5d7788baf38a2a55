#include "Registry.h"

#include "TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

const QString kKey = QStringLiteral("\\Software\\Orvel Software\\Quillin MP3");

// Points the registry at a scratch folder for the length of a test.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = qgetenv("XDG_CONFIG_HOME");
        hadSaved_ = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dir_.Path()));
    }
    void TearDown() override
    {
        if (hadSaved_)
            qputenv("XDG_CONFIG_HOME", saved_);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }

    ScratchDir dir_;
    QByteArray saved_;
    bool hadSaved_ = false;
};

QStringList Names(TRegistry& reg)
{
    QStringList names;
    reg.GetValueNames(names);
    return names;
}

}  // namespace

TEST_F(RegistryTest, KeysExistOnlyOnceCreated)
{
    TRegistry reg;
    EXPECT_FALSE(reg.OpenKey(kKey, false));
    EXPECT_FALSE(reg.KeyExists(kKey));
    ASSERT_TRUE(reg.OpenKey(kKey, true));
    EXPECT_EQ(reg.CurrentPath(), QStringLiteral("Software\\Orvel Software\\Quillin MP3"));

    // A fresh object sees the created key, its parents and, relative to it,
    // a subkey once that is created too.
    TRegistry other;
    EXPECT_TRUE(other.KeyExists(QStringLiteral("\\Software\\Orvel Software")));
    ASSERT_TRUE(other.OpenKey(kKey, false));
    EXPECT_TRUE(Names(other).isEmpty());
    EXPECT_FALSE(other.OpenKey(QStringLiteral("Filters"), false));
    EXPECT_EQ(other.CurrentPath(), QStringLiteral("Software\\Orvel Software\\Quillin MP3"));
    ASSERT_TRUE(other.OpenKey(QStringLiteral("Filters"), true));
    EXPECT_TRUE(reg.KeyExists(kKey + QStringLiteral("\\Filters")));
    // Key names ignore letter case, as the registry's do.
    EXPECT_TRUE(reg.OpenKey(QStringLiteral("\\software\\ORVEL software\\quillin mp3\\filters\\"), false));
    EXPECT_EQ(reg.CurrentPath(), QStringLiteral("Software\\Orvel Software\\Quillin MP3\\Filters"));
}

TEST_F(RegistryTest, TypedValuesRoundTrip)
{
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kKey, true));
        reg.WriteBool(QStringLiteral("PadTrack"), true);
        reg.WriteBool(QStringLiteral("LowercaseAll"), false);
        reg.WriteInteger(QStringLiteral("WinLeft"), -8);
        reg.WriteInteger(QStringLiteral("WinWidth"), 770);
        reg.WriteString(QStringLiteral("ImportCB"), QStringLiteral("$ARTIST-$TITLE"));
        reg.WriteString(QStringLiteral("Odd \"name\"/\\:#%\n"), QStringLiteral("line1\nline2\t\"q\" \\ é ☃ %41"));
        reg.WriteString(QStringLiteral("Empty"), QString());
    }
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kKey, false));
    EXPECT_TRUE(reg.ReadBool(QStringLiteral("PadTrack")));
    EXPECT_FALSE(reg.ReadBool(QStringLiteral("LowercaseAll")));
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("WinLeft")), -8);
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("winwidth")), 770);
    EXPECT_EQ(reg.ReadString(QStringLiteral("ImportCB")), QStringLiteral("$ARTIST-$TITLE"));
    EXPECT_EQ(reg.ReadString(QStringLiteral("Odd \"name\"/\\:#%\n")), QStringLiteral("line1\nline2\t\"q\" \\ é ☃ %41"));
    EXPECT_EQ(reg.ReadString(QStringLiteral("Empty")), QString());
    EXPECT_EQ(reg.GetDataType(QStringLiteral("WinLeft")), rdInteger);
    EXPECT_EQ(reg.GetDataType(QStringLiteral("ImportCB")), rdString);
    EXPECT_EQ(reg.GetDataType(QStringLiteral("None")), rdUnknown);

    // Any non-zero number reads as true.
    reg.WriteInteger(QStringLiteral("PadTrack"), 7);
    EXPECT_TRUE(reg.ReadBool(QStringLiteral("PadTrack")));
}

TEST_F(RegistryTest, WrongTypeAndMissingValuesThrow)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kKey, true));
    reg.WriteString(QStringLiteral("WinTop"), QStringLiteral("12"));
    reg.WriteInteger(QStringLiteral("RenScheme"), 1);
    EXPECT_THROW(reg.ReadInteger(QStringLiteral("WinTop")), ERegistryException);
    EXPECT_THROW(reg.ReadBool(QStringLiteral("WinTop")), ERegistryException);
    EXPECT_THROW(reg.ReadString(QStringLiteral("RenScheme")), ERegistryException);
    EXPECT_THROW(reg.ReadInteger(QStringLiteral("WinHeight")), ERegistryException);
    EXPECT_THROW(reg.ReadString(QStringLiteral("WinHeight")), ERegistryException);
    EXPECT_FALSE(reg.ValueExists(QStringLiteral("WinHeight")));
    EXPECT_TRUE(reg.ValueExists(QStringLiteral("wintop")));
    // The exceptions are of the class library's family, so one handler takes them all.
    try {
        reg.ReadInteger(QStringLiteral("WinTop"));
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("WinTop")));
    }
}

TEST_F(RegistryTest, ValuesListInWriteOrderAndDelete)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kKey + QStringLiteral("\\Filters"), true));
    QStringList expected;
    for (int i = 1; i <= 12; ++i) {
        reg.WriteString(QStringLiteral("Import%1").arg(i), QStringLiteral("%1 -> x").arg(i));
        expected << QStringLiteral("Import%1").arg(i);
    }
    reg.WriteString(QStringLiteral("Rename1"), QStringLiteral("_ ->  "));
    expected << QStringLiteral("Rename1");
    // Ten and more must not sort before two, and a rewrite keeps its place.
    reg.WriteString(QStringLiteral("Import2"), QStringLiteral("changed"));
    EXPECT_EQ(Names(reg), expected);

    TRegistry again;
    ASSERT_TRUE(again.OpenKey(kKey + QStringLiteral("\\Filters"), false));
    EXPECT_EQ(Names(again), expected);
    for (const QString& name : Names(again))
        EXPECT_TRUE(again.DeleteValue(name));
    EXPECT_FALSE(again.DeleteValue(QStringLiteral("Import1")));
    EXPECT_TRUE(Names(again).isEmpty());
    // A key keeps existing without values; new values start the order afresh.
    EXPECT_TRUE(again.KeyExists(kKey + QStringLiteral("\\Filters")));
    again.WriteString(QStringLiteral("Import1"), QStringLiteral("a -> b"));
    EXPECT_EQ(Names(again), QStringList{QStringLiteral("Import1")});
}

TEST_F(RegistryTest, FileIsKeptUnderTheConfigFolder)
{
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kKey, true));
        reg.WriteBool(QStringLiteral("EndBeep"), true);
    }
    const QString file = QString::fromStdString(dir_.Path()) + QStringLiteral("/Orvel Software/Quillin MP3.conf");
    EXPECT_EQ(RegistryFilePath(), file);
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(in.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("[Software\\Orvel Software\\Quillin MP3]\n\"EndBeep\"=dword:00000001\n")))
        << text.toStdString();
    // Written by replacing the file: nothing else is left in the folder.
    EXPECT_EQ(QDir(QFileInfo(file).path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("Quillin MP3.conf")});
}

TEST_F(RegistryTest, UnwritableStoreFailsLoudly)
{
    // Where the folder should be there is a file, so nothing can be written.
    WriteFile(dir_.File("Orvel Software"), B("not a folder"));
    TRegistry reg;
    EXPECT_FALSE(reg.OpenKey(kKey, true));
    EXPECT_THROW(reg.WriteBool(QStringLiteral("EndBeep"), true), ERegistryException);
}

// Run by PersistsAcrossProcesses in a child process of this same program.
TEST_F(RegistryTest, ChildProcessStep)
{
    const QByteArray step = qgetenv("QUILLIN_REGISTRY_CHILD");
    if (step.isEmpty())
        GTEST_SKIP() << "runs only as the child of PersistsAcrossProcesses";
    qputenv("XDG_CONFIG_HOME", qgetenv("QUILLIN_REGISTRY_DIR"));
    TRegistry reg;
    if (step == "write") {
        ASSERT_TRUE(reg.OpenKey(kKey, true));
        reg.WriteString(QStringLiteral("RenScheme"), QStringLiteral("$TRACK - $TITLE"));
        reg.WriteInteger(QStringLiteral("WinHeight"), 600);
    } else {
        ASSERT_TRUE(reg.OpenKey(kKey, false));
        EXPECT_EQ(reg.ReadInteger(QStringLiteral("WinWidth")), 900);
        EXPECT_EQ(reg.ReadString(QStringLiteral("RenScheme")), QStringLiteral("$TRACK - $TITLE"));
    }
}

TEST_F(RegistryTest, PersistsAcrossProcesses)
{
    auto runChild = [this](const char* step) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUILLIN_REGISTRY_CHILD"), QString::fromLatin1(step));
        env.insert(QStringLiteral("QUILLIN_REGISTRY_DIR"), QString::fromStdString(dir_.Path()));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=RegistryTest.ChildProcessStep")});
        EXPECT_TRUE(child.waitForFinished(30000));
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
    };
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kKey, true));
        reg.WriteInteger(QStringLiteral("WinWidth"), 900);
    }
    runChild("write");
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kKey, false));
        EXPECT_EQ(reg.ReadInteger(QStringLiteral("WinHeight")), 600);
        EXPECT_EQ(reg.ReadInteger(QStringLiteral("WinWidth")), 900);
    }
    runChild("read");
}
