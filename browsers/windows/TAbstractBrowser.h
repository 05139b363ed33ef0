#pragma once
// The base of every list window: a child window of the main window with a
// data grid over one data set, a tool bar, a quick-search panel and a status
// line. It checks that the user may read the table, attaches the list's named
// filters, column settings and row colours (kept per user in its settings
// container), chains itself into the data set's events (row restrictions,
// default values, the script events BEFORE_POST, AFTER_POST, BEFORE_DELETE and
// AFTER_DELETE), opens the data set and keeps the record count and status
// line up to date. Rows are added, copied, edited and deleted through a record
// form (TAbstractBrowserForm) when the list names one, else in the grid.
//
// Descendants change the behaviour by overriding the hook operations below;
// ordering, filtering and quick search are the client-server list window's
// (TAbstractClientServerBrowser), from which every list window derives.
//
// Settings kept in the window's settings container (per user):
//   \FilterSettings      the named filters (TBrowserFilter)
//   \ColumnsSettings     the named column settings (TDBGridColumnsSettings)
//   \RowSettings         the row-colour rules (TDBGridRowSettingsManager)
//   <record form class>  the record form's own settings
//
// The list's key (GetReportsClassName: class name and identifying parameter,
// at most 40 characters) names its filters, reports and script events.

#include "TAbstractStatusSavingForm.h"
#include "TDataSet.h"

#include <QStringList>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QMenu;
class QStatusBar;
class QTimer;
class QToolButton;
class TAbstractBrowserForm;
class TBrowserFilter;
class TBrowserScriptEvents;
class TDBGrid;
class TDBGridColumnsSettings;
class TDBGridRowSettingsManager;
class TExtendedColumn;

// A record form class: its name (for its settings) and how to make one.
struct TRecordFormClass {
    QString className;
    std::function<TAbstractBrowserForm *(QWidget *owner, TGConfigurationContainer *settings, const TFormData &data)>
        create;
    bool isEmpty() const { return !create; }
};

class TAbstractBrowser : public TAbstractNonModalForm {
    Q_OBJECT
public:
    TAbstractBrowser(QWidget *owner, TGConfigurationContainer *settings, const QString &idParameter,
                     const TFormData &data);
    ~TAbstractBrowser() override;

    // Takes the data set, checks the rights, attaches the settings, builds the
    // menus and opens the data set; raises (and the window is not made) when
    // there is no data set, the user may not read the table, or the data set
    // cannot be opened even with its own statement and the row restriction.
    void initializeForm() override;

    TDataSet *GetDataSet() const { return m_dataSet; }
    bool IsDetailQuery() const { return m_dataSet && m_dataSet->isDetailQuery(); }
    TDataSet *GetMasterDataSet() const;
    TDBGrid *grid() const { return m_grid; }
    TBrowserFilter *filter() const { return m_filter.get(); }
    TDBGridColumnsSettings *columnsSettings() const { return m_columnsSettings.get(); }
    TDBGridRowSettingsManager *rowSettings() const { return m_rowSettings.get(); }
    TAbstractBrowserForm *recordForm() const { return m_recordForm; }
    TBrowserScriptEvents *scriptEvents() const { return m_scriptEvents.get(); }
    // The rows of the list; a count still waiting for the first screen is taken now.
    int recordCount() const;
    // The status texts ("Editace", "Vkládání" ... and "%d záznamů").
    QString stateText() const;
    QString countText() const;
    QLabel *labelOrderSetting() const { return m_labelOrder; }
    QLabel *labelFilterSetting() const { return m_labelFilter; }
    QWidget *quickSearchPanel() const { return m_quickSearchPanel; }
    QLineEdit *quickSearchEdit() const { return m_quickSearchEdit; }
    QTimer *quickSearchTimer() const { return m_quickSearchTimer; }
    QMenu *orderMenu() const { return m_orderMenu; }
    QMenu *filterMenu() const { return m_filterMenu; }
    QMenu *columnsMenu() const { return m_columnsMenu; }
    QMenu *reportsMenu() const { return m_reportsMenu; }
    QMenu *currentWindowMenu() const { return m_windowMenu; }

    // Actions (the names the tool bar, menus and descendants use).
    QAction *A_NewRecord, *A_NewRecordFromCopy, *A_EditRecord, *A_DeleteRecord, *A_Refresh, *A_QuickSearch,
        *A_OrderSetting, *A_FilterSetting, *A_ColumnsSetting, *A_Reports, *A_Exports, *A_ExportToXMLFile,
        *A_ImportFromXMLFile, *A_ImportFromCSVFile;

