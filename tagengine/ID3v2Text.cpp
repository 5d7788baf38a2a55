// The twelve text fields of the editor, carried in and out of their ID3v2
// frames, which ID3_Tag::PanelFrames names once for the getters, the
// setters and the panel. The byte getters and setters keep 8-bit text as stored and narrow
// UTF-16; the full-text ones decode and encode every character through
// TextCodec. Frames we read may be in any encoding other programs wrote.
#include "ID3_Tag.h"

#include "TextCodec.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

const unsigned char NoFlags[2] = {0, 0};

constexpr int NotFound = -1;

char* NewEmptyText()
{
    return new char[1]();
}

char* NewText(const unsigned char* bytes, int count)
{
    char* text = new char[count + 1]();
    if (count > 0)
        std::memcpy(text, bytes, static_cast<size_t>(count));
    return text;
}

bool IsUtf16(unsigned char encoding)
{
    return encoding == 1 || encoding == 2;
}

bool ZeroPairAt(const unsigned char* body, int at, int end)
{
    return at + 1 < end && body[at] == 0 && body[at + 1] == 0;
}

// The first 00 00 pair on a character boundary from `from`: the real
// terminator of a UTF-16 string, whatever the byte order of its characters.
int AfterAlignedTerminator(const unsigned char* body, int from, int end)
{
    for (int at = from; at + 1 < end; at += 2) {
        if (ZeroPairAt(body, at, end))
            return at + 2;
    }
    return NotFound;
}

// The run of three zero bytes that ends a description of Latin characters:
// the high byte of its last character and its two-byte terminator. Encoding 1
// starts looking past the first byte of the mark; encoding 2 has no mark.
int AfterThreeZeros(const unsigned char* body, int from, int end, int textOffset)
{
    for (int z = from; z + 2 < end; ++z) {
        if (body[z] == 0 && body[z + 1] == 0 && body[z + 2] == 0)
            return z + textOffset;
    }
    return NotFound;
}

bool IsMark(const unsigned char* body, int at, int end)
{
    return at < end && TextCodec::StartsWithMark(body + at, static_cast<size_t>(end - at));
}

// Where the text after a UTF-16 description begins. The three-zero scan
// serves the usual little-endian description; an empty description and a
// big-endian one have no such run, and there we take the text right after
// the description's own terminator, which is what the panels want to show.
int AfterUtf16Description(const unsigned char* body, int start, int end, unsigned char encoding)
{
    if (encoding == 1) {
        if (ZeroPairAt(body, start, end))
            return start + 2;
        if (IsMark(body, start, end)) {
            if (ZeroPairAt(body, start + 2, end))
                return start + 4;
            if (body[start] == 0xFE)
                return AfterAlignedTerminator(body, start + 2, end);
        }
        const int found = AfterThreeZeros(body, start + 1, end, 3);
        return found != NotFound ? found : AfterAlignedTerminator(body, start, end);
    }
    if (ZeroPairAt(body, start, end))
        return start + 2;
    const int found = AfterThreeZeros(body, start, end, 2);
    return found != NotFound ? found : AfterAlignedTerminator(body, start, end);
}

int AfterDescription(const unsigned char* body, int start, int end, unsigned char encoding)
{
    if (IsUtf16(encoding))
        return AfterUtf16Description(body, start, end, encoding);
    const void* zero = std::memchr(body + start, 0, static_cast<size_t>(end - start));
    if (!zero)
        return NotFound;
    return static_cast<int>(static_cast<const unsigned char*>(zero) - body) + 1;
}

// A frame's content: its body past the bytes its format flags put in front
// of it. Body points into the frame's own body.
struct FrameContent {
    const unsigned char* Body = nullptr;
    int DataSize = 0;
};

// Where the content's text begins once the leading bytes (and the
// description, when there is one) are passed over; NotFound when the body
// holds no text.
int TextStart(const FrameContent& content, int skip, bool hasDescription)
{
    const int end = content.DataSize;
    if (skip < 0 || skip > end)
        return NotFound;
    int start = skip;
    if (hasDescription)
        start = AfterDescription(content.Body, start, end, content.Body[0]);
    if (start == NotFound || start >= end)
        return NotFound;
    return start;
}

