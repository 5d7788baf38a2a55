/*
 * Runs the file, date, number and text routines of SysUtils on real files and under fixed locales.
 * Tests that touch files work in a ScratchDir of their own and compare return values, errno and
 * the bytes left on disk. Q turns the helpers' std::string paths into the QString the routines
 * take, and SetMtime gives a file a known local time before its date is read. LocaleScope swaps
 * the process-wide default QLocale, so a test whose result depends on the locale holds one while
 * it compares.
 */
#include "SysUtils.h"

#include "TestFiles.h"

#include <QLocale>

#include <unistd.h>
#include <utime.h>
#include <cerrno>
#include <climits>
#include <ctime>

namespace {

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

// Takes plain calendar numbers in local time. A failed assertion leaves only this helper, so the
// calling test runs on.
void SetMtime(const std::string& path, int year, int month, int day, int hour, int minute, int second)
{
    struct tm t = {};
    // tm counts years from 1900 and months from 0: July 2003 becomes 103 and 6.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // -1 lets mktime work out whether summer time applies; a fixed 0 would shift a July time by an
    // hour in zones that have it.
    t.tm_isdst = -1;
    struct utimbuf times;
    times.actime = times.modtime = ::mktime(&t);
    ASSERT_EQ(::utime(path.c_str(), &times), 0);
}

// The old default is saved before the constructor body sets the new one, and the destructor puts
// it back. Several scopes in one block unwind in reverse order, which ends at the first default.
class LocaleScope {
public:
    explicit LocaleScope(const QLocale& locale) : saved_(QLocale()) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(saved_); }

private:
    QLocale saved_;
};

}  // namespace

TEST(RenameFile, NeverReplacesAnExistingFile)
{
    ScratchDir dir;
    WriteFile(dir.File("a.mp3"), B("old"));
    WriteFile(dir.File("b.mp3"), B("other"));
    // Cleared so that the EEXIST below can only have been set after this point.
    errno = 0;
    EXPECT_FALSE(RenameFile(Q(dir.File("a.mp3")), Q(dir.File("b.mp3"))));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(ReadFile(dir.File("a.mp3")), B("old"));
    EXPECT_EQ(ReadFile(dir.File("b.mp3")), B("other"));

    EXPECT_TRUE(RenameFile(Q(dir.File("a.mp3")), Q(dir.File("c.mp3"))));
    EXPECT_FALSE(PathExists(dir.File("a.mp3")));
    EXPECT_EQ(ReadFile(dir.File("c.mp3")), B("old"));

    EXPECT_FALSE(RenameFile(Q(dir.File("missing.mp3")), Q(dir.File("d.mp3"))));
    EXPECT_EQ(errno, ENOENT);
}

// Gone means the name leads nowhere, not that it cannot be looked at.
TEST(FileRoutines, GoneExistsAndIdentity)
{
    ScratchDir dir;
    WriteFile(dir.File("a.mp3"), B("x"));
    // The link's target does not exist but the link itself does, so EntryExists below must judge
    // the name without following it.
    ASSERT_EQ(::symlink("nowhere", dir.File("dangling").c_str()), 0);
    EXPECT_FALSE(IsFileGone(Q(dir.File("a.mp3"))));
    EXPECT_TRUE(IsFileGone(Q(dir.File("missing.mp3"))));
    // This lookup fails with ENOTDIR, not ENOENT, and still counts as gone.
    EXPECT_TRUE(IsFileGone(Q(dir.File("a.mp3/x.mp3"))));           // a file where a folder should be
    EXPECT_FALSE(IsFileGone(Q(dir.File(std::string(300, 'a')))));  // too long to look up
    EXPECT_TRUE(EntryExists(Q(dir.File("dangling"))));
    EXPECT_FALSE(EntryExists(Q(dir.File("missing.mp3"))));
    EXPECT_EQ(SystemErrorText(ENOSPC), QStringLiteral("No space left on device"));

    TFileIdentity before;
    TFileIdentity after;
    ASSERT_TRUE(FileIdentityOf(Q(dir.File("a.mp3")), before));
    ASSERT_TRUE(RenameFile(Q(dir.File("a.mp3")), Q(dir.File("b.mp3"))));
    ASSERT_TRUE(FileIdentityOf(Q(dir.File("b.mp3")), after));
    EXPECT_TRUE(before == after);
    // b.mp3 still holds the first file, so its inode number is not free for the new a.mp3. Same
    // name and same content must therefore give another identity.
    WriteFile(dir.File("a.mp3"), B("x"));
    ASSERT_TRUE(FileIdentityOf(Q(dir.File("a.mp3")), after));
    EXPECT_FALSE(before == after);
    EXPECT_FALSE(FileIdentityOf(Q(dir.File("missing.mp3")), after));
}

