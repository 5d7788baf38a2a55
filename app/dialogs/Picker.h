// TPickerForm: the modal "Select Files" window behind Add Files. The user
// walks drives and folders and collects files from any number of folders;
// the chosen names are in Selected, the folder of each in SelectedDirs at
// the same index.
#ifndef QUILLIN_PICKER_H
#define QUILLIN_PICKER_H

#include "FileControls.h"
#include "Forms.h"

#include "ui_Picker.h"

#include <QSet>
#include <QStringList>

#include <utility>

class TPickerForm : public TForm, public Ui::TPickerForm {
    Q_OBJECT
public:
    explicit TPickerForm(QWidget* Owner = nullptr);
    ~TPickerForm() override;

    // The folder of each chosen file, ending in "/". The picker makes it and
    // releases it when it is destroyed: Add Files still reads it when the
    // main window closed while the picker was showing.
    QStringList* SelectedDirs = nullptr;

    // A chosen entry with exactly this folder and name exists.
    bool IsSelected(const QString& Folder, const QString& Name) const;

    void Add1Click(QObject* Sender);
    void AddAllClick(QObject* Sender);
    void Remove1Click(QObject* Sender);
    void RemoveAllClick(QObject* Sender);
    void DirListChange(QObject* Sender);
    void FormShortCut(TWMKey& Msg, bool& Handled);

    // "1 file", "0 files", "2 files".
    static QString CountText(int Count);
    // The name of entry Index of Selected as the disk holds it (PathText);
    // the entry's text is the name as shown.
    QString SelectedName(int Index) const;

private:
    using ChosenKey = std::pair<QString, QString>;  // folder, name
    // Every chosen entry's folder and name, for a test in constant time.
    QSet<ChosenKey> ChosenKeys() const;
    void AddFromFileList(bool onlySelected);
};

extern TPickerForm* PickerForm;

#endif
