// What assistive technology reads of the windows' controls.
//
// Every control carries its name from the form description as its
// accessible name (TitleV2, SaveBtn), so that a screen reader can tell the
// two tag panels apart. Qt's own interfaces undo that in three places, which
// the interfaces installed here put right:
// - a combo box, on Linux, reports its current text as its name, so the two
//   scheme boxes could not be told apart and a name changed with every
//   keystroke: here the name stays the control's name and the text is its
//   value;
// - a label that has a name no longer says what it shows: here its visible
//   text is its description, read when asked, so it is always current
//   (the picker's "2 files");
// - a pop-up menu is a window of its own that no window lists among its
//   children: here a form lists its open pop-up menus, so their items can be
//   reached from the window while they are shown.
#ifndef QUILLIN_ACCESSIBLE_H
#define QUILLIN_ACCESSIBLE_H

// Installs the interfaces for the whole application; calling it again does
// nothing. Every form calls it when it is made.
void InstallAccessibleInterfaces();

#endif
