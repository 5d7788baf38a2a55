// ID3_Tag: one MP3 file's tags and audio properties.
//
// One object stands for one file at a time. Callers work in the order
// Reset, SetFileName, read, change, write, CloseFile. The engine never throws
// and never shows a message: operations that can fail return a bool. Every
// getter that returns text returns a new[] array the caller releases with
// delete[]; every setter copies its argument.
#ifndef QUILLIN_ID3_TAG_H
#define QUILLIN_ID3_TAG_H

#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace crt {
class ReplaceBatch;
}
struct HeldFileBytes;

// ---------------------------------------------------------------- tables

// 148 ID3v1 genre names in 20-byte NUL-padded rows; the row is the genre number.
constexpr int GenreCount = 148;
extern const char GenreTable[GenreCount][20];
// Genre byte meaning "no genre".
constexpr unsigned char NoGenre = 255;
// The ID3v1 block's length, "TAG" and all, at the very end of the file.
constexpr int32_t V1BlockSize = 128;

// The 92 known ID3v2 frame ids, in slot order (which is also the write order).
constexpr int FrameSlotCount = 92;
extern const char FrameIdTable[FrameSlotCount][5];
// FrameIndex result for an id that is not in FrameIdTable.
constexpr unsigned char NoFrameIndex = 255;

// MPEG audio tables: sample rate in Hz by [VersionId][SampleRateIndex],
// bit rate in kbit/s by [BitrateIndex][VersionId * 3 + Layer].
extern const int32_t SampleRateTable[4][4];
extern const int32_t BitrateTable[16][13];
extern const char MpegVersionNames[4][10];
extern const char MpegLayerNames[4][10];
extern const char ChannelModeNames[4][15];
extern const char EmphasisNames[4][15];

// ---------------------------------------------------------------- records

// The first audio frame's header: the raw bytes and their decoded fields.
struct MpegHeaderInfo {
    unsigned char RawHeader[4];
    uint8_t VersionId;
    uint8_t Layer;
    uint8_t ProtectionBit;
    uint8_t BitrateIndex;
    uint8_t SampleRateIndex;
    uint8_t PaddingBit;
    uint8_t PrivateBit;
    uint8_t ChannelMode;
    uint8_t ModeExtension;
    uint8_t CopyrightBit;
    uint8_t OriginalBit;
    uint8_t EmphasisCode;
};

// The ID3v2 extended header, held as bytes: the 5 lead bytes (size field and
// the byte after it) and the rest. Size is the whole length, 0 when none.
struct ExtHeaderRecord {
    int32_t Size;
    unsigned char LeadBytes[5];
    unsigned char* Body;  // Size - 5 bytes, owned when ID3_Tag::ExtHeaderOwned
};

// ---------------------------------------------------------------- the frames of the tag

// One frame of the tag, held raw: the 10-byte header in the form it is
// written back in (the id, the size field in the form of the tag's version,
// the two flag bytes) and the body byte for byte. Slot names the slot that
// indexes it; NoFrameIndex marks a frame no slot names (a later one of an
// id a slot already holds, an id outside the table).
struct TagFrame {
    unsigned char Slot;
    unsigned char Header[10];
    std::vector<unsigned char> Body;
};

// The index entry of one known ID3v2 frame id: where in ID3_Tag::FrameOrder
// the frame of the id is, NoFrame when the tag has none.
struct FrameSlot {
    static constexpr int32_t NoFrame = -1;
    int32_t Frame = NoFrame;
};

// ---------------------------------------------------------------- the tag object

class ID3_Tag {
public:
    ID3_Tag();
    ~ID3_Tag();
    ID3_Tag(const ID3_Tag&) = delete;
    ID3_Tag& operator=(const ID3_Tag&) = delete;

    // ---- object, file access and life cycle
    void Reset();
    void ClearTags();
    void SetFileName(const char* path);
    bool OpenRead();
    bool OpenReadWrite();
    void CloseFile();
    int32_t GetFileHandle() const;
    int32_t GetFileLength() const;
    void RefreshFileLength();
    // The file's last-write time (seconds since the epoch) as the last
    // successful open measured it; -1 before one, after Reset, or when the
    // last open failed.
    int64_t GetFileModified() const;
    int32_t ClearReadOnly();
    void RestoreAttributes(int32_t saved);

