// TPickerForm: the modal picker that collects files from any number of folders.
#ifndef QUILLIN_PICKER_H
#define QUILLIN_PICKER_H

#include "Forms.h"

#include <QStringList>

class TPickerForm : public TForm {
    Q_OBJECT
public:
    explicit TPickerForm(QWidget* Owner = nullptr);

    // The folder of each chosen file. The picker makes it; the main window
    // releases it when it closes.
    QStringList* SelectedDirs = nullptr;
};

extern TPickerForm* PickerForm;

#endif
