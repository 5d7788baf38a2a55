// Feeds one input file to the writers of the tag engine and checks what they
// promise about the user's data, trapping on the first broken promise:
//   - a successful ID3v2 write changes only the tag area: the bytes behind it
//     (audio and ID3v1 block) are the old bytes behind the old area, the new
//     header declares exactly the area in front of them, the area is the old
//     one when that is big enough and otherwise the smallest that puts the
//     audio on the 2048-byte grid, the bytes past the frames are zero padding,
//     and reading the file again gives the fields that were set and every
//     other frame the tag held, in the same order, byte for byte;
//   - a tag the engine says it cannot write back whole is never written or
//     exported;
//   - a successful ID3v2 delete leaves the file without its first tag-size
//     bytes;
//   - a tag declared past the end of the file makes the write and the delete
//     refuse; any refusal leaves the file byte for byte as it was;
//   - an ID3v1 write changes (or appends) only the last 128 bytes, an ID3v1
//     delete cuts only them;
//   - an ID3v2 export leaves the file alone and writes exactly the tag area a
//     write would put into the file;
//   - nothing is left in the folder but the file (and the side file).
//
// The whole input is the MP3 file, so the seeds are plain MP3 files. The edits
// and the operation are chosen by a hash of all its bytes: with control bytes
// at a fixed place, the one mutation that turns a file into an interesting
// case would rarely also pick the operation that case needs (a file with an
// ID3v1 block met an ID3v1 delete not once in 29 000 runs), while with the
// hash every mutation of a file tries another operation and other edits.
#include "FileReplace.h"
#include "FuzzFiles.h"
#include "ID3_Tag.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t Grid = 2048;
constexpr size_t V1Size = 128;
constexpr size_t HeaderSize = 10;

std::string Folder;
std::string InputPath;
std::string SidePath;

// __builtin_trap rather than abort: libFuzzer reports it as a crash with the
// stack of the broken check, and nothing can catch it.
void Require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    Require(fd >= 0);
    uint8_t buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        Require(n >= 0);
        if (n == 0)
            break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    ::close(fd);
    return bytes;
}

bool SameBytes(const uint8_t* a, const uint8_t* b, size_t count)
{
    return count == 0 || std::memcmp(a, b, count) == 0;
}

// Only the file itself and, after an export, the side file may be there.
void RequireTidyFolder(bool sideAllowed)
{
    DIR* dir = ::opendir(Folder.c_str());
    Require(dir != nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || name == "input.mp3" || (sideAllowed && name == "side.id2"))
            continue;
        __builtin_trap();  // a temporary file or a stray copy was left behind
    }
    ::closedir(dir);
}

// One editor field: its setter and its getter.
struct V2Field {
    void (ID3_Tag::*set)(const char*);
    char* (ID3_Tag::*get)() const;
};

const V2Field Fields[] = {
    {&ID3_Tag::SetV2Title, &ID3_Tag::GetV2Title},         {&ID3_Tag::SetV2Artist, &ID3_Tag::GetV2Artist},
    {&ID3_Tag::SetV2Album, &ID3_Tag::GetV2Album},         {&ID3_Tag::SetV2Comment, &ID3_Tag::GetV2Comment},
    {&ID3_Tag::SetV2Track, &ID3_Tag::GetV2Track},         {&ID3_Tag::SetV2Year, &ID3_Tag::GetV2Year},
    {&ID3_Tag::SetV2Genre, &ID3_Tag::GetV2Genre},         {&ID3_Tag::SetV2Composer, &ID3_Tag::GetV2Composer},
    {&ID3_Tag::SetV2OrgArtist, &ID3_Tag::GetV2OrgArtist}, {&ID3_Tag::SetV2Copyright, &ID3_Tag::GetV2Copyright},
    {&ID3_Tag::SetV2EncodedBy, &ID3_Tag::GetV2EncodedBy}, {&ID3_Tag::SetV2Url, &ID3_Tag::GetV2Url},
};
constexpr int FieldCount = sizeof Fields / sizeof Fields[0];

enum Operation { WriteV2, DeleteV2, WriteV1, DeleteV1, ExportV2, OperationCount };

// What the input's hash asks for.
struct Plan {
    Operation op;
    bool touched[FieldCount];
    std::string text[FieldCount];  // "" clears the field
    uint8_t v1Track;
    uint8_t v1Genre;
};

