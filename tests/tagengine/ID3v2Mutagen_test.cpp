// Tags as Debian's encoders and python3-mutagen write them, saved with a new
// title and read back by mutagen: every other frame is what mutagen saw
// before, and the bytes behind the tag are untouched. Skipped, with a message,
// where mutagen or an encoder is missing.
#include "ID3_Tag.h"
#include "TestFiles.h"

#include <array>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Writes the shapes players and library managers leave, and prints a tag as
// mutagen sees it, one frame a line, sorted.
const char* const Helper = R"PY(
import sys
from mutagen.id3 import (ID3, TIT2, TPE1, TALB, TRCK, TCON, TXXX, COMM, APIC, PRIV, POPM, UFID, GEOB,
                         USLT, WXXX, TCMP, TSO2, PCST, TYER, TDRC, TPE2)

def shapes(path, version, variant):
    t = ID3()
    enc = 1 if variant == "utf16" else 0
    t.add(TIT2(encoding=enc, text=["Old Title"]))
    t.add(TPE1(encoding=enc, text=["Caf\u00e9 Artist" if enc else "Artist"]))
    t.add(TALB(encoding=0, text=["Album"]))
    t.add(TRCK(encoding=0, text=["3/12"]))
    t.add(TCON(encoding=0, text=["Rock"]))
    t.add(TYER(encoding=0, text=["2001"]) if version == 3 else TDRC(encoding=0, text=["2001-05-06"]))
    for key, value in (("replaygain_track_gain", "-6.50 dB"), ("replaygain_track_peak", "0.988"),
                       ("MusicBrainz Album Id", "0a1b2c3d"), ("CATALOGNUMBER", "X-1")):
        t.add(TXXX(encoding=enc, desc=key, text=[value]))
    t.add(COMM(encoding=enc, lang="eng", desc="", text=["Mine"]))
    t.add(COMM(encoding=0, lang="eng", desc="iTunNORM", text=[" 0000031C 00000328 0000205E"]))
    t.add(COMM(encoding=0, lang="deu", desc="Notiz", text=["Meins"]))
    t.add(APIC(encoding=0, mime="image/png", type=3, desc="front", data=b"\x89PNG\r\n\x1a\n" + bytes(range(256))))
    t.add(APIC(encoding=0, mime="image/jpeg", type=4, desc="back", data=b"\xff\xd8\xff\xe0" + bytes(300)))
    t.add(PRIV(owner="WM/MediaClassPrimaryID", data=bytes(range(16))))
    t.add(PRIV(owner="WM/WMCollectionID", data=bytes(16)))
    t.add(POPM(email="a@example.org", rating=196, count=7))
    t.add(POPM(email="Windows Media Player 9 Series", rating=255))
    t.add(UFID(owner="http://musicbrainz.org", data=b"0a1b2c3d-0000"))
    t.add(GEOB(encoding=0, mime="text/plain", filename="a.txt", desc="notes", data=b"hello"))
    t.add(USLT(encoding=enc, lang="eng", desc="", text="la la la"))
    t.add(WXXX(encoding=0, desc="", url="http://mine.example"))
    t.add(WXXX(encoding=0, desc="shop", url="http://shop.example"))
    t.add(TCMP(encoding=0, text=["1"]))
    t.add(TSO2(encoding=0, text=["Artist, The"]))
    t.add(TPE2(encoding=0, text=["Band"]))
    t.save(path, v2_version=version, v1=0, padding=lambda info: 200 if variant == "padded" else 0)

def dump(path):
    t = ID3(path)
    for key in sorted(t.keys()):
        print(key, repr(t[key]))

if sys.argv[1] == "write":
    shapes(sys.argv[2], int(sys.argv[3]), sys.argv[4])
else:
    dump(sys.argv[2])
)PY";

