#include "PathText.h"

#include <gtest/gtest.h>

// Names as disks hold them: each comes back byte for byte, and what is shown
// has a replacement character for each byte that is not UTF-8.
TEST(PathTextTest, NamesKeepTheirBytesAndShowReadably)
{
    struct Case {
        QByteArray bytes;
        QString shown;
    };
    const Case cases[] = {
        {"plain.mp3", "plain.mp3"},
        {"caf\xc3\xa9.mp3", QString::fromUtf8("caf\xc3\xa9.mp3")},
        {"lat\xe9.mp3", QString::fromUtf8("lat\xef\xbf\xbd.mp3")},
        {"\xff\xfe", QString::fromUtf8("\xef\xbf\xbd\xef\xbf\xbd")},
        {"a\xc3", QString::fromUtf8("a\xef\xbf\xbd")},                                  // cut-short sequence
        {"\xed\xa0\x80x", QString::fromUtf8("\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbdx")},  // encoded surrogate
        {"\xc0\xaf", QString::fromUtf8("\xef\xbf\xbd\xef\xbf\xbd")},                    // overlong "/"
        {"/music/\xe9t\xc3\xa9/\xe9.mp3", QString::fromUtf8("/music/\xef\xbf\xbdt\xc3\xa9/\xef\xbf\xbd.mp3")},
    };
    for (const Case& c : cases) {
        const QString path = PathFromBytes(c.bytes);
        EXPECT_EQ(PathBytes(path), c.bytes) << c.bytes.toHex().constData();
        EXPECT_EQ(PathShown(path), c.shown) << c.bytes.toHex().constData();
    }
}
