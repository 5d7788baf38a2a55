// TLoadingForm: the small window that stands on screen while files go into the main list.
#ifndef QUILLIN_LOADING_H
#define QUILLIN_LOADING_H

#include "Forms.h"

class TLoadingForm : public TForm {
    Q_OBJECT
public:
    explicit TLoadingForm(QWidget* Owner = nullptr);
};

extern TLoadingForm* LoadingForm;

#endif