// The command goes through the shell, and only its standard output comes back; error output is
// caught only if the command itself redirects it. When popen fails, the result is empty and
// `status` is left alone, so a caller that wants failure noticed must preset it.
std::string Capture(const std::string& command, int* status = nullptr)
{
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return out;
    std::array<char, 4096> buffer;
    size_t n;
    // The length goes to append explicitly, so zero bytes in the output survive. The pipe is
    // drained before pclose, which waits for the child; a child blocked on a full pipe would
    // otherwise never finish normally.
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        out.append(buffer.data(), n);
    const int rc = ::pclose(pipe);
    if (status)
        *status = rc;
    return out;
}

// True only for exit status 0. A missing program counts as failure too, since the shell itself
// then exits with a nonzero status, and that is how the tests find out which tools are installed.
bool Works(const std::string& command)
{
    // Starting from -1 makes a failed popen, which leaves the variable alone, read as failure.
    int status = -1;
    Capture(command + " >/dev/null 2>&1", &status);
    return status == 0;
}

// Debian's python first: the one on PATH may lack mutagen.
std::string MutagenPython()
{
    for (const char* python : {"/usr/bin/python3", "python3"}) {
        // Importing the module is the test, not merely starting the interpreter, because a python3
        // without mutagen would fail only later, in the middle of a test.
        if (Works(std::string(python) + " -c 'import mutagen.id3'"))
            return python;
    }
    // Empty means no candidate could import mutagen; SetUp turns that into a skip.
    return std::string();
}

// Single quotes keep spaces and shell characters in the path literal. A path that itself holds a
// single quote would end the quoting early, so the names given here must have none.
std::string Quoted(const std::string& path)
{
    return "'" + path + "'";
}

// Splits a dump into its title line and the rest, so that two dumps can be compared with the one
// intended change left out. `title` stays untouched when there is no TIT2 line, and takes the last
// one if there are several.
std::string WithoutTitle(const std::string& dump, std::string* title)
{
    std::istringstream in(dump);
    std::string line;
    std::string rest;
    while (std::getline(in, line)) {
        // With start position 0, rfind can match only at the beginning of the line, so a TIT2
        // inside another frame's text is not mistaken for the title.
        if (line.rfind("TIT2 ", 0) == 0)
            *title = line;
        else
            rest += line + "\n";
    }
    return rest;
}

// Holds a scratch directory, the interpreter and the helper script for each test. The tests build
// an mp3 file there and hand it to SaveTitleAndCompare, which does the common work of dumping,
// saving, dumping again and comparing.
class MutagenTest : public testing::Test {
protected:
    ScratchDir dir;
    std::string python;
    // Member initialisers run in order of declaration, so `dir` has to stay above this line.
    std::string helper = dir.File("helper.py");

    void SetUp() override
    {
        // A skip raised in SetUp keeps the test body from running, so the tests can rely on
        // `python` being usable.
        python = MutagenPython();
        if (python.empty())
            GTEST_SKIP() << "python3-mutagen is not installed (no python3 can import mutagen)";
        // The temporary stream is closed at the end of this statement, which puts the whole script
        // on disk before any python process opens it.
        std::ofstream(helper) << Helper;
    }

    std::string Dump(const std::string& path)
    {
        // Error output is merged in, so a Python traceback becomes part of the returned text. The
        // exit status is not looked at; callers search the text for "Error" instead.
        return Capture(python + " " + Quoted(helper) + " dump " + Quoted(path) + " 2>&1");
    }

