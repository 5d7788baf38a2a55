#include "TextCodec.h"

#include <cstdint>

namespace TextCodec {

namespace {

constexpr char32_t Replacement = 0xFFFD;
// Lies above U+10FFFF, so no decoded character can equal it.
constexpr char32_t NoCharacter = 0xFFFFFFFF;

// Checks nothing: `c` must be at most 0x10FFFF and no surrogate. U+20AC takes the three-byte
// branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The character of a well-formed UTF-8 sequence at `at`, and its length in
// `length`; NoCharacter for anything else (overlong forms, surrogates,
// values past U+10FFFF, cut sequences).
char32_t NextUtf8(const unsigned char* bytes, size_t count, size_t at, size_t& length)
{
    const unsigned char lead = bytes[at];
    // Set before any check, so a refused sequence still moves the caller on by one byte.
    length = 1;
    if (lead < 0x80)
        return lead;
    size_t needed = 0;
    char32_t c = 0;
    char32_t smallest = 0;
    if ((lead & 0xE0) == 0xC0) {
        needed = 1;
        c = lead & 0x1F;
        // The lowest value that needs this many bytes. C0 80 decodes to 0, which is below 0x80 and
        // so is refused as overlong.
        smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        needed = 2;
        c = lead & 0x0F;
        smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        needed = 3;
        c = lead & 0x07;
        smallest = 0x10000;
    } else {
        // A continuation byte without a lead, or a byte from F8 up.
        return NoCharacter;
    }
    // at + needed is the index of the sequence's last byte, so this must come before the loop
    // reads it.
    if (at + needed >= count)
        return NoCharacter;
    for (size_t i = 1; i <= needed; ++i) {
        if (!IsContinuation(bytes[at + i]))
            return NoCharacter;
        c = (c << 6) | (bytes[at + i] & 0x3F);
    }
    if (c < smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return NoCharacter;
    length = needed + 1;
    return c;
}

// Every character of a UTF-8 text in turn; a byte that begins no
// well-formed sequence is taken as the ISO-8859-1 character it would be.
template <typename Visit>
void ForEachCharacter(const unsigned char* bytes, size_t count, Visit visit)
{
    size_t at = 0;
    while (at < count) {
        size_t length = 1;
        const char32_t c = NextUtf8(bytes, count, at, length);
        // After a refusal only the one byte is consumed. E9 41 gives U+00E9 and then "A", because
        // E9 asks for two more bytes and finds one.
        if (!visit(c == NoCharacter ? char32_t{bytes[at]} : c))
            return;
        at += length;
    }
}

template <typename Visit>
void ForEachCharacter(const std::string& utf8, Visit visit)
{
    ForEachCharacter(reinterpret_cast<const unsigned char*>(utf8.data()), utf8.size(), visit);
}

std::string DecodeUtf8(const unsigned char* bytes, size_t count)
{
    if (count >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        bytes += 3;
        count -= 3;
    }
    std::string out;
    ForEachCharacter(bytes, count, [&out](char32_t c) {
        if (c == 0)
            return false;
        AppendUtf8(out, c);
        return true;
    });
    return out;
}

std::string DecodeLatin1(const unsigned char* bytes, size_t count)
{
    std::string out;
    // A byte's value is its code point, so E9 becomes C3 A9.
    for (size_t i = 0; i < count && bytes[i] != 0; ++i)
        AppendUtf8(out, bytes[i]);
    return out;
}

// The code unit `i` of UTF-16 text in the given byte order: every reading
// of UTF-16 below takes its units from here.
char32_t Utf16Unit(const unsigned char* bytes, size_t i, bool bigEndian)
{
    const unsigned char a = bytes[2 * i];
    const unsigned char b = bytes[2 * i + 1];
    return bigEndian ? char32_t{a} << 8 | b : char32_t{b} << 8 | a;
}

// UTF-16 in either byte order. A text without a mark is read little-endian
// (as most writers of encoding 1 write it) unless its first character has
// the zero high byte of big-endian Latin text.
std::string DecodeUtf16(const unsigned char* bytes, size_t count, bool bigEndian)
{
    if (count >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        bigEndian = false;
        bytes += 2;
        count -= 2;
    } else if (count >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
        bigEndian = true;
        bytes += 2;
        count -= 2;
    }
    auto unit = [bytes, bigEndian](size_t i) { return Utf16Unit(bytes, i, bigEndian); };
    const size_t units = count / 2;
    std::string out;
    for (size_t i = 0; i < units; ++i) {
        const char32_t c = unit(i);
        if (c == 0)
            break;
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units) {
            const char32_t low = unit(i + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        AppendUtf8(out, c >= 0xD800 && c <= 0xDFFF ? Replacement : c);
    }
    return out;
}

}  // namespace

std::string DecodeToUtf8(const unsigned char* bytes, size_t count, unsigned char encoding)
{
    if (!bytes || count == 0)
        return std::string();
    switch (encoding) {
    case Utf16: return DecodeUtf16(bytes, count, count >= 2 && bytes[0] == 0 && bytes[1] != 0);
    case Utf16BE: return DecodeUtf16(bytes, count, true);
    case Utf8: return DecodeUtf8(bytes, count);
    default: return DecodeLatin1(bytes, count);
    }
}

std::string NarrowUtf16(const unsigned char* bytes, size_t count, bool markExpected)
{
    if (!bytes || count < 2)
        return std::string();
    // The two bytes of the mark are passed over whatever they hold; only
    // FF FE reads little-endian.
    bool bigEndian = true;
    if (markExpected) {
        bigEndian = !(bytes[0] == 0xFF && bytes[1] == 0xFE);
        bytes += 2;
        count -= 2;
    }
    // An odd count can only come from a malformed string; it is divided by
    // 3, not 2, for the count of characters it gives.
    const size_t characters = count % 2 == 0 ? count / 2 : count / 3;
    std::string out;
    out.reserve(characters);
    for (size_t i = 0; i < characters; ++i) {
        const char32_t unit = Utf16Unit(bytes, i, bigEndian);
        if ((unit & 0xFF) == 0)
            break;
        out += static_cast<char>(unit & 0xFF);
    }
    return out;
}

bool StartsWithMark(const unsigned char* bytes, size_t count)
{
    return count >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF));
}

std::string Latin1ToUtf8(const std::string& latin1)
{
    std::string out;
    out.reserve(latin1.size());
    // The cast matters where char is signed: E9 would otherwise widen to a huge code point. Unlike
    // DecodeLatin1, this does not stop at a NUL.
    for (const char c : latin1)
        AppendUtf8(out, static_cast<unsigned char>(c));
    return out;
}

bool FitsLatin1(const std::string& utf8)
{
    bool fits = true;
    ForEachCharacter(utf8, [&fits](char32_t c) {
        // The first character past 0xFF ends the walk; an empty text fits.
        fits = c <= 0xFF;
        return fits;
    });
    return fits;
}

std::string Utf8ToLatin1(const std::string& utf8, char replacement)
{
    std::string out;
    out.reserve(utf8.size());
    ForEachCharacter(utf8, [&out, replacement](char32_t c) {
        out += c <= 0xFF ? static_cast<char>(c) : replacement;
        return true;
    });
    return out;
}

std::string Utf8ToLatin1Uri(const std::string& utf8)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    ForEachCharacter(utf8, [&out](char32_t c) {
        if (c <= 0xFF) {
            // A "%" already in the text passes unchanged, so existing escapes are not escaped
            // twice.
            out += static_cast<char>(c);
            return true;
        }
        std::string bytes;
        AppendUtf8(bytes, c);
        for (const char b : bytes) {
            // Unsigned, so that the shift gives an index from 0 to 15. U+20AC comes out as
            // %E2%82%AC.
            const auto byte = static_cast<unsigned char>(b);
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0x0F];
        }
        return true;
    });
    return out;
}

std::string Utf8ToUtf16WithMark(const std::string& utf8)
{
    std::string out = "\xFF\xFE";
    // An upper bound: no UTF-8 byte yields more than two bytes of UTF-16.
    out.reserve(2 + 2 * utf8.size());
    auto put = [&out](char32_t unit) {
        out += static_cast<char>(unit & 0xFF);
        out += static_cast<char>(unit >> 8);
    };
    ForEachCharacter(utf8, [&put](char32_t c) {
        if (c >= 0x10000) {
            // U+1F600 leaves 0xF600 after the subtraction, which splits into D83D and DE00.
            put(0xD800 + ((c - 0x10000) >> 10));
            put(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            put(c);
        }
        return true;
    });
    return out;
}

}  // namespace TextCodec
