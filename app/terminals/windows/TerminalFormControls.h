#pragma once
// Small pieces the terminal form's pages are built from: a check box bound to
// a small-integer column (checked stores 1, cleared 0), labels, and grids over
// the pages' queries with their columns.

#include <QCheckBox>
#include <QColor>
#include <QString>

class QLabel;
class QWidget;
class TDBGrid;
class TDataSet;

class TDBCheckBox : public QCheckBox {
    Q_OBJECT
    Q_PROPERTY(int fieldValue READ fieldValue WRITE setFieldValue NOTIFY fieldValueChanged USER true)
public:
    TDBCheckBox(const QString &text, QWidget *parent);
    int fieldValue() const { return isChecked() ? 1 : 0; }
    void setFieldValue(int value);

signals:
    void fieldValueChanged();
};

// The form's colours (BGR numbers of the original palette written as RGB).
inline const QColor kTerminalBarColour(0x00, 0x7F, 0xC0);  // 12615680
inline const QColor kDefaultTimesTitleColour(0x00, 0x80, 0x40); // 4227072

QLabel *makeLabel(const QString &text, QWidget *parent, bool bold = false);

struct TGridColumn {
    const char *field;
    const char *title; // empty: the field's label
    int width;
    bool readOnly = true;
};
// A grid over the data set showing those columns; rows selected whole, several
// at once.
TDBGrid *makeGrid(QWidget *parent, const char *name, TDataSet *dataSet, std::initializer_list<TGridColumn> columns,
                  bool readOnly = true);
