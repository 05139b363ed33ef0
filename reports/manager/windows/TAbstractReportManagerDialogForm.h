#pragma once
// "Manažer výstupních sestav": the window over one report manager. Its first
// page is the tree of categories and reports with the current category's
// filter, ordering and grouping, printing and previewing, and the catalogue
// actions (new, copy, edit, rename, properties, delete, import from and
// writing to ".RMR"/".RMC" files); its second page keeps the user's lists of
// favourite reports. The user's settings of the window are a row of SYS_RMCC,
// read when the window is made and written when it goes. Scripts of the
// window's class run on "OPEN" (after it is shown) and "CLOSE".
//
// An application derives its window, adds its fixed categories in
// loadCategoriesAndReports and its report variables in setReportVariables,
// and calls initialise() at the end of its constructor (the virtual
// operations run only then).
//
// Every change of the catalogue and of the favourites is written to the event
// log in the category "Manažer sestav".

#include "ReportActionRules.h"
#include "TAbstractDBForm.h"
#include "TReport.h"

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TBrowserScriptEvents;
class TFavouriteLists;
class TFavouriteReport;
class TReportCategory;
class TReportManager;

class TAbstractReportManagerDialogForm : public TAbstractDBForm {
    Q_OBJECT
public:
    TAbstractReportManagerDialogForm(QWidget *owner, int managerNumber, TReportClass reportClass);
    ~TAbstractReportManagerDialogForm() override;

    virtual void loadSettingsCCFFromDatabase(int managerNumber);
    virtual void storeSettingsCCFToDatabase(int managerNumber);
    virtual void updateReportActions();
    virtual void updateFavouriteActions();
    // CURR_DATE, CURR_DATETIME, CURR_USER, CURR_USER_FIRST_NAME, CURR_USER_LAST_NAME.
    virtual void setReportVariables(TGConfigurationContainer &variables);
    virtual void loadCategoriesAndReports();

    TReportManager &manager() const { return *m_manager; }
    TGConfigurationContainer &settings() { return *m_settings; }
    int managerNumber() const { return m_number; }
    bool extendedInfo() const;

    // The tree's category or report of a node (none for the other kind).
    static TReportCategory *categoryOf(const QTreeWidgetItem *item);
    static TReport *reportOf(const QTreeWidgetItem *item);
    static TFavouriteReport *favouriteOf(const QTreeWidgetItem *item);

    // --- the report-list page ---
    void TreeViewReportsChange();
    void ComboBoxOrderChange();
    void ComboBoxFilterChange();
    void ComboBoxGroupingChange();
    void CheckBoxPrintOnlySumsClick();
    void A_ReportPreviewExecute();
    void A_ReportPrintExecute();
    void A_SetOrderExecute();
    void A_SetFilterExecute();
    void A_SetGroupingExecute();
    void A_Show_Hide_ExtInfoExecute();
    void A_CloseExecute();

    // --- the catalogue ---
    void A_NewReportExecute();
    void A_NewReportFromCopyExecute();
    void A_EditReportExecute();
    void A_RenameReportExecute();
    void A_PropertiesExecute();
    void A_DeleteReportExecute();
    void A_LoadReportExecute();
    void A_SaveReportExecute();
    QTreeWidgetItem *getCurrentCategoryTreeNode() const;
    QTreeWidgetItem *findReportTreeNode(const void *object) const;
    QTreeWidgetItem *addCategoryOrReportNode(TReportCategory *category, TReport *report, bool select,
                                             QTreeWidgetItem *categoryNode);

    // --- the favourites page ---
    void loadFavouriteList(const QString &listName);
    void clearFavouriteTree();
    void DBLookupComboBoxCurrentFavoriteListClick();
    void DBLookupComboBoxFavoriteReportsClick();
    void A_FavouriteList_NewExecute();
    void A_FavouriteList_RenameExecute();
    void A_FavouriteList_DeleteExecute();
    void A_FavouriteList_OpenQueriesExecute();
    void A_FavouriteList_PrintExecute();
    void A_FavouriteReport_RenameExecute();
    void A_FavouriteReport_PropertiesExecute();
    void A_FavouriteReport_DeleteExecute();
    void A_FavouriteReport_OpenQueryExecute();
    void A_FavouriteReport_PreviewExecute();
    void A_FavouriteReport_PrintExecute();
    void A_FavouriteReport_PrintCategoryExecute();
    void A_AddReportToFavoritesExecute();
    QString currentFavouriteList() const;

