// The ID3v1 block: finding it, reading, writing, cutting and exporting it,
// its fields with the ID3v1.1 track byte, and the genre table.
#include "FileIO.h"
#include "ID3_Tag.h"
#include "TestFiles.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Bytes run from 1 to 251 and start over, so there is no NUL and no 0xFF, and "TAG" cannot occur.
// As 251 shares no factor with the 128 of a block, a cut or write at a wrong offset shows up in a
// comparison.
Bytes Audio(size_t n)
{
    Bytes out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<unsigned char>(i % 251 + 1);
    return out;
}

// Copies at most `width` bytes and adds no terminator, so a full field runs straight into the next
// one, as in a real block. The caller must keep at + width within the block.
void Put(Bytes& block, size_t at, size_t width, const std::string& text)
{
    std::memcpy(block.data() + at, text.data(), std::min(width, text.size()));
}

// A block as another tool would have written it; a track makes it ID3v1.1.
Bytes Block(const std::string& title = "", const std::string& artist = "", const std::string& album = "",
            const std::string& year = "", const std::string& comment = "", int track = 0, int genre = 255,
            const std::string& id = "TAG")
{
    Bytes block = Zeros(128);
    Put(block, 0, 3, id);
    Put(block, 3, 30, title);
    Put(block, 33, 30, artist);
    Put(block, 63, 30, album);
    Put(block, 93, 4, year);
    // The comment starts at 97. With a track it ends before byte 125 (97 + 28), without one it
    // reaches up to the genre at 127 (97 + 30).
    Put(block, 97, track ? 28 : 30, comment);
    if (track) {
        // A zero here followed by a nonzero byte at 126 is what marks ID3v1.1.
        block[125] = 0;
        block[126] = static_cast<unsigned char>(track);
    }
    block[127] = static_cast<unsigned char>(genre);
    return block;
}

// The state expected in memory when no block was read: the letters TAG, zeroed fields and genre
// 255, not 128 zero bytes.
const Bytes EmptyBlock = Block();

Bytes InMemory(const ID3_Tag& tag)
{
    return Bytes(tag.V1Block, tag.V1Block + 128);
}

// Takes over the array a getter returns and frees it with delete[]; the string is copied out
// before that. The pointer must not be null, so a getter has to return "" for an empty field.
std::string Take(char* text)
{
    std::unique_ptr<char[]> owned(text);
    return owned.get();
}

}  // namespace

// ---------------------------------------------------------------- finding and reading

TEST(ID3v1Read, BlockIsFoundOnlyInTheLastBytesUnderUpperCaseTag)
{
    const Bytes full = Block("Title", "Artist", "Album", "1999", "Comment", 7, 17);
    // The cases differ in what the last 128 bytes hold. A block of 127 bytes is too short, and one
    // followed by ten more bytes is no longer at the end.
    const struct {
        const char* what;
        Bytes file;
        bool hasBlock;
    } cases[] = {
        {"audio then block", Audio(500) + full, true},
        {"bare 128-byte block (side file)", full, true},
        {"127 bytes beginning TAG", Bytes(full.begin(), full.end() - 1), false},
        {"lower-case tag", Audio(500) + Block("Title", "", "", "", "", 0, 255, "tag"), false},
        {"block followed by more audio", Audio(500) + full + Audio(10), false},
        {"audio only", Audio(500), false},
        {"empty file", {}, false},
    };
    ScratchDir dir;
    const std::string path = dir.File("a.mp3");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(path, c.file);
        ID3_Tag tag;
        tag.SetFileName(path.c_str());
        EXPECT_EQ(tag.HasV1(), c.hasBlock);  // looks at the file
        EXPECT_FALSE(tag.V1Loaded);

        // No SetFileName follows, so this also shows that Reset keeps the file name.
        tag.Reset();
        // True means that the file could be read, not that it has a block: the audio-only and
        // empty files give true as well. V1Present tells the two apart.
        EXPECT_TRUE(tag.ReadV1());
        EXPECT_EQ(tag.V1Present, c.hasBlock);
        EXPECT_EQ(tag.V1Loaded, c.hasBlock);
        EXPECT_EQ(tag.HasV1(), c.hasBlock);
        EXPECT_EQ(InMemory(tag), c.hasBlock ? full : EmptyBlock);
        EXPECT_NE(tag.GetFileHandle(), -1);  // readers leave the file open
    }
}