uint64_t Hash(const uint8_t* data, size_t size)
{
    uint64_t h = 0xcbf29ce484222325u;  // FNV-1a
    for (size_t i = 0; i < size; ++i)
        h = (h ^ data[i]) * 0x100000001b3u;
    return h ^ (h >> 29);
}

// A text of input bytes, up to a few hundred of them so that the edits now
// fit the old area and now outgrow it; a NUL would end the C string early.
std::string TextFrom(const uint8_t* data, size_t size, int field, uint8_t knob)
{
    if (size == 0)
        return "x";
    const size_t length = 1 + (static_cast<size_t>(knob) * (field + 3)) % 300;
    const size_t start = (static_cast<size_t>(field) * 131 + knob) % size;
    std::string text;
    for (size_t i = 0; i < length; ++i) {
        const uint8_t c = data[(start + i) % size];
        text.push_back(c ? static_cast<char>(c) : '?');
    }
    return text;
}

Plan MakePlan(const uint8_t* data, size_t size)
{
    const uint64_t h = Hash(data, size);
    Plan plan;
    plan.op = static_cast<Operation>(h % OperationCount);
    const uint32_t actions = static_cast<uint32_t>(h >> 8) & 0xFFFFFF;
    const uint8_t knob = static_cast<uint8_t>(h >> 32);
    for (int i = 0; i < FieldCount; ++i) {
        const unsigned action = (actions >> (2 * i)) & 3;  // 0 leave, 1 clear, 2-3 set
        plan.touched[i] = action != 0;
        plan.text[i] = action >= 2 ? TextFrom(data, size, i, knob) : std::string();
    }
    plan.v1Track = static_cast<uint8_t>(h >> 40);
    plan.v1Genre = static_cast<uint8_t>(h >> 48);
    return plan;
}

void ApplyEdits(ID3_Tag& tag, const Plan& plan)
{
    for (int i = 0; i < FieldCount; ++i) {
        if (plan.touched[i])
            (tag.*Fields[i].set)(plan.text[i].c_str());
    }
    // ID3v1 edits on every run: they must reach the file only through WriteV1.
    tag.SetV1Title(plan.text[0].c_str());
    tag.SetV1Artist(plan.text[1].c_str());
    tag.SetV1Year(plan.text[5].c_str());
    tag.SetV1Track(plan.v1Track);
    tag.SetV1Comment(plan.text[3].c_str());
    tag.SetV1Genre(plan.v1Genre);
}

// The file as the engine reads it before any change.
struct Original {
    const uint8_t* bytes;
    size_t size;
    size_t tagSize;  // the first ID3v2 area, 0 when there is none
    bool startsId3;
    bool hasHeader;  // "ID3" and a whole 10-byte header
    bool hasV1;
};

Original Describe(const uint8_t* data, size_t size)
{
    Original o{data, size, 0, false, false, false};
    o.startsId3 = size >= 3 && std::memcmp(data, "ID3", 3) == 0;
    o.hasHeader = o.startsId3 && size >= HeaderSize;
    if (o.hasHeader)
        o.tagSize = static_cast<size_t>(ID3_Tag::ReadSyncsafe32(data + 6)) + HeaderSize + ((data[5] & 0x10) ? 10 : 0);
    o.hasV1 = size >= V1Size && std::memcmp(data + size - V1Size, "TAG", 3) == 0;
    return o;
}

// The tag area a write makes: the old one when it is big enough, else the
// smallest at least `needed` bytes long after which the rest of the file
// (with the ID3v1 block it has or will get) ends on the grid.
size_t ExpectedArea(const Original& o, size_t needed)
{
    // A tag that fits the area it has is written into it, whatever its size.
    if (o.tagSize >= needed)
        return o.tagSize;
    const size_t rest = o.size - o.tagSize + (o.hasV1 ? 0 : V1Size);
    size_t area = Grid - rest % Grid;
    if (area < needed)
        area += (needed - area + Grid - 1) / Grid * Grid;
    return area;
}

// A finished tag area at the front of `bytes`: its header declares `area`,
// the version is the one a write keeps, and everything past the `needed`
// bytes of header, frames and footer is zero.
void RequireArea(const std::vector<uint8_t>& bytes, size_t area, size_t needed, const Original& o)
{
    Require(bytes.size() >= area && area >= needed && needed >= HeaderSize);
    Require(std::memcmp(bytes.data(), "ID3", 3) == 0);
    const uint8_t version = o.hasHeader && (o.bytes[3] == 3 || o.bytes[3] == 4) ? o.bytes[3] : 3;
    Require(bytes[3] == version);
    const bool footer = (bytes[5] & 0x10) != 0;
    Require(static_cast<size_t>(ID3_Tag::ReadSyncsafe32(bytes.data() + 6)) + HeaderSize + (footer ? 10 : 0) == area);
    if (footer) {
        Require(std::memcmp(bytes.data() + needed - 10, "3DI", 3) == 0);
        Require(std::memcmp(bytes.data() + needed - 7, bytes.data() + 3, 7) == 0);
    }
    for (size_t i = needed; i < area; ++i)
        Require(bytes[i] == 0);
}

