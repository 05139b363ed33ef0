#pragma once
// The base of every record form: the modal dialog in which one row of a list
// window is added (mode 1), added as a copy of the current row (mode 2) or
// edited (mode 3). Descendants place their data-aware controls on the data
// panel and bind them to fields (bindControl). The form inserts the new row
// or copy itself, moves to other rows of the list (first, previous, next,
// last, or picked from a drop-down list), posts or cancels, deletes, and
// fires the script events OPEN_REC (after a row is shown) and CLOSE_REC
// (before the form leaves a row: moving away, OK, Storno).
//
// A form edits the list's own data set, or, when the list asks for it, a
// detail query of its own (setDetailQuery) whose master is the list's data
// set. While shown it wraps the data set's events around the list's, so that
// the list's restriction check and BEFORE_POST script run inside the form's
// post.
//
// Settings: "DBForms/<ClassName>" of the user's settings (a copy of the
// container the list hands over when the user has none yet).

#include "TAbstractDBForm.h"
#include "TAbstractStatusSavingForm.h"
#include "TDataSet.h"

#include <memory>

class QFrame;
class QListView;
class QTableView;
class QMenu;
class QToolBar;
class TAbstractBrowser;
class TBrowserScriptEvents;
class TFieldBinder;
class TGConfigurationContainer;

class TAbstractBrowserForm : public TAbstractDBForm {
    Q_OBJECT
public:
    TAbstractBrowserForm(QWidget *owner, TGConfigurationContainer *settings, const TFormData &data);
    ~TAbstractBrowserForm() override;

    // Binds the data, gives the date edits their calendar buttons and the
    // fields their shorthand entry; called after the descendant's constructor
    // has placed and bound its controls (createRecordForm does it).
    virtual void initializeForm();

    TDataSet *GetDataSet() const { return m_dataSet; }
    TDataSet *GetMasterDataSet() const;
    bool isDetailForm() const { return m_isDetailForm; }
    QWidget *dataPanel() const { return m_dataPanel; }
    QToolBar *toolBar() const { return m_toolBar; }
    TFieldBinder *binder() const { return m_binder.get(); }
    TGConfigurationContainer *formSettings() const { return m_formSettings; }
    TBrowserScriptEvents *scriptEvents() const { return m_scriptEvents.get(); }
    int mode() const { return m_mode; }
    QString baseCaption() const { return m_baseCaption; }
    // The list window that owns the form, if any.
    TAbstractBrowser *ownerBrowser() const;

    // A detail query of the form's own: its master becomes the list's data
    // set (the descendant calls it in its constructor).
    void setDetailQuery(TDataSet *query);
    // Binds a data-aware control on the data panel to a field.
    void bindControl(QWidget *control, const QString &fieldName);

    QAction *A_OK, *A_Storno, *A_NewRecord, *A_NewRecordFromCopy, *A_DeleteRecord, *A_MoveToFirstRecord,
        *A_MoveToPrevRecord, *A_LookupMove, *A_MoveToNextRecord, *A_MoveToLastRecord, *A_PostCurrentRecord,
        *A_CancelCurrentRecord, *A_EscapeKeyDown, *A_NewRecord_F4, *A_DeleteRecord_F8, *A_Reports,
        *A_PrintDefaultReport, *A_PreviewDefaultReport;
    QMenu *reportsMenu() const { return m_reportsMenu; }
    // The panel of the print and preview buttons (descendants show it).
    QWidget *printPanel() const { return m_printPanel; }

