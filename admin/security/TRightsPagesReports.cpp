// The rights pages: visibility of report-manager categories and reports.
#include "TRightsPages.h"

#include "DBSecurity.h"
#include "DatabaseCollation.h"
#include "PublicVariables.h"
#include "SecurityAdministration.h"
#include "SystemTableNames.h"
#include "TDataSet.h"
#include "TGConfigurationContainer.h"

#include <map>

namespace {

// Edits which report categories and reports a subject sees, through a tree of manager numbers,
// categories and reports. readReportRightsTree builds the nodes from two queries, loadReportRights
// attaches containers to them, and the setters write into those containers directly. The nodes
// keep no copy of a flag but ask the container each time. The tree has to be built before rights
// are loaded, since loading maps only nodes that exist, and storeReportRights maps them again
// after pruning.
const QString kVisible = QStringLiteral("Visible");
const QString kCategoryRightList = QStringLiteral("CategoryRightList");
const QString kReportRightList = QStringLiteral("ReportRightList");

// Names from both queries pass through this one helper, so that a category name read with a report
// can equal the one read with the category.
QString trimmedReportText(const QString &text)
{
    return PublicVariablesDetail::trimmedText(text);
}

// Adds the table's name to the message of a TGException and raises it as a TSecurityException;
// exceptions of other types pass through unchanged.
void openTable(TDataSet &query, const QString &table)
{
    try {
        query.open();
    } catch (const TGException &e) {
        throw TSecurityException(QStringLiteral("Nelze otevřít tabulku: \"%1\" !\r%2").arg(table, e.message()));
    }
}

// Visits each category before its reports and passes over the managers, which have no visibility
// of their own. It relies on the tree being three levels deep.
template <class Visit>
void forEachVisibilityNode(const std::vector<std::unique_ptr<TReportRightsNode>> &roots, Visit visit)
{
    for (const auto &manager : roots)
        for (const auto &category : manager->children) {
            visit(*category);
            for (const auto &report : category->children)
                visit(*report);
        }
}

} // namespace

// --- nodes

bool TRMCategoryRightInfo::Visible() const
{
    // Without this check, a node whose rights were not loaded would look the same as a hidden
    // category.
    if (!RightsContainer)
        throw TGException(QStringLiteral("Ke kategorii s názvem: \"%1\" není namapován kontejner s právy pro danou "
                                         "kategorii!")
                              .arg(CategoryName));
    // A missing key reads as hidden, which matches setVisible removing the key for False.
    return RightsContainer->currentGetBooleanDefault(kVisible, false);
}

void TRMCategoryRightInfo::setVisible(bool visible)
{
    if (!RightsContainer)
        throw TGException(QStringLiteral("Ke kategorii s názvem: \"%1\" není namapován kontejner s právy pro danou "
                                         "kategorii!")
                              .arg(CategoryName));
    RightsContainer->currentSetBooleanDefault(kVisible, visible, false);
}

TRightsPicture TRMCategoryRightInfo::statePicture() const
{
    // Tested before Visible is called, so drawing a tree without loaded rights shows no state
    // picture instead of raising.
    if (!RightsContainer)
        return TRightsPicture::None;
    return Visible() ? TRightsPicture::ShownLeaf : TRightsPicture::HiddenLeaf;
}

bool TRMReportRightInfo::Visible() const
{
    if (!RightsContainer)
        throw TGException(QStringLiteral("K sestavě s názvem: \"%1\" není namapován kontejner s právy pro danou "
                                         "kategorii sestav!")
                              .arg(ReportName));
    // The container is shared by the reports of the category and the key is the report's name. If
    // it holds only "A" = True, report "A" is visible and its sibling "B" is hidden.
    return RightsContainer->currentGetBooleanDefault(ReportName, false);
}

void TRMReportRightInfo::setVisible(bool visible)
{
    if (!RightsContainer)
        throw TGException(QStringLiteral("K sestavě s názvem: \"%1\" není namapován kontejner s právy pro danou "
                                         "kategorii sestav!")
                              .arg(ReportName));
    // Hiding a report removes only its own key; the flags of its siblings in the shared container
    // stay.
    RightsContainer->currentSetBooleanDefault(ReportName, visible, false);
}