// A change of case alone must go through, though a file system that ignores case finds the target
// name taken by the source itself.
TEST(RenameFile, ChangesOnlyTheLetterCase)
{
    ScratchDir dir;
    WriteFile(dir.File("song.mp3"), B("x"));
    EXPECT_TRUE(RenameFile(Q(dir.File("song.mp3")), Q(dir.File("Song.MP3"))));
    EXPECT_FALSE(PathExists(dir.File("song.mp3")));
    EXPECT_EQ(ReadFile(dir.File("Song.MP3")), B("x"));
}

TEST(RenameFile, HardLinkOfTheSameFileIsNotReplaced)
{
    // Two names of one file must not be mistaken for a case-only change.
    ScratchDir dir;
    WriteFile(dir.File("a.mp3"), B("x"));
    ASSERT_EQ(::link(dir.File("a.mp3").c_str(), dir.File("A.mp3").c_str()), 0);
    // POSIX rename() does nothing and reports success when both names are links to one file, so
    // its result alone would claim a rename that left a.mp3 in place.
    EXPECT_FALSE(RenameFile(Q(dir.File("a.mp3")), Q(dir.File("A.mp3"))));
    EXPECT_TRUE(PathExists(dir.File("a.mp3")));
}

TEST(FileRoutines, ExistenceAndAttributes)
{
    ScratchDir dir;
    WriteFile(dir.File("f.mp3"), B("x"));
    WriteFile(dir.File(".hidden"), B("x"));
    ::mkdir(dir.File("sub").c_str(), 0755);
    ::chmod(dir.File("f.mp3").c_str(), 0444);

    EXPECT_TRUE(FileExists(Q(dir.File("f.mp3"))));
    EXPECT_FALSE(FileExists(Q(dir.File("sub"))));
    EXPECT_FALSE(FileExists(Q(dir.File("none"))));
    EXPECT_TRUE(DirectoryExists(Q(dir.File("sub"))));
    EXPECT_TRUE(DirectoryExists(Q(dir.File("sub/"))));
    EXPECT_FALSE(DirectoryExists(Q(dir.File("f.mp3"))));
    // An empty path must not be taken for the current folder.
    EXPECT_FALSE(DirectoryExists(QString()));

    // Read-only comes from mode 0444 above, hidden from the leading dot of the name.
    EXPECT_EQ(FileGetAttr(Q(dir.File("f.mp3"))), faArchive | faReadOnly);
    EXPECT_EQ(FileGetAttr(Q(dir.File(".hidden"))), faArchive | faHidden);
    EXPECT_EQ(FileGetAttr(Q(dir.File("sub"))), faDirectory);
    // The error value has every bit set, the directory bit included.
    EXPECT_EQ(FileGetAttr(Q(dir.File("none"))), -1);
}

TEST(FileDates, AgeIsTheLocalDosDateAndTime)
{
    ScratchDir dir;
    const std::string f = dir.File("f.mp3");
    WriteFile(f, B("x"));
    SetMtime(f, 2003, 7, 14, 13, 45, 31);
    const int age = FileAge(Q(f));
    // Seconds are stored in steps of two: 31 / 2 gives 15, which reads back as 30 in the next
    // check.
    const int expected = ((2003 - 1980) << 25) | (7 << 21) | (14 << 16) | (13 << 11) | (45 << 5) | (31 / 2);
    EXPECT_EQ(age, expected);
    EXPECT_EQ(FileDateToDateTime(age), QDateTime(QDate(2003, 7, 14), QTime(13, 45, 30)));

    // The year field counts from 1980, so 1979 cannot be stored.
    SetMtime(f, 1979, 12, 31, 12, 0, 0);
    EXPECT_EQ(FileAge(Q(f)), -1);
    EXPECT_EQ(FileAge(Q(dir.File("gone"))), -1);
    EXPECT_EQ(FileAge(Q(dir.Path())), -1);  // a folder has no file age

    // Years from 2044 on set the top bit: the value is negative but valid.
    SetMtime(f, 2050, 1, 2, 3, 4, 6);
    // 2050 - 1980 = 70, and any year count from 64 up reaches bit 31. Callers may treat only -1 as
    // the error, not every negative value.
    const int late = FileAge(Q(f));
    EXPECT_LT(late, 0);
    EXPECT_EQ(FileDateToDateTime(late), QDateTime(QDate(2050, 1, 2), QTime(3, 4, 6)));
}

TEST(FileDates, InvalidDatesAreRejected)
{
    // In order: every bit set (month 15), month and day 0, hour 24 on 1 January 1980, and month
    // 13.
    for (int bad : {-1, 0, (1 << 21) | (1 << 16) | (24 << 11), (13 << 21) | (1 << 16)})
        EXPECT_THROW(FileDateToDateTime(bad), EConvertError) << bad;
}

