#pragma once
// What the export definition editor does to a definition, apart from its
// window: the available fields and the chosen columns, moving fields between
// them, empty columns, and moving chosen columns up and down.
//
// The editor works on a copy. Columns the user may not read are set aside
// when the copy is made and put back at their places in the result, so a
// restricted user who saves a shared definition leaves those columns to the
// others. Each list entry keeps its field, so two fields with one display
// label stay apart.

#include "TGConfigurationContainer.h"

#include <QList>
#include <QString>
#include <memory>

class TDataSet;
class TField;

class TExportDefinitionEditing {
public:
    struct Entry {
        QString label;
        TField *field = nullptr; // none for an empty column
        QString columnName;      // the definition's child (chosen columns)
    };
    enum TMove { mvToStart, mvUp, mvDown, mvToEnd };

    TExportDefinitionEditing(const TGConfigurationContainer &definition, TDataSet &dataSet, bool checkFieldRights);

    // The working copy (settings are written into it by the editor).
    TGConfigurationContainer &definition() { return *m_working; }
    // The definition to store: the working copy with the set-aside columns back.
    TGConfigurationContainer::Ptr result() const;

    const QList<Entry> &available() const { return m_available; }
    const QList<Entry> &chosen() const { return m_chosen; }

    // Moves available fields (by their rows) to the end of the chosen columns.
    void addFields(QList<int> rows);
    void addAllFields();
    // Takes chosen columns (by their rows) out; fields go back to their place
    // in the data set's field order.
    void removeColumns(QList<int> rows);
    void removeAllColumns();
    void addEmptyColumn();
    // Moves the selected chosen rows as a block; answers their new rows.
    QList<int> moveColumns(QList<int> selected, TMove move);

private:
    void fill();
    int fieldOrder(const TField *field) const;
    void insertAvailable(const Entry &entry);

    TDataSet &m_dataSet;
    bool m_checkRights;
    TGConfigurationContainer::Ptr m_working;
    // Columns set aside: their index among the columns and the column itself.
    struct Aside {
        int index;
        QString name;
        std::shared_ptr<TGConfigurationContainer> column;
    };
    QList<Aside> m_aside;
    QList<Entry> m_available;
    QList<Entry> m_chosen;
};
