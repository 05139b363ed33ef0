#pragma once
// The four rights pages as the users and groups editors and the effective-
// rights view show them: the check list of custom rights, the menu tree, the
// lists of tables and columns with the restriction panel, and the tree of
// report-manager categories and reports. The logic and the containers are
// TRightsPages'; this widget draws them and turns clicks and keys into its
// operations.
//
// Leaving a page stores it; a store that fails refuses the page change and
// shows why. The editor loads the active page after its list moved and
// stores it before (loadActivePage, storeActivePage).

#include "TRightsPages.h"

#include <QTabWidget>
#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
class QWidget;
class TGConfigurationContainer;

class TRightsPagesWidget : public QTabWidget {
    Q_OBJECT
public:
    enum class TMode { UsersEditor, GroupsEditor, EffectiveView };
    TRightsPagesWidget(TRightsPages &pages, TMode mode, QWidget *parent = nullptr);
    ~TRightsPagesWidget() override;

    TRightsPages &pages() const { return m_pages; }
    TMode mode() const { return m_mode; }
    bool readOnly() const { return m_mode == TMode::EffectiveView; }
    // The trimmed name of the subject, for the questions of the "all" actions.
    std::function<QString()> subjectName;
    // The descriptions of tables and columns (public blob "DBObjectsDescriptions"); none in the view.
    void setDescriptions(const TGConfigurationContainer *descriptions) { m_descriptions = descriptions; }

    // The basic page and the place right of the custom rights where the
    // editor puts its own controls.
    QWidget *basicPage() const { return m_basicPage; }
    QVBoxLayout *basicPageSide() const { return m_basicSide; }

    TRightsPages::TPage activePage() const;
    // Fill the widgets from the model once the model's trees and tables are built.
    void buildFromModel();
    // The active page from the subject's row, and back (raises when the row
    // cannot be written; the restriction being typed is checked first).
    void loadActivePage();
    void storeActivePage();
    // Shows every page as its model stands (the effective view after its load).
    void showAllPages();

    // --- controls, by their names in the form ---
    QListWidget *CheckListBoxCustomRights;
    QTreeWidget *TreeViewMenuRights;
    QListWidget *ListBoxTables;
    QListWidget *ListBoxFields;
    QLabel *LabelTableName, *LabelTableComment, *LabelFieldName, *LabelFieldComment;
    QWidget *FilterPanel;
    QLineEdit *EditFilter;
    QLabel *LabelFilterFieldName;
    QTreeWidget *TreeViewReportsRights;
    QAction *A_ChangeItemVisibility, *A_ChangeTableOrFieldReadRight, *A_ChangeTableOrFieldWriteRight,
        *A_ChangeTableInsertRight, *A_ChangeTableDeleteRight;
    QAction *A_TableRead, *A_TableWrite, *A_TableInsert, *A_TableDelete, *A_FieldRead, *A_FieldWrite;
    QAction *A_AllDatabaseRights, *A_NoDatabaseRights, *A_VisibleAllMenuItems, *A_UnvisibleAllMenuItems,
        *A_VisibleAllCategoriesAndReportstems, *A_UnvisibleAllCategoriesAndReportstems;

    // The operations behind the actions.
    void toggleMenuItemVisibility();
    void toggleReportRightVisibility();
    void toggleTableRight(TRightsPages::TTableRight kind);
    void toggleFieldRight(TRightsPages::TTableRight kind);
    void tableClicked();
    void fieldClicked();
    // The typed restriction of the selected column; raises (focus back in
    // the edit) when it is malformed.
    void storeFieldRestriction();

private:
    QWidget *createBasicPage();
    QWidget *createMenuPage();
    QWidget *createDatabasePage();
    QWidget *createReportPage();
    QAction *action(const char *name, const QString &text, const QString &hint = QString());
    QToolButton *toolButton(QAction *action);
    void pageChanged(int index);
    void loadPage(TRightsPages::TPage page);
    void storePage(TRightsPages::TPage page);
    void refreshCustomRights();
    void refreshMenuTree();
    void refreshTables();
    void refreshFields();
    void refreshReportTree();
    void showTableDescription();
    void showFieldDescription();
    void showFieldRestriction();
    std::vector<int> selectedRows(const QListWidget *list) const;
    bool askAll(const QString &usersText, const QString &groupsText);
    void routeVisibility();
    void routeRight(TRightsPages::TTableRight kind);

    TRightsPages &m_pages;
    TMode m_mode;
    const TGConfigurationContainer *m_descriptions = nullptr;
    QWidget *m_basicPage = nullptr;
    QVBoxLayout *m_basicSide = nullptr;
    int m_currentIndex = 0;
    bool m_changingPage = false;
};