TEST(FileDates, DateTimeToStrLeavesMidnightOut)
{
    LocaleScope scope{QLocale(QLocale::English, QLocale::UnitedStates)};
    const QString noon = DateTimeToStr(QDateTime(QDate(2003, 7, 14), QTime(13, 45, 30)));
    EXPECT_TRUE(noon.startsWith(QLocale().toString(QDate(2003, 7, 14), QLocale::ShortFormat))) << noon.toStdString();
    EXPECT_TRUE(noon.contains(QLatin1String("1:45:30"))) << noon.toStdString();
    EXPECT_FALSE(noon.endsWith(QLatin1Char(' ')));
    // At midnight the result is the bare date, with no time and no blank after it.
    EXPECT_EQ(DateTimeToStr(QDateTime(QDate(2003, 7, 14), QTime(0, 0))),
              QLocale().toString(QDate(2003, 7, 14), QLocale::ShortFormat));
}

TEST(Numbers, GroupedNumberGroupsWholeNumbersByTheLocale)
{
    LocaleScope scope{QLocale(QLocale::English, QLocale::UnitedStates)};
    struct Case {
        qint64 value;
        const char* expected;
    };
    const Case cases[] = {
        {1234567, "1,234,567"}, {0, "0"}, {999, "999"}, {4294967295LL, "4,294,967,295"}, {-1234, "-1,234"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GroupedNumber(c.value).toStdString(), c.expected) << c.value;

    // Each further scope takes over from the one before while that one is still alive.
    LocaleScope german{QLocale(QLocale::German, QLocale::Germany)};
    EXPECT_EQ(GroupedNumber(1234567).toStdString(), "1.234.567");
    // The C locale groups too; a locale with its own minus sign still shows "-".
    LocaleScope cLocale{QLocale::c()};
    EXPECT_EQ(GroupedNumber(1234567).toStdString(), "1,234,567");
    // Swedish locale data uses U+2212 as the minus sign, not the ASCII hyphen expected here.
    LocaleScope swedish{QLocale(QLocale::Swedish, QLocale::Sweden)};
    EXPECT_EQ(GroupedNumber(-5).toStdString(), "-5");
}

TEST(Numbers, StrToIntDef)
{
    struct Case {
        const char* text;
        int expected;
    };
    // -99 is no valid result in this table, so it marks a rejected text. Leading spaces are
    // skipped, but a trailing space or a leading tab is refused. "$" and "0x" both mean
    // hexadecimal: $1F is 16 + 15 = 31. 2147483648 is one above INT_MAX and must give the default,
    // not wrap.
    const Case cases[] = {
        {"7", 7},
        {"  12", 12},
        {"+3", 3},
        {"-1", -1},
        {"007", 7},
        {"$1F", 31},
        {"0x10", 16},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"", -99},
        {" ", -99},
        {"12 ", -99},
        {"1a", -99},
        {"2147483648", -99},
        {"-", -99},
        {"\t5", -99},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StrToIntDef(QString::fromLatin1(c.text), -99), c.expected) << '"' << c.text << '"';
}

TEST(Text, ComparisonFoldsOnlyAsciiLetters)
{
    EXPECT_EQ(CompareText(QStringLiteral("abc"), QStringLiteral("ABC")), 0);
    // Without folding, "a" (0x61) would sort after "B" (0x42).
    EXPECT_LT(CompareText(QStringLiteral("a"), QStringLiteral("B")), 0);
    EXPECT_LT(CompareText(QStringLiteral("ab"), QStringLiteral("abc")), 0);
    // Folding goes to upper case, so "_" (0x5F) sorts after every letter.
    EXPECT_GT(CompareText(QStringLiteral("_"), QStringLiteral("z")), 0);
    EXPECT_NE(CompareText(QStringLiteral("\u00e9"), QStringLiteral("\u00c9")), 0);

    // Unlike CompareText and UpCase, this one folds accented letters too.
    EXPECT_EQ(AnsiLowerCase(QStringLiteral("ÀB-Ç")), QStringLiteral("àb-ç"));
    EXPECT_EQ(UpCase('a'), 'A');
    EXPECT_EQ(UpCase('1'), '1');
    EXPECT_EQ(UpCase(QChar(0xE9)), QChar(0xE9));
    EXPECT_EQ(Trim(QStringLiteral("\t  a b \r\n")), QStringLiteral("a b"));
    // Control characters are trimmed like blanks, so nothing remains here.
    EXPECT_EQ(Trim(QStringLiteral(" \x01 ")), QString());
}
