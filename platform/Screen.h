// The screen cursor of the class library (Screen->Cursor): long loops save
// it, show the hourglass and put the saved one back.
#ifndef QUILLIN_SCREEN_H
#define QUILLIN_SCREEN_H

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

#endif
