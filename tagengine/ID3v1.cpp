// The ID3v1 block: the 128 bytes at the end of the file, with the ID3v1.1
// track byte.
#include "ID3_Tag.h"

#include "FileIO.h"
#include "HeldBytes.h"

#include <cerrno>
#include <cstring>

namespace {

constexpr int BlockSize = V1BlockSize;
constexpr int TitleAt = 3, ArtistAt = 33, AlbumAt = 63, YearAt = 93, CommentAt = 97;
constexpr int TextWidth = ID3_Tag::V1TextWidth, YearWidth = ID3_Tag::V1YearWidth;
constexpr int MarkerAt = 125, TrackAt = 126, GenreAt = 127;

// Looks at three bytes only, which lets ProbeV1 pass a buffer of just that size.
bool StartsWithTag(const unsigned char* bytes)
{
    return bytes[0] == 'T' && bytes[1] == 'A' && bytes[2] == 'G';
}

// Bytes of a field's text: up to its first NUL, at most its width.
int FieldLength(const unsigned char* field, int width)
{
    int n = 0;
    while (n < width && field[n] != 0)
        ++n;
    return n;
}

// Clearing the whole width first keeps the tail of a longer old text from showing behind a shorter
// new one. Null text leaves the field empty, and text that fills the width is stored without a
// terminating NUL.
void PutField(unsigned char* field, int width, const char* text)
{
    std::memset(field, 0, static_cast<size_t>(width));
    if (!text)
        return;
    for (int i = 0; i < width && text[i] != '\0'; ++i)
        field[i] = static_cast<unsigned char>(text[i]);
}

// The caller owns the array and frees it with delete[]. The extra zeroed byte terminates a field
// that uses its full width.
char* GetField(const unsigned char* field, int width)
{
    char* result = new char[width + 1]();
    std::memcpy(result, field, static_cast<size_t>(FieldLength(field, width)));
    return result;
}

char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameIgnoringAsciiCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b) {
        if (LowerAscii(*a) != LowerAscii(*b))
            return false;
    }
    // Equal only when both strings ended together: "Rock" against "Rock & Roll" leaves the loop
    // with NUL against a space.
    return *a == *b;
}

}  // namespace

void ID3_Tag::ClearV1()
{
    std::memset(V1Block, 0, BlockSize);
    std::memcpy(V1Block, "TAG", 3);
    // Zero would be a valid index into the genre table, so the cleared block needs an explicit
    // "none".
    V1Block[GenreAt] = NoGenre;
    V1Present = false;
    V1Loaded = false;
}

bool ID3_Tag::ReadV1()
{
    // Read on its own, the block comes from the file as it is now.
    heldbytes::Forget(*this);
    return tagread::V1Block(*this);
}

bool tagread::V1Block(ID3_Tag& tag)
{
    tag.ClearV1();
    if (!tag.IsOpen)
        tag.OpenRead();
    if (tag.IsOpen && tag.FileLength >= BlockSize &&
        heldbytes::ReadAt(tag, tag.V1Block, BlockSize, tag.FileLength - BlockSize) == BlockSize &&
        StartsWithTag(tag.V1Block)) {
        tag.V1Present = true;
        tag.V1Loaded = true;
    } else {
        tag.ClearV1();
    }
    return tag.IsOpen;
}

bool ID3_Tag::HasV1()
{
    if (V1Loaded)
        return V1Present;
    return ProbeV1();
}

bool ID3_Tag::ProbeV1()
{
    V1Present = false;
    if (!IsOpen)
        OpenRead();
    if (!IsOpen || FileLength < BlockSize)
        return false;
    // The first-frame search may have read the file's end on this handle
    // already (a short file, or audio that starts late).
    if (AudioScan.Valid && AudioScan.SawEnd && AudioScan.Length == FileLength) {
        // The scan's answer counts only while its length equals FileLength; otherwise the file
        // itself is read below.
        V1Present = AudioScan.EndIsV1;
        return V1Present;
    }
    // A read at the offset leaves the handle's position where it was.
    unsigned char id[3];
    V1Present = crt::ReadAt(FileHandle, id, 3, FileLength - BlockSize) == 3 && StartsWithTag(id);
    return V1Present;
}

namespace {

// The object's own change of the file's length (from `before`) is no sign
// that another program changed the file since the tag area was read.
void KeepReadLength(ID3_Tag& tag, int64_t before)
{
    if (tag.V2AreaFileLength >= 0 && tag.V2AreaFileLength == before)
        tag.V2AreaFileLength = tag.FileLength;
}

}  // namespace

bool ID3_Tag::WriteV1()
{
    SettleBatch();
    const int32_t saved = ClearReadOnly();
    bool ok = false;
    if (OpenReadWrite()) {
        const int64_t before = FileLength;
        const bool overwrite = HasV1();
        const int64_t at = overwrite ? FileLength - BlockSize : FileLength;
        ok = WriteFlushedOrUndone(V1Block, BlockSize, at, overwrite);
        RefreshFileLength();
        if (ok)
            KeepReadLength(*this, before);
        CloseFile();
    }
    RestoreAttributes(saved);
    return ok;
}

