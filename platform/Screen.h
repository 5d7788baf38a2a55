// The screen cursor of the class library (Screen->Cursor): long loops save
// it, show the hourglass and put the saved one back. And where a window with
// a stored rectangle may stand on the screens there are now.
#ifndef QUILLIN_SCREEN_H
#define QUILLIN_SCREEN_H

#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

using TCursor = int;
constexpr TCursor crDefault = 0;
constexpr TCursor crArrow = -2;
constexpr TCursor crHourGlass = -11;

class TScreen {
public:
    TCursor Cursor() const { return cursor_; }
    // Anything but crDefault shows an application-wide override cursor;
    // crDefault removes it, so each control's own cursor shows again.
    void SetCursor(TCursor cursor);

private:
    TCursor cursor_ = crDefault;
};

// The one screen object, as the windows reach it (Screen->SetCursor(...)).
extern TScreen* const Screen;

// A stored window rectangle brought onto the screens, as after a monitor
// was unplugged or the resolution lowered: `framePos` is the outer corner of
// the window's frame, `clientSize` the size inside it, `frame` the frame's
// margins (zero where not known yet), `available` the screens' available
// areas (without panels), the primary one first.
//
// The size becomes at most the available size of the screen the window
// stood mostly on (the primary screen when it stood on none), and at least
// `minimum`. The position is kept when the title bar (the frame's top edge,
// `titleHeight` high, across the frame's width) lies wholly on the screens;
// otherwise the frame is moved the least way that puts it wholly on that
// screen. Any int is taken, however far off or large. Returns the frame's
// corner and the client size.
QRect FitWindowOnScreens(QPoint framePos, QSize clientSize, QMargins frame, QSize minimum, int titleHeight,
                         const QList<QRect>& available);

// The same on the screens of this session, with the style's title-bar height
// where the frame's is not known yet.
QRect FitWindowOnScreen(QPoint framePos, QSize clientSize, QMargins frame, QSize minimum);

#endif