TEST(ID3v1Read, MissingFileGivesFalseAndTheEmptyBlock)
{
    ScratchDir dir;
    ID3_Tag tag;
    tag.SetFileName(dir.File("missing.mp3").c_str());
    // Set so that the check below proves that a failed read clears what was in memory.
    tag.SetV1Title("stale");
    EXPECT_FALSE(tag.ReadV1());
    EXPECT_EQ(InMemory(tag), EmptyBlock);
    EXPECT_FALSE(tag.V1Present);
    EXPECT_FALSE(tag.V1Loaded);
    EXPECT_FALSE(tag.HasV1());
    EXPECT_EQ(tag.GetFileLength(), 0);
}

TEST(ID3v1Read, PresenceTestKeepsTheFilePosition)
{
    ScratchDir dir;
    const std::string path = dir.File("a.mp3");
    WriteFile(path, Audio(500) + Block("T"));
    ID3_Tag tag;
    tag.SetFileName(path.c_str());
    ASSERT_TRUE(tag.OpenRead());
    // Position 17 is neither the start nor the end. The presence test has to look at the last 128
    // bytes, so it must come back here afterwards.
    ASSERT_EQ(crt::Seek(tag.GetFileHandle(), 17, crt::FromStart), 17);
    EXPECT_TRUE(tag.HasV1());
    EXPECT_EQ(crt::Tell(tag.GetFileHandle()), 17);
}

TEST(ID3v1Read, FieldsComeBackWithoutTheirPadding)
{
    ScratchDir dir;
    const std::string path = dir.File("a.mp3");
    // Thirty letters leave no NUL in the title, and the artist follows at once. A getter that
    // looked only for a terminator would return the title with "Artist" attached.
    const std::string thirty(30, 'x');
    WriteFile(path, Audio(50) + Block(thirty, "Artist", "Album", "1999", "Comment", 12, 3));
    ID3_Tag tag;
    tag.SetFileName(path.c_str());
    ASSERT_TRUE(tag.ReadV1());
    EXPECT_EQ(Take(tag.GetV1Title()), thirty);  // full field, no NUL in the file
    EXPECT_EQ(Take(tag.GetV1Artist()), "Artist");
    EXPECT_EQ(Take(tag.GetV1Album()), "Album");
    EXPECT_EQ(Take(tag.GetV1Year()), "1999");
    EXPECT_EQ(Take(tag.GetV1Comment()), "Comment");
    EXPECT_EQ(tag.GetV1Track(), 12);
    EXPECT_EQ(Take(tag.GetV1GenreName()), "Dance");
}

// ---------------------------------------------------------------- writing

TEST(ID3v1Write, AppendsToAFileWithoutBlockAndOverwritesAnExistingOne)
{
    const Bytes audio = Audio(300);
    // `audioPart` is what must stand before the block after writing. The 100-byte and empty files
    // are shorter than a block, so there is no place 128 bytes before the end to look at, and the
    // block is simply appended.
    const struct {
        const char* what;
        Bytes file;
        Bytes audioPart;
    } cases[] = {
        {"no block", audio, audio},
        {"old block", audio + Block("Old title", "Old artist"), audio},
        {"empty file", {}, {}},
        {"short file", Audio(100), Audio(100)},
    };
    ScratchDir dir;
    const std::string path = dir.File("a.mp3");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(path, c.file);
        ID3_Tag tag;
        tag.SetFileName(path.c_str());
        tag.SetV1Title("New");
        tag.SetV1Track(4);
        // Nothing was read before, so WriteV1 has to look in the file to choose between appending
        // and overwriting. It writes the block in memory whole: in the "old block" case "Old
        // artist" is lost, not merged.
        ASSERT_TRUE(tag.WriteV1());
        const Bytes expected = c.audioPart + Block("New", "", "", "", "", 4);
        EXPECT_EQ(ReadFile(path), expected);
        // The length must follow the write: 300 + 128 = 428 for the first two files, 128 for the
        // empty one and 228 for the short one.
        EXPECT_EQ(tag.GetFileLength(), static_cast<int32_t>(expected.size()));
        EXPECT_EQ(tag.GetFileHandle(), -1);
        EXPECT_FALSE(tag.V1Loaded);
        // Nothing was loaded, so the presence test asks the file again.
        EXPECT_TRUE(tag.HasV1());
    }
}

