/*
 * Keeps a manager's current category and report, with the ordering, filter and grouping bound to
 * them, and turns these into the statement a report prints from. setCurrentCategory stores the
 * settings of the category left and builds the ordering and filter for the new one;
 * setCurrentReport comes after it and adds the grouping. prepareCategoryDataSet then gets its SQL
 * from categoryStatement and opens the data set with it. Categories must be loaded before reports,
 * which are attached only to categories already held, and applyUserRights thins out what was
 * loaded. Imports add a category or report and store it at once.
 */
#include "TReportManager.h"

#include "CategoryStatement.h"
#include "DBPlatform.h"
#include "ReportManagerNames.h"
#include "ReportManagerRows.h"
#include "ReportManagerServices.h"
#include "SystemTableNames.h"
#include "TBrowserFilter.h"
#include "UserSettingsStores.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "OrderReadRights.h"
#include "TOrderAndGroupingSettings.h"
#include "TReportCategory.h"
#include "TReportSession.h"
#include "DBUtils.h"
#include "DatabaseCollation.h"
#include "ContainerValueText.h"

#include <QFileInfo>

using SystemTableNames::SYS_RMCF;
using SystemTableNames::SYS_RMRC;
using SystemTableNames::SYS_RMRE;
namespace Rows = ReportManagerRows;

namespace {

// Does not return, so code after a failed check can rely on it: importReport uses parent without
// an else branch once the null case has come here.
[[noreturn]] void failManager(const QString &message)
{
    throw TReportManagerException(message);
}

} // namespace

// settings is held as a plain pointer that the destructor does not delete, so its lifetime is the
// caller's concern. No category is loaded here.
TReportManager::TReportManager(int managerNumber, TReportClass reportClass, TGConfigurationContainer *settings)
    : m_number(managerNumber), m_reportClass(std::move(reportClass)), m_settings(settings)
{
}

TReportManager::~TReportManager()
{
    // A window leaves its category as it closes and tells the user what was
    // not stored; a manager without one loses it here.
    UserSettingsStores stores;
    leaveCurrentCategory(stores);
    // The helpers were built on a category's settings and data set, so they must be gone before
    // the categories are deleted below.
    m_orderSettings.reset();
    m_groupingSettings.reset();
    m_filter.reset();
    // The list is copied and emptied, and each category loses its pointer to the manager, before
    // anything is deleted. A category being destroyed therefore cannot reach the manager or change
    // the list this loop walks.
    const QList<TReportCategory *> categories = m_categories;
    m_categories.clear();
    for (TReportCategory *c : categories) {
        c->m_manager = nullptr;
        delete c;
    }
}

// Takes the category out of the list but does not delete it. A category that was current must not
// stay behind in m_currentCategory or in the helpers made for it.
void TReportManager::removeCategory(TReportCategory *category)
{
    m_categories.removeOne(category);
    if (m_currentCategory == category)
        clearCurrentCategory();
}

// --- current category and report ---

void TReportManager::leaveCurrentCategory(UserSettingsStores &stores)
{
    // Remembered first, because clearCurrentCategory sets m_currentCategory to null and the store
    // below still needs the category.
    TReportCategory *left = m_currentCategory;
    // What works on its settings goes first: a refused store reads them again.
    clearCurrentCategory();
    if (left)
        stores.storeCategory(*left);
}

