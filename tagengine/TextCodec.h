// The character encodings of tag text, and UTF-8, the text of everything
// else in the program. Every conversion between them goes through here, so
// that a text reads the same in the list, the panels, a file name and the
// ID3v1 block.
#ifndef QUILLIN_TEXTCODEC_H
#define QUILLIN_TEXTCODEC_H

#include <cstddef>
#include <string>

namespace TextCodec {

// The encoding byte of ID3v2 text.
constexpr unsigned char Latin1 = 0;
constexpr unsigned char Utf16 = 1;    // with a byte-order mark
constexpr unsigned char Utf16BE = 2;  // without one
constexpr unsigned char Utf8 = 3;

// `count` bytes of text in an ID3v2 encoding, as UTF-8, up to the first NUL
// character (a frame holding several values gives the first). Encoding 1
// follows its byte-order mark, either one; any value above 3 is read as
// ISO-8859-1, the one reading every byte has. Nothing is lost on the way:
// bytes that are not UTF-8 in an encoding-3 text are taken as ISO-8859-1, a
// lone UTF-16 surrogate becomes U+FFFD, and a leading byte-order mark,
// which is no character, is dropped.
std::string DecodeToUtf8(const unsigned char* bytes, size_t count, unsigned char encoding);

// UTF-16 text narrowed to 8 bits, as the byte getters give it: the low
// byte of each code unit, up to the first zero one. With `markExpected`
// (encoding 1) the first two bytes are the mark, and only FF FE reads
// little-endian; without (encoding 2) the text is big-endian. An odd byte
// count is divided by 3 rather than 2, the count of characters these
// getters give a malformed string.
std::string NarrowUtf16(const unsigned char* bytes, size_t count, bool markExpected);

// True when the bytes begin with a UTF-16 byte-order mark, either one.
bool StartsWithMark(const unsigned char* bytes, size_t count);

std::string Latin1ToUtf8(const std::string& latin1);

// True when every character of the UTF-8 text is in ISO-8859-1.
bool FitsLatin1(const std::string& utf8);

// ISO-8859-1 for 8-bit fields: each character ISO-8859-1 lacks becomes
// `replacement`.
std::string Utf8ToLatin1(const std::string& utf8, char replacement = '?');

// ISO-8859-1 for the address of a URL frame, which holds no other
// encoding: a character ISO-8859-1 lacks becomes the percent escapes of its
// UTF-8 bytes, as a URI writes it.
std::string Utf8ToLatin1Uri(const std::string& utf8);

// UTF-16 little-endian behind the mark FF FE, no terminator.
std::string Utf8ToUtf16WithMark(const std::string& utf8);

}  // namespace TextCodec

#endif