    // Saves a new title into `path` and checks the file with mutagen.
    void SaveTitleAndCompare(const std::string& path)
    {
        // A failed ASSERT returns from this helper only, and the calling test goes on with its
        // next file. The trace tells which file a failure belongs to.
        SCOPED_TRACE(path);
        std::string oldTitle;
        const std::string before = WithoutTitle(Dump(path), &oldTitle);
        // Without this, a tag with no frames besides the title would make the later comparison
        // pass on two empty strings.
        ASSERT_FALSE(before.empty());
        ASSERT_EQ(before.find("Error"), std::string::npos) << before;
        // Both the dump and the bytes must be taken before the save, which rewrites this same
        // file.
        const Bytes original = ReadFile(path);

        ID3_Tag tag;
        tag.Reset();
        tag.SetFileName(path.c_str());
        ASSERT_TRUE(tag.ReadTags());
        ASSERT_TRUE(tag.HasV2());
        ASSERT_TRUE(tag.CanWriteV2()) << tag.GetV2Refusal();
        // Taken before the save, while it still describes the old tag. It counts the tag header as
        // well, so in `original` the bytes from this offset on are what lies behind the tag.
        const auto oldArea = static_cast<size_t>(tag.GetV2TagSize());
        tag.SetV2Title("Saved Title");
        ASSERT_TRUE(tag.WriteV2());
        // The handle is closed before python and ReadFile open the file again.
        tag.CloseFile();

        std::string newTitle;
        const std::string after = Dump(path);
        EXPECT_EQ(after.find("Error"), std::string::npos) << after;
        EXPECT_EQ(WithoutTitle(after, &newTitle), before);
        EXPECT_NE(newTitle.find("Saved Title"), std::string::npos) << newTitle;
        const Bytes now = ReadFile(path);
        // The new tag may have another length, so the untouched part is compared from the back.
        // With an old area of 1000 bytes in a file of 5000, the last 4000 bytes of both files must
        // agree.
        const size_t rest = original.size() - oldArea;
        // Guards the iterator arithmetic below, which would step in front of the first byte if the
        // file had shrunk too far.
        ASSERT_GE(now.size(), rest);
        EXPECT_EQ(Bytes(now.end() - static_cast<std::ptrdiff_t>(rest), now.end()),
                  Bytes(original.begin() + static_cast<std::ptrdiff_t>(oldArea), original.end()));
    }

    // A second of tone, or an empty string when the tools are missing.
    std::string Wave()
    {
        const std::string wav = dir.File("tone.wav");
        // An empty return lets the caller skip its test instead of failing it.
        if (!Works("sox -n -r 44100 -c 2 -b 16 " + Quoted(wav) + " synth 1 sine 440"))
            return std::string();
        return wav;
    }
};

// One file comes from lame and two from ffmpeg. Missing tools skip the test, but once the tools
// are known to start, an encoding that fails is a test failure.
TEST_F(MutagenTest, EncoderTagsKeepEveryFrame)
{
    const std::string wav = Wave();
    if (wav.empty() || !Works("lame --version") || !Works("ffmpeg -version"))
        GTEST_SKIP() << "sox, lame or ffmpeg is missing";
    std::vector<std::string> files;
    const std::string lame = dir.File("lame.mp3");
    ASSERT_TRUE(
        Works("lame --quiet --add-id3v2 --tt 'Old Title' --ta Artist --tl Album --ty 2001 --tc 'A comment' "
              "--tn 3/12 --tg Rock " +
              Quoted(wav) + " " + Quoted(lame)));
    files.push_back(lame);
    // The two versions store frame sizes differently, plain big-endian in 2.3 and seven bits a
    // byte in 2.4, so both paths through the reader and writer are taken.
    for (int version : {3, 4}) {
        const std::string out = dir.File("ffmpeg" + std::to_string(version) + ".mp3");
        // The option -nostdin keeps ffmpeg from waiting on the terminal. The ID3v1 block it is
        // told to write sits at the end of the file, among the bytes that must come through the
        // save unchanged.
        ASSERT_TRUE(Works("ffmpeg -nostdin -loglevel error -i " + Quoted(wav) +
                          " -c:a libmp3lame -metadata title='Old Title' -metadata artist=Artist"
                          " -metadata album_artist=Band -metadata comment='A comment' -metadata genre=Rock"
                          " -metadata date=2001 -metadata replaygain_track_gain='-6.5 dB' -metadata CUSTOM=x"
                          " -id3v2_version " +
                          std::to_string(version) + " -write_id3v1 1 " + Quoted(out)));
        files.push_back(out);
    }
    for (const std::string& file : files)
        SaveTitleAndCompare(file);
}