// A frame as a write lays it out, without its size field (a version-4 tag
// read with plain sizes gets syncsafe ones).
struct KeptFrame {
    std::string idAndFlags;
    std::vector<uint8_t> body;
    bool operator==(const KeptFrame& other) const { return idAndFlags == other.idAndFlags && body == other.body; }
};

// Every frame the tag will write, in order, except the slots of the fields
// in `skip` (those the edits set).
std::vector<KeptFrame> FramesOf(const ID3_Tag& tag, const bool skip[FrameSlotCount])
{
    std::vector<KeptFrame> frames;
    const auto keep = [&frames](const unsigned char* header, const unsigned char* body, size_t size) {
        KeptFrame frame;
        frame.idAndFlags.assign(reinterpret_cast<const char*>(header), 4);
        frame.idAndFlags.append(reinterpret_cast<const char*>(header + 8), 2);
        frame.body.assign(body, body + size);
        frames.push_back(frame);
    };
    for (const TagFrame& f : tag.FrameOrder) {
        if (!f.Body.empty() && (f.Slot == NoFrameIndex || !skip[f.Slot]))
            keep(f.Header, f.Body.data(), f.Body.size());
    }
    return frames;
}

const char* const FieldIds[] = {"TIT2", "TPE1", "TALB", "COMM", "TRCK", "TYER",
                                "TCON", "TCOM", "TOPE", "TCOP", "TENC", "WXXX"};

// The slots whose frames the edits set: a cleared field leaves nothing of its
// own, and a frame of its id that the slot did not hold may take it later.
void SetSlots(const Plan& plan, bool set[FrameSlotCount])
{
    for (int i = 0; i < FrameSlotCount; ++i)
        set[i] = false;
    for (int i = 0; i < FieldCount; ++i) {
        if (plan.touched[i] && !plan.text[i].empty())
            set[ID3_Tag::FrameIndex(FieldIds[i])] = true;
    }
}

bool Holds(const std::vector<KeptFrame>& frames, const char* id)
{
    for (const KeptFrame& frame : frames) {
        if (frame.idAndFlags.compare(0, 4, id) == 0)
            return true;
    }
    return false;
}

// Reading `path` afresh gives every field the edits touched, every other
// frame in `kept`, and the tag area the caller expects.
void RequireFields(const std::string& path, const Plan& plan, size_t area, const std::vector<KeptFrame>& kept)
{
    ID3_Tag tag;
    tag.Reset();
    tag.SetFileName(path.c_str());
    Require(tag.ReadTags());
    Require(tag.HasV2());
    Require(static_cast<size_t>(tag.GetV2TagSize()) == area);
    for (int i = 0; i < FieldCount; ++i) {
        // A cleared field shows the next frame of its id when the tag keeps
        // one (a player's comment once the user's is gone).
        const bool year = std::strcmp(FieldIds[i], "TYER") == 0;  // TDRC in a version-4 tag
        if (!plan.touched[i] || (plan.text[i].empty() && (Holds(kept, FieldIds[i]) || (year && Holds(kept, "TDRC")))))
            continue;
        char* text = (tag.*Fields[i].get)();
        Require(text != nullptr && plan.text[i] == text);
        delete[] text;
    }
    bool set[FrameSlotCount];
    SetSlots(plan, set);
    Require(FramesOf(tag, set) == kept);
    tag.CloseFile();
}

void CheckWriteV2(bool ok, const Original& o, const std::vector<uint8_t>& now, const Plan& plan, size_t needed,
                  bool writable, const std::vector<KeptFrame>& kept)
{
    if (o.tagSize > o.size || !writable) {
        Require(!ok);  // the audio would be looked for behind the end of the file, or frames lost
        return;
    }
    Require(ok);
    const size_t rest = o.size - o.tagSize;
    Require(now.size() >= rest);
    const size_t area = now.size() - rest;
    Require(area == ExpectedArea(o, needed));
    Require(SameBytes(now.data() + area, o.bytes + o.tagSize, rest));
    RequireArea(now, area, needed, o);
    RequireFields(InputPath, plan, area, kept);
}

