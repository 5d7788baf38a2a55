// Texts beyond Latin-1 that the tests carry through tags, names and panels,
// each written out in the forms a fixture needs.
#ifndef QUILLIN_TESTTEXTS_H
#define QUILLIN_TESTTEXTS_H

#include "TestFiles.h"

#include <string>

// One text as UTF-8, as UTF-16, and as ISO-8859-1 when that holds it
// (empty when not).
struct TestText {
    const char* name;
    std::string utf8;
    std::u16string utf16;
    std::string latin1;
};

inline const TestText TestTexts[] = {
    {"latin-1 accents", "Caf\xC3\xA9 na\xC3\xAFve \xC3\x85r", u"Caf\u00E9 na\u00EFve \u00C5r",
     "Caf\xE9 na\xEFve \xC5r"},
    {"cyrillic", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", u"\u041F\u0440\u0438\u0432\u0435\u0442", ""},
    {"greek", "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1", u"\u03A9\u03BC\u03AD\u03B3\u03B1", ""},
    {"cjk", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\xAD\x8C", u"\u65E5\u672C\u8A9E\u306E\u6B4C", ""},
    {"emoji outside the basic plane", "Song \xF0\x9F\x8E\xB5", u"Song \U0001F3B5", ""},
    {"combining accent", "Cafe\xCC\x81", u"Cafe\u0301", ""},
};

inline Bytes Utf16Bytes(const std::u16string& text, bool bigEndian)
{
    Bytes out;
    for (const char16_t c : text) {
        const int high = c >> 8;
        const int low = c & 0xFF;
        out = out + (bigEndian ? B({high, low}) : B({low, high}));
    }
    return out;
}

// The ID3v2 encodings a text frame is found in; the two byte-order marks
// of encoding 1 count as two.
struct TestEncoding {
    const char* name;
    unsigned char byte;
    Bytes mark;
    bool bigEndian;
};

inline const TestEncoding TestEncodings[] = {
    {"latin-1", 0, {}, false},
    {"utf-16 ff fe", 1, {0xFF, 0xFE}, false},
    {"utf-16 fe ff", 1, {0xFE, 0xFF}, true},
    {"utf-16be", 2, {}, true},
    {"utf-8", 3, {}, false},
};

// The text's bytes in the encoding, mark included; false when the encoding
// cannot hold it.
inline bool EncodeTestText(const TestText& text, const TestEncoding& encoding, Bytes& out)
{
    switch (encoding.byte) {
    case 0: out = B(text.latin1); return !text.latin1.empty();
    case 3: out = B(text.utf8); return true;
    default: out = encoding.mark + Utf16Bytes(text.utf16, encoding.bigEndian); return true;
    }
}

#endif
