#pragma once
// The four rights pages of the users and groups editors, without their
// widgets: custom rights, menu rights, table and column rights with row
// restrictions, and report-manager rights of one subject (a user or a group)
// at a time. Each page edits one configuration container that lives in a blob
// column of the subject's row:
//
//   CustomRightsCCF  Boolean per custom right, by the right's name
//   MenuRightsCCF    Boolean per main-menu item without sub-items, by its
//                    object name; True = shown
//   DBRightsCCF      container per table: "__READ__" "__EDIT__" "__INSERT__"
//                    "__DELETE__", and a container per column: "__READ__"
//                    "__EDIT__" and the String "__RESTRICTION__"
//   RMRightsCCF      container per manager number holding "CategoryRightList":
//                    a container per category with "Visible" and
//                    "ReportRightList", a Boolean per report
//
// Booleans are stored only when True (False deletes the key), containers left
// empty are removed, and a column is written only when its container changed.
// The effective-rights view uses the same pages over containers handed to it,
// without a row and without storing.

#include "TDBStructure.h"
#include "TDbTypes.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TDataSet;
class TGConfigurationContainer;
class TSecurity;
struct TCustomRight;

// The pictures the pages show (the image list's entries by use).
enum class TRightsPicture {
    None,
    HiddenLeaf,
    ShownLeaf, // also the read right
    Parent,
    Edit,
    Insert,
    Delete,
    Restriction,
    ReadRestricted, // a readable table with restricted columns
    RestrictedOnly, // restricted columns without the read right
    FixedCategory,
    Category,
    Report,
    Manager,
};

// An item of the main window's menu as the menu page sees it.
struct TMenuItemInfo {
    QString name;        // the object name, under which the right is stored
    QString caption;     // with its hot-key marker
    bool separator = false;
    bool hidden = false; // invisible when the main window was created
    std::vector<TMenuItemInfo> children;
};

struct TMenuRightsNode {
    QString name;
    QString caption; // without the hot-key marker
    TRightsPicture picture = TRightsPicture::HiddenLeaf;
    std::vector<TMenuRightsNode> children;
    bool isLeaf() const { return picture == TRightsPicture::HiddenLeaf || picture == TRightsPicture::ShownLeaf; }
};

// A table or a column of the database page.
struct TDBRightsInfo {
    QString ObjectName;
    QString ObjectTitle;
    TGConfigurationContainer *RightsContainer = nullptr;
    bool ReadRight = false;
    bool EditRight = false;
    bool InsertRight = false;
    bool DeleteRight = false;
    TDBFieldKind FieldType = TDBFieldKind::Unknown; // columns only
    QString Restriction;                            // columns only
};

// A node of the report-manager tree: a manager number, a category or a report.
struct TReportRightsNode {
    virtual ~TReportRightsNode() = default;
    QString text;
    TRightsPicture picture = TRightsPicture::None;
    std::vector<std::unique_ptr<TReportRightsNode>> children;
    // The state picture: shown or hidden leaf for categories and reports.
    virtual TRightsPicture statePicture() const { return TRightsPicture::None; }
};

struct TReportManagerRightInfo : TReportRightsNode {
    int ManagerNumber = 0;
    TGConfigurationContainer *RightsContainer = nullptr;
};

struct TRMCategoryRightInfo : TReportRightsNode {
    QString CategoryName;
    QString CategoryTitle;
    bool IsFixed = false;
    TGConfigurationContainer *RightsContainer = nullptr; // the category's, in "CategoryRightList"
    // Raise when no container is mapped.
    bool Visible() const;
    void setVisible(bool visible);
    TRightsPicture statePicture() const override;
};

struct TRMReportRightInfo : TReportRightsNode {
    QString ReportName;
    QString ReportTitle;
    bool IsFixed = false;
    TGConfigurationContainer *RightsContainer = nullptr; // the category's "ReportRightList"
    bool Visible() const;
    void setVisible(bool visible);
    TRightsPicture statePicture() const override;
};

class TRightsPages {
public:
    enum TPage { Basic, Menu, Database, ReportManager };
    enum TTableRight { ReadRight = 0, EditRight = 1, InsertRight = 2, DeleteRight = 3 };
    // Told for every table whose right a toggle or "all" changed (the
    // editors' table-right hooks), before the page is stored.
    using TTableRightChanged = std::function<void(TTableRight kind, const QString &table, bool value)>;

    explicit TRightsPages(TSecurity &security);
    ~TRightsPages();
    TRightsPages(const TRightsPages &) = delete;
    TRightsPages &operator=(const TRightsPages &) = delete;

    // The subject's row (the editor's main query, on its current record);
    // none for the effective-rights view, whose containers are filled by
    // the caller.
    void setSubjectRow(TDataSet *row) { m_row = row; }
    TTableRightChanged tableRightChanged;

