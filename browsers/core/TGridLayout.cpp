/*
 * Keeps the order and properties of a grid's columns, apart from any widget. buildDefaultColumns
 * fills the layout from the data set's fields, and putFirst rearranges it later. The layout owns
 * its columns, while their field pointers belong to the data set.
 */
#include "TGridLayout.h"

#include "TDataSet.h"
#include "TField.h"

void TExtendedColumn::assignProperties(const TExtendedColumn &s)
{
    // A property added to the column must be added here too, or copies will lack it.
    fieldName = s.fieldName;
    field = s.field;
    width = s.width;
    alignment = s.alignment;
    color = s.color;
    fontColor = s.fontColor;
    titleCaption = s.titleCaption;
    titleAlignment = s.titleAlignment;
    titleColor = s.titleColor;
    titleFontColor = s.titleFontColor;
    readOnly = s.readOnly;
}

int TGridLayout::indexOfField(const QString &name) const
{
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i]->fieldName.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

void TGridLayout::putFirst(const QStringList &fieldNames, const std::function<void(TExtendedColumn &, int)> &adjust)
{
    // Columns are moved out one by one, leaving null slots behind; the null tests keep a column
    // from being taken twice when a field is named twice. Columns A, B, C with the names "c", "a"
    // become C, A, B.
    TColumnCollection ordered;
    for (int i = 0; i < fieldNames.size(); ++i)
        for (auto &column : columns)
            if (column && column->fieldName.compare(fieldNames.at(i), Qt::CaseInsensitive) == 0) {
                // Some slots may already be null here, so adjust must not search the layout by
                // indexOfField.
                if (adjust)
                    adjust(*column, i);
                ordered.push_back(std::move(column));
            }
    for (auto &column : columns)
        if (column)
            ordered.push_back(std::move(column));
    columns = std::move(ordered);
}

int TGridLayout::indexOf(const TExtendedColumn *column) const
{
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].get() == column)
            return int(i);
    return -1;
}

bool gridShowsFieldType(TFieldType type)
{
    return type != TFieldType::Blob && type != TFieldType::Unknown;
}

void buildDefaultColumns(TGridLayout &layout, int characterWidth)
{
    // Cleared even without a data set, so pointers to the former columns end here.
    layout.columns.clear();
    if (!layout.dataSet)
        return;
    for (int i = 0; i < layout.dataSet->fieldCount(); ++i) {
        TField *f = layout.dataSet->field(i);
        if (!f->visible() || !gridShowsFieldType(f->dataType()))
            continue;
        auto c = std::make_unique<TExtendedColumn>();
        c->fieldName = f->fieldName();
        c->field = f;
        c->titleCaption = f->displayLabel();
        c->alignment = isNumericType(f->dataType()) ? 1 : 0;
        c->readOnly = f->readOnly();
        const int title = int(c->titleCaption.size());
        // Dates and times are as wide as their text, whatever their size.
        int width = f->displayWidth();
        if (f->dataType() == TFieldType::DateTime || f->dataType() == TFieldType::TimeStamp)
            width = std::max(width, 18);
        // The wider of value and title counts: 10 and 6 characters at 7 pixels give 74. At 80
        // characters the sum is 564, over the limit, so the column gets 200.
        c->width = std::max(width, title) * characterWidth + 4;
        if (c->width > 500)
            c->width = 200;
        layout.columns.push_back(std::move(c));
    }
}