    QTabWidget *PageControlReportManager;
    QWidget *TabSheetReportList, *TabSheetFavoriteReports;
    QTreeWidget *TreeViewReports, *TreeViewFavouriteList;
    QWidget *PanelCurrReport, *PanelFilter, *PanelOrder, *PanelGrouping, *PanelAddToFavuorites;
    QLabel *LabeCurrReport_CategoryTitle, *LabelCurrReport, *LabelReport_CategoryDescriptionTitle,
        *LabelReportDescription, *LabelAktFiltr, *LabelAktRazeni, *LabelAktVytvareniSkupin,
        *LabelPridaniDoSeznamuOblibenych, *Label1;
    QComboBox *ComboBoxFilter, *ComboBoxOrder, *ComboBoxGrouping;
    QCheckBox *CheckBoxPrintOnlySums;
    QComboBox *DBLookupComboBoxFavoriteReports, *DBLookupComboBoxCurrentFavoriteList;
    QAction *A_ReportPreview, *A_ReportPrint, *A_Close, *A_SetOrder, *A_SetFilter, *A_SetGrouping,
        *A_Show_Hide_ExtInfo, *A_NewReport, *A_NewReportFromCopy, *A_EditReport, *A_RenameReport, *A_Properties,
        *A_DeleteReport, *A_LoadReport, *A_SaveReport, *A_AddReportToFavorites, *A_FavouriteList_New,
        *A_FavouriteList_Rename, *A_FavouriteList_Delete, *A_FavouriteList_OpenQueries, *A_FavouriteList_Print,
        *A_FavouriteReport_Rename, *A_FavouriteReport_Properties, *A_FavouriteReport_Delete,
        *A_FavouriteReport_OpenQuery, *A_FavouriteReport_Preview, *A_FavouriteReport_Print,
        *A_FavouriteReport_PrintCategory;

protected:
    // Steps of the construction that call the virtual operations: the
    // manager, the script events, the categories and reports, the rights.
    void initialise();
    // The tool row of the catalogue (a descendant hides actions in it).
    QWidget *catalogueToolRow() const { return m_catalogueRow; }
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void buildReportPage();
    void buildFavouritesPage();
    void connectActions();
    void fillVariables(TGConfigurationContainer &variables);
    void fillOrderCombo();
    void fillFilterCombo();
    void fillGroupingCombo();
    void setPrintAction(QAction *action, bool exportMode, const QString &printHint, const QString &exportHint);
    QString groupingFields() const;
    void recaption(QTreeWidgetItem *item);
    void updateTreeIcons(QTreeWidget *tree);
    void fireEvent(const QString &code);
    void fillFavouriteListCombos();
    void chooseCurrentList(const QString &name);
    QTreeWidgetItem *favouriteCategoryNode(TReportCategory *category, bool create);
    // Runs the favourites of the nodes with one printer and their own copies.
    void printFavourites(const QList<QTreeWidgetItem *> &nodes);
    // Runs the action on the current favourite, or on each favourite of the
    // nodes (under the wait cursor), with the report variables: the dialog's
    // and then the favourite's own. The tree's icons follow after the action;
    // after the nodes' also when one fails.
    using TFavouriteAction = std::function<void(TFavouriteReport &favourite, const TGConfigurationContainer &variables)>;
    void runFavourite(TFavouriteReport &favourite, const TFavouriteAction &action);
    void onCurrentFavourite(const TFavouriteAction &action);
    void onFavourites(const QList<QTreeWidgetItem *> &nodes, const TFavouriteAction &action);
    QList<QTreeWidgetItem *> favouriteNodes() const;
    void logRecord(const QString &description, const QString &comment = QString());

    int m_number;
    TReportClass m_reportClass;
    std::unique_ptr<TGConfigurationContainer> m_settings;
    // The settings' row as read (SYS_RMCC).
    TRowAsRead m_settingsAsRead;
    std::unique_ptr<TReportManager> m_manager;
    std::unique_ptr<TBrowserScriptEvents> m_events;
    std::unique_ptr<TFavouriteLists> m_lists;
    QWidget *m_catalogueRow = nullptr;
    bool m_filling = false;
};