    TGConfigurationContainer &customRights() const { return *m_custom; }
    TGConfigurationContainer &menuRights() const { return *m_menu; }
    TGConfigurationContainer &dbRights() const { return *m_database; }
    TGConfigurationContainer &reportRights() const { return *m_reports; }

    // A page loaded from the row (or shown from its container) and stored
    // back. Storing raises when the row cannot be written; its edit is
    // cancelled first.
    void loadPage(TPage page);
    void storePage(TPage page);
    static QString columnOfPage(TPage page);

    // --- custom rights ---
    const std::vector<TCustomRight> &customRightItems() const;
    const std::vector<bool> &customRightsChecked() const { return m_checked; }
    void setCustomRightChecked(int index, bool checked);
    void loadCustomRights();
    void storeCustomRights();

    // --- menu rights ---
    // Builds the tree from the main menu: hidden items and separators are left
    // out with their sub-items; the root is "Hlavní menu aplikace".
    void buildMenuRightsTree(const TMenuItemInfo &mainMenu);
    const TMenuRightsNode &menuTree() const { return m_menuTree; }
    // The node at a path of child indexes from the root.
    TMenuRightsNode *menuNode(const std::vector<int> &path);
    void loadMenuRights();
    void toggleMenuItemVisibility(TMenuRightsNode &node);
    void setAllMenuItemsVisibility(bool visible);
    void storeMenuRights();

    // --- database rights ---
    // The tables of the definition but the system tables, sorted by title.
    void loadTables();
    const std::vector<TDBRightsInfo> &tables() const { return m_tables; }
    const std::vector<TDBRightsInfo> &fields() const { return m_fields; }
    // The columns of a table (its rights and restrictions loaded); -1 clears them.
    void selectTable(int index);
    int selectedTable() const { return m_selectedTable; }
    void loadTableRights();
    void loadFieldRights();
    // The new value is the opposite of the first selected row's; indexes
    // out of range are ignored.
    void toggleTableRight(const std::vector<int> &selected, TTableRight kind);
    void toggleFieldRight(const std::vector<int> &selected, TTableRight kind);
    void setAllDBRights(bool value);
    // Whether a column of that kind can be restricted (not memo, blob or bytes).
    static bool isRestrictable(TDBFieldKind kind);
    // Checks the typed restriction of a column through the security object
    // (raises its TSecurityException, storing nothing) and keeps it; an
    // empty text removes it.
    void storeFieldRestriction(int fieldIndex, const QString &typed);
    // A column of the table's container holds a restriction.
    static bool hasFieldRestriction(const TGConfigurationContainer &table);
    // The pictures at the left of a table row and of a column row.
    std::vector<TRightsPicture> tablePictures(const TDBRightsInfo &table) const;
    static std::vector<TRightsPicture> fieldPictures(const TDBRightsInfo &field);
    void storeDBRights();

    // --- report-manager rights ---
    // Builds the tree of manager numbers, categories and reports from the
    // database; reports are matched to their category by manager number and
    // name. Raises "Nelze otevřít tabulku: ..." when a table cannot be read.
    void buildReportRightsTree();
    static std::vector<std::unique_ptr<TReportRightsNode>> readReportRightsTree(TConnection &connection,
                                                                                 const QString &applicationID);
    const std::vector<std::unique_ptr<TReportRightsNode>> &reportTree() const { return m_reportTree; }
    void loadReportRights();
    // Categories and reports only; a manager node is left alone.
    void toggleReportRightVisibility(TReportRightsNode &node);
    void setAllReportRightsVisibility(bool value);
    void storeReportRights();

    // Every right granted in the four containers (an administrator's
    // effective rights): custom rights, menu leaves, tables and columns,
    // categories and reports. Restrictions stay as they are.
    void grantAll();

private:
    // The column's container read from the row; nothing without a row.
    void readColumn(TPage page, TGConfigurationContainer &container);
    // Writes the container when it differs from the column.
    void writeColumn(TPage page, const TGConfigurationContainer &container);
    void setTableFlag(TDBRightsInfo &row, TTableRight kind, bool value);
    static void setFieldFlag(TDBRightsInfo &row, TTableRight kind, bool value);

    TSecurity &m_security;
    TDataSet *m_row = nullptr;
    std::unique_ptr<TGConfigurationContainer> m_custom, m_menu, m_database, m_reports;
    std::vector<bool> m_checked;
    TMenuRightsNode m_menuTree;
    std::vector<TDBRightsInfo> m_tables;
    std::vector<TDBRightsInfo> m_fields;
    int m_selectedTable = -1;
    std::vector<std::unique_ptr<TReportRightsNode>> m_reportTree;
};
