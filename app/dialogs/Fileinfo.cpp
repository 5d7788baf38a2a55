#include "Fileinfo.h"

TFileInfoForm* FileInfoForm = nullptr;

TFileInfoForm::TFileInfoForm(QWidget* Owner) : TForm(Owner)
{
    setWindowTitle(QStringLiteral("File Info"));
    resize(415, 290);
    setMinimumSize(415, 290);
    setMaximumWidth(415);   // only the height may change
}