    // The file a list is exported to or imported from (empty: cancelled);
    // the standard file dialog unless replaced (tests).
    static std::function<QString(QWidget *owner, bool save, const QString &filter, const QString &suffix)>
        askFileName;
    // "Volba množiny záznamů" before a report over selected rows: 0 the rows
    // shown, 1 the selected rows, -1 cancelled.
    static std::function<int(QWidget *owner)> askRecordSet;

    // --- hook operations, in the order of the class's table ---
    virtual TRecordFormClass GetRecordFormClass() const { return {}; }
    // 0 made with the window and kept, 1 made at first use and kept, 2 made
    // for each use and freed after it.
    virtual int GetRecordFormMode() const { return 1; }
    // True: the record form edits a detail query of its own whose master is
    // the list's current row.
    virtual bool RecordFormUsesDataSource() const { return false; }
    virtual bool UsesPrimaryKeyColumns() const { return true; }
    virtual bool IsGridReadOnly() const { return true; }
    // Whether the list offers its rows to XML files and takes rows from XML and CSV files.
    virtual bool OffersFileTransfers() const { return true; }
    virtual TDataSet *GetDefaultDataSet() { return nullptr; }
    virtual void PrepareGridColumns();
    virtual bool CheckReadRight();
    virtual void LoadRowSettings();
    virtual void InitBrowser() {}
    virtual void ShowOrderEditor() = 0;
    virtual void BuildOrderMenu() = 0;
    virtual void OrderMenuItemClick(QAction *item) = 0;
    virtual void ActivateOrder() = 0;
    virtual void OrderByColumn(TExtendedColumn *column) = 0;
    virtual void GetOrderColumnName() = 0;
    virtual QString GetQuickFilterCondition() const { return {}; }
    virtual void FillFilterParameters(TGConfigurationContainer &parameters) {}
    virtual void ShowFilterList();
    virtual void BuildFilterMenu();
    virtual void FilterMenuItemClick(QAction *item);
    virtual void ActivateFilter() = 0;
    virtual bool SupportsQuickSearch() const { return false; }
    virtual void StartQuickSearch();
    virtual void HideQuickSearch();
    virtual void ExecuteQuickSearch() = 0;
    virtual void ShowColumnsSettingsEditor();
    virtual void BuildColumnsSettingsMenu();
    virtual void ColumnsSettingsMenuClick(QAction *item);
    virtual void UpdateColumnsSettingsMenu();
    virtual void ShowReports();
    virtual void BuildReportsMenu();
    virtual void RunReportMenuItem(QAction *item);
    virtual void ShowExports();
    virtual void ExportToXMLFile();
    virtual void ImportFromXMLFile();
    // The text import into the list's table; the list refreshed after it.
    virtual void ImportFromCSVFile();
    virtual void UpdateOrderColumnTitle(const QString &fieldName);
    virtual void UpdateRecordCount();
    // The count of an opened list follows its first screen, read beside the
    // window thread: COUNT(*) over a large table takes as long as the screen itself.
    void ScheduleRecordCount();
    virtual void UpdateStatusBar();
    // Whether this list is the main window's current child (the status bar's).
    bool isCurrentChild() const;
    virtual QString GetReportsClassName() const;
    virtual void FillReportVariables(TGConfigurationContainer &variables);
    virtual void PostIfEditing();
    virtual void DataSetBeforeScroll() {}
    virtual void DataSetAfterScroll() {}
    virtual void DataSetBeforePost();
    virtual void DataSetAfterPost();
    virtual void DataSetNewRecord();
    virtual void DataSetBeforeDelete();
    virtual void DataSetAfterDelete();
    virtual void NewRecord();
    virtual void NewRecordFromCopy();
    virtual void EditRecord();
    virtual bool DeleteRecord();
    virtual void Refresh();
    // Reads the list again beside the window thread (TDataSet::refreshBeside):
    // the list shows its rows and stays usable until the new ones are read,
    // with their count.
    void RefreshBeside();
    // The list's data set takes another statement of the same columns (an
    // order or a filter chosen anew), read beside the window thread while the
    // list shows its rows; after a moment a waiting window with Storno holds
    // the windows, which keep painting. True once the new rows show; false
    // when the read failed (its error in `error`) or was given up by Storno
    // (`error` empty): the list then keeps its statement and rows.
    bool reopenBeside(const QString &sql, std::shared_ptr<const TUserSQLGuard> guard,
                      std::shared_ptr<const TRestrictedTables> restricted, QString &error);
    // Wide enough for the grid's columns, at least 640 x 400 (bounded by the main window's area).
    QSize preferredSize() const override;

