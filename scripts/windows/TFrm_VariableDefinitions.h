#pragma once
// "Definice uživatelských proměnných": the list of a script's user-variable
// definitions with new, edit and delete. It edits the editor's working copy
// in place; modified() tells the editor whether anything changed.

#include "TAbstractForm.h"

class QAction;
class QTreeWidget;
class QTreeWidgetItem;
class TGConfigurationContainer;

class TFrm_VariableDefinitions : public TAbstractForm {
    Q_OBJECT
public:
    TFrm_VariableDefinitions(QWidget *owner, TGConfigurationContainer &definitions);

    bool modified() const { return m_modified; }

    QTreeWidget *ListView;
    QAction *A_New;
    QAction *A_Edit;
    QAction *A_Delete;
    QAction *A_Close;

public slots:
    void A_NewExecute();
    void A_EditExecute();
    void A_DeleteExecute();

private:
    void fillList();
    void fillRow(QTreeWidgetItem *row, const QString &identifier);

    TGConfigurationContainer &m_definitions;
    bool m_modified = false;
};
