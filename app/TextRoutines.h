// Small text routines of the windows: the tag engine's character arrays as
// texts, the fixed-width fields of the ID3v1 block, and replacements in
// naming schemes and comments.
//
// Matching is exact and case-sensitive; replacements run left to right and
// never search what they inserted; an empty pattern matches nowhere.
#ifndef QUILLIN_TEXTROUTINES_H
#define QUILLIN_TEXTROUTINES_H

#include "ID3_Tag.h"

#include <QByteArray>
#include <QString>

// Tag text and the windows meet only here, and these go through the tag
// engine's TextCodec, so that no window keeps a conversion of its own.

// The characters before the first NUL, one byte one character (ISO-8859-1,
// which is what 8-bit tag text means); a null pointer gives the empty text.
// The array stays its owner's to release.
QString ToAnsiString(const char* text);

// The bytes of an 8-bit field (the ID3v1 block, a genre name): one byte for
// each character as the user sees it, an accent written as a combining mark
// joined to its letter, and "?" for a character ISO-8859-1 cannot hold.
QByteArray ToLatin1Bytes(const QString& text);

// An ID3v2 panel frame's whole text, and a text written into it as
// ID3_Tag::SetV2FullText chooses its encoding.
QString V2FullText(const ID3_Tag& tag, ID3_Tag::PanelField field);
void SetV2FullText(ID3_Tag& tag, ID3_Tag::PanelField field, const QString& text);

// The number at the start of the text as the C library's strtol reads it:
// white space, an optional sign, digits; 0 when there are none.
long LeadingDecimal(const QString& text);

// Copies a fixed field (ending at its first NUL or at `width`) into `dest` as
// a NUL-terminated string and returns `dest`, which holds at least width + 1
// bytes. A null field or a width of 0 or less gives the empty string.
char* CopyFixedField(char* dest, const char* field, int width);

// Replaces the first occurrence; false, with the text unchanged, when there is none.
bool ReplaceFirst(QString& text, const QString& pattern, const QString& replacement);
// Every occurrence replaced, left to right, without overlaps.
QString StringReplaceAll(const QString& text, const QString& pattern, const QString& replacement);
void ReplaceAll(QString& text, const QString& pattern, const QString& replacement);
// Every `oldChar` becomes `newChar`; a NUL `newChar` deletes them instead.
void ReplaceChar(QString& text, QChar oldChar, QChar newChar);

// The track number of a track text: what stands before its first "/", without
// the blanks and control characters around it ("1/3" gives "1", "/3" the empty
// text). The total behind the "/" belongs to the ID3v2 frame alone.
QString TrackNumberPart(const QString& track);
// The track text as PadTrack shows it: a number part of exactly one digit
// from 1 to 9 gets a "0" in front ("5" and "5/9" show as "05" and "05/9");
// every other text stays as it is.
QString PaddedTrack(const QString& track);

#endif