    // --- hook operations ---
    virtual QString GetReportsClassName() const;
    // The owner list window's report variables; none without one.
    virtual void FillReportVariables(TGConfigurationContainer &variables);
    // The report window of the list in the record-form mode (designed
    // reports, the current row).
    virtual void ShowReports();
    // The list's designed reports (no automatic report).
    virtual void BuildReportsMenu();
    // Chooses the default report when the menu was popped for that, else
    // previews the report.
    virtual void ReportMenuItemClick(QAction *item);
    // "DefaultReportName" of the form's settings (empty: none).
    virtual QString GetDefaultReportName() const;
    virtual void SetDefaultReportName(const QString &name);
    // Pops the report menu under the control to choose the default report.
    virtual void PopupReportsMenu(QWidget *control);
    // Posts the row and previews or prints the report over the current row.
    void RunReport(const QString &reportName, bool preview);
    virtual void DataSetBeforePost() {}
    virtual void DataSetAfterPost() {}
    virtual void DataSetBeforeScroll();
    virtual void DataSetAfterScroll();
    virtual void DataSetNewRecord();
    virtual void PostRecord();
    virtual void CancelRecord();
    virtual void NewRecord();
    virtual void NewRecordFromCopy();
    virtual void DeleteRecord();
    virtual void UpdateRecordActions();
    // Shows the form modally in a mode (1 new, 2 copy, 3 edit) when the user
    // may read the table; answers the dialog's result. When a save was
    // refused because another user changed or deleted the row meanwhile, the
    // list is read again once the form closes, and shows what is stored.
    virtual int ShowRecordForm(int mode);

    // OK and Storno (the buttons' actions).
    void okClicked();
    void stornoClicked();
    // Whether a Storno drops something the user changed (asked first): by
    // default the row in edit with changed values.
    virtual bool hasChangesToDrop() const;
    void UpdateNavigationActions();
    // The drop-down list over the master's rows (Ctrl+S).
    void LookupMove();
    QTableView *lookupBox() const { return m_lookupBox; }
    // The columns the drop-down list shows.
    QStringList lookupColumns() const;

protected:
    virtual void DataSourceStateChange();
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void fireEvent(const QString &code);
    // Runs the form's part of showing (events chained, mode applied).
    virtual void FormShowRecord();
    virtual void FormHideRecord();

private:
    void createLayout();
    void createActions();
    void chain();
    void unchain();
    void closeLookupBox();
    void moveTo(void (TDataSet::*move)());
    // PostRecord(), noting a refusal for a row another user changed or deleted.
    void postNotingRefusal();

    TGConfigurationContainer *m_givenContainer;
    TGConfigurationContainer *m_formSettings = nullptr;
    TFormData m_givenData;
    QPointer<TDataSet> m_dataSet;
    std::unique_ptr<TFieldBinder> m_binder;
    std::unique_ptr<TBrowserScriptEvents> m_scriptEvents;
    QWidget *m_dataPanel = nullptr;
    QToolBar *m_toolBar = nullptr;
    QMenu *m_reportsMenu = nullptr;
    QWidget *m_printPanel = nullptr;
    QWidget *m_reportButton = nullptr;
    QTableView *m_lookupBox = nullptr;
    QString m_baseCaption;
    bool m_isDetailForm = false;
    bool m_chained = false;
    bool m_showing = false;
    int m_mode = 0;
    bool m_listOutdated = false;
    TDataSet::TNotify m_savedBeforePost, m_savedAfterPost, m_savedNewRecord, m_savedBeforeScroll, m_savedAfterScroll;
    QPointer<TDataSet> m_chainedMaster;
    QMetaObject::Connection m_stateLink;
};

// Constructs and initializes a record form; a failure deletes it.
template <class Form>
Form *createRecordForm(QWidget *owner, TGConfigurationContainer *settings, const TFormData &data)
{
    return newInitializedForm<Form>(owner, settings, data);
}

#include "TAbstractBrowser.h"

// The record form class a list window answers from GetRecordFormClass.
template <class Form>
TRecordFormClass recordFormClass()
{
    return {QString::fromLatin1(Form::staticMetaObject.className()),
            [](QWidget *owner, TGConfigurationContainer *settings, const TFormData &data) -> TAbstractBrowserForm * {
                return createRecordForm<Form>(owner, settings, data);
            }};
}