// Two versions times three variants give six files around the same audio. Apart from "padded",
// with its 200 spare bytes, the tags have no padding. In "latin1" the new title is two bytes
// longer than the old one, 11 against 9, so the bytes behind the tag have to move.
TEST_F(MutagenTest, MutagenShapesKeepEveryFrame)
{
    const std::string wav = Wave();
    if (wav.empty() || !Works("lame --version"))
        GTEST_SKIP() << "sox or lame is missing";
    const std::string plain = dir.File("plain.mp3");
    ASSERT_TRUE(Works("lame --quiet " + Quoted(wav) + " " + Quoted(plain)));
    const Bytes audio = ReadFile(plain);
    for (int version : {3, 4}) {
        for (const char* variant : {"latin1", "utf16", "padded"}) {
            const std::string out = dir.File("m" + std::to_string(version) + variant + ".mp3");
            // The file starts as bare audio each time, and the helper's save then puts its tag in
            // front.
            WriteFile(out, audio);
            ASSERT_TRUE(Works(python + " " + Quoted(helper) + " write " + Quoted(out) + " " + std::to_string(version) +
                              " " + variant));
            SaveTitleAndCompare(out);
        }
    }
}

TEST_F(MutagenTest, OldAndUnsynchronisedTagsReadTheSameAfterASave)
{
    // Version 2.2 and an unsynchronised version 2.3 tag, written byte by
    // byte; mutagen reads both, and must read the saved 2.3 tag the same.
    const auto size3 = [](size_t n) { return B({int(n >> 16), int((n >> 8) & 0xFF), int(n & 0xFF)}); };
    // Syncsafe size, seven bits a byte. The 2.2 tag below has 136 bytes of frames and 30 of
    // padding, and 166 becomes 00 00 01 26, since 128 + 38 = 166.
    const auto size4 = [](size_t n) {
        return B({int((n >> 21) & 0x7F), int((n >> 14) & 0x7F), int((n >> 7) & 0x7F), int(n & 0x7F)});
    };
    // A 2.2 picture names its format with three letters where later versions have a MIME string.
    // Then come the picture type, the description with its closing zero and the image data. The
    // second argument of Zeros is the fill value, here 9.
    const Bytes pic = B({0}) + B("PNG") + B({3}) + B("front") + B({0}) + B({0x89, 'P', 'N', 'G'}) + Zeros(40, 9);
    Bytes frames22;
    // Frame headers in 2.2 have six bytes, three of id and three of size, and no flags.
    for (const auto& f : std::vector<std::pair<std::string, Bytes>>{{"TT2", B({0}) + B("Old Title")},
                                                                    {"TP1", B({0}) + B("Artist")},
                                                                    {"TAL", B({0}) + B("Album")},
                                                                    {"COM", B({0}) + B("eng") + B({0}) + B("Comment")},
                                                                    {"PIC", pic},
                                                                    {"TXX", B({0}) + B("key") + B({0}) + B("value")}})
        frames22 = frames22 + B(f.first) + size3(f.second.size()) + f.second;
    const Bytes v22 = B("ID3") + B({2, 0, 0}) + size4(frames22.size() + 30) + frames22 + Zeros(30);

    // The 2.3 frame header: four letters, a plain 32-bit size and two flag bytes left at zero.
    const auto frame3 = [](const std::string& id, const Bytes& body) {
        const size_t n = body.size();
        return B(id) + B({int(n >> 24), int((n >> 16) & 0xFF), int((n >> 8) & 0xFF), int(n & 0xFF), 0, 0}) + body;
    };
    // The image data holds three 0xFF bytes on purpose. FF E0 and FF FB look like an audio sync
    // and get a zero put between them; FF D8 does not and stays as it is.
    const Bytes apic = B({0}) + B("image/jpeg") + B({0, 3, 0}) + B({0xFF, 0xD8, 0xFF, 0xE0, 0xFF, 0xFB}) + Zeros(20);
    Bytes plain = frame3("TIT2", B({0}) + B("Old Title")) + frame3("APIC", apic) + frame3("TPE1", B({0}) + B("A"));
    // The stored form is made from finished frames, so the size fields count bytes as they were
    // before zeros were added. APIC declares 40 but takes up 42 here, and a reader has to remove
    // the zeros before it walks the frames.
    Bytes stored;
    for (size_t i = 0; i < plain.size(); ++i) {
        stored.push_back(plain[i]);
        // A zero already following 0xFF needs another one in front, or a reader undoing the scheme
        // would drop a real byte. The test for the end comes first, so plain[i + 1] is never read
        // past the last element.
        if (plain[i] == 0xFF && (i + 1 == plain.size() || plain[i + 1] >= 0xE0 || plain[i + 1] == 0))
            stored.push_back(0);
    }
    // Flag 0x80 announces unsynchronisation. The header counts the stored bytes, 84 instead of 82,
    // plus 20 of padding.
    const Bytes unsync = B("ID3") + B({3, 0, 0x80}) + size4(stored.size() + 20) + stored + Zeros(20);

    const Bytes audio = Bytes(4000, 0x55);
    for (const auto& file : {std::make_pair("v22.mp3", v22), std::make_pair("unsync.mp3", unsync)}) {
        const std::string path = dir.File(file.first);
        WriteFile(path, file.second + audio);
        SaveTitleAndCompare(path);
    }
}

