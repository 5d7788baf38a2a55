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

// Runs a shell command and returns what it wrote to standard output. The status is the raw value
// from pclose, so zero means success and other values are not plain exit codes. If the pipe cannot
// be opened, the status is left as the caller set it.
std::string Capture(const std::string& command, int* status = nullptr)
{
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return out;
    std::array<char, 4096> buffer;
    size_t n;
    // Appends by count, so a short last read and zero bytes in the output come through unchanged.
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        out.append(buffer.data(), n);
    const int rc = ::pclose(pipe);
    if (status)
        *status = rc;
    return out;
}

bool Works(const std::string& command)
{
    // Starts as a failure, since Capture does not touch it when popen fails. A program that is not
    // installed also ends up false, through the shell's nonzero exit.
    int status = -1;
    Capture(command + " >/dev/null 2>&1", &status);
    return status == 0;
}

// Debian's python first: the one on PATH may lack mutagen.
std::string MutagenPython()
{
    for (const char* python : {"/usr/bin/python3", "python3"}) {
        if (Works(std::string(python) + " -c 'import mutagen.id3'"))
            return python;
    }
    // Empty means that no interpreter could import mutagen; SetUp turns that into a skip.
    return std::string();
}

// Keeps spaces and shell characters in a path literal. The path itself must not contain a single
// quote.
std::string Quoted(const std::string& path)
{
    return "'" + path + "'";
}

// Splits a dump into its title line, which a save is meant to change, and all other lines, which
// must stay equal. The title is left alone when the dump has none.
std::string WithoutTitle(const std::string& dump, std::string* title)
{
    std::istringstream in(dump);
    std::string line;
    std::string rest;
    while (std::getline(in, line)) {
        // The space after the id matches the helper's "key repr" format, so a longer key that
        // merely starts with TIT2 stays in the rest.
        if (line.rfind("TIT2 ", 0) == 0)
            *title = line;
        else
            rest += line + "\n";
    }
    return rest;
}

class MutagenTest : public testing::Test {
protected:
    ScratchDir dir;
    std::string python;
    // Uses dir, so it has to be declared after it. The script itself is written in SetUp.
    std::string helper = dir.File("helper.py");

    void SetUp() override
    {
        python = MutagenPython();
        // A skip in SetUp keeps the test body from running, so the tests can rely on python being
        // set.
        if (python.empty())
            GTEST_SKIP() << "python3-mutagen is not installed (no python3 can import mutagen)";
        // The temporary stream closes at the end of the statement, so the script is complete on
        // disk before python is started.
        std::ofstream(helper) << Helper;
    }

    std::string Dump(const std::string& path)
    {
        // The lines come sorted by key, so the comparison is about the content of frames and not
        // their order. Error output is mixed in, so a python failure shows up in the text of a
        // failed check.
        return Capture(python + " " + Quoted(helper) + " dump " + Quoted(path) + " 2>&1");
    }

    // Saves a new title into `path` and checks the file with mutagen.
    void SaveTitleAndCompare(const std::string& path)
    {
        SCOPED_TRACE(path);
        std::string oldTitle;
        const std::string before = WithoutTitle(Dump(path), &oldTitle);
        ASSERT_FALSE(before.empty());
        // Read before the save, as the file is rewritten in place and these bytes are the
        // reference for the audio.
        const Bytes original = ReadFile(path);

        ID3_Tag tag;
        tag.Reset();
        tag.SetFileName(path.c_str());
        ASSERT_TRUE(tag.ReadTags());
        ASSERT_TRUE(tag.HasV2());
        ASSERT_TRUE(tag.CanWriteV2()) << tag.GetV2Refusal();
        // Must be taken before WriteV2, which may give the tag another size. It is used as the
        // offset of the first byte behind the old tag, so it has to include header and padding.
        const auto oldArea = static_cast<size_t>(tag.GetV2TagSize());
        tag.SetV2Title("Saved Title");
        ASSERT_TRUE(tag.WriteV2());
        // Lets go of the file before another process and ReadFile look at it.
        tag.CloseFile();

        std::string newTitle;
        EXPECT_EQ(WithoutTitle(Dump(path), &newTitle), before);
        EXPECT_NE(newTitle.find("Saved Title"), std::string::npos) << newTitle;
        const Bytes now = ReadFile(path);
        // The number of bytes behind the old tag. In a file of 5000 bytes with a tag area of 1000,
        // the last 4000 bytes must be the same after the save, wherever they now start.
        const size_t rest = original.size() - oldArea;
        ASSERT_GE(now.size(), rest);
        EXPECT_EQ(Bytes(now.end() - static_cast<std::ptrdiff_t>(rest), now.end()),
                  Bytes(original.begin() + static_cast<std::ptrdiff_t>(oldArea), original.end()));
    }

    // A second of tone, or an empty string when the tools are missing.
    std::string Wave()
    {
        const std::string wav = dir.File("tone.wav");
        // The -n stands for no input file; the tone comes from the synth effect.
        if (!Works("sox -n -r 44100 -c 2 -b 16 " + Quoted(wav) + " synth 1 sine 440"))
            return std::string();
        return wav;
    }
};