    // ---- ID3v1 block
    void ClearV1();
    bool ReadV1();
    bool HasV1();
    bool ProbeV1();
    bool WriteV1();
    bool ExportV1(const char* path);
    bool DeleteV1();
    void TrimV1Fields();
    static unsigned char GenreIndex(const char* name);
    char* GetV1GenreName() const;

    void SetV1Title(const char* text);
    void SetV1Artist(const char* text);
    void SetV1Album(const char* text);
    void SetV1Year(const char* text);
    void SetV1Comment(const char* text);
    void SetV1Track(uint8_t track);
    void SetV1Genre(uint8_t genre);

    char* GetV1Title() const;
    char* GetV1Artist() const;
    char* GetV1Album() const;
    char* GetV1Comment() const;
    char* GetV1Year() const;
    uint8_t GetV1Track() const;
    // An ID3v1.1 track number: byte 125 is 0 and byte 126 is not.
    bool HasV1Track() const;
    // The genre byte as the block holds it, also a number outside the table.
    uint8_t GetV1Genre() const;
    // The widths of the text fields and of the year.
    static constexpr int V1TextWidth = 30;
    static constexpr int V1YearWidth = 4;

    // ---- MPEG audio header and play length
    void ClearMpegInfo();
    static void DecodeMpegHeader(MpegHeaderInfo* info);
    static bool IsValidMpegHeader(const unsigned char* buffer, int position);
    bool FindFirstAudioFrame();
    int32_t GetSyncOffset();
    char* GetMpegType();
    int32_t GetBitrate();
    int32_t GetSampleRate();
    int32_t GetAudioFrameSize();
    int32_t GetAudioFrameCount();
    int32_t GetMinutes();
    int32_t GetSeconds();
    char* GetLengthText();

    // ---- beyond the first header: the VBR header of the first frame, the
    //      first frame's own rate, and what one search found
    // The header an encoder may put in the first frame with the stream's
    // frame count: Xing (variable rate), Info (the same layout, constant
    // rate) or VBRI.
    enum class VbrHeader : uint8_t { None, Xing, Info, Vbri };
    VbrHeader GetVbrHeader();
    // The first frame's own rate in kbit/s; GetBitrate gives the stream's
    // average when a VBR header counts its frames.
    int32_t GetFrameBitrate();
    // A Xing or VBRI header whose average differs from the first frame's rate.
    bool IsVariableBitrate();
    // One search's result, kept while the handle it was made on stays open
    // (CloseFile forgets it), for the tag size and file length it was made for.
    struct AudioScanRecord {
        bool Valid = false;
        int32_t Start = 0;
        int32_t Length = 0;
        int32_t Offset = -1;
        unsigned char RawHeader[4] = {};
        VbrHeader Vbr = VbrHeader::None;
        uint32_t VbrFrames = 0;
        // The file's last 128 bytes were in a read: whether they begin "TAG".
        bool SawEnd = false;
        bool EndIsV1 = false;
        // Where the audio ends: before the ID3v1 block and the APE and
        // Lyrics3 tags in front of it or at the end of the file.
        int32_t AudioEnd = 0;
        // A free-format stream's frame length without its padding slot,
        // from the distance to the second frame's header; 0 otherwise.
        int32_t FreeFrameSize = 0;
    };
    AudioScanRecord AudioScan;

    // ---- ID3v2 reading: header, extended header and frame slots
    bool ReadV2();
    bool ReadTags();
    bool ReadV2Header();
    bool ReadV2Frames();
    bool HasV2();
    bool ProbeV2();
    void ClearV2();
    void FreeFrames();
    // The frame the slot of FrameIdTable[index] holds, or null when it holds
    // none (or one a setter emptied).
    const TagFrame* SlotFrame(unsigned char index) const;
    bool HasFrame(const char* id) const;
    // How many frames a write puts into the tag.
    size_t FrameCount() const;
    // Sets the frame of a table id to a whole body and these flags (none
    // for null), or empties it for an empty body, as the setters do. A body
    // that no 32-bit size field can describe is refused, leaving the frame
    // as it was rather than writing a tag whose sizes lie.
    void SetFrameBody(const char* id, const unsigned char flags[2], const unsigned char* body, size_t size);
    uint8_t GetV2Version() const;
    int32_t GetV2TagSize() const;
    static unsigned char FrameIndex(const char* id);

    static int32_t ReadBigEndian32(const unsigned char* bytes);
    static int32_t ReadSyncsafe32(const unsigned char* bytes);
    int32_t ReadFrameSize(const unsigned char* bytes) const;
    static unsigned char* EncodeBigEndian32(int32_t value);
    static unsigned char* EncodeSyncsafe32(int32_t value);
    unsigned char* EncodeFrameSize(int32_t value) const;
    void EncodeFrameSizes();