// Choosing the category that is already current returns at once, so nothing is stored and the
// current report stays. A real change leaves no report current, and the caller has to set one
// again. Null just leaves the old category.
void TReportManager::setCurrentCategory(TReportCategory *category)
{
    if (category == m_currentCategory)
        return;
    UserSettingsStores stores;
    leaveCurrentCategory(stores);
    // Settings that could not be stored do not stop the change: the user is told, and the new
    // category becomes current all the same.
    const QString notStored = stores.notStoredText();
    if (!notStored.isEmpty())
        TReportManagerServices::instance().showException(notStored);
    m_currentCategory = category;
    if (!category)
        return;
    // The ordering and the filter work on two parts of the category's one settings container, the
    // same container that is stored when the category is left. The context is set back after each
    // part is fetched, so that the next lookup does not start inside the previous part.
    TGConfigurationContainer &settings = category->getSettingsCCF();
    TGConfigurationContainer *order = settings.setUnSortedContext(QStringLiteral("OrderSettings"), true);
    settings.setContext(QString(), false);
    m_orderSettings = std::make_unique<TOrderAndGroupingSettings>(order, &category->dataSet());
    TGConfigurationContainer *filter = settings.setContext(QStringLiteral("FilterSettings"), true);
    settings.setContext(QString(), false);
    m_filter = std::make_unique<TBrowserFilter>(SYS_RMCF, m_number, category->categoryName(), &category->dataSet(),
                                                filter);
}

// Only a columnar report gets grouping settings; with another type, or null, m_groupingSettings
// stays empty and categoryStatement adds no grouping order. The settings come from the category
// under one fixed name, so all columnar reports of a category share them.
void TReportManager::setCurrentReport(TReport *report)
{
    if (report == m_currentReport)
        return;
    // Null passes, which is how the current report is cleared. A report of another category would
    // bring a grouping made for a different data set than the one the statement is composed for.
    if (report && report->category() != m_currentCategory)
        failManager(QStringLiteral("Aktuálně nastavovaná sestava musí patřit do aktuální kategorie!"));
    m_currentReport = report;
    m_groupingSettings.reset();
    if (report && report->typeCode().compare(TReport::kColumnal, Qt::CaseInsensitive) == 0) {
        TGConfigurationContainer &settings = report->category()->getSettingsCCF();
        TGConfigurationContainer *grouping = settings.setUnSortedContext(QStringLiteral("GroupingSettings"), true);
        settings.setContext(QString(), false);
        m_groupingSettings = std::make_unique<TOrderAndGroupingSettings>(grouping, &report->category()->dataSet());
    }
}

// Drops the current state in memory and stores nothing; leaveCurrentCategory is the way to keep
// the user's changes. The report goes too, since it may only belong to the current category.
void TReportManager::clearCurrentCategory()
{
    m_currentCategory = nullptr;
    m_currentReport = nullptr;
    m_orderSettings.reset();
    m_groupingSettings.reset();
    m_filter.reset();
}

// --- loading ---

void TReportManager::loadUserDefinedCategoriesFromDatabase()
{
    // A null GFixed counts as not fixed, the same as 0. The rows are added to the categories
    // already held, as the list is not emptied first.
    auto ds = Rows::open(TReportSession::current().connection(),
                         QStringLiteral("select * from ") + SYS_RMRC
                             + QStringLiteral(" where (applicationID = :a) and (ManagerNumber = :m) "
                                              "and ((GFixed = 0) or (GFixed is Null)) order by GFixed desc, ")
                             + nameOrderItem(TReportSession::current().connection(), QStringLiteral("CategoryTitle")),
                         {TReportSession::current().applicationID(), m_number},
                         QStringLiteral("TReportManager.loadUserDefinedCategoriesFromDatabase"), SYS_RMRC);
    for (ds->first(); !ds->eof(); ds->next())
        TReportCategory::loadFromDataSetRecord(this, *ds);
}

