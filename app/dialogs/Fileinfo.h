// TFileInfoForm: the modal report of one file's audio properties and tag sizes.
#ifndef QUILLIN_FILEINFO_H
#define QUILLIN_FILEINFO_H

#include "Forms.h"

class TFileInfoForm : public TForm {
    Q_OBJECT
public:
    explicit TFileInfoForm(QWidget* Owner = nullptr);
};

extern TFileInfoForm* FileInfoForm;

#endif
