#pragma once
// The window "Seznam filtrů" of a list: the filters the user sees (own and
// published ones), with new, copy, edit, rename, delete, publish, save to and
// load from ".flt" files, and the choice of the filter to use ("Použít") or
// none ("Nefiltrovat").

#include "TAbstractDBForm.h"
#include "TBrowserFilter.h"

#include <functional>

class QCheckBox;
class QPushButton;
class QTableWidget;
class TGConfigurationContainer;

class TListFilterForm : public TAbstractDBForm {
    Q_OBJECT
public:
    TListFilterForm(QWidget *owner, const TGConfigurationContainer *parameters, TBrowserFilter &filter);

    // Shows the window modally (what TBrowserFilter.ShowFilterList does).
    static void showFilterList(QWidget *owner, TBrowserFilter &filter, const TGConfigurationContainer &parameters);

    // How the window asks for a name and a file, and edits a filter; tests
    // replace them. A name question answers false on Cancel.
    static std::function<bool(QWidget *owner, const QString &title, QString &name)> askName;
    static std::function<QString(QWidget *owner, bool save, const QString &proposed)> askFileName;
    static std::function<bool(QWidget *owner, TGConfigurationContainer &filter, TDataSet *dataSet,
                              const QString &name, bool maySave, const TGConfigurationContainer *parameters)>
        editFilter;

    QTableWidget *rows() const { return m_table; }
    QCheckBox *onlyOwn() const { return m_onlyOwn; }
    const QList<TBrowserFilter::Row> &filterRows() const { return m_rows; }
    int currentRow() const;
    void selectRow(const QString &user, const QString &name);

    void newFilter();
    void newFilterFromCopy();
    void editCurrent();
    void renameCurrent();
    void deleteCurrent();
    void useCurrent();
    void useNone();
    void loadFile();
    void saveFile();
    void setCurrentPublic(bool isPublic);
    void updateActions();

    QPushButton *useButton() const { return m_use; }
    QPushButton *renameButton() const { return m_rename; }
    QPushButton *deleteButton() const { return m_delete; }

private:
    void reload();
    bool askNewName(const QString &title, QString &name, const QString &takenMessage);
    void createNew(const QString &initialName, const TGConfigurationContainer *initialFilter);

    const TGConfigurationContainer *m_parameters;
    TBrowserFilter &m_filter;
    QList<TBrowserFilter::Row> m_rows;
    QTableWidget *m_table;
    QCheckBox *m_onlyOwn;
    QPushButton *m_use, *m_none, *m_new, *m_copy, *m_edit, *m_rename, *m_delete, *m_load, *m_save;
    bool m_loading = false;
};