    // ---- ID3v2 writing: area rule, whole-file rewrite, write, export, delete
    int32_t NeededV2Size() const;
    int32_t FirstAreaSize();
    bool WriteV2();
    bool ExportV2(const char* path);
    bool DeleteV2();
    bool RewriteWithTagArea(int32_t areaSize);
    // False when the tag read holds bytes the engine cannot account for (and
    // so could not write back whole): WriteV2 and ExportV2 then refuse, and
    // GetV2Refusal says why, in words a message can show.
    bool CanWriteV2() const;
    const char* GetV2Refusal() const;

    // ---- why the last file operation failed
    // A failing open, read, write, export, rename or delete records its
    // cause: the errno of the system call that failed (0 when the cause is
    // not a system call's) and, where errno alone would mislead, a text in
    // words a message can show ("the file was changed by another program").
    // A successful operation leaves the last failure as it is; Reset and
    // ClearFailure forget it. GetFailureText gives the recorded text, else
    // strerror of the recorded errno, else "".
    int GetFailureErrno() const;
    const char* GetFailureText() const;
    void ClearFailure();
    void NoteFailure(int errnoValue, const char* text = nullptr);

    // ---- ID3v2 text frames
    void SetFrame(const char* id, const unsigned char flags[2], const char* text, int prefixLength,
                  const unsigned char* prefix);
    void SetV2Title(const char* text);
    void SetV2Artist(const char* text);
    void SetV2Album(const char* text);
    void SetV2Comment(const char* text);
    void SetV2TrackNumber(int track);
    void SetV2Track(const char* text);
    void SetV2Year(const char* text);
    void SetV2Genre(const char* text);
    void SetV2Composer(const char* text);
    void SetV2OrgArtist(const char* text);
    void SetV2Copyright(const char* text);
    void SetV2EncodedBy(const char* text);
    void SetV2Url(const char* text);

    char* ExtractFrameText(const char* id, int skip, bool hasDescription) const;
    char* GetTextFrame(const char* id) const;
    char* GetV2Title() const;
    char* GetV2Artist() const;
    char* GetV2Album() const;
    char* GetV2Comment() const;
    char* GetV2Track() const;
    char* GetV2Year() const;
    char* GetV2Genre() const;
    char* GetV2Composer() const;
    char* GetV2OrgArtist() const;
    char* GetV2Copyright() const;
    char* GetV2EncodedBy() const;
    char* GetV2Url() const;
    static char* WideToNarrow(const unsigned char* text, int byteCount, bool markExpected);

    // ==== full text of the ID3v2 panel frames, in UTF-8
    // The getters and setters above pass bytes (UTF-16 narrowed, 8-bit text
    // as stored); these pass every character. A getter decodes its frame in
    // full from the encoding byte (COMM and WXXX after their description); a
    // setter writes ISO-8859-1 when that holds the text, else UTF-16 with a
    // byte-order mark in a version-3 tag and UTF-8 in a version-4 tag. An
    // empty text removes the frame, as above.
    enum class PanelField {
        Title,
        Artist,
        Album,
        Year,
        Comment,
        Track,
        Genre,
        Composer,
        OrgArtist,
        Copyright,
        Url,
        EncodedBy
    };
    static constexpr int PanelFieldCount = 12;
    // The frame of each panel field, in the order of PanelField, which is
    // the order the panel shows them in. Id is the field's frame (the
    // year's TYER gives way to TDRC where V2YearFrameId says so); Lead, what
    // precedes the text: the encoding byte, then a comment's language and
    // description, or a link's description; Encoding, how the full-text
    // setter encodes the text: as V2EncodingFor says, or, for the address
    // of a link, ISO-8859-1 with percent escapes in every version. The byte
    // setters write every lead in ISO-8859-1.
    enum class PanelLead : uint8_t { Encoding, LanguageAndDescription, Description };
    enum class PanelEncoding : uint8_t { ByVersion, Latin1Address };
    struct PanelFrame {
        PanelField Field;
        const char* Id;
        PanelLead Lead;
        PanelEncoding Encoding;
    };
    static const PanelFrame PanelFrames[PanelFieldCount];
    char* GetV2FullText(PanelField field) const;
    void SetV2FullText(PanelField field, const char* text);
    // The encoding byte a panel text is written with in this tag.
    unsigned char V2EncodingFor(const char* text) const;
    // Where the year lives: TYER, except in a tag without one whose date is
    // TDRC (a version-4 tag, or one of another version that holds a TDRC).
    // A year set into a version-4 tag goes into TDRC (and into a TYER the
    // tag has as well, which is what it shows), into another tag where it
    // was read from. The
    // full text of the year is the first four characters of a TDRC, and a
    // year of four digits set into it keeps the month and day after them.
    const char* V2YearFrameId() const;
    // ==== end full text