TRightsPicture TRMReportRightInfo::statePicture() const
{
    if (!RightsContainer)
        return TRightsPicture::None;
    return Visible() ? TRightsPicture::ShownLeaf : TRightsPicture::HiddenLeaf;
}

// --- the tree

std::vector<std::unique_ptr<TReportRightsNode>> TRightsPages::readReportRightsTree(TConnection &connection,
                                                                                    const QString &applicationID)
{
    using namespace SystemTableNames;
    TDataSet categories(&connection);
    categories.setReadOnly(true);
    // Rows of one manager have to come together, because the loop below compares each number only
    // with the previous one. Within a manager the fixed categories come first, then the names in
    // order.
    categories.setSQLLines({QStringLiteral("select ManagerNumber, CategoryName, CategoryTitle, OwnerName, GFixed"),
                            QStringLiteral("from ") + SYS_RMRC, QStringLiteral("where (applicationID = :applicationID)"),
                            QStringLiteral("order by ManagerNumber, GFixed desc, ")
                                + nameOrderItem(connection, QStringLiteral("CategoryName"))});
    categories.parameters().paramByName(QStringLiteral("applicationID")).setValue(applicationID);
    openTable(categories, SYS_RMRC);
    TDataSet reports(&connection);
    reports.setReadOnly(true);
    // The manager number is not part of this order: reports are grouped through a map, so only
    // their order within a category matters, fixed ones first and then by name.
    reports.setSQLLines(
        {QStringLiteral("select ManagerNumber, CategoryName, ReportName, ReportTitle, OwnerName, GFixed"),
         QStringLiteral("from ") + SYS_RMRE, QStringLiteral("where (applicationID = :applicationID)"),
         QStringLiteral("order by ") + nameOrderItem(connection, QStringLiteral("CategoryName"))
             + QStringLiteral(", GFixed desc, ") + nameOrderItem(connection, QStringLiteral("ReportName"))});
    reports.parameters().paramByName(QStringLiteral("applicationID")).setValue(applicationID);
    openTable(reports, SYS_RMRE);

    // The reports of each category by manager number and name, compared as
    // values (names may hold any character).
    std::map<std::pair<int, QString>, std::vector<std::unique_ptr<TReportRightsNode>>> reportsOf;
    // All reports are read before the categories, so each category can take over its finished
    // list.
    for (reports.first(); !reports.eof(); reports.next()) {
        auto node = std::make_unique<TRMReportRightInfo>();
        node->ReportName = trimmedReportText(reports.fieldByName(QStringLiteral("ReportName")).asString());
        node->ReportTitle = trimmedReportText(reports.fieldByName(QStringLiteral("ReportTitle")).asString());
        node->IsFixed = reports.fieldByName(QStringLiteral("GFixed")).asInteger() == 1;
        node->text = node->ReportTitle;
        node->picture = TRightsPicture::Report;
        // The first report of a category creates its list and later ones are appended, which keeps
        // the query's order. The number in the key separates equal names: {1, "Sales"} and {2,
        // "Sales"} are two lists.
        reportsOf[{reports.fieldByName(QStringLiteral("ManagerNumber")).asInteger(),
                   trimmedReportText(reports.fieldByName(QStringLiteral("CategoryName")).asString())}]
            .push_back(std::move(node));
    }

    std::vector<std::unique_ptr<TReportRightsNode>> roots;
    TReportManagerRightInfo *manager = nullptr;
    for (categories.first(); !categories.eof(); categories.next()) {
        const int number = categories.fieldByName(QStringLiteral("ManagerNumber")).asInteger();
        // Starts a root at the first row and at each change of number: rows numbered 1, 1, 3 give
        // two roots, with two categories and one. The plain pointer stays valid while roots grows,
        // because the vector moves the owning pointers and not the nodes.
        if (!manager || manager->ManagerNumber != number) {
            auto node = std::make_unique<TReportManagerRightInfo>();
            node->ManagerNumber = number;
            node->text = QString::number(number);
            node->picture = TRightsPicture::Manager;
            manager = node.get();
            roots.push_back(std::move(node));
        }
        auto category = std::make_unique<TRMCategoryRightInfo>();
        category->CategoryName = trimmedReportText(categories.fieldByName(QStringLiteral("CategoryName")).asString());
        category->CategoryTitle = trimmedReportText(categories.fieldByName(QStringLiteral("CategoryTitle")).asString());
        category->IsFixed = categories.fieldByName(QStringLiteral("GFixed")).asInteger() == 1;
        category->text = category->CategoryTitle;
        category->picture = category->IsFixed ? TRightsPicture::FixedCategory : TRightsPicture::Category;
        // A category without reports stays childless. Reports whose manager number and category
        // name match no category row are not taken over and vanish with the map.
        auto found = reportsOf.find({number, category->CategoryName});
        if (found != reportsOf.end())
            category->children = std::move(found->second);
        manager->children.push_back(std::move(category));
    }
    return roots;
}

