// The two tag panels: their boxes, buttons and key filters.
#include "Main.h"

#include "ID3_Tag.h"

void TMainForm::v1tov2BtnClick(QObject* /*Sender*/) {}
void TMainForm::v2tov1BtnClick(QObject* /*Sender*/) {}
void TMainForm::ID3v1CBClick(QObject* /*Sender*/) {}
void TMainForm::ID3v2CBClick(QObject* /*Sender*/) {}
void TMainForm::TrackKeyPress(QObject* /*Sender*/, QChar& /*Key*/) {}
void TMainForm::TrackV2KeyPress(QObject* /*Sender*/, QChar& /*Key*/) {}

unsigned char TMainForm::GetV1GenreIndex() { return NoGenre; }
void TMainForm::SelectV1Genre(unsigned char /*Genre*/) {}
int TMainForm::ParseGenreReference(QString& /*Text*/, int /*Length*/) { return NoGenre; }
void TMainForm::TrimV1Panel() {}
void TMainForm::TrimV2Panel() {}
void TMainForm::TrimPanels() {}
void TMainForm::ClipV1Panel() {}
void TMainForm::V1PanelToTag() {}
void TMainForm::V2PanelToTag() {}
void TMainForm::ClearV1Panel() {}
void TMainForm::ClearV2Panel() {}
void TMainForm::ClearPanels() {}
void TMainForm::TagToV1Panel() {}
void TMainForm::TagToV2Panel() {}