// With headerOnly the rows carry just the names, title, owner and flags, so the reports are made
// without the other columns of the table.
void TReportManager::loadUserDefinedReportsFromDatabase(bool headerOnly)
{
    const QString columns = headerOnly ? QStringLiteral("applicationID, ManagerNumber, CategoryName, ReportName, "
                                                        "ReportTitle, OwnerName, GSystem, GPublic, GFixed, GModified")
                                       : QStringLiteral("*");
    auto ds = Rows::open(TReportSession::current().connection(),
                         QStringLiteral("select ") + columns + QStringLiteral(" from ") + SYS_RMRE
                             + QStringLiteral(" where (applicationID = :a) and (ManagerNumber = :m) "
                                              "and ((GFixed = 0) or (GFixed is Null)) "
                                              "order by CategoryName, GFixed desc, ")
                             + nameOrderItem(TReportSession::current().connection(), QStringLiteral("ReportName")),
                         {TReportSession::current().applicationID(), m_number},
                         QStringLiteral("TReportManager.loadUserDefinedReportsFromDatabase"), SYS_RMRE);
    // One query serves all categories: its rows are walked again for each category, so 3
    // categories and 40 rows mean 120 comparisons. Matching here rather than in SQL applies the
    // same name rule as findCategoryByName. A row whose category is not in memory is passed over.
    for (TReportCategory *c : QList<TReportCategory *>(m_categories))
        for (ds->first(); !ds->eof(); ds->next())
            if (sameReportManagerName(ds->fieldByName(QStringLiteral("CategoryName")).asString(), c->categoryName()))
                TReport::loadFromDataSetRecord(m_reportClass, c, *ds);
}

// A category stays when the right grants it, when it is public or when the user owns it; one of
// the three is enough. A private category of another user goes when its right cannot be read,
// while a public one stays. The reports of a kept category then pass the same three tests one by
// one. Administrators keep everything.
void TReportManager::applyUserRights()
{
    if (TReportSession::current().isAdministrator())
        return;
    TReportManagerServices &services = TReportManagerServices::instance();
    const QString user = TReportSession::current().userName();
    // Walked from the end, so that a category leaving the list shifts only entries already seen:
    // if number 3 of 0 to 4 goes, number 4 moves down to 3 and the loop continues with 2.
    for (qsizetype i = m_categories.size() - 1; i >= 0; --i) {
        TReportCategory *c = m_categories.at(i);
        bool visible = false;
        try {
            visible = services.categoryVisible(m_number, c->categoryName());
        } catch (const TGException &) {
            visible = false; // a right that cannot be read denies
        }
        if (!visible && !c->isPublic() && c->ownerName() != user) {
            delete c;
            continue;
        }
        // A copy, so that deleting a report does not change the list being indexed.
        const QList<TReport *> reports = c->reports();
        for (qsizetype k = reports.size() - 1; k >= 0; --k) {
            TReport *r = reports.at(k);
            bool reportVisible = false;
            try {
                reportVisible = services.reportVisible(m_number, c->categoryName(), r->reportName());
            } catch (const TGException &) {
                reportVisible = false;
            }
            if (!reportVisible && !r->isPublic() && r->ownerName() != user)
                delete r;
        }
    }
}

TReportCategory *TReportManager::findCategoryByName(const QString &name) const
{
    for (TReportCategory *c : m_categories)
        if (sameReportManagerName(c->categoryName(), name))
            return c;
    return nullptr;
}

// Titles are compared exactly, upper and lower case included, while names go through
// sameReportManagerName. If several categories share a title, the first in the list is returned.
TReportCategory *TReportManager::findCategoryByTitle(const QString &title) const
{
    for (TReportCategory *c : m_categories)
        if (c->categoryTitle() == title)
            return c;
    return nullptr;
}

// Finds categories that memory may lack: those applyUserRights removed for this user, and fixed
// ones, as the query does not ask about GFixed. The names are compared here and not in SQL, so
// that the rule is the one findCategoryByName uses.
bool TReportManager::categoryExistsInDB(const QString &name) const
{
    auto ds = Rows::open(TReportSession::current().connection(),
                         QStringLiteral("select applicationID,ManagerNumber,CategoryName from ") + SYS_RMRC
                             + QStringLiteral(" where (applicationID = :a) and (ManagerNumber = :m)"),
                         {TReportSession::current().applicationID(), m_number}, QStringLiteral("TReportManager.categoryExistsInDB"),
                         SYS_RMRC);
    for (ds->first(); !ds->eof(); ds->next())
        if (sameReportManagerName(ds->fieldByName(QStringLiteral("CategoryName")).asString(), name))
            return true;
    return false;
}

// --- printing ---

