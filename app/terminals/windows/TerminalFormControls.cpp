/*
 * Builds the terminal form's check boxes, labels and grids with their wiring in place. TDBCheckBox
 * passes its toggles on as fieldValueChanged, the notify signal of its fieldValue property, so
 * clicks and changes made by code are reported alike. makeGrid fills in the columns before it
 * attaches the data set, then follows the data set's state to tie the columns to their fields
 * again.
 */
#include "TerminalFormControls.h"

#include "TDBGrid.h"
#include "TDataSet.h"

#include <QAbstractItemView>
#include <QLabel>

TDBCheckBox::TDBCheckBox(const QString &text, QWidget *parent) : QCheckBox(text, parent)
{
    connect(this, &QCheckBox::toggled, this, &TDBCheckBox::fieldValueChanged);
}

void TDBCheckBox::setFieldValue(int value)
{
    // A stored 5 ticks the box just as 1 does, and is then read back as 1.
    setChecked(value != 0);
}

QLabel *makeLabel(const QString &text, QWidget *parent, bool bold)
{
    auto *label = new QLabel(text, parent);
    if (bold) {
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
    }
    return label;
}

TDBGrid *makeGrid(QWidget *parent, const char *name, TDataSet *dataSet, std::initializer_list<TGridColumn> columns,
                  bool readOnly)
{
    auto *grid = new TDBGrid(parent);
    grid->setObjectName(QLatin1String(name));
    TGridLayout &layout = grid->gridLayout();
    for (const TGridColumn &c : columns) {
        auto column = std::make_unique<TExtendedColumn>();
        column->fieldName = QLatin1String(c.field);
        column->titleCaption = QString::fromUtf8(c.title);
        column->width = c.width;
        column->readOnly = c.readOnly;
        layout.columns.push_back(std::move(column));
    }
    layout.customized = true;
    grid->setGridReadOnly(readOnly);
    grid->setDataSet(dataSet);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The columns find their fields whenever the query opens again. Only then:
    // laid out anew after every post, the grid would forget the cell the user
    // is clicking into, and the click would open no editor.
    QObject::connect(dataSet, &TDataSet::stateChanged, grid, [grid] {
        TDataSet *ds = grid->dataSet();
        if (!ds || ds->state() != TDataSetState::Browse)
            return;
        // One column whose remembered field differs from the data set's current one is enough: the
        // whole grid is laid out once and the search ends.
        for (const auto &column : grid->gridLayout().columns)
            if (column->field != ds->findField(column->fieldName)) {
                grid->applyLayout();
                return;
            }
    });
    return grid;
}
