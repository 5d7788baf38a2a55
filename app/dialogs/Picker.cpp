#include "Picker.h"

TPickerForm* PickerForm = nullptr;

TPickerForm::TPickerForm(QWidget* Owner) : TForm(Owner)
{
    setWindowTitle(QStringLiteral("Select Files"));
    resize(770, 565);
}