void TReportManager::setReportVariables(TGConfigurationContainer &variables) const
{
    // The five texts start empty and are written in every case, so values left in the variables by
    // an earlier print are overwritten even when no category is current.
    QString category, filterName, filter, orderingName, ordering;
    if (m_currentCategory) {
        category = m_currentCategory->categoryName();
        if (m_filter) {
            filterName = m_filter->GetActualFilterName();
            filter = m_filter->GetFilterCondition(filterName, &variables);
            // The variable holds the filter on one line; a "\r\n" becomes two spaces.
            // categoryStatement fetches the condition itself and uses it with its line breaks.
            filter.replace(u'\r', u' ').replace(u'\n', u' ');
        }
        if (m_orderSettings) {
            // If the setting named as current no longer exists, ORDERING stays empty while
            // ORDERING_NAME still gives its name.
            orderingName = m_orderSettings->getCurrentSettingName();
            if (!orderingName.isEmpty() && m_orderSettings->settingExists(orderingName))
                m_orderSettings->getOrder(orderingName, ordering);
        }
    }
    variables.currentSetString(QStringLiteral("CATEGORY_NAME"), category, true);
    variables.currentSetString(QStringLiteral("FILTER_NAME"), filterName, true);
    variables.currentSetString(QStringLiteral("FILTER"), filter, true);
    variables.currentSetString(QStringLiteral("ORDERING_NAME"), orderingName, true);
    variables.currentSetString(QStringLiteral("ORDERING"), ordering, true);
}

QString TReportManager::categoryStatement(const TGConfigurationContainer &variables,
                                          std::shared_ptr<const TUserSQLGuard> *guard,
                                          std::shared_ptr<const TRestrictedTables> *restrictedTables) const
{
    // On this early return guard and restrictedTables are left as the caller passed them.
    // Otherwise the data set should already have its columns, because the orderings are checked
    // against them; prepareCategoryDataSet sees to that before it calls.
    if (!m_currentCategory || m_currentCategory->originalSQLText().isEmpty())
        return {};
    TCategoryStatementChoice choice;
    if (m_orderSettings) {
        const QString name = m_orderSettings->getCurrentSettingName();
        if (!name.isEmpty() && m_orderSettings->settingExists(name))
            m_orderSettings->getOrder(name, choice.orderList);
    }
    if (m_filter) {
        // The filter also reports whether its condition contains SQL of the user's own. Only then
        // are the columns for such a condition collected below.
        TBrowserFilter::OwnConditionSource source;
        choice.filterCondition = m_filter->GetFilterCondition(m_filter->GetActualFilterName(), &variables, &source);
        choice.filterHoldsOwnCondition = source.holdsOwnCondition;
    }
    if (m_groupingSettings) {
        const QString name = m_groupingSettings->getCurrentSettingName();
        if (!name.isEmpty() && m_groupingSettings->settingExists(name))
            m_groupingSettings->getOrder(name, choice.groupingOrder);
    }
    TDataSet &data = m_currentCategory->dataSet();
    // A kept ordering may sort by a column whose right went since.
    checkOrderListReadable(data, choice.orderList);
    checkOrderListReadable(data, choice.groupingOrder);
    if (choice.filterHoldsOwnCondition)
        choice.ownConditionColumns = TBrowserFilter::ownConditionColumns(data);
    if (restrictedTables)
        *restrictedTables = TReportManagerServices::instance().restrictedTables();
    // The callback refers to the category's data set, which outlives choice, a local of this call.
    choice.collateOrder = [&data](const QString &order) { return collateNameOrder(order, data); };
    // Composed for the connection the statement will run on, which for a user-defined category is
    // the read-only one and not the session's main connection.
    return composeCategoryStatement(TDBConnectionInfo(m_currentCategory->statementConnection()),
                                    m_currentCategory->originalSQLText(), choice, variables, guard)
        .join(u'\n');
}

