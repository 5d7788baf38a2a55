/*
 * Checks the text helpers in three ways: a table of small replacements run through one loop, a
 * long string whose length changes, and fixed-width char fields copied into terminated strings.
 * Each table row names the routine to call, and the loop compares the resulting text with the
 * row's expected one.
 */
#include "TextRoutines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

enum Routine { First, All, Char };

struct ReplaceCase {
    Routine routine;
    const char* text;
    const char* pattern;  // for Char: the old character, then the new one ("" deletes)
    const char* replacement;
    const char* expected;
    // Read only for First rows; the other rows hold false as a filler.
    bool replaced;  // ReplaceFirst's answer
};

// Matches are taken left to right without overlap, so "aaa" with "aa" to "b" gives "ba". Inserted
// text is not searched again, or "-" to "--" would never end. An empty pattern changes nothing.
const ReplaceCase kCases[] = {
    {First, "a-b-c", "-", "+", "a+b-c", true},
    {First, "a-b-c", "x", "+", "a-b-c", false},
    {First, "a-b-c", "", "+", "a-b-c", false},
    {First, "", "a", "b", "", false},
    {First, "abc", "c", "", "ab", true},
    {First, "ABC", "b", "x", "ABC", false},  // case-sensitive
    {All, "a-b-c", "-", "--", "a--b--c", false},
    {All, "aaaa", "aa", "a", "aa", false},
    {All, "aaa", "aa", "b", "ba", false},
    {All, "a-b", "-", "-", "a-b", false},
    {All, "a-b", "", "x", "a-b", false},
    {All, "$ARTIST-$TITLE", "$TITLE", "$TITLE$TITLE", "$ARTIST-$TITLE$TITLE", false},
    {Char, "a_b_c", "_", " ", "a b c", false},
    {Char, "a_b_c", "_", "", "abc", false},
    {Char, "abc", "_", " ", "abc", false},
};

}  // namespace

TEST(TextRoutines, Replacements)
{
    for (const ReplaceCase& c : kCases) {
        const QString text = QString::fromLatin1(c.text);
        const QString pattern = QString::fromLatin1(c.pattern);
        const QString replacement = QString::fromLatin1(c.replacement);
        QString changed = text;
        SCOPED_TRACE(std::string(c.text) + " / " + c.pattern + " / " + c.replacement);
        switch (c.routine) {
        case First: EXPECT_EQ(ReplaceFirst(changed, pattern, replacement), c.replaced); break;
        case All:
            // The returning and the in-place variant must agree on the same expected text.
            EXPECT_EQ(StringReplaceAll(text, pattern, replacement).toStdString(), c.expected);
            ReplaceAll(changed, pattern, replacement);
            break;
        // A null QChar as the new character deletes the old one. Char rows need a non-empty
        // pattern because of at(0).
        case Char: ReplaceChar(changed, pattern.at(0), replacement.isEmpty() ? QChar() : replacement.at(0)); break;
        }
        EXPECT_EQ(changed.toStdString(), c.expected);
    }
}

TEST(TextRoutines, LongTextKeepsEverythingAfterTheLastReplacement)
{
    // A 2048-character comment whose only line break is near its start.
    QString comment = QStringLiteral("ab\r\n") + QString(2044, QLatin1Char('x'));
    // Marks the last of the 4 + 2044 characters; after "\r\n" shrinks to "\n" it must still end
    // the text, now 2047 long.
    comment[2047] = QLatin1Char('z');
    ReplaceAll(comment, QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_EQ(comment.size(), 2047);
    EXPECT_EQ(comment.left(3), QStringLiteral("ab\n"));
    EXPECT_EQ(comment.back(), QLatin1Char('z'));
}

TEST(TextRoutines, FixedFieldsAndArrays)
{
    char field[30];
    std::memset(field, 'T', sizeof field);  // filled to its width, no NUL
    char dest[31];
    // No zero byte is left in dest, so the terminator must come from CopyFixedField itself, at
    // index 30 for a full field.
    std::memset(dest, '#', sizeof dest);
    EXPECT_EQ(CopyFixedField(dest, field, 30), dest);
    EXPECT_EQ(std::string(dest), std::string(30, 'T'));

    // The copy ends at the first NUL, so the 'c' behind it must not appear.
    const char shortField[30] = {'a', 'b', '\0', 'c'};
    EXPECT_STREQ(CopyFixedField(dest, shortField, 30), "ab");
    EXPECT_STREQ(CopyFixedField(dest, nullptr, 30), "");
    EXPECT_STREQ(CopyFixedField(dest, field, 0), "");

    EXPECT_EQ(ToAnsiString(nullptr), QString());
    EXPECT_EQ(ToAnsiString("abc"), QStringLiteral("abc"));
    // 8-bit tag text is one byte one character.
    EXPECT_EQ(ToAnsiString("caf\xe9"), QStringLiteral("caf\u00e9"));
}
