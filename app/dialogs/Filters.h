// TFiltersForm: the import and rename character filters. The naming schemes
// read the two lists (ImportFilterBox, RenameFilterBox) and their "Enabled"
// boxes (ImpFilters, RenFilters) straight from this window; every edit takes
// effect at once, and the registry keeps them between runs.
//
// An entry is the source character, " -> " and the replacement character,
// or no replacement character to delete the source.
#ifndef QUILLIN_FILTERS_H
#define QUILLIN_FILTERS_H

#include "Forms.h"

#include "ui_Filters.h"

class QListWidget;

class TFiltersForm : public TForm, public Ui::TFiltersForm {
    Q_OBJECT
public:
    explicit TFiltersForm(QWidget* Owner = nullptr);
    ~TFiltersForm() override;

    void FormShow(QObject* Sender);
    void FormClose(QObject* Sender, TCloseAction& Action);
    void FormShortCut(TWMKey& Msg, bool& Handled);
    void ImpAddBtnClick(QObject* Sender);
    void RenAddBtnClick(QObject* Sender);
    void ImpDelBtnClick(QObject* Sender);
    void RenDelBtnClick(QObject* Sender);
    void ImpFiltersClick(QObject* Sender);
    void RenFiltersClick(QObject* Sender);

private:
    bool LoadFilters();
    bool SaveFilters();
    bool ListContains(QListWidget* Box, const QString& Text) const;

    // The two columns are twins: one routine each, given the column's controls.
    void AddFilter(QLineEdit* source, QLineEdit* replacement, QListWidget* box);
    void DeleteSelected(QListWidget* box);
    void EnableColumn(bool enabled, QLineEdit* source, QLineEdit* replacement, QListWidget* box);
};

extern TFiltersForm* FiltersForm;

#endif