bool ID3_Tag::ExportV1(const char* path)
{
    const int side = CreateSideFile(path);
    if (side < 0)
        return false;
    if (!HasV1()) {
        NoteFailure(0, "the file has no ID3v1 tag");
        return FinishSideFile(side, nullptr, 0);
    }
    return FinishSideFile(side, V1Block, BlockSize);
}

bool ID3_Tag::DeleteV1()
{
    if (!HasV1())
        return true;
    SettleBatch();
    const int32_t saved = ClearReadOnly();
    bool ok = false;
    if (OpenReadWrite()) {
        // The block is cut only when it is still there: the answer above may
        // come from memory, and cutting a file without a block would take
        // 128 bytes of its audio.
        const int64_t before = FileLength;
        if (!ProbeV1()) {
            ok = true;
            ClearV1();
        } else if (crt::ChangeSize(FileHandle, FileLength - BlockSize) == 0 && FlushWritten() == 0) {
            ok = true;
            ClearV1();
        } else {
            NoteFailure(errno);
        }
        RefreshFileLength();
        if (ok)
            KeepReadLength(*this, before);
    } else {
        NoteFailure(errno);
    }
    CloseFile();
    RestoreAttributes(saved);
    return ok;
}

void ID3_Tag::TrimV1Fields()
{
    struct Field {
        int at, width;
    };
    static const Field fields[] = {
        {TitleAt, TextWidth}, {ArtistAt, TextWidth}, {AlbumAt, TextWidth}, {YearAt, YearWidth}, {CommentAt, TextWidth}};
    for (const Field& f : fields) {
        unsigned char* field = V1Block + f.at;
        for (int i = FieldLength(field, f.width) - 1; i >= 0; --i) {
            if (field[i] != ' ' && field[i] != 0)
                break;
            field[i] = 0;
        }
    }
}

unsigned char ID3_Tag::GenreIndex(const char* name)
{
    if (!name || !*name)
        return NoGenre;
    for (int i = 0; i < GenreCount; ++i) {
        if (SameIgnoringAsciiCase(name, GenreTable[i]))
            return static_cast<unsigned char>(i);
    }
    return NoGenre;
}

char* ID3_Tag::GetV1GenreName() const
{
    char* result = new char[21]();
    const unsigned char genre = V1Block[GenreAt];
    // An index beyond the table gives an empty string; the 21st byte terminates a name of 20
    // characters.
    if (genre < GenreCount)
        std::memcpy(result, GenreTable[genre], 20);
    return result;
}

void ID3_Tag::SetV1Title(const char* text)
{
    PutField(V1Block + TitleAt, TextWidth, text);
}
void ID3_Tag::SetV1Artist(const char* text)
{
    PutField(V1Block + ArtistAt, TextWidth, text);
}
void ID3_Tag::SetV1Album(const char* text)
{
    PutField(V1Block + AlbumAt, TextWidth, text);
}
void ID3_Tag::SetV1Year(const char* text)
{
    PutField(V1Block + YearAt, YearWidth, text);
}

void ID3_Tag::SetV1Comment(const char* text)
{
    // With a track number in byte 126 the comment keeps bytes 125 and 126 free.
    PutField(V1Block + CommentAt, V1Block[TrackAt] != 0 ? 28 : TextWidth, text);
}

void ID3_Tag::SetV1Track(uint8_t track)
{
    if (track == 0)
        return;
    // The zero marker ends the comment after 28 characters, so GetV1Comment does not return the
    // track byte as text. A 30-character comment set earlier loses its last two here.
    V1Block[MarkerAt] = 0;
    V1Block[TrackAt] = track;
}

void ID3_Tag::SetV1Genre(uint8_t genre)
{
    V1Block[GenreAt] = genre;
}

char* ID3_Tag::GetV1Title() const
{
    return GetField(V1Block + TitleAt, TextWidth);
}
char* ID3_Tag::GetV1Artist() const
{
    return GetField(V1Block + ArtistAt, TextWidth);
}
char* ID3_Tag::GetV1Album() const
{
    return GetField(V1Block + AlbumAt, TextWidth);
}
char* ID3_Tag::GetV1Comment() const
{
    return GetField(V1Block + CommentAt, TextWidth);
}
char* ID3_Tag::GetV1Year() const
{
    return GetField(V1Block + YearAt, YearWidth);
}
uint8_t ID3_Tag::GetV1Track() const
{
    return V1Block[TrackAt];
}
bool ID3_Tag::HasV1Track() const
{
    return V1Block[MarkerAt] == 0 && V1Block[TrackAt] != 0;
}
uint8_t ID3_Tag::GetV1Genre() const
{
    return V1Block[GenreAt];
}
