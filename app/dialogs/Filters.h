// TFiltersForm: the import and rename character filters.
#ifndef QUILLIN_FILTERS_H
#define QUILLIN_FILTERS_H

#include "Forms.h"

class TFiltersForm : public TForm {
    Q_OBJECT
public:
    explicit TFiltersForm(QWidget* Owner = nullptr);
};

extern TFiltersForm* FiltersForm;

#endif
