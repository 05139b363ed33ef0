#pragma once
// "Editor řazení" / "Editor skupinování": the dialog in which the user makes,
// renames and deletes orderings (or groupings) and picks their fields. A thin
// window over TOrderAndGroupingEditorModel.

#include "TAbstractForm.h"
#include "TOrderAndGroupingEditorModel.h"

class QAction;
class QLabel;
class QListWidget;
class TOrderAndGroupingSettings;

class TOrderAndGroupingEditorForm : public TAbstractForm {
    Q_OBJECT
public:
    TOrderAndGroupingEditorForm(QWidget *owner, TOrderAndGroupingSettings &settings);

    // The texts of the grouping variant.
    void setGrouping(bool grouping);
    TOrderAndGroupingEditorModel &model() { return m_model; }

    // Runs the dialog modally over the settings (TOrderAndGroupingSettings::showEditor).
    static void showEditor(TOrderAndGroupingSettings &settings, bool grouping);
    // Makes showEditor of every settings object open this dialog.
    static void install();

    QLabel *LabelSettingList;
    QListWidget *ListBoxSettings, *ListBoxAvailableFields, *ListBoxSelectedFields;
    QAction *A_Insert, *A_InsertAll, *A_Remove, *A_RemoveAll, *A_Descending, *A_First, *A_Prev, *A_Next, *A_Last,
        *A_New, *A_Rename, *A_Delete, *A_OK, *A_Escape;

private:
    void refresh();
    void refreshFields(const QList<int> &selectedRows = {});
    QList<int> selectedRows(QListWidget *list) const;
    void askName(const QString &caption, QString text, bool rename);
    void deleteSetting();

    TOrderAndGroupingEditorModel m_model;
};
