#include "Filters.h"

TFiltersForm* FiltersForm = nullptr;

TFiltersForm::TFiltersForm(QWidget* Owner) : TForm(Owner)
{
    setWindowTitle(QStringLiteral("Filter Setup"));
    resize(441, 250);
    setMinimumSize(441, 250);
    setMaximumWidth(441);   // only the height may change
}
