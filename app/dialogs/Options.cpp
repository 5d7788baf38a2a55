#include "Options.h"

TOptionsForm* OptionsForm = nullptr;

TOptionsForm::TOptionsForm(QWidget* Owner) : TForm(Owner)
{
    setWindowTitle(QStringLiteral("Options"));
    setFixedSize(592, 416);   // a dialog border: no resizing
}