// How many bytes the frame's format flags put in front of its content: a
// group byte, and in version 2.4 a data length indicator (version 2.3 puts
// its decompressed size there only for compression). -1 for a compressed or
// encrypted body, whose stored bytes are no text.
int FlagBytesInFront(const ID3_Tag& tag, const TagFrame& frame)
{
    const unsigned char format = frame.Header[9];
    if (tag.V2Version == 4) {
        if (format & 0x0C)  // compression, encryption
            return -1;
        return ((format & 0x40) ? 1 : 0) + ((format & 0x01) ? 4 : 0);  // group, data length
    }
    if (tag.V2Version == 3) {
        if (format & 0xC0)  // compression, encryption
            return -1;
        return (format & 0x20) ? 1 : 0;  // group
    }
    return 0;
}

// The content of the id's frame as its text is read; false when the tag has
// no such frame or its content is no text.
bool ContentOf(const ID3_Tag& tag, const char* id, FrameContent& content)
{
    const TagFrame* frame = tag.SlotFrame(ID3_Tag::FrameIndex(id));
    if (!frame)
        return false;
    const int dataSize = static_cast<int>(frame->Body.size());
    const int inFront = FlagBytesInFront(tag, *frame);
    if (inFront < 0 || dataSize - inFront < 1)
        return false;
    content.Body = frame->Body.data() + inFront;
    content.DataSize = dataSize - inFront;
    return true;
}

// The address of the "WXXX" frame, after its description. It is 8-bit
// whatever the description's encoding; `wide` marks an address another
// program wrote in UTF-16 itself (a mark in encoding 1, a zero high byte in
// encoding 2).
struct UrlText {
    const unsigned char* bytes = nullptr;
    int count = 0;
    unsigned char encoding = 0;
    bool wide = false;
};

bool FindUrl(const ID3_Tag& tag, UrlText& url)
{
    FrameContent content;
    if (!ContentOf(tag, "WXXX", content))
        return false;
    const int start = TextStart(content, 1, true);
    if (start == NotFound)
        return false;
    url.encoding = content.Body[0];
    url.bytes = content.Body + start;
    url.count = content.DataSize - start;
    url.wide = (url.encoding == 1 && IsMark(url.bytes, 0, url.count)) || (url.encoding == 2 && url.bytes[0] == 0);
    return true;
}

// The language of the comment the panel shows, which a comment typed over it
// keeps: written as "eng", a German comment would become a second English
// one beside the English comment the tag may have, and readers that hold one
// comment per language and description merge the two. "eng" for a tag
// without a comment.
std::string CommentLanguage(const ID3_Tag& tag)
{
    FrameContent content;
    if (!ContentOf(tag, "COMM", content) || content.DataSize < 4)
        return "eng";
    return std::string(reinterpret_cast<const char*>(content.Body) + 1, 3);
}

void StoreFrame(ID3_Tag& tag, const char* id, const unsigned char flags[2], const std::string& body)
{
    tag.SetFrameBody(id, flags, reinterpret_cast<const unsigned char*>(body.data()), body.size());
}

}  // namespace

void ID3_Tag::SetFrame(const char* id, const unsigned char flags[2], const char* text, int prefixLength,
                       const unsigned char* prefix)
{
    if (!text)
        text = "";
    if (prefixLength < 0 || (prefixLength > 0 && !prefix))
        prefixLength = 0;
    const size_t textLength = std::strlen(text);
    if (textLength > static_cast<size_t>(INT32_MAX - prefixLength))
        return;
    if (textLength == 0) {
        StoreFrame(*this, id, flags, std::string());
        return;
    }
    std::string body;
    if (prefixLength > 0)
        body.assign(reinterpret_cast<const char*>(prefix), static_cast<size_t>(prefixLength));
    body.append(text, textLength);
    StoreFrame(*this, id, flags, body);
}

// ---------------------------------------------------------------- the panel fields

using Field = ID3_Tag::PanelField;
using Lead = ID3_Tag::PanelLead;
using PanelEncoding = ID3_Tag::PanelEncoding;

constexpr PanelEncoding ByVersion = PanelEncoding::ByVersion;

