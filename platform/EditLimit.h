// The maximum length of an edit as the class library had it: it bounds what
// the user types, pastes, drops or composes with an input method, never what
// the program puts there itself. Qt's maxLength also cuts setText, which
// would clip an imported value before the program has looked at it, so the
// limited fields use this instead.
#ifndef QUILLIN_EDITLIMIT_H
#define QUILLIN_EDITLIMIT_H

#include <QString>
#include <QStringList>

class QLineEdit;

// Limits the user's input into `edit` to `limit` characters; 0 or less
// removes the limit. An edit inside an editable combo box is limited for the
// keys and input-method text that reach it through the box too. A text set
// by code stays whole, even beyond the limit; the user may still shorten it,
// but cannot make it longer while it is over the limit.
void SetTypingLimit(QLineEdit* edit, int limit);

// The limit set on `edit`, or 0 when it has none.
int TypingLimit(const QLineEdit* edit);

// The characters of `text` as the user sees them, in order: a letter with
// combining marks, or a character outside the basic plane, is one piece.
QStringList VisibleCharacters(const QString& text);

// Characters as the user sees them: a letter with combining marks, or a
// character outside the basic plane, counts once.
int VisibleLength(const QString& text);

// The first `count` characters of `text`, counted as VisibleLength does.
QString LeftVisible(const QString& text, int count);

#endif
