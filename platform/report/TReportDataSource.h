#pragma once
// The rows a report reads: a named data set ("MainDataSet") walked from its
// first row to its end, with its fields by name. The engine asks nothing else
// of it, so a caller can hand the report all rows, only the selected rows of a
// grid, or only the current row (TDataSetReportSource and the generators).
//
// Once next() has reached the end, the source still answers the values of its
// last row; prior() steps back one row (the engine prints a group's footer on
// the group's last row after the next row has shown that the group ended).

#include "ReportExpression.h"
#include "TScriptValue.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TReportDataSource {
public:
    virtual ~TReportDataSource() = default;
    // The name templates use for it.
    virtual QString name() const = 0;
    virtual QStringList fieldNames() const = 0;
    // Index of a field, compared without regard to case; -1 when it has none.
    virtual int fieldIndex(const QString &field) const = 0;
    // The value of a field of the current row (null for a NULL).
    virtual TScriptValue value(int field) const = 0;
    // The text of a field of the current row printed as it stands, where the
    // field has a form of its own; none: the value's text.
    virtual TTextGetter fieldText(int) const { return {}; }
    // The form in which that field prints any value (its totals); none: the value's text.
    virtual TValueForm fieldForm(int) const { return {}; }
    virtual void first() = 0;
    virtual void next() = 0;
    virtual void prior() = 0;
    virtual bool eof() const = 0;
    // The data set behind the rows, which scripts reach by the source's name; none for other rows.
    virtual class TDataSet *scriptDataSet() const { return nullptr; }
};

class TDataSet;
class TField;

// Whether the user may read a field's values.
using TFieldReadRight = std::function<bool(const TField &field)>;

// All rows of a data set, or only its current one. The data set stays where it
// was left after the report ran through it only when it is asked to.
class TDataSetReportSource : public TReportDataSource {
public:
    enum class Range { AllRows, CurrentRow };
    TDataSetReportSource(TDataSet &dataSet, const QString &name = QStringLiteral("MainDataSet"),
                         Range range = Range::AllRows);

    // The fields the user may not read give no value (null, printed as
    // nothing); asked once per field of the open data set.
    void setReadRight(const TFieldReadRight &readable);
    bool readable(int field) const;

    QString name() const override { return m_name; }
    QStringList fieldNames() const override;
    int fieldIndex(const QString &field) const override;
    TScriptValue value(int field) const override;
    // A number with a display format printed by it, else with the column's
    // decimal places (NUMERIC(12,2): "-50,00"), as the exports write it.
    TTextGetter fieldText(int field) const override;
    TValueForm fieldForm(int field) const override;
    void first() override;
    void next() override;
    void prior() override;
    bool eof() const override;

    TDataSet &dataSet() const { return m_dataSet; }
    TDataSet *scriptDataSet() const override { return &m_dataSet; }
    // A field's value as the report sees it.
    static TScriptValue valueOf(const class TField &field);
    // A field's value as a report prints it alone.
    static QString textOf(const class TField &field, const TScriptFormatSettings &fs);

private:
    TDataSet &m_dataSet;
    QString m_name;
    Range m_range;
    bool m_done = false;
    std::vector<bool> m_unreadable; // by field index; empty: all readable
};