TEST_F(MutagenTest, EncoderTagsKeepEveryFrame)
{
    const std::string wav = Wave();
    if (wav.empty() || !Works("lame --version") || !Works("ffmpeg -version"))
        GTEST_SKIP() << "sox, lame or ffmpeg is missing";
    std::vector<std::string> files;
    const std::string lame = dir.File("lame.mp3");
    // Without --add-id3v2, lame may decide that a version 1 tag is enough for short fields, and
    // there would be no version 2 tag to save.
    ASSERT_TRUE(Works("lame --quiet --add-id3v2 --tt 'Old Title' --ta Artist --tl Album --ty 2001 --tc 'A comment' "
                      "--tn 3/12 --tg Rock " + Quoted(wav) + " " + Quoted(lame)));
    files.push_back(lame);
    for (int version : {3, 4}) {
        const std::string out = dir.File("ffmpeg" + std::to_string(version) + ".mp3");
        // Keys that ffmpeg has no frame for, such as CUSTOM, are written as TXXX, so each file
        // carries several frames of that id. The version 1 block at the end belongs to the bytes
        // that must not change.
        ASSERT_TRUE(Works("ffmpeg -nostdin -loglevel error -i " + Quoted(wav)
                          + " -c:a libmp3lame -metadata title='Old Title' -metadata artist=Artist"
                            " -metadata album_artist=Band -metadata comment='A comment' -metadata genre=Rock"
                            " -metadata date=2001 -metadata replaygain_track_gain='-6.5 dB' -metadata CUSTOM=x"
                            " -id3v2_version " + std::to_string(version) + " -write_id3v1 1 " + Quoted(out)));
        files.push_back(out);
    }
    for (const std::string& file : files)
        SaveTitleAndCompare(file);
}

TEST_F(MutagenTest, MutagenShapesKeepEveryFrame)
{
    const std::string wav = Wave();
    if (wav.empty() || !Works("lame --version"))
        GTEST_SKIP() << "sox or lame is missing";
    const std::string plain = dir.File("plain.mp3");
    ASSERT_TRUE(Works("lame --quiet " + Quoted(wav) + " " + Quoted(plain)));
    // Encoded once and reused, so the six files differ in their tags alone.
    const Bytes audio = ReadFile(plain);
    for (int version : {3, 4}) {
        // "utf16" switches the encoding of some frames and "padded" leaves 200 spare bytes. The
        // other two variants have no padding: in "latin1" the longer new title cannot fit in the
        // old area, so the save has to move the audio.
        for (const char* variant : {"latin1", "utf16", "padded"}) {
            const std::string out = dir.File("m" + std::to_string(version) + variant + ".mp3");
            WriteFile(out, audio);
            // The helper puts the tag into the file that was just written; its arguments are path,
            // version and variant, in that order.
            ASSERT_TRUE(Works(python + " " + Quoted(helper) + " write " + Quoted(out) + " "
                              + std::to_string(version) + " " + variant));
            SaveTitleAndCompare(out);
        }
    }
}

TEST_F(MutagenTest, OldAndUnsynchronisedTagsReadTheSameAfterASave)
{
    // Version 2.2 and an unsynchronised version 2.3 tag, written byte by
    // byte; mutagen reads both, and must read the saved 2.3 tag the same.
    const auto size3 = [](size_t n) { return B({int(n >> 16), int((n >> 8) & 0xFF), int(n & 0xFF)}); };
    const auto size4 = [](size_t n) {
        return B({int((n >> 21) & 0x7F), int((n >> 14) & 0x7F), int((n >> 7) & 0x7F), int(n & 0x7F)});
    };
    const Bytes pic = B({0}) + B("PNG") + B({3}) + B("front") + B({0}) + B({0x89, 'P', 'N', 'G'}) + Zeros(40, 9);
    Bytes frames22;
    // Mutagen turns the three-character ids into the longer ones when it loads the tag, so the
    // dumps before and after the save use the same keys.
    for (const auto& f : std::vector<std::pair<std::string, Bytes>>{
             {"TT2", B({0}) + B("Old Title")}, {"TP1", B({0}) + B("Artist")}, {"TAL", B({0}) + B("Album")},
             {"COM", B({0}) + B("eng") + B({0}) + B("Comment")}, {"PIC", pic},
             {"TXX", B({0}) + B("key") + B({0}) + B("value")}})
        frames22 = frames22 + B(f.first) + size3(f.second.size()) + f.second;
    const Bytes v22 = B("ID3") + B({2, 0, 0}) + size4(frames22.size() + 30) + frames22 + Zeros(30);

    const auto frame3 = [](const std::string& id, const Bytes& body) {
        const size_t n = body.size();
        return B(id) + B({int(n >> 24), int((n >> 16) & 0xFF), int((n >> 8) & 0xFF), int(n & 0xFF), 0, 0}) + body;
    };
    // The data holds two pairs that must be split, FF E0 and FF FB. FF D8 stays as it is, because
    // D8 is below E0.
    const Bytes apic = B({0}) + B("image/jpeg") + B({0, 3, 0}) + B({0xFF, 0xD8, 0xFF, 0xE0, 0xFF, 0xFB}) + Zeros(20);
    Bytes plain = frame3("TIT2", B({0}) + B("Old Title")) + frame3("APIC", apic) + frame3("TPE1", B({0}) + B("A"));
    Bytes stored;
    // Runs over the finished frames, so their sizes still count the bytes before the insertion.
    // The 82 bytes become 84 here.
    for (size_t i = 0; i < plain.size(); ++i) {
        stored.push_back(plain[i]);
        if (plain[i] == 0xFF && (i + 1 == plain.size() || plain[i + 1] >= 0xE0 || plain[i + 1] == 0))
            stored.push_back(0);
    }
    // The header counts stored bytes, 84 + 20 = 104, unlike the frame sizes inside.
    const Bytes unsync = B("ID3") + B({3, 0, 0x80}) + size4(stored.size() + 20) + stored + Zeros(20);

    // Filler without any FF, so nothing in it can be taken for a sync pattern.
    const Bytes audio = Bytes(4000, 0x55);
    for (const auto& file : {std::make_pair("v22.mp3", v22), std::make_pair("unsync.mp3", unsync)}) {
        const std::string path = dir.File(file.first);
        WriteFile(path, file.second + audio);
        SaveTitleAndCompare(path);
    }
}

}  // namespace