    // The list is active: tool bar shown, key columns and status brought up to date.
    void FormActivate() override;

protected:
    // The state of the data source changed (insert right, status, key columns).
    virtual void DataSourceStateChange();
    // The record form, made when the list asks for one; none otherwise.
    TAbstractBrowserForm *obtainRecordForm();
    void releaseRecordFormAfterUse();
    // Raises "Na vkládání ..." without the insert right on the list's table.
    void checkInsertRight() const;
    // Runs the work and puts the data set back on the row it was on.
    void keepingCurrentRow(const std::function<void()> &work);
    // The columns menu, the order title and the row rules after the
    // appearance editor.
    void reloadAfterAppearanceEditor();
    void showRecordForm(int mode);
    // The title column remembered from the last click on a title.
    TExtendedColumn *m_titleClickColumn = nullptr;
    QString m_orderColumnName;
    QStringList m_initialSQL;
    bool m_isQuery = false;
    // Opens the data set, its rows read beside the window thread
    // (a list in a stored order takes the server a while), with a waiting
    // window and Storno after a moment; on failure of a query falls back to
    // its own statement with the row restriction, else passes the error on.
    // Given up by Storno, the list stays closed, without rows: Refresh reads
    // it anew.
    virtual void openDataSet();
    // The statement the list falls back to when its composed one fails.
    virtual QStringList fallbackSQL() const;
    void addToolButton(QAction *action, QMenu *menu = nullptr);
    QMenu *m_windowMenu = nullptr;

private:
    // Values of the rows read that no form reads are told once the reading
    // is done, in one message (TDataSet::unreadableValue).
    void noteUnreadableValue(const QString &notice);
    QStringList m_unreadableValues;
    void createActions();
    void createLayout();
    void chainDataSetEvents();
    void unchainDataSetEvents();
    // Tells the main window that rows of the list's table were written, so
    // that the other open lists reading it show them.
    void announceWrite();
    void applyRights();
    void ensureFields();
    bool quickSearchKey(QKeyEvent *event);
    // The data set opened by openBeside.
    void openBeside(TDataSet &dataSet);
    // Waits for the read beside under way until `settled`, the waiting window
    // shown after a moment; false when it is given up by its Storno (or
    // dropped meanwhile).
    bool waitForReadBeside(const bool &settled);
    bool eventFilter(QObject *watched, QEvent *event) override;

    QPointer<TDataSet> m_dataSet;
    TDBGrid *m_grid = nullptr;
    QStatusBar *m_statusBar = nullptr;
    QLabel *m_statusState = nullptr;
    QLabel *m_statusCount = nullptr;
    QLabel *m_labelOrder = nullptr;
    QLabel *m_labelFilter = nullptr;
    QWidget *m_quickSearchPanel = nullptr;
    QLineEdit *m_quickSearchEdit = nullptr;
    QTimer *m_quickSearchTimer = nullptr;
    QMetaObject::Connection m_quickSearchFocus; // hides the quick search when the focus leaves it
    QMenu *m_orderMenu = nullptr;
    QMenu *m_filterMenu = nullptr;
    QMenu *m_columnsMenu = nullptr;
    QMenu *m_reportsMenu = nullptr;
    QMenu *m_gridMenu = nullptr;

    std::unique_ptr<TBrowserScriptEvents> m_scriptEvents;
    std::unique_ptr<TBrowserFilter> m_filter;
    std::unique_ptr<TDBGridColumnsSettings> m_columnsSettings;
    std::unique_ptr<TDBGridRowSettingsManager> m_rowSettings;
    TAbstractBrowserForm *m_recordForm = nullptr;
    bool m_hasReadRight = false;
    bool m_wasActive = false;
    bool m_chained = false;
    bool m_openedCounted = false;
    int m_recordCount = 0;
    bool m_countPending = false;
    std::unique_ptr<class TRowFeed> m_countFeed; // the count read beside, until it is there
    TDataSet::TNotify m_savedBeforeScroll, m_savedAfterScroll, m_savedBeforePost, m_savedAfterPost,
        m_savedNewRecord, m_savedBeforeDelete, m_savedAfterDelete, m_savedBeforeInsert;
    QMetaObject::Connection m_stateLink;
};