TEST(ID3v1Write, LoadedBlockIsChangedInPlace)
{
    ScratchDir dir;
    const std::string path = dir.File("a.mp3");
    const Bytes audio = Audio(300);
    WriteFile(path, audio + Block("Old", "Artist"));
    ID3_Tag tag;
    tag.SetFileName(path.c_str());
    // The read before the edit is what keeps "Artist" here; only the title changes in memory
    // before the whole block goes back.
    ASSERT_TRUE(tag.ReadV1());
    tag.SetV1Title("New");
    ASSERT_TRUE(tag.WriteV1());
    EXPECT_EQ(ReadFile(path), audio + Block("New", "Artist"));
    EXPECT_TRUE(tag.V1Loaded);
    EXPECT_TRUE(tag.V1Present);
}

TEST(ID3v1Write, MissingFileFailsAndIsNotCreated)
{
    ScratchDir dir;
    const std::string path = dir.File("missing.mp3");
    ID3_Tag tag;
    tag.SetFileName(path.c_str());
    // Writing must open an existing file only; an open that creates one would leave a file holding
    // nothing but a block.
    EXPECT_FALSE(tag.WriteV1());
    EXPECT_FALSE(PathExists(path));
    EXPECT_EQ(tag.GetFileHandle(), -1);
}

// ---------------------------------------------------------------- deleting

TEST(ID3v1Delete, CutsTheBlockAndLeavesOtherFilesAlone)
{
    const Bytes audio = Audio(300);
    const Bytes tagged = Block("Title");
    // `readFirst` chooses between a block already loaded and one that DeleteV1 has to find by
    // itself. Both ways must end the same.
    const struct {
        const char* what;
        Bytes file;
        Bytes after;
        bool readFirst;
    } cases[] = {
        {"block, probed", audio + tagged, audio, false},
        {"block, loaded", audio + tagged, audio, true},
        {"bare block", tagged, {}, true},
        {"no block", audio, audio, true},
        {"127 bytes beginning TAG", Bytes(tagged.begin(), tagged.end() - 1), Bytes(tagged.begin(), tagged.end() - 1),
         false},
    };
    ScratchDir dir;
    const std::string path = dir.File("a.mp3");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(path, c.file);
        ID3_Tag tag;
        tag.SetFileName(path.c_str());
        if (c.readFirst) {
            ASSERT_TRUE(tag.ReadV1());
        }
        // True even where there was nothing to cut: the file has no block afterwards, and that
        // counts as success.
        EXPECT_TRUE(tag.DeleteV1());
        EXPECT_EQ(ReadFile(path), c.after);
        EXPECT_EQ(InMemory(tag), EmptyBlock);
        EXPECT_FALSE(tag.V1Present);
        EXPECT_FALSE(tag.V1Loaded);
        EXPECT_FALSE(tag.HasV1());
    }
}

TEST(ID3v1Delete, BlockThatIsGoneSinceTheReadCutsNoAudio)
{
    ScratchDir dir;
    const std::string path = dir.File("a.mp3");
    WriteFile(path, Audio(300) + Block("Title"));
    ID3_Tag tag;
    tag.SetFileName(path.c_str());
    ASSERT_TRUE(tag.ReadV1());
    // With the handle closed, DeleteV1 has to open the path again and meets the changed file.
    tag.CloseFile();
    // 428 is the old length, 300 + 128, so the size gives no hint of the change. Only a fresh look
    // for TAG keeps the last 128 bytes of audio from being cut.
    WriteFile(path, Audio(428));  // another program stripped the block

    EXPECT_TRUE(tag.DeleteV1());
    EXPECT_EQ(ReadFile(path), Audio(428));
    EXPECT_FALSE(tag.V1Loaded);
    EXPECT_EQ(tag.GetFileHandle(), -1);
}

