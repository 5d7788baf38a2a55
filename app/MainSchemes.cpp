// The rename and import schemes.
#include "Main.h"

#include <QStringList>

QString TMainForm::FirstNonBlank(const QString& First, const QString& /*Second*/,
                                 const QString& /*Default*/) { return First; }
void TMainForm::ReplaceMacro(QString& /*Text*/, const QString& /*Macro*/,
                             const QString& /*V1Value*/, const QString& /*V2Value*/) {}
QString TMainForm::ExpandRenameScheme() { return QString(); }
QString TMainForm::ApplyCharFilters(const QStringList& /*Filters*/, const QString& Text) { return Text; }
QString TMainForm::CollapseRepeats(const QString& Text) { return Text; }
QString TMainForm::StripExtension(const QString& FileName) { return FileName; }
QString TMainForm::GetExtension(const QString& /*FileName*/) { return QString(); }
int TMainForm::NextSchemeMacro(const QString& /*Scheme*/, QString& /*Macro*/, QString& /*Prefix*/,
                               QString& /*Separator*/, bool /*WantSeparator*/) { return 0; }
QString TMainForm::ExtractMacroValue(QString& /*Name*/, const QString& /*Prefix*/,
                                     const QString& /*Separator*/) { return QString(); }
void TMainForm::CapitalizeWords(QString& /*Text*/) {}
void TMainForm::ImportV1FromFileName(const QString& /*FileName*/) {}
void TMainForm::ImportV2FromFileName(const QString& /*FileName*/) {}
void TMainForm::UseImportClick(QObject* /*Sender*/) {}
void TMainForm::HelpBtnClick(QObject* /*Sender*/) {}
