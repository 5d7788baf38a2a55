#include "Fileinfo.h"

#include "Main.h"

#include <QStyle>

TFileInfoForm* FileInfoForm = nullptr;

TFileInfoForm::TFileInfoForm(QWidget* Owner) : TForm(Owner)
{
    setupUi(this);
    // System menu only: a close box, no minimise, maximise or help button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    resize(415, 290);
    setMinimumSize(415, 290);
    setMaximumWidth(415);  // only the height may change

    QStyle* style = this->style();
    PreviousBtn->setIcon(style->standardIcon(QStyle::SP_ArrowLeft));
    NextBtn->setIcon(style->standardIcon(QStyle::SP_ArrowRight));
    CloseBtn->setIcon(style->standardIcon(QStyle::SP_DialogCloseButton));
    // The two arrows carry no caption: their names come from the form
    // description, and assistive technology reads the hint as the description.
    BindModalResult(CloseBtn, mrOk);

    OnShow = [this] { FormShow(this); };
    OnShortCut = [this](TWMKey& Msg, bool& Handled) { FormShortCut(Msg, Handled); };
    connect(PreviousBtn, &QPushButton::clicked, this, [this] { PreviousBtnClick(PreviousBtn); });
    connect(NextBtn, &QPushButton::clicked, this, [this] { NextBtnClick(NextBtn); });
}

void TFileInfoForm::FormShow(QObject* /*Sender*/)
{
    CloseBtn->setFocus();
}

void TFileInfoForm::FormShortCut(TWMKey& Msg, bool& /*Handled*/)
{
    // The key stays unhandled, so the showing ends as any Esc ends it: Cancel.
    if (Msg.CharCode == VK_ESCAPE)
        Close();
}

void TFileInfoForm::PreviousBtnClick(QObject* Sender)
{
    StepSelection(-1, Sender);
}

void TFileInfoForm::NextBtnClick(QObject* Sender)
{
    StepSelection(+1, Sender);
}

void TFileInfoForm::StepSelection(int step, QObject* Sender)
{
    if (!MainForm)
        return;
    TListView* list = MainForm->FileList;
    const int count = list->Count();
    if (count == 1)
        return;
    // The item index is the first selected row. With no row to step from
    // (the list emptied or nothing selected) there is no "previous" either.
    const int current = list->FirstSelected();
    if (current < 0)
        return;
    const int target = (current + step + count) % count;

    list->SetSelected(current, false);
    list->SetSelected(target, true);
    // Focus the row without letting the view's own selection rules touch
    // the selection just made.
    list->SetFocused(target);
    list->MakeVisible(target);

    MainForm->FileListClick(Sender);
    MainForm->FileInfoMIClick(Sender);
}
