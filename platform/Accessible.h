// What assistive technology reads of the windows' controls.
//
// A control is announced by what the screen shows for it: the accessible
// name the form file gives it, or else its own text (a button's caption, a
// group's title, a window's title). The interfaces installed here add what
// Qt's own leave out:
// - a combo box is named by its name or its label, and exposes what it shows
//   as its value and as its text, with the shown item selected in its list,
//   so that a screen reader reads "Genre: Blues" whether the list is open or
//   not;
// - a label reads its text as it shows it now. A label that another label
//   names (a caption whose buddy it is) reads the caption first: "Size:
//   4,096 bytes". A label whose accessible name holds "%1" reads that name
//   with its text in place of "%1" ("Files shown: %1"). A label with the
//   dynamic property "decorative" set (a shadow drawn under another text)
//   is left out of what is read;
// - a form is a dialog, or a window when it is a top-level window of its
//   own kind (the main window), and lists its open pop-up menus among its
//   children, so their items can be reached while they are shown;
// - the gauge is a progress bar with its progress as value.
#ifndef QUILLIN_ACCESSIBLE_H
#define QUILLIN_ACCESSIBLE_H

// Installs the interfaces for the whole application; calling it again does
// nothing. Every form calls it when it is made.
void InstallAccessibleInterfaces();

#endif
