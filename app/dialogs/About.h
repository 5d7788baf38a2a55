// TAboutForm: the About window, with the program's name, version, maker and
// web address. The main window writes the version line before each showing.
#ifndef QUILLIN_ABOUT_H
#define QUILLIN_ABOUT_H

#include "Forms.h"

#include "ui_About.h"

class TAboutForm : public TForm, public Ui::TAboutForm {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* Owner = nullptr);

    // Opens the web address the clicked label shows.
    void WebsiteTextClick(QObject* Sender);
};

extern TAboutForm* AboutForm;

#endif