    // ---- state, in declaration order; the windows read and write it directly
    char FileName[PATH_MAX];  // every path the system can open, with its NUL
    bool IsOpen;
    int32_t FileHandle;
    bool V1Present;
    bool V2Present;
    bool V1Loaded;
    bool V2HeaderLoaded;
    bool ExtHeaderOwned;
    bool ExtHeaderFlag;
    bool FooterFlag;
    uint8_t V2Version;
    int32_t V2TagSize;
    int32_t FileLength;
    int64_t FileModified;  // see GetFileModified
    int32_t SyncOffset;
    MpegHeaderInfo* MpegHeader;
    unsigned char* V1Block;   // 128 bytes, always beginning "TAG"
    unsigned char* V2Header;  // 10 bytes
    ExtHeaderRecord* ExtHeader;
    // Frames[i] tells where in FrameOrder the frame of FrameIdTable[i] is.
    FrameSlot Frames[FrameSlotCount];
    unsigned char* V2Footer;  // 10 bytes
    // Every frame of the tag, in the order a write lays them out: the
    // FramesRead frames the last read found, in file order, then the frames
    // set since, in slot order. A frame a setter empties keeps its place
    // without a body, so that set again it goes back there; a write leaves
    // it out. Only ID3v2Frames.cpp changes the list and the index.
    std::vector<TagFrame> FrameOrder;
    size_t FramesRead;
    const char* V2Refusal;              // null while the tag can be written back whole
    std::vector<unsigned char> V2Area;  // the tag area between header and frame reads
    int64_t V2AreaFileLength;           // the file's length when V2Area was read
    int FailureErrno;                   // see GetFailureErrno
    std::string FailureText;            // empty when errno says it all
    // What the last read of the tag area saw, for the check that nobody has
    // changed the file between a save's read and its write: the number of
    // bytes read from offset 0 and a digest of them, taken while
    // V2AreaFileLength is 0 or more.
    int32_t V2ReadBytes;
    uint64_t V2ReadDigest;
    void NoteV2AreaRead(const unsigned char* bytes, size_t count);
    static uint64_t AreaDigest(const unsigned char* bytes, size_t count);
    // A batch of the file layer (null: none) that takes the writes of a
    // command over many files: a rewrite is prepared and left to the batch
    // to put in place (the write returns true once the copy is complete and
    // sealed; the file changes at the batch's Commit), and an in-place write
    // leaves its flush to it. Reset leaves it as it is.
    crt::ReplaceBatch* Batch;
    // The file's head and tail as ReadTags read them, for the reads that
    // follow on the same handle (see HeldBytes.h); null until first used.
    std::unique_ptr<HeldFileBytes> Held;
    // Commits the batch first when it holds a replacement of this file, so
    // that a write works on the file as it will be (see ID3_Tag.cpp).
    void SettleBatch();
    // Flushes an in-place write through the open handle, or leaves that to
    // the batch: 0 on success, -1 with errno set.
    int FlushWritten();
    // Writes `count` bytes at `at` through the open handle and puts them on
    // disk (FlushWritten). A write that fails leaves the file as it was: with
    // `overwrite` the bytes there get their old content back, else (an
    // append) the file is cut back to FileLength. Otherwise the part written
    // would stay, and the next save would build on it. Notes the cause.
    bool WriteFlushedOrUndone(const unsigned char* bytes, int32_t count, int64_t at, bool overwrite);
    // Whether the batch holds a replacement of this file not yet in place.
    bool ReplacementPending() const;

private:
    // Opens a side file for an export, created or emptied, and returns its
    // handle, or -1 with the cause noted; never through a symbolic link, never
    // anything but a regular file, never the file this object reads from.
    int CreateSideFile(const char* path);
    // Writes `count` bytes (none when `bytes` is null: the export has failed
    // and noted why) into a side file CreateSideFile made, and closes it;
    // true when every byte is written and the file closed.
    bool FinishSideFile(int side, const unsigned char* bytes, int32_t count);
};

#endif