const ID3_Tag::PanelFrame ID3_Tag::PanelFrames[ID3_Tag::PanelFieldCount] = {
    {Field::Title, "TIT2", Lead::Encoding, ByVersion},
    {Field::Artist, "TPE1", Lead::Encoding, ByVersion},
    {Field::Album, "TALB", Lead::Encoding, ByVersion},
    {Field::Year, "TYER", Lead::Encoding, ByVersion},
    {Field::Comment, "COMM", Lead::LanguageAndDescription, ByVersion},
    {Field::Track, "TRCK", Lead::Encoding, ByVersion},
    {Field::Genre, "TCON", Lead::Encoding, ByVersion},
    {Field::Composer, "TCOM", Lead::Encoding, ByVersion},
    {Field::OrgArtist, "TOPE", Lead::Encoding, ByVersion},
    {Field::Copyright, "TCOP", Lead::Encoding, ByVersion},
    {Field::Url, "WXXX", Lead::Description, PanelEncoding::Latin1Address},
    {Field::EncodedBy, "TENC", Lead::Encoding, ByVersion},
};

namespace {

const ID3_Tag::PanelFrame& FrameOf(Field field)
{
    return ID3_Tag::PanelFrames[static_cast<int>(field)];
}

// The bytes in front of the text: the encoding byte, and a comment's language.
int SkipOf(const ID3_Tag::PanelFrame& frame)
{
    return frame.Lead == Lead::LanguageAndDescription ? 4 : 1;
}

bool HasDescription(const ID3_Tag::PanelFrame& frame)
{
    return frame.Lead != Lead::Encoding;
}

// The 8-bit text of a field's frame, with an ISO-8859-1 lead: the encoding
// byte, the comment's language, an empty description.
void SetPanelBytes(ID3_Tag& tag, Field field, const char* id, const char* text)
{
    const ID3_Tag::PanelFrame& frame = FrameOf(field);
    unsigned char prefix[5] = {0};
    int length = 1;
    if (frame.Lead == Lead::LanguageAndDescription) {
        std::memcpy(prefix + 1, CommentLanguage(tag).data(), 3);
        length = 4;
    }
    if (HasDescription(frame))
        prefix[length++] = 0;
    tag.SetFrame(id, NoFlags, text, length, prefix);
}

void SetPanelBytes(ID3_Tag& tag, Field field, const char* text)
{
    SetPanelBytes(tag, field, FrameOf(field).Id, text);
}

char* PanelBytes(const ID3_Tag& tag, Field field, const char* id)
{
    const ID3_Tag::PanelFrame& frame = FrameOf(field);
    return tag.ExtractFrameText(id, SkipOf(frame), HasDescription(frame));
}

char* PanelBytes(const ID3_Tag& tag, Field field)
{
    return PanelBytes(tag, field, FrameOf(field).Id);
}

}  // namespace

void ID3_Tag::SetV2Title(const char* text)
{
    SetPanelBytes(*this, Field::Title, text);
}
void ID3_Tag::SetV2Artist(const char* text)
{
    SetPanelBytes(*this, Field::Artist, text);
}
void ID3_Tag::SetV2Album(const char* text)
{
    SetPanelBytes(*this, Field::Album, text);
}
void ID3_Tag::SetV2Comment(const char* text)
{
    SetPanelBytes(*this, Field::Comment, text);
}
void ID3_Tag::SetV2Track(const char* text)
{
    SetPanelBytes(*this, Field::Track, text);
}
void ID3_Tag::SetV2Year(const char* text)
{
    const bool intoTyer = std::strcmp(V2YearFrameId(), "TYER") == 0;
    if (V2Version == 4 || !intoTyer)
        SetPanelBytes(*this, Field::Year, "TDRC", text);
    if (intoTyer)
        SetPanelBytes(*this, Field::Year, "TYER", text);
}
void ID3_Tag::SetV2Genre(const char* text)
{
    SetPanelBytes(*this, Field::Genre, text);
}
void ID3_Tag::SetV2Composer(const char* text)
{
    SetPanelBytes(*this, Field::Composer, text);
}
void ID3_Tag::SetV2OrgArtist(const char* text)
{
    SetPanelBytes(*this, Field::OrgArtist, text);
}
void ID3_Tag::SetV2Copyright(const char* text)
{
    SetPanelBytes(*this, Field::Copyright, text);
}
void ID3_Tag::SetV2EncodedBy(const char* text)
{
    SetPanelBytes(*this, Field::EncodedBy, text);
}
void ID3_Tag::SetV2Url(const char* text)
{
    SetPanelBytes(*this, Field::Url, text);
}

