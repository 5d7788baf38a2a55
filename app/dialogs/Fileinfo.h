// TFileInfoForm: the modal report of one file's size, tags and first MPEG
// audio frame. The main window fills the labels (TMainForm::FileInfoMIClick);
// the window itself only steps the main list's selection with Previous and
// Next and asks the main window to reload and refill.
#ifndef QUILLIN_FILEINFO_H
#define QUILLIN_FILEINFO_H

#include "Forms.h"

#include "ui_Fileinfo.h"

class TFileInfoForm : public TForm, public Ui::TFileInfoForm {
    Q_OBJECT
public:
    explicit TFileInfoForm(QWidget* Owner = nullptr);

    void FormShow(QObject* Sender);
    void FormShortCut(TWMKey& Msg, bool& Handled);
    void PreviousBtnClick(QObject* Sender);
    void NextBtnClick(QObject* Sender);

private:
    // Moves the main list's single selection `step` rows on, wrapping round.
    void StepSelection(int step, QObject* Sender);
};

extern TFileInfoForm* FileInfoForm;

#endif
