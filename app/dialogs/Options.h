// TOptionsForm: the program's general options.
#ifndef QUILLIN_OPTIONS_H
#define QUILLIN_OPTIONS_H

#include "Forms.h"

class TOptionsForm : public TForm {
    Q_OBJECT
public:
    explicit TOptionsForm(QWidget* Owner = nullptr);
};

extern TOptionsForm* OptionsForm;

#endif