void ID3_Tag::SetV2TrackNumber(int track)
{
    // Only the low byte counts, as in the ID3v1 track byte: 263 is track 7.
    const unsigned value = static_cast<unsigned>(track) & 0xFFu;
    char text[4];
    int length = 0;
    if (value >= 100)
        text[length++] = static_cast<char>('0' + value / 100);
    if (value >= 10)
        text[length++] = static_cast<char>('0' + value / 10 % 10);
    text[length++] = static_cast<char>('0' + value % 10);
    text[length] = '\0';
    SetV2Track(text);
}

char* ID3_Tag::ExtractFrameText(const char* id, int skip, bool hasDescription) const
{
    FrameContent content;
    if (!ContentOf(*this, id, content))
        return NewEmptyText();
    const int start = TextStart(content, skip, hasDescription);
    if (start == NotFound)
        return NewEmptyText();
    const unsigned char encoding = content.Body[0];
    const int count = content.DataSize - start;
    if (IsUtf16(encoding))
        return WideToNarrow(content.Body + start, count, encoding == 1);
    return NewText(content.Body + start, count);
}

char* ID3_Tag::GetTextFrame(const char* id) const
{
    return ExtractFrameText(id, 1, false);
}

char* ID3_Tag::GetV2Title() const
{
    return PanelBytes(*this, Field::Title);
}
char* ID3_Tag::GetV2Artist() const
{
    return PanelBytes(*this, Field::Artist);
}
char* ID3_Tag::GetV2Album() const
{
    return PanelBytes(*this, Field::Album);
}
char* ID3_Tag::GetV2Comment() const
{
    return PanelBytes(*this, Field::Comment);
}
char* ID3_Tag::GetV2Track() const
{
    return PanelBytes(*this, Field::Track);
}
char* ID3_Tag::GetV2Year() const
{
    return PanelBytes(*this, Field::Year, V2YearFrameId());
}
char* ID3_Tag::GetV2Genre() const
{
    return PanelBytes(*this, Field::Genre);
}
char* ID3_Tag::GetV2Composer() const
{
    return PanelBytes(*this, Field::Composer);
}
char* ID3_Tag::GetV2OrgArtist() const
{
    return PanelBytes(*this, Field::OrgArtist);
}
char* ID3_Tag::GetV2Copyright() const
{
    return PanelBytes(*this, Field::Copyright);
}
char* ID3_Tag::GetV2EncodedBy() const
{
    return PanelBytes(*this, Field::EncodedBy);
}

char* ID3_Tag::GetV2Url() const
{
    // Only an address written in UTF-16 itself is narrowed.
    UrlText url;
    if (!FindUrl(*this, url))
        return NewEmptyText();
    if (url.wide)
        return WideToNarrow(url.bytes, url.count, url.encoding == 1);
    return NewText(url.bytes, url.count);
}

char* ID3_Tag::WideToNarrow(const unsigned char* text, int byteCount, bool markExpected)
{
    const size_t count = byteCount > 0 ? static_cast<size_t>(byteCount) : 0;
    const std::string narrow = TextCodec::NarrowUtf16(text, count, markExpected);
    return NewText(reinterpret_cast<const unsigned char*>(narrow.data()), static_cast<int>(narrow.size()));
}

// ---------------------------------------------------------------- full text