// A category without a statement of its own is left untouched. The new statement is composed
// before the data set is closed, so an exception from categoryStatement leaves the previous
// statement in place.
void TReportManager::prepareCategoryDataSet(const TGConfigurationContainer &variables)
{
    if (!m_currentCategory || m_currentCategory->originalSQLText().isEmpty())
        return;
    TDataSet &data = m_currentCategory->dataSet();
    // The filter and the ordering are checked against the data set's columns.
    if (data.fieldCount() == 0)
        m_currentCategory->openStructureDataSet(&variables);
    std::shared_ptr<const TUserSQLGuard> guard;
    std::shared_ptr<const TRestrictedTables> restrictedTables;
    const QString sql = categoryStatement(variables, &guard, &restrictedTables);
    // Each report reads the data as they are when it starts, never the rows
    // of an earlier one.
    const bool hadFields = data.fieldCount() > 0;
    // Closed before its connection begins a new snapshot and before the statement is replaced, so
    // that the open below reads within the new snapshot.
    data.close();
    if (data.connection())
        data.connection()->beginNewReadOnlySnapshot();
    data.setSQL(sql);
    // The guard and the restrictions come from the same call as the SQL and have to change
    // together with it. They are set every time: an empty guard replaces the one left by an
    // earlier filter with its own SQL.
    data.setUserSQLGuard(guard);
    data.setRestrictedTables(restrictedTables);
    // Works on the parameters of the statement just set, so it has to stand between setSQL and
    // open.
    fixUnknownQueryParameters(data);
    data.open();
    // There were no fields if openStructureDataSet could not open the statement. They then first
    // appear with this open and are prepared now; fields known before are left alone.
    if (!hadFields)
        m_currentCategory->prepareFieldsForReports();
}

// --- import ---

TReportManager::TImport TReportManager::loadFromFile(const QString &fileName)
{
    // The title comes from the file's name and not from its content, so renaming the file renames
    // what is imported. Only the last suffix is cut: "Sales.v2.RMC" gives "Sales.v2".
    const QString title = QFileInfo(fileName).completeBaseName();
    TGConfigurationContainer container;
    container.loadFromFile(fileName);
    return loadFromContainer(title, container, fileName);
}

// Both category types take the same path, and a container without a type fails like one of an
// unknown type. fileName only serves the messages and may be empty when the container did not come
// from a file.
TReportManager::TImport TReportManager::loadFromContainer(const QString &title,
                                                          const TGConfigurationContainer &container,
                                                          const QString &fileName)
{
    const QString type = container.currentGetStringDefault(QStringLiteral("ContainerType"), QString());
    TImport result;
    if (type == QLatin1String("RM_CATEGORY") || type == QLatin1String("RM_CATEGORYANDREPORTS")) {
        result.category = importCategory(title, container);
    } else if (type == QLatin1String("RM_REPORT")) {
        result.report = importReport(title, container, fileName, &result.replaced);
    } else if (!fileName.isEmpty()) {
        failManager(QStringLiteral("Chyba při načítání kategorie/sestavy ze souboru:\r\n\"%1\". \r\nDaný soubor není obsahem "
                            "kategorie, ani sestavy!")
                 .arg(fileName));
    } else {
        failManager(QStringLiteral("Chyba při načítání kategorie/sestavy \"%1\". Data neobsahují kategorii, ani sestavu!")
                 .arg(title));
    }
    return result;
}

TReportCategory *TReportManager::importCategory(const QString &title, const TGConfigurationContainer &container)
{
    if (!TReportSession::current().customRight(TReportCategory::kEditRight))
        failManager(QStringLiteral("Nemáte právo vytvářet nové kategorie!"));
    const QString name = TReport::titleToName(title);
    // Unlike a report, an existing category is not replaced: a name taken in memory or in the
    // database ends the import, as does a title that yields an empty name. The database is asked
    // last, only when memory has no such category.
    if (name.isEmpty() || findCategoryByName(name) || categoryExistsInDB(name))
        failManager(QStringLiteral("Kategorie s názvem: \"%1\" již existuje!").arg(title) + u'\r'
             + QStringLiteral("Tuto kategorii nelze načíst!"));
    // The importing user becomes the owner. The category's row is stored before the rows of its
    // reports.
    TReportCategory *category =
        TReportCategory::loadFromCCF(this, name, title, TReportSession::current().userName(), container, m_reportClass);
    category->storeToDatabase();
    category->storeReportsToDatabase();
    return category;
}

