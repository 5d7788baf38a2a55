// The file-information report: one row's size, tags and first audio frame,
// read into the labels of FileInfoForm.
#include "Main.h"
#include "PathText.h"

#include "Dialogs.h"
#include "Fileinfo.h"
#include "SysUtils.h"
#include "TextRoutines.h"

#include "ID3_Tag.h"

#include <QApplication>
#include <QFile>
#include <QLabel>

#include <cstdint>

namespace {

// A text of the tag object as a label's text; the array is released here.
QString TakeText(char* text)
{
    const QString result = ToAnsiString(text);
    delete[] text;
    return result;
}

QString YesNo(bool yes)
{
    return yes ? QStringLiteral("Yes") : QStringLiteral("No");
}

void SetTextColour(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

// What the report shows when nothing is known about the file.
void ResetReport(TFileInfoForm* form)
{
    struct Reset {
        QLabel* label;
        const char* text;
    };
    const Reset resets[] = {
        {form->Bytes, "unknown bytes"},
        {form->Sync, "unknown bytes"},
        {form->ID3v1, "No"},
        {form->ID3v2, "No"},
        {form->ID3v2Size, "NA"},
        {form->Type, "Unknown"},
        {form->Bitrate, "unknown kbps"},
        {form->Freq, "unknown Hz"},
        {form->Audio, "Unknown"},
        {form->Length, "unknown seconds"},
        {form->FrameSize, "unknown bytes"},
        {form->NumFrames, "Unknown"},
        {form->CRC, "Unknown"},
        {form->Copyright, "Unknown"},
        {form->Original, "Unknown"},
        {form->Emphasis, "Unknown"},
    };
    for (const Reset& r : resets)
        r.label->setText(QString::fromLatin1(r.text));
    const QColor normal = QApplication::palette().color(QPalette::WindowText);
    SetTextColour(form->Sync, normal);
    SetTextColour(form->ID3v2Size, normal);
}

void FillAudioReport(TFileInfoForm* form, ID3_Tag* tag)
{
    form->Sync->setText(GroupedNumber(tag->GetSyncOffset()) + QStringLiteral(" bytes"));
    form->Type->setText(TakeText(tag->GetMpegType()));
    // A VBR header gives the stream's average; the mark says it is one.
    QString rate = QString::number(tag->GetBitrate()) + QStringLiteral(" kbps");
    if (tag->IsVariableBitrate())
        rate += QStringLiteral(" VBR");
    form->Bitrate->setText(rate);
    form->Freq->setText(GroupedNumber(tag->GetSampleRate()) + QStringLiteral(" Hz"));
    const MpegHeaderInfo* header = tag->MpegHeader;
    form->Audio->setText(QString::fromLatin1(ChannelModeNames[header->ChannelMode & 3]));
    form->Length->setText(TakeText(tag->GetLengthText()));
    form->FrameSize->setText(QString::number(tag->GetAudioFrameSize()) + QStringLiteral(" bytes"));
    form->NumFrames->setText(QStringLiteral("~") + QString::number(tag->GetAudioFrameCount()) +
                             QStringLiteral(" frames"));
    // A clear protection bit means a checksum follows the header.
    form->CRC->setText(YesNo(header->ProtectionBit == 0));
    form->Copyright->setText(YesNo(header->CopyrightBit != 0));
    form->Original->setText(YesNo(header->OriginalBit != 0));
    form->Emphasis->setText(QString::fromLatin1(EmphasisNames[header->EmphasisCode & 3]));
}

void FillReport(TFileInfoForm* form, ID3_Tag* tag)
{
    if (tag->GetFileHandle() == -1)
        return;
    form->Bytes->setText(GroupedNumber(static_cast<uint32_t>(tag->GetFileLength())) + QStringLiteral(" bytes"));
    if (tag->HasV1())
        form->ID3v1->setText(QStringLiteral("Yes"));
    if (tag->HasV2()) {
        form->ID3v2->setText(QStringLiteral("Yes"));
        form->ID3v2Size->setText(GroupedNumber(static_cast<uint32_t>(tag->GetV2TagSize())) + QStringLiteral(" bytes"));
    }
    tag->FindFirstAudioFrame();
    if (tag->GetSyncOffset() >= 0)
        FillAudioReport(form, tag);
}

// The audio should start where the ID3v2 tag ends (at 0 without one);
// anything else is worth the user's eye.
void HighlightMisplacedAudio(TFileInfoForm* form)
{
    const QString sync = form->Sync->text();
    const QString tagSize = form->ID3v2Size->text();
    const bool startsAtZeroUntagged = sync == QLatin1String("0 bytes") && tagSize == QLatin1String("NA");
    if (sync != tagSize && !startsAtZeroUntagged) {
        SetTextColour(form->Sync, Qt::red);
        SetTextColour(form->ID3v2Size, Qt::red);
    }
}

}  // namespace

void TMainForm::FileInfoMIClick(QObject* /*Sender*/)
{
    if (FileList->Count() == 0)
        return;
    if (FileList->SelCount() != 1) {
        ShowMessage(QStringLiteral("You must have only one MP3 selected to use this option!"));
        return;
    }
    const int row = FileList->FirstSelected();
    const QString path = GetItemDirectory(row) + FileList->Caption(row);

    ResetTagFile(path);
    TagFile->ReadV1();
    TagFile->ReadV2Header();

    FileInfoForm->Filename->setText(PathShown(path));
    ResetReport(FileInfoForm);
    FillReport(FileInfoForm, TagFile);
    TagFile->CloseFile();
    HighlightMisplacedAudio(FileInfoForm);

    // Previous and Next refill the window while it is showing.
    if (!FileInfoForm->isVisible())
        FileInfoForm->ShowModal();
}