TEST(ID3v1Delete, FileGoneSinceTheReadFailsAndKeepsTheBlock)
{
    ScratchDir dir;
    const std::string path = dir.File("a.mp3");
    const Bytes block = Block("Title");
    WriteFile(path, Audio(300) + block);
    ID3_Tag tag;
    tag.SetFileName(path.c_str());
    ASSERT_TRUE(tag.ReadV1());
    tag.CloseFile();
    ASSERT_EQ(::unlink(path.c_str()), 0);

    // A failed delete must leave the flags and the block as they were, whereas a successful one
    // resets them to the empty block. It must not create the file either.
    EXPECT_FALSE(tag.DeleteV1());
    EXPECT_TRUE(tag.V1Loaded);
    EXPECT_TRUE(tag.V1Present);
    EXPECT_EQ(InMemory(tag), block);
    EXPECT_FALSE(PathExists(path));
}

// ---------------------------------------------------------------- side file

TEST(ID3v1Export, SideFileHoldsTheBlockInMemoryOrNothing)
{
    ScratchDir dir;
    const std::string withBlock = dir.File("with.mp3"), without = dir.File("without.mp3");
    const std::string side = dir.File("side.id1");
    const Bytes tagged = Audio(300) + Block("Title");
    WriteFile(withBlock, tagged);
    WriteFile(without, Audio(300));

    {
        WriteFile(side, Audio(1000));  // an older side file is emptied first
        ID3_Tag tag;
        tag.SetFileName(withBlock.c_str());
        ASSERT_TRUE(tag.ReadV1());
        tag.SetV1Artist("Edited");
        EXPECT_TRUE(tag.ExportV1(side.c_str()));
        // Exactly 128 bytes with the edit included: the export takes the block from memory, and
        // none of the 1000 old bytes may remain behind it. The source file keeps its unedited
        // block.
        EXPECT_EQ(ReadFile(side), Block("Title", "Edited"));
        EXPECT_EQ(ReadFile(withBlock), tagged);
    }
    {
        WriteFile(side, Audio(1000));
        ID3_Tag tag;
        tag.SetFileName(without.c_str());
        ASSERT_TRUE(tag.ReadV1());
        // False does not mean that the side file was left alone: it has been emptied and stays
        // behind with no bytes.
        EXPECT_FALSE(tag.ExportV1(side.c_str()));
        EXPECT_TRUE(PathExists(side));
        EXPECT_EQ(ReadFile(side), Bytes());
    }
    {
        const std::string nowhere = dir.File("no-such-folder/side.id1");
        ID3_Tag tag;
        tag.SetFileName(withBlock.c_str());
        ASSERT_TRUE(tag.ReadV1());
        EXPECT_FALSE(tag.ExportV1(nowhere.c_str()));
        EXPECT_FALSE(PathExists(nowhere));
    }
}

TEST(ID3v1Export, SideFileReadsLikeAnMp3)
{
    ScratchDir dir;
    const std::string mp3 = dir.File("a.mp3"), side = dir.File("a.id1");
    WriteFile(mp3, Audio(300) + Block("Title", "Artist", "", "", "", 9));
    ID3_Tag tag;
    tag.SetFileName(mp3.c_str());
    ASSERT_TRUE(tag.ReadV1());
    ASSERT_TRUE(tag.ExportV1(side.c_str()));

    // Clears the block in memory, so the artist and track checked below can only come from the
    // side file.
    tag.Reset();
    tag.SetFileName(side.c_str());
    ASSERT_TRUE(tag.ReadV1());
    EXPECT_TRUE(tag.V1Loaded);
    EXPECT_EQ(Take(tag.GetV1Artist()), "Artist");
    EXPECT_EQ(tag.GetV1Track(), 9);
}

TEST(ID3v1Export, NeverOntoTheFileItReadsFrom)
{
    ScratchDir dir;
    const std::string side = dir.File("a.id1");
    const Bytes block = Block("Title");
    WriteFile(side, block);
    ID3_Tag tag;
    tag.SetFileName(side.c_str());
    ASSERT_TRUE(tag.ReadV1());
    EXPECT_FALSE(tag.ExportV1(side.c_str()));
    // The same file under another spelling, so comparing the two names as text is not enough.
    // Since an export empties its target first, missing this would destroy the block.
    EXPECT_FALSE(tag.ExportV1((dir.Path() + "/./a.id1").c_str()));
    EXPECT_EQ(ReadFile(side), block);
}

// ---------------------------------------------------------------- fields