void TRightsPages::buildReportRightsTree()
{
    // The new nodes have no containers, so loadReportRights has to follow before a visibility is
    // read or toggled. If reading raises, the assignment is not reached and the old tree stays.
    m_reportTree = readReportRightsTree(*m_security.connection(), SecurityAdministration::applicationID(m_security));
}

void TRightsPages::loadReportRights()
{
    readColumn(ReportManager, *m_reports);
    for (const auto &root : m_reportTree) {
        // The static casts here and below rest on the levels that readReportRightsTree builds:
        // managers, then categories, then reports.
        auto *manager = static_cast<TReportManagerRightInfo *>(root.get());
        // The number is used as text for the key. For manager 2 and category "Sales", a report's
        // flag lies under "2", "CategoryRightList", "Sales", "ReportRightList" and the report's
        // name.
        manager->RightsContainer = m_reports->currentChildContainer(QString::number(manager->ManagerNumber), true);
        if (manager->children.empty())
            continue;
        TGConfigurationContainer *list = manager->RightsContainer->currentChildContainer(kCategoryRightList, true);
        for (const auto &node : manager->children) {
            auto *category = static_cast<TRMCategoryRightInfo *>(node.get());
            category->RightsContainer = list->currentChildContainer(category->CategoryName, true);
            // A category without reports gets no report list, but its own container is already
            // mapped, so it can still be toggled.
            if (category->children.empty())
                continue;
            TGConfigurationContainer *reports =
                category->RightsContainer->currentChildContainer(kReportRightList, true);
            for (const auto &report : category->children)
                static_cast<TRMReportRightInfo *>(report.get())->RightsContainer = reports;
        }
    }
}

void TRightsPages::toggleReportRightVisibility(TReportRightsNode &node)
{
    // A manager node matches neither cast and is left alone. For an unmapped category or report,
    // Visible raises before anything is changed.
    if (auto *category = dynamic_cast<TRMCategoryRightInfo *>(&node))
        category->setVisible(!category->Visible());
    else if (auto *report = dynamic_cast<TRMReportRightInfo *>(&node))
        report->setVisible(!report->Visible());
}

void TRightsPages::setAllReportRightsVisibility(bool value)
{
    // Unmapped nodes are skipped here, unlike in a single toggle, because an exception from
    // setVisible would stop the walk with part of the tree changed.
    forEachVisibilityNode(m_reportTree, [value](TReportRightsNode &node) {
        if (auto *category = dynamic_cast<TRMCategoryRightInfo *>(&node); category && category->RightsContainer)
            category->setVisible(value);
        else if (auto *report = dynamic_cast<TRMReportRightInfo *>(&node); report && report->RightsContainer)
            report->setVisible(value);
    });
}

void TRightsPages::storeReportRights()
{
    // Loading creates containers for categories without a granted right; they are removed before
    // the write so that they do not count as a change.
    m_reports->deleteEmptyContainers();
    // The nodes' containers may have gone with the empty ones: mapped anew
    // without reading the column.
    TDataSet *row = m_row;
    auto remap = [&] {
        // Without a row, readColumn leaves m_reports as it is, so loadReportRights only maps the
        // nodes. With the row in place it would read the column again, and after a failed write
        // the unsaved changes would be lost.
        m_row = nullptr;
        loadReportRights();
        m_row = row;
    };
    // The nodes are mapped again whether the write succeeds or raises, since pruning may have
    // removed their containers in both cases; the exception then goes on to the caller.
    try {
        writeColumn(ReportManager, *m_reports);
    } catch (...) {
        remap();
        throw;
    }
    remap();
}