// ---------------------------------------------------------------- imperfect tags

uint32_t Crc32(const Bytes& bytes)
{
    // The common reflected CRC-32, one bit at a time: it starts from all ones and is inverted at
    // the end, so empty input gives 0.
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        // The subtraction makes a mask of all ones when the low bit is set and of zeros when it is
        // not, so the polynomial is mixed in only for a set bit.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// 300 becomes 00 00 01 2C.
Bytes Be32(uint32_t n)
{
    return B({int(n >> 24), int((n >> 16) & 0xFF), int((n >> 8) & 0xFF), int(n & 0xFF)});
}

// 300 becomes 00 00 02 2C, as 2 * 128 + 44. Bits from 28 up are dropped.
Bytes Safe32(uint32_t n)
{
    return B({int((n >> 21) & 0x7F), int((n >> 14) & 0x7F), int((n >> 7) & 0x7F), int(n & 0x7F)});
}

Bytes F3(const std::string& id, const Bytes& body)
{
    return B(id) + Be32(static_cast<uint32_t>(body.size())) + B({0, 0}) + body;
}

// Differs from F3 only in the size coding, which gives the same bytes for bodies under 128.
Bytes F4(const std::string& id, const Bytes& body)
{
    return B(id) + Safe32(static_cast<uint32_t>(body.size())) + B({0, 0}) + body;
}

Bytes F2(const std::string& id, const Bytes& body)
{
    const size_t n = body.size();
    return B(id) + B({int(n >> 16), int((n >> 8) & 0xFF), int(n & 0xFF)}) + body;
}

// The leading 0 is the encoding byte for Latin-1, and no closing zero is written. Even empty text
// thus makes a body of one byte, unlike the zero-size frames built from {}.
Bytes Txt(const std::string& text)
{
    return B({0}) + B(text);
}

// "ID3", version, flags and the syncsafe size of what follows the header.
Bytes Head(int version, int flags, size_t size)
{
    // The size leaves out these ten bytes, and a footer where there is one.
    return B("ID3") + B({version, 0, flags}) + Safe32(static_cast<uint32_t>(size));
}

// What a strict reader asks of a saved tag: no extended header (one kept
// from before the edit carries a stale CRC), frames of printable ids, then
// either zero padding to the end or, with the footer flag, the footer right
// after the frames.
std::string StrictProblem(const Bytes& file)
{
    // The result names the first problem found, and an empty string means none.
    if (file.size() < 10 || !std::equal(file.begin(), file.begin() + 3, "ID3"))
        return "no tag";
    const int version = file[3];
    const int flags = file[5];
    const size_t size = (size_t{file[6]} << 21) | (size_t{file[7]} << 14) | (size_t{file[8]} << 7) | file[9];
    // Frames and padding end here; a footer lies behind this point. The check that follows keeps
    // the later accesses below `end` inside the file.
    const size_t end = 10 + size;
    if (end > file.size())
        return "tag larger than the file";
    size_t pos = 10;
    if (flags & 0x40)
        return "extended header";
    // A zero byte in place of an id starts the padding. When fewer than ten bytes remain, no
    // header fits, and they are left to the checks after the loop. The walk assumes ten-byte
    // headers, so it suits tags of 2.3 and 2.4 but not the 2.2 layout.
    while (pos + 10 <= end && file[pos] != 0) {
        for (size_t i = 0; i < 4; ++i) {
            const unsigned char c = file[pos + i];
            // This also refuses a three-letter id filled up with a zero, so such ids must not come
            // through a save.
            if (c < 0x20 || c >= 0x7F)
                return "frame id " + std::string(file.begin() + long(pos), file.begin() + long(pos) + 4);
        }
        const uint32_t n = version == 4 ? (uint32_t{file[pos + 4]} << 21 | uint32_t{file[pos + 5]} << 14 |
                                           uint32_t{file[pos + 6]} << 7 | file[pos + 7])
                                        : static_cast<uint32_t>(ID3_Tag::ReadBigEndian32(file.data() + pos + 4));
        pos += 10 + n;
    }
    if (pos > end)
        return "frame past the tag";
    if (flags & 0x10) {
        if (pos != end)
            return "padding before the footer";
        // Behind "3DI", the footer repeats the version, flags and size bytes of the header.
        if (end + 10 > file.size() || !std::equal(file.begin() + long(end), file.begin() + long(end) + 3, "3DI") ||
            !std::equal(file.begin() + 3, file.begin() + 10, file.begin() + long(end) + 3))
            return "no footer at the end";
        return "";
    }
    for (size_t i = pos; i < end; ++i) {
        if (file[i] != 0)
            return "bytes after the frames";
    }
    return "";
}

// `tag` is the whole tag with header and footer, so its length is also the offset at which the
// audio must be found.
struct ImperfectTag {
    const char* what;
    Bytes tag;
    const char* title;  // what the panel and the row show
    const char* artist;
    const char* year;
};

std::vector<ImperfectTag> ImperfectTags()
{
    std::vector<ImperfectTag> tags;
    // These come to 58 bytes in 2.4 form and 52 in 2.3 form, and most shapes below are built
    // around one of them.
    const Bytes core4 = F4("TIT2", Txt("Old Title")) + F4("TPE1", Txt("Artist")) + F4("TDRC", Txt("2001-05-06"));
    const Bytes core3 = F3("TIT2", Txt("Old Title")) + F3("TPE1", Txt("Artist")) + F3("TYER", Txt("2001"));
    {
        // The same seven bytes serve header and footer, which must agree. The size is 58, although
        // the whole tag takes 78 bytes with both ends.
        const Bytes head = B({4, 0, 0x10}) + Safe32(static_cast<uint32_t>(core4.size()));
        tags.push_back(
            {"v2.4 footer, no padding", B("ID3") + head + core4 + B("3DI") + head, "Old Title", "Artist", "2001"});
    }
    {
        // The padding counts in the declared size, 358. StrictProblem would refuse this input for
        // its zeros before the footer, so the save has to lay it out differently.
        const Bytes body = core4 + Zeros(300);
        const Bytes head = B({4, 0, 0x10}) + Safe32(static_cast<uint32_t>(body.size()));
        tags.push_back(
            {"v2.4 footer after padding", B("ID3") + head + body + B("3DI") + head, "Old Title", "Artist", "2001"});
    }
    {
        // Extended header: size 12, one flag byte, CRC present, its 35 bits
        // in five syncsafe bytes; the CRC covers frames and padding.
        const Bytes body = core4 + Zeros(200);
        const uint32_t crc = Crc32(body);
        // In 2.4 the size of 12 counts itself: four size bytes, the flag-byte count, the flags,
        // the data length 5 and five CRC bytes. The first CRC byte holds only the top four bits.
        const Bytes ext = B({0, 0, 0, 12, 1, 0x20, 5, int(crc >> 28), int((crc >> 21) & 0x7F), int((crc >> 14) & 0x7F),
                             int((crc >> 7) & 0x7F), int(crc & 0x7F)});
        tags.push_back({"v2.4 extended header with CRC", Head(4, 0x40, ext.size() + body.size()) + ext + body,
                        "Old Title", "Artist", "2001"});
    }
    {
        // Version 3: size 10 without itself, CRC flag, padding size, CRC of
        // the frames.
        const Bytes ext = Be32(10) + B({0x80, 0}) + Be32(200) + Be32(Crc32(core3));
        // The extended header takes 14 bytes although its size field says 10, so the tag header
        // declares 14 + 52 + 200 = 266.
        tags.push_back({"v2.3 extended header with CRC",
                        Head(3, 0x40, ext.size() + core3.size() + 200) + ext + core3 + Zeros(200), "Old Title",
                        "Artist", "2001"});
    }
    {
        Bytes frames;
        for (int i = 1; i <= 8; ++i)
            frames = frames + F3("TIT2", Txt(i == 1 ? "Old Title" : "Title " + std::to_string(i)));
        // The second round repeats the ids with other values. The expected strings are those of
        // the first round, 2001 and not 1999, so the first frame of an id must win.
        for (int i = 1; i <= 2; ++i) {
            const std::string n = std::to_string(i);
            frames = frames + F3("TPE1", Txt(i == 1 ? "Artist" : "Artist " + n)) + F3("TALB", Txt("Album " + n)) +
                     F3("TYER", Txt(i == 1 ? "2001" : "1999")) + F3("TRCK", Txt(n)) + F3("TCON", Txt("Genre " + n)) +
                     F3("TCOM", Txt("Composer " + n)) + F3("TENC", Txt("Encoder " + n));
        }
        tags.push_back({"eight TIT2, two of every other text frame",
                        Head(3, 0, frames.size() + 50) + frames + Zeros(50), "Old Title", "Artist", "2001"});
    }
    {
        // There is no TYER here, so the year has to come from the first four characters of the
        // TDRC date.
        const Bytes frames = F3("TIT2", Txt("Old Title")) + F3("TPE1", Txt("Artist")) + F3("TDRC", Txt("2003-05-17"));
        tags.push_back({"v2.3 with TDRC only", Head(3, 0, frames.size() + 40) + frames + Zeros(40), "Old Title",
                        "Artist", "2003"});
    }
    {
        // The empty frames stand at the start, in the middle and at the end. A reader has to step
        // exactly ten bytes over them to reach the next id.
        const Bytes frames = F3("TPE2", {}) + F3("TIT2", Txt("Old Title")) + F3("TXXX", {}) +
                             F3("TPE1", Txt("Artist")) + F3("TYER", Txt("2001")) + F3("TALB", {});
        tags.push_back(
            {"zero-size frames", Head(3, 0, frames.size() + 40) + frames + Zeros(40), "Old Title", "Artist", "2001"});
    }
    {
        // The explicit length of 4 matters: built from the bare literal, the string would stop at
        // the zero and the frame would lose a byte of its header.
        const Bytes frames = F3("TIT2", Txt("Old Title")) + F3(std::string("TP1\0", 4), Txt("Artist")) +
                             F3(std::string("COM\0", 4), B({0}) + B("eng") + B({0}) + B("Note")) +
                             F3(std::string("TYE\0", 4), Txt("2001"));
        tags.push_back({"v2.2 ids padded with a zero in v2.3", Head(3, 0, frames.size() + 40) + frames + Zeros(40),
                        "Old Title", "Artist", "2001"});
    }
    {
        const Bytes frames = F2("TT2", Txt("Old Title")) + F2("TP1", Txt("Artist")) + F2("TYE", Txt("2001")) +
                             F2("GP1", Txt("Grouping"));
        tags.push_back(
            {"GP1 in v2.2", Head(2, 0, frames.size() + 30) + frames + Zeros(30), "Old Title", "Artist", "2001"});
    }
    {
        // The id is printable and its size correct, so a reader can step over it to TALB.
        const Bytes frames = core3 + F3("Date", B("0506")) + F3("TALB", Txt("Album"));
        tags.push_back({"odd id with a clean size", Head(3, 0, frames.size() + 30) + frames + Zeros(30), "Old Title",
                        "Artist", "2001"});
    }
    {
        // The junk lies inside the declared area, behind zeros that already ended the frame list.
        // StrictProblem demands nothing but zeros there after the save.
        const Bytes frames = core3 + F3("TXXX", {}) + Zeros(20) + B("junk left by another tagger") + Zeros(30);
        tags.push_back(
            {"TXXX of size 0, junk in the padding", Head(3, 0, frames.size()) + frames, "Old Title", "Artist", "2001"});
    }
    return tags;
}

TEST_F(MutagenTest, ImperfectTagsAreReadAndSavedWhole)
{
    // 100 frames of 128 kbit/s behind each tag: the row's length and rate.
    Bytes audio;
    // This header means MPEG-1 Layer III at 128 kbit/s and 44100 Hz, whose frames are 417 bytes, 4
    // + 413. A hundred frames of 1152 samples last 2.61 seconds, shown as 0:03.
    for (int i = 0; i < 100; ++i)
        audio = audio + B({0xFF, 0xFB, 0x90, 0x64}) + Zeros(413);
    int index = 0;
    for (const ImperfectTag& shape : ImperfectTags()) {
        SCOPED_TRACE(shape.what);
        const std::string path = dir.File("imperfect" + std::to_string(index++) + ".mp3");
        WriteFile(path, shape.tag + audio);
        {
            // This reader goes out of scope before the save, so it does not share the file with
            // the tag object that writes it.
            ID3_Tag tag;
            tag.SetFileName(path.c_str());
            ASSERT_TRUE(tag.ReadTags());
            EXPECT_TRUE(tag.CanWriteV2()) << tag.GetV2Refusal();
            const auto text = [&tag](ID3_Tag::PanelField field) {
                // The getter's array passes to the unique_ptr, which frees it with delete[] once
                // the text is copied.
                std::unique_ptr<char[]> owned(tag.GetV2FullText(field));
                return std::string(owned.get());
            };
            EXPECT_EQ(text(ID3_Tag::PanelField::Title), shape.title);
            EXPECT_EQ(text(ID3_Tag::PanelField::Artist), shape.artist);
            EXPECT_EQ(text(ID3_Tag::PanelField::Year), shape.year);
            std::unique_ptr<char[]> length(tag.GetLengthText());
            EXPECT_STREQ(length.get(), "0:03");
            EXPECT_EQ(tag.GetBitrate(), 128);
            // The first audio frame must be found right behind the tag, whether that ends in
            // frames, padding or a footer.
            EXPECT_EQ(tag.GetSyncOffset(), static_cast<int32_t>(shape.tag.size()));
        }
        SaveTitleAndCompare(path);
        EXPECT_EQ(StrictProblem(ReadFile(path)), "");
        // A fresh object, so the values below can come only from the file.
        ID3_Tag saved;
        saved.SetFileName(path.c_str());
        ASSERT_TRUE(saved.ReadTags());
        EXPECT_TRUE(saved.CanWriteV2()) << saved.GetV2Refusal();
        std::unique_ptr<char[]> title(saved.GetV2Title());
        EXPECT_STREQ(title.get(), "Saved Title");
        std::unique_ptr<char[]> year(saved.GetV2FullText(ID3_Tag::PanelField::Year));
        // Saving a title must not disturb the year, even where it had to be taken from TDRC.
        EXPECT_STREQ(year.get(), shape.year);
    }
}

}  // namespace
