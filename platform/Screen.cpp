#include "Screen.h"

#include <QApplication>
#include <QCursor>

namespace {

Qt::CursorShape ShapeOf(TCursor cursor)
{
    return cursor == crHourGlass ? Qt::WaitCursor : Qt::ArrowCursor;
}

TScreen theScreen;

}  // namespace

TScreen* const Screen = &theScreen;

void TScreen::SetCursor(TCursor cursor)
{
    if (cursor == cursor_)
        return;
    // One override at most, so that saving and restoring in any nesting
    // never leaves a stale cursor on Qt's override stack.
    if (cursor_ != crDefault)
        QApplication::restoreOverrideCursor();
    if (cursor != crDefault)
        QApplication::setOverrideCursor(QCursor(ShapeOf(cursor)));
    cursor_ = cursor;
}