void CheckDeleteV2(bool ok, const Original& o, const std::vector<uint8_t>& now)
{
    if (o.tagSize > o.size) {
        Require(!ok);
        return;
    }
    Require(ok);
    Require(now.size() == o.size - o.tagSize);
    Require(SameBytes(now.data(), o.bytes + o.tagSize, now.size()));
}

void CheckWriteV1(bool ok, const Original& o, const std::vector<uint8_t>& now, const ID3_Tag& tag)
{
    Require(ok);
    const size_t kept = o.hasV1 ? o.size - V1Size : o.size;
    Require(now.size() == kept + V1Size);
    Require(SameBytes(now.data(), o.bytes, kept));
    Require(std::memcmp(now.data() + kept, tag.V1Block, V1Size) == 0);
    Require(std::memcmp(now.data() + kept, "TAG", 3) == 0);
}

void CheckDeleteV1(bool ok, const Original& o, const std::vector<uint8_t>& now)
{
    Require(ok);
    const size_t kept = o.hasV1 ? o.size - V1Size : o.size;
    Require(now.size() == kept);
    Require(SameBytes(now.data(), o.bytes, kept));
}

// The export leaves the file alone and writes the area a write would make;
// the write that follows must then put exactly those bytes into the file.
void CheckExportV2(bool ok, const Original& o, const std::vector<uint8_t>& now, ID3_Tag& tag, const Plan& plan,
                   size_t needed, bool writable, const std::vector<KeptFrame>& kept)
{
    Require(now.size() == o.size && SameBytes(now.data(), o.bytes, o.size));
    const bool exportable = o.startsId3 && o.tagSize <= o.size && writable;
    Require(ok == exportable);
    if (!ok)
        return;
    const std::vector<uint8_t> side = ReadFile(SidePath);
    const size_t area = ExpectedArea(o, needed);
    Require(side.size() == area);
    RequireArea(side, area, needed, o);
    RequireFields(SidePath, plan, area, kept);

    const bool written = tag.WriteV2();
    const std::vector<uint8_t> after = ReadFile(InputPath);
    CheckWriteV2(written, o, after, plan, needed, writable, kept);
    Require(SameBytes(after.data(), side.data(), area));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Folder = MakeFuzzFolder("fuzz_write");
    InputPath = Folder + "/input.mp3";
    SidePath = Folder + "/side.id2";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!WriteWholeFile(InputPath, data, size))
        std::abort();  // the scratch folder is gone: nothing would be tested
    const Original original = Describe(data, size);
    const Plan plan = MakePlan(data, size);
    {
        ID3_Tag tag;
        tag.Reset();
        tag.SetFileName(InputPath.c_str());
        Require(tag.ReadTags());
        Require(static_cast<size_t>(tag.GetV2TagSize()) == original.tagSize);
        const bool writable = tag.CanWriteV2();
        ApplyEdits(tag, plan);
        const size_t needed = static_cast<size_t>(tag.NeededV2Size());
        bool set[FrameSlotCount];
        SetSlots(plan, set);
        const std::vector<KeptFrame> kept = FramesOf(tag, set);

        bool ok = false;
        switch (plan.op) {
        case WriteV2: ok = tag.WriteV2(); break;
        case DeleteV2: ok = tag.DeleteV2(); break;
        case WriteV1: ok = tag.WriteV1(); break;
        case DeleteV1: ok = tag.DeleteV1(); break;
        case ExportV2: ok = tag.ExportV2(SidePath.c_str()); break;
        case OperationCount: break;
        }
        const std::vector<uint8_t> now = ReadFile(InputPath);
        if (!ok)
            Require(now.size() == size && SameBytes(now.data(), data, size));
        switch (plan.op) {
        case WriteV2: CheckWriteV2(ok, original, now, plan, needed, writable, kept); break;
        case DeleteV2: CheckDeleteV2(ok, original, now); break;
        case WriteV1: CheckWriteV1(ok, original, now, tag); break;
        case DeleteV1: CheckDeleteV1(ok, original, now); break;
        case ExportV2: CheckExportV2(ok, original, now, tag, plan, needed, writable, kept); break;
        case OperationCount: break;
        }
        tag.CloseFile();
        crt::WaitForReleases();  // a replaced input is let go of in the background
        RequireTidyFolder(plan.op == ExportV2);
    }
    ::unlink(SidePath.c_str());
    ::unlink(InputPath.c_str());
    return 0;
}
