#pragma once
// The list of a script's user variables with their values: identifier,
// description, range, default and the user's value. A double click edits the
// value; the frame keeps the user-values container it was filled with
// (without owning it) and marks itself modified.

#include <QWidget>

class QTreeWidget;
class QTreeWidgetItem;
class TGConfigurationContainer;

class TUserVariableValuesFrame : public QWidget {
    Q_OBJECT
public:
    explicit TUserVariableValuesFrame(QWidget *parent = nullptr);

    // Definitions may be absent (an empty list).
    void fill(const TGConfigurationContainer *definitions, TGConfigurationContainer *values);
    void clear();
    bool modified() const { return m_modified; }
    void setModified(bool modified) { m_modified = modified; }
    TGConfigurationContainer *values() const { return m_values; }

    // The column widths, as Integer elements ColumnWidth0 to ColumnWidth4.
    void loadColumnWidths(const TGConfigurationContainer &settings);
    void storeColumnWidths(TGConfigurationContainer &settings) const;

    QTreeWidget *ListView;

public slots:
    void editValue(QTreeWidgetItem *row);

private:
    void fillRow(QTreeWidgetItem *row, const QString &identifier);

    const TGConfigurationContainer *m_definitions = nullptr;
    TGConfigurationContainer *m_values = nullptr;
    bool m_modified = false;
};