TEST(ID3v1Fields, SettersClipToTheirFieldAndZeroTheRest)
{
    using Setter = void (ID3_Tag::*)(const char*);
    using Getter = char* (ID3_Tag::*)() const;
    // Pointers to members let one loop run the same checks on all four fields; `at` and `width`
    // give the field's place in the block.
    const struct {
        const char* what;
        Setter set;
        Getter get;
        int at, width;
    } fields[] = {
        {"title", &ID3_Tag::SetV1Title, &ID3_Tag::GetV1Title, 3, 30},
        {"artist", &ID3_Tag::SetV1Artist, &ID3_Tag::GetV1Artist, 33, 30},
        {"album", &ID3_Tag::SetV1Album, &ID3_Tag::GetV1Album, 63, 30},
        {"year", &ID3_Tag::SetV1Year, &ID3_Tag::GetV1Year, 93, 4},
    };
    // All forty characters differ, so a copy that starts or ends at the wrong place cannot pass by
    // chance.
    const std::string forty = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
    for (const auto& f : fields) {
        SCOPED_TRACE(f.what);
        ID3_Tag tag;
        // Fills bytes 3 to 126, which spares TAG at the front and the genre at 127. A setter that
        // writes outside its field replaces a '#' and fails the comparison.
        std::memset(tag.V1Block + 3, '#', 124);  // neighbours that must survive
        const Bytes before = InMemory(tag);

        (tag.*f.set)(forty.c_str());
        // The text is cut without a terminator: thirty characters for a title, "0123" for the
        // year.
        EXPECT_EQ(Take((tag.*f.get)()), forty.substr(0, f.width));
        Bytes expected = before;
        std::memcpy(expected.data() + f.at, forty.data(), f.width);
        EXPECT_EQ(InMemory(tag), expected);

        (tag.*f.set)("ab");
        EXPECT_EQ(Take((tag.*f.get)()), "ab");
        // The whole field is zeroed before "ab" goes in, since the setter must leave nothing of
        // the longer text behind the new one.
        std::memset(expected.data() + f.at, 0, f.width);
        std::memcpy(expected.data() + f.at, "ab", 2);
        EXPECT_EQ(InMemory(tag), expected);
    }
}

TEST(ID3v1Fields, TrackAndLongCommentEndTheSameInEitherOrder)
{
    const std::string forty = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
    ID3_Tag trackFirst, commentFirst;
    // With the track set first, SetV1Comment must notice it and stop after 28 characters. In the
    // other order SetV1Track must overwrite bytes 125 and 126, which hold the last two characters
    // of the comment.
    trackFirst.SetV1Track(5);
    trackFirst.SetV1Comment(forty.c_str());
    commentFirst.SetV1Comment(forty.c_str());
    EXPECT_EQ(Take(commentFirst.GetV1Comment()), forty.substr(0, 30));
    commentFirst.SetV1Track(5);

    for (ID3_Tag* tag : {&trackFirst, &commentFirst}) {
        EXPECT_EQ(InMemory(*tag), Block("", "", "", "", forty, 5));
        EXPECT_EQ(Take(tag->GetV1Comment()), forty.substr(0, 28));
        EXPECT_EQ(tag->V1Block[125], 0);
        EXPECT_EQ(tag->GetV1Track(), 5);
    }
}

TEST(ID3v1Fields, TrackZeroChangesNothingAndTheTrackByteIsReadRaw)
{
    ID3_Tag tag;
    tag.SetV1Track(5);
    // Zero is ignored, not stored, so it cannot be used to remove a track; ClearV1 below does
    // that.
    tag.SetV1Track(0);
    EXPECT_EQ(tag.GetV1Track(), 5);
    EXPECT_EQ(tag.V1Block[125], 0);
    tag.ClearV1();
    EXPECT_EQ(tag.GetV1Track(), 0);

    // A 30-byte comment's last byte is what the track getter reports.
    tag.SetV1Comment(std::string(30, 'c').c_str());
    // The last of thirty characters lies at 97 + 29 = 126. The getter does not ask whether byte
    // 125 is zero, so it returns 'c' (99) for a block without a track.
    EXPECT_EQ(tag.GetV1Track(), 'c');

    // A number outside the genre table is stored as given and has an empty name.
    tag.SetV1Genre(200);
    EXPECT_EQ(tag.V1Block[127], 200);
    EXPECT_EQ(Take(tag.GetV1GenreName()), "");
}