namespace {

std::string DecodedText(const ID3_Tag& tag, const char* id, int skip, bool hasDescription)
{
    FrameContent content;
    if (!ContentOf(tag, id, content))
        return std::string();
    const int start = TextStart(content, skip, hasDescription);
    if (start == NotFound)
        return std::string();
    return TextCodec::DecodeToUtf8(content.Body + start, static_cast<size_t>(content.DataSize - start),
                                   content.Body[0]);
}

// The URL keeps the reading of GetV2Url: UTF-16 only where it carries the
// marks of UTF-16 itself, else the 8-bit text the frame defines, which a
// frame of encoding 3 holds as UTF-8.
std::string DecodedUrl(const ID3_Tag& tag)
{
    UrlText url;
    if (!FindUrl(tag, url))
        return std::string();
    const unsigned char read = url.wide || url.encoding == TextCodec::Utf8 ? url.encoding : TextCodec::Latin1;
    return TextCodec::DecodeToUtf8(url.bytes, static_cast<size_t>(url.count), read);
}

std::string Encoded(const std::string& utf8, unsigned char encoding)
{
    switch (encoding) {
    case TextCodec::Latin1: return TextCodec::Utf8ToLatin1(utf8);
    case TextCodec::Utf16: return TextCodec::Utf8ToUtf16WithMark(utf8);
    default: return utf8;
    }
}

// The body of a panel field's frame: the encoding byte, a comment's
// language, an empty description in that encoding where the field has one,
// then the text, in the encoding the field's rule and the tag's version give.
std::string PanelFrameBody(const ID3_Tag& tag, Field field, const std::string& utf8)
{
    const ID3_Tag::PanelFrame& frame = FrameOf(field);
    const bool address = frame.Encoding == ID3_Tag::PanelEncoding::Latin1Address;
    const unsigned char encoding = address ? TextCodec::Latin1 : tag.V2EncodingFor(utf8.c_str());
    std::string body(1, static_cast<char>(encoding));
    if (frame.Lead == Lead::LanguageAndDescription)
        body += CommentLanguage(tag);
    if (HasDescription(frame))
        body += encoding == TextCodec::Utf16 ? std::string("\xFF\xFE\0\0", 4) : std::string(1, '\0');
    return body + (address ? TextCodec::Utf8ToLatin1Uri(utf8) : Encoded(utf8, encoding));
}

constexpr size_t YearLength = 4;

// The first `count` characters of a UTF-8 text.
std::string FirstCharacters(const std::string& utf8, size_t count)
{
    size_t characters = 0;
    for (size_t at = 0; at < utf8.size(); ++at) {
        if ((static_cast<unsigned char>(utf8[at]) & 0xC0) != 0x80 && characters++ == count)
            return utf8.substr(0, at);
    }
    return utf8;
}

bool IsYearOnly(const std::string& text)
{
    if (text.size() != YearLength)
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// A recording time of the ID3v2.4 form yyyy-MM-ddTHH:mm:ss, or a leading part of it.
bool IsTimestamp(const std::string& text)
{
    if (text.size() <= YearLength || !IsYearOnly(text.substr(0, YearLength)) || text[YearLength] != '-')
        return false;
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || c == '-' || c == 'T' || c == ':'))
            return false;
    }
    return true;
}

}  // namespace

unsigned char ID3_Tag::V2EncodingFor(const char* text) const
{
    if (!text || TextCodec::FitsLatin1(text))
        return TextCodec::Latin1;
    return V2Version == 4 ? TextCodec::Utf8 : TextCodec::Utf16;
}

const char* ID3_Tag::V2YearFrameId() const
{
    // Some taggers put the year of a version-3 tag into TDRC alone.
    if (HasFrame("TYER"))
        return "TYER";
    return V2Version == 4 || HasFrame("TDRC") ? "TDRC" : "TYER";
}

char* ID3_Tag::GetV2FullText(PanelField field) const
{
    std::string text;
    if (field == PanelField::Url) {
        text = DecodedUrl(*this);
    } else {
        const PanelFrame& frame = FrameOf(field);
        const char* id = field == PanelField::Year ? V2YearFrameId() : frame.Id;
        text = DecodedText(*this, id, SkipOf(frame), HasDescription(frame));
        if (std::strcmp(id, "TDRC") == 0)
            text = FirstCharacters(text, YearLength);
    }
    return NewText(reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
}

void ID3_Tag::SetV2FullText(PanelField field, const char* text)
{
    const std::string value = text ? text : "";
    const char* id = FrameOf(field).Id;
    if (value.empty()) {
        if (field == PanelField::Year)
            SetV2Year("");
        else
            StoreFrame(*this, id, NoFlags, std::string());
        return;
    }
    if (field == PanelField::Year) {
        // A new year keeps the month, day and time of the recording time.
        if (V2Version == 4 || std::strcmp(V2YearFrameId(), "TDRC") == 0) {
            const std::string date = DecodedText(*this, "TDRC", 1, false);
            const std::string kept = IsYearOnly(value) && IsTimestamp(date) ? value + date.substr(YearLength) : value;
            StoreFrame(*this, "TDRC", NoFlags, PanelFrameBody(*this, field, kept));
        }
        if (std::strcmp(V2YearFrameId(), "TYER") != 0)
            return;
        id = "TYER";
    }
    StoreFrame(*this, id, NoFlags, PanelFrameBody(*this, field, value));
}
