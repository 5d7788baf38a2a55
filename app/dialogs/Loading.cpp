#include "Loading.h"

TLoadingForm* LoadingForm = nullptr;

TLoadingForm::TLoadingForm(QWidget* Owner) : TForm(Owner)
{
    setWindowTitle(QStringLiteral("Please Wait..."));
    setFixedSize(203, 110);   // a dialog border: no resizing
}