TEST(ID3v1Fields, TrimTurnsTrailingSpacesIntoNuls)
{
    // Text ends at the first NUL, and only the spaces directly before that end, or before the end
    // of the field, are cleared. In the ID3v1.1 case the text is 28 bytes wide and the last two
    // bytes, the zero and track 7, must stay. Strings with a NUL inside are built with an explicit
    // length, as they would otherwise stop at it.
    const struct {
        const char* what;
        int at, width;
        std::string before, after;  // the whole field
    } cases[] = {
        {"title of 3 letters and 27 spaces", 3, 30, "abc" + std::string(27, ' '), "abc" + std::string(27, '\0')},
        {"year of 2 digits and 2 spaces", 93, 4, "19  ", std::string("19\0\0", 4)},
        {"spaces inside stay", 33, 30, "a b  c" + std::string(24, ' '), "a b  c" + std::string(24, '\0')},
        {"all spaces", 63, 30, std::string(30, ' '), std::string(30, '\0')},
        {"bytes after the first NUL are not text", 3, 30, std::string("abc\0 x ", 7) + std::string(23, ' '),
         std::string("abc\0 x ", 7) + std::string(23, ' ')},
        {"full comment", 97, 30, "x" + std::string(29, ' '), "x" + std::string(29, '\0')},
        {"ID3v1.1 comment keeps its track", 97, 30, "hi" + std::string(26, ' ') + std::string("\0\x07", 2),
         "hi" + std::string(26, '\0') + std::string("\0\x07", 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ID3_Tag tag;
        std::memcpy(tag.V1Block + c.at, c.before.data(), c.width);
        // Copied after the field is filled, so the rest of the block must come through the trim
        // unchanged.
        Bytes expected = InMemory(tag);
        std::memcpy(expected.data() + c.at, c.after.data(), c.width);
        tag.TrimV1Fields();
        EXPECT_EQ(InMemory(tag), expected);
    }
}

// ---------------------------------------------------------------- genres

TEST(Genres, NameToNumberIgnoresOnlyTheCaseOfAsciiLetters)
{
    // The whole name has to match: a blank at either end, a shortened name or an empty one gives
    // NoGenre, just as an unknown name does.
    const struct {
        const char* name;
        unsigned char genre;
    } cases[] = {
        {"Blues", 0},        {"Rock", 17},       {"rock", 17},          {"ROCK", 17},       {"hip-HOP", 7},
        {"Rock & Roll", 78}, {"Negerpunk", 133}, {"synthpop", 147},     {"Rock ", NoGenre}, {" Rock", NoGenre},
        {"Roc", NoGenre},    {"", NoGenre},      {"Chiptune", NoGenre},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ID3_Tag::GenreIndex(c.name), c.genre);
    }
}

TEST(Genres, NumberToNameCoversTheTableAndNothingBeyond)
{
    // 147 is the last row and 148 the first number beyond it. Past the table the getter must
    // return an empty string and not a null pointer, which Take could not turn into a string.
    const struct {
        int genre;
        const char* name;
    } cases[] = {
        {0, "Blues"},      {17, "Rock"}, {132, "BritPop"}, {133, "Negerpunk"}, {134, "Polsk Punk"},
        {147, "Synthpop"}, {148, ""},    {254, ""},        {255, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.genre);
        ID3_Tag tag;
        tag.SetV1Genre(static_cast<uint8_t>(c.genre));
        EXPECT_EQ(Take(tag.GetV1GenreName()), c.name);
    }
}

TEST(Genres, EveryRowIsATerminatedNameThatMapsBackToItsNumber)
{
    for (int i = 0; i < GenreCount; ++i) {
        SCOPED_TRACE(i);
        // The search stops at the row's size, so a name without a terminator cannot run on into
        // the next row.
        const size_t length = strnlen(GenreTable[i], sizeof GenreTable[i]);
        EXPECT_GT(length, 0u);
        EXPECT_LE(length, 16u);
        // Two rows with the same name, or names differing only in ASCII case, could not both map
        // back to their own number, so this also proves that the names are distinct.
        EXPECT_EQ(ID3_Tag::GenreIndex(GenreTable[i]), i);
    }
}