// Returns null only when the user declines to overwrite; other obstacles throw. The old report is
// not taken out here but handed over in replaced. That stays null when an administrator replaces a
// report found only in the database, as there is no object to free.
TReport *TReportManager::importReport(const QString &title, const TGConfigurationContainer &container,
                                      const QString &fileName, TReport **replaced)
{
    if (replaced)
        *replaced = nullptr;
    if (!TReportSession::current().customRight(TReport::kEditRight))
        failManager(QStringLiteral("Nemáte právo vytvářet nové sestavy!"));
    QString parentTitle, parentName;
    try {
        parentTitle = container.currentGetStringDefault(QStringLiteral("OwnerCategoryTitle"), QString());
        parentName = container.currentGetStringDefault(QStringLiteral("OwnerCategoryName"), QString());
    } catch (const TGContainerException &) {
        if (!fileName.isEmpty())
            failManager(QStringLiteral("Chyba pří načítání sestavy ze souboru!") + u'\r'
                 + QStringLiteral("Ze souboru sestavy: \"%1\" nelze načíst název rodičovské kategorie!").arg(fileName));
        failManager(QStringLiteral("Chyba při načítání kategorie/sestavy \"%1\". Data neobsahují kategorii, ani sestavu!")
                 .arg(title));
    }
    // The parent is sought by exact title, then by name, then by the name titleToName makes of the
    // title. A container holding only the name "SALES" tries it as a title first and then finds
    // the category by name. Only categories in memory count, so one hidden from the user ends in
    // the message below.
    if (parentTitle.isEmpty())
        parentTitle = parentName;
    TReportCategory *parent = findCategoryByTitle(parentTitle);
    if (!parent)
        parent = findCategoryByName(parentName);
    if (!parent)
        parent = findCategoryByName(TReport::titleToName(parentTitle));
    if (!parent)
        failManager(QStringLiteral("Nelze nalézt rodičovskou kategorii s názvem: \"%1\"\r\nTato kategorie neexistuje nebo na "
                            "ní nemáte právo. Před načtením této sestavy je nutno nejprve získat přístup, vytvořit "
                            "nebo načíst rodičovskou kategorii!")
                 .arg(parentTitle));
    const QString name = TReport::titleToName(title);
    TDateTime storedChange = 0;
    TReport *existing = parent->findReportByName(name);
    if (existing || parent->reportExistsInDB(name, &storedChange)) {
        // Replacing another's report, or a system one, is changing it; a
        // report hidden from the user is replaced by administrators only.
        if ((existing && !existing->canModify()) || (!existing && !TReportSession::current().isAdministrator()))
            failManager(QStringLiteral("Sestavu: \"%1\" nemůžete přepsat!").arg(title));
        const TDateTime imported = container.currentGetDateTimeDefault(QStringLiteral("LastChangeDateTime"), 0);
        // When the report was found in memory, the || above skipped reportExistsInDB and
        // storedChange is still 0, so the date is taken from the object.
        if (existing)
            storedChange = existing->lastChangeDateTime();
        // All six texts go into one arg call, which fills the places in a single pass; a title
        // that itself contains "%2" is therefore not filled in again.
        if (!TReportManagerServices::instance().confirm(
                QStringLiteral("Sestava s názvem:  \"%1\"  již v kategorii:  \"%2\"   existuje!\r\n\r\nPřejete se "
                               "sestavu:  %3  (%4)\r\npřepsat sestavou:  %5  (%6)  ?")
                    .arg(title, parent->categoryTitle(), title, formatDateTime(storedChange), title,
                         formatDateTime(imported))))
            return nullptr;
        if (replaced)
            *replaced = existing;
    }
    TReport *report = TReport::loadFromCCF(m_reportClass, parent, name, title, TReportSession::current().userName(), container);
    report->storeToDatabase();
    return report;
}
