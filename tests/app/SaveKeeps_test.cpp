// The main window's saves keep what the file is besides its tag: extended
// attributes, the ACL, the other names of a hard-linked file.
#include "MainTestSupport.h"

#include "Options.h"
#include "ReplaceFaults.h"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {

using namespace maintest;

// Returns 0 when stat fails, as Mode does, so a path that has vanished no longer matches a value
// recorded while it existed.
ino_t Inode(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

mode_t Mode(const std::string& path)
{
    struct stat st;
    // 07777 keeps the permission, set-ID and sticky bits and drops the file type.
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class SaveKeepsWindows : public MainWindowTest {};

TEST_F(SaveKeepsWindows, EverySavePathKeepsAttributesAclAndHardLinks)
{
    const Bytes audio = MpegFrames(20);
    const Bytes tagged = V2Tag(V2Frame("TIT2", TextBody("Old")), 3, 2000) + audio + V1Block("Old v1");
    AddFile("attrs.mp3", tagged);
    AddFile("linked.mp3", tagged);
    const std::string attrs = dir.File("attrs.mp3");
    const std::string linked = dir.File("linked.mp3");
    const std::string alias = dir.File("alias.mp3");
    // alias.mp3 becomes a second name for the inode of linked.mp3. A save that put a new file in
    // place of linked.mp3 would leave the alias on the old inode with the old bytes.
    ASSERT_EQ(::link(linked.c_str(), alias.c_str()), 0);
    if (::setxattr(attrs.c_str(), "user.origin", "ripped", 6, 0) != 0)
        GTEST_SKIP() << "this file system takes no user.* extended attributes";
    // With a named-user entry the mode's group bits show the ACL mask, rw here, while the owning
    // group itself has only r--. Restoring the mode alone would therefore not bring the ACL back.
    if (std::system(("setfacl -m u:4321:rw,g::r-- '" + attrs + "' >/dev/null 2>&1").c_str()) != 0)
        GTEST_SKIP() << "setfacl is missing or this file system has no ACLs (package acl)";
    const auto attributes = Xattrs(attrs);
    // Proves that Xattrs lists the ACL too, so comparing the whole map later also covers it.
    ASSERT_EQ(attributes.count("system.posix_acl_access"), 1u);
    const mode_t mode = Mode(attrs);
    const ino_t inode = Inode(linked);
    AnswerYes();
    MainForm->UseImport->setChecked(false);
    OptionsForm->AutoAdvanceSave->setChecked(false);

    // Run after each step against the values recorded before the first save. It empties boxes at
    // the end, so a message is blamed on the step that raised it.
    const auto expectKept = [&](const char* step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(Xattrs(attrs), attributes);
        EXPECT_EQ(Mode(attrs), mode);
        EXPECT_EQ(Inode(linked), inode);
        EXPECT_EQ(ReadFile(alias), ReadFile(linked));
        // Joined into one string so that a failure prints the texts of the unexpected boxes.
        QStringList failures;
        for (const QString& box : boxes)
            if (!box.startsWith(QStringLiteral("ACTION:")) && !box.startsWith(QStringLiteral("Save current")))
                failures << box;
        EXPECT_EQ(failures.join(QStringLiteral("|")).toStdString(), "");
        boxes.clear();
    };
    const std::string longTitle(3000, 'L');
    // Row 0 carries the attributes and the ACL, row 1 the hard link, so both need the growing
    // save.
    for (int row : {0, 1}) {
        Select({row});
        MainForm->TitleV2->setText(QString::fromStdString(longTitle));  // grows: the whole-file copy
        MainForm->SaveBtnClick(MainForm->SaveBtn);
    }
    expectKept("Save of a growing tag");
    // Read through the alias: expectKept alone would also pass if the save had written nothing.
    EXPECT_NE(FindBytes(ReadFile(alias), B(longTitle)), std::string::npos);

    Select({0});
    MainForm->TitleV2->setText(QStringLiteral("Short"));  // in place
    MainForm->SaveBtnClick(MainForm->SaveBtn);
    expectKept("Save in place");

    Select({0, 1});
    // 6000 characters outgrow the 3000 that the first step made room for.
    MainForm->TitleV2->setText(QString::fromStdString(std::string(6000, 'A')));
    MainForm->ApplyToAllClick(MainForm->TitleV2ATA);
    expectKept("apply to all");

    Select({0, 1});
    MainForm->DeleteID3BtnClick(MainForm->DeleteID3v2Btn);
    expectKept("Delete ID3v2");
    // Only audio and the ID3v1 block remain, and that block is the source for the next step.
    EXPECT_EQ(ReadFile(alias), audio + V1Block("Old v1"));

    Select({0, 1});
    MainForm->CreateID3v2Click(MainForm->CreateID3v2);
    expectKept("Create ID3v2 from ID3v1");
    EXPECT_EQ(FindBytes(ReadFile(alias), B("ID3")), 0u);

    Select({0, 1});
    MainForm->DeleteID3BtnClick(MainForm->DeleteID3v1Btn);
    expectKept("Delete ID3v1");
    Select({0, 1});
    MainForm->CreateID3v1Click(MainForm->CreateID3v1);
    expectKept("Create ID3v1 from ID3v2");
    // The old block was deleted one step earlier, so this title can only have come back from the
    // ID3v2 tag.
    EXPECT_NE(FindBytes(ReadFile(alias), B("TAGOld v1")), std::string::npos);
}

TEST_F(SaveKeepsWindows, ABatchThatCannotReplaceAFileNamesItAndChangesTheOthers)
{
    const Bytes tagged = V2Tag(V2Frame("TIT2", TextBody("Old")), 3, 100) + MpegFrames(10);
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"})
        AddFile(name, tagged);
    MainForm->UseImport->setChecked(false);
    Select({0, 1, 2});
    const QString grown = QString(500, QLatin1Char('G'));  // more than the 110-byte area holds
    MainForm->TitleV2->setText(grown);
    AnswerYes();
    {
        // Lives only in this block, so the checks below run after the fault object is gone.
        const FailingStep fail(crt::ReplaceStep::Rename, EXDEV, 2);
        MainForm->ApplyToAllClick(MainForm->TitleV2ATA);
    }

    // "Save current ID3 info" is answered Yes: row 0 is saved alone first
    // (the first rename), then the pass batches the three, row 0 now in
    // place, and the batch's first rename, row 1's, fails.
    EXPECT_EQ(ReadFile(dir.File("b.mp3")), tagged);
    for (const char* name : {"a.mp3", "c.mp3"})
        EXPECT_NE(FindBytes(ReadFile(dir.File(name)), B(grown.toStdString())), std::string::npos) << name;
    // Stops the test here, since last() must not be called on an empty list.
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_EQ(boxes.last(), QStringLiteral("These files were not changed:\n\n") + PathOf("b.mp3") +
                                QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(EXDEV)));
    // The list must agree with the disk: the new title for a file that was written, the old one
    // for the file that failed.
    EXPECT_EQ(MainForm->FileList->SubItem(2, MainForm->ColumnMap[fcTitle]), grown);
    EXPECT_EQ(MainForm->FileList->SubItem(1, MainForm->ColumnMap[fcTitle]), QStringLiteral("Old"));
}

}  // namespace
