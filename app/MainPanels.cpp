// The two tag panels: their boxes, buttons and key filters.
#include "Main.h"

void TMainForm::v1tov2BtnClick(QObject* /*Sender*/) {}
void TMainForm::v2tov1BtnClick(QObject* /*Sender*/) {}
void TMainForm::ID3v1CBClick(QObject* /*Sender*/) {}
void TMainForm::ID3v2CBClick(QObject* /*Sender*/) {}
void TMainForm::TrackKeyPress(QObject* /*Sender*/, QChar& /*Key*/) {}
void TMainForm::TrackV2KeyPress(QObject* /*Sender*/, QChar& /*Key*/) {}
