/*
 * Keeps one category of reports: its SQL statement, its properties, its user settings, the reports
 * it owns and its row in the database. The properties live in one configuration container, which
 * is written as a blob to the category's row and copied into exported files, so whatever is set
 * there travels with both. The factory functions fill that container, choose the data set and hand
 * the category to its manager; later edits change the container first and then the row. The row as
 * last read is remembered, so a store can notice that another user changed it meanwhile. User
 * settings follow the same pattern in a table of their own, but are read at first use.
 */
#include "TReportCategory.h"

#include "CategoryStatement.h"
#include "ContainerBlob.h"
#include "ContainerKeyAccessors.h"
#include "DBPlatform.h"
#include "DBUtils.h"
#include "ReportManagerNames.h"
#include "ReportManagerRows.h"
#include "ReportManagerServices.h"
#include "SystemTableNames.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TReportManager.h"
#include "TReportSession.h"

#include <QFileInfo>
#include <QLocale>

using SystemTableNames::SYS_RMCS;
using SystemTableNames::SYS_RMRC;
using SystemTableNames::SYS_RMRE;
namespace Rows = ReportManagerRows;

namespace {

const QString kCategoryType = QStringLiteral("RM_CATEGORY");
const QString kCategoryAndReports = QStringLiteral("RM_CATEGORYANDREPORTS");
// Part of the exported format: storeToCCF writes this key and loadFromCCF looks it up by exactly
// this spelling, so changing it would make files saved earlier fail to load.
const QString kContent = QStringLiteral("CatagoryContent");
const QString kReportList = QStringLiteral("ReportList");

// Does not return, so callers use it as a guard and may rely on the checked condition in the lines
// after it.
[[noreturn]] void failCategory(const QString &message)
{
    throw TReportManagerException(message);
}

// The statements are checked as the database of the program's connection reads them.
TDBPlatformCode sessionPlatform()
{
    return TReportSession::current().sqlPlatform();
}

} // namespace

// Refuses a null manager, which lets methods such as managerNumber and rename use the manager
// without testing it.
TReportCategory::TReportCategory(TReportManager *manager, const char *)
    : m_manager(manager)
{
    if (!manager)
        failCategory(QStringLiteral("Chybný typ parametru: _ownerReportManager"));
}

// Also runs when a factory function throws before the category was appended, so the manager's
// removeCategory must accept a category that is not in its list.
TReportCategory::~TReportCategory()
{
    if (m_manager)
        m_manager->removeCategory(this);
    // The reports are deleted from a copy of the list, after the list is emptied and each link
    // back is cut. A report takes itself out of its category's list when deleted, and doing that
    // during the loop would change the list being walked.
    const QList<TReport *> reports = m_reports;
    m_reports.clear();
    for (TReport *r : reports) {
        r->m_category = nullptr;
        delete r;
    }
}

// Takes the report out of the list without deleting it. The manager's current report is reset if
// it is this one, so that it does not keep pointing to a report that is going away.
void TReportCategory::removeReport(TReport *report)
{
    m_reports.removeOne(report);
    if (m_manager && m_manager->m_currentReport == report)
        m_manager->setCurrentReport(nullptr);
}

void TReportCategory::makeOwnQuery()
{
    // Connected at first use (statementConnection).
    m_ownQuery = std::make_unique<TDataSet>();
    m_ownQuery->setParamCheck(false);
    m_ownQuery->setReadOnly(true);
    // The rest of the code works through m_dataSet alone; m_ownQuery merely holds ownership. For a
    // fixed category m_dataSet may instead point to the program's query, which the category does
    // not own and which must stay alive while it is used here.
    m_dataSet = m_ownQuery.get();
}

// A data set that already has a connection, such as a program's query, keeps it; otherwise the
// read-only connection is assigned once and reused. Needs m_dataSet to be set, which
// openStructureDataSet checks before calling.
TConnection &TReportCategory::statementConnection()
{
    // User statements run where they cannot change data.
    if (!m_dataSet->connection())
        m_dataSet->setConnection(&TReportSession::current().readOnlyConnection());
    return *m_dataSet->connection();
}

// Marks the container as a plain category. The factory functions call it after any copying or
// loading, so the type does not depend on what the source container said.
void TReportCategory::setContainerType()
{
    m_container.currentSetString(QStringLiteral("ContainerType"), kCategoryType, true);
}

// Makes either a fixed category, defined by the program, or a user's category with a statement of
// its own. For a fixed one the system, public, modified and owner arguments are ignored and set to
// constants, and sqlText is not used. A user's category is not stored here; editSQL stores it once
// its statement is accepted.
TReportCategory *TReportCategory::Create(TReportManager *manager, bool fixed, bool system, const QString &name,
                                         const QString &title, const QString &ownerName, bool isPublic,
                                         TDataSet *programQuery, const QString &sqlText)
{
    std::unique_ptr<TReportCategory> c(new TReportCategory(manager, "Create"));
    c->m_container.currentSetBooleanDefault(QStringLiteral("Fixed"), fixed, false);
    c->setCategoryName(name);
    c->setCategoryTitle(title);
    if (fixed) {
        c->setOwnerName(TReport::kImplicitUser);
        c->setIsSystem(true);
        c->setIsPublic(false);
        c->setModified(false);
        c->m_dataSet = programQuery;
        if (!programQuery)
            c->makeOwnQuery();
        else {
            programQuery->setParamCheck(false);
            // Keeps the program's statement under the same key as a user's one, so originalSQLText
            // answers for both kinds.
            c->m_container.currentSetStringDefault(QStringLiteral("OriginalSQLText"), programQuery->sql(), QString());
        }
    } else {
        // Signals a refused statement by an exception, as nothing is returned; the unfinished
        // category is then destroyed before the manager has received it.
        checkCategoryStatement(sqlText, sessionPlatform());
        c->setOwnerName(ownerName);
        c->setIsSystem(system);
        c->setIsPublic(isPublic);
        c->setModified(true);
        c->m_container.currentSetStringDefault(QStringLiteral("OriginalSQLText"), sqlText, QString());
        c->makeOwnQuery();
    }
    c->setContainerType();
    TReportCategory *category = c.release();
    manager->appendCategory(category);
    // A fixed category gets a row the first time it is created, because the rows of its reports
    // refer to the category's key. The existence test leaves a row that is already there
    // untouched, and the fastRM switch skips both the test and the store.
    if (fixed && !TReportManagerServices::instance().fastRM() && !manager->categoryExistsInDB(name))
        category->storeToDatabase();
    return category;
}

// Copies the whole container, so the statement, the description and the public flag come from the
// source, and then overrides what must differ. The copy is an ordinary category with its own query
// even if the source is fixed, and it has no row until it is stored.
TReportCategory *TReportCategory::CreateAsCopy(TReportManager *manager, TReportCategory &source, const QString &name,
                                               const QString &title, const QString &ownerName)
{
    std::unique_ptr<TReportCategory> c(new TReportCategory(manager, "CreateAsCopy"));
    // Must come before the setters below, since the source's name, title and owner would otherwise
    // replace the new ones.
    source.m_container.currentCopyTo(c->m_container, true);
    c->setCategoryName(name);
    c->setCategoryTitle(title);
    c->setOwnerName(ownerName);
    c->setIsSystem(false);
    c->setModified(true);
    c->m_container.currentSetBooleanDefault(QStringLiteral("Fixed"), false, false);
    c->setContainerType();
    c->makeOwnQuery();
    manager->appendCategory(c.get());
    return c.release();
}

// Builds a category from the current record of the data set. The blob is loaded first and the
// columns are laid over it, so where both hold a value, such as the owner or the public flag, the
// column wins.
TReportCategory *TReportCategory::loadFromDataSetRecord(TReportManager *manager, TDataSet &dataSet)
{
    std::unique_ptr<TReportCategory> c(new TReportCategory(manager, "loadFromDataSetRecord"));
    loadFromBlobField(c->m_container, Rows::blobField(dataSet, QStringLiteral("CategoryCCF"),
                                                      QStringLiteral("TReportCategory.loadFromDataSetRecord"),
                                                      SYS_RMRC));
    const QString name = Rows::text(dataSet, QStringLiteral("CategoryName"));
    const QString title = Rows::text(dataSet, QStringLiteral("CategoryTitle"));
    c->setCategoryName(name);
    // A row without a title shows its name instead, so a category does not appear with an empty
    // caption.
    c->setCategoryTitle(title.isEmpty() ? name : title);
    c->setOwnerName(Rows::text(dataSet, QStringLiteral("OwnerName")));
    c->setIsSystem(Rows::flag(dataSet, QStringLiteral("GSystem")));
    c->setIsPublic(Rows::flag(dataSet, QStringLiteral("GPublic")));
    c->setModified(Rows::flag(dataSet, QStringLiteral("GModified")));
    c->m_container.currentSetBooleanDefault(QStringLiteral("Fixed"), false, false);
    c->setContainerType();
    c->makeOwnQuery();
    // Remembers the row as it was read; storeToDatabase and rename compare against it or update
    // through it.
    c->m_asRead = TRowAsRead(dataSet, SYS_RMRC);
    manager->appendCategory(c.get());
    return c.release();
}

// Accepts two layouts: a plain category, where the container itself is the content, and a category
// with reports, where content and report list are separate elements. A missing type reads as an
// empty text and is refused like a wrong one. A missing report list is accepted and gives a
// category without reports.
TReportCategory *TReportCategory::loadFromCCF(TReportManager *manager, const QString &name, const QString &title,
                                              const QString &ownerName, const TGConfigurationContainer &container,
                                              const TReportClass &reportClass)
{
    const QString type = container.currentGetStringDefault(QStringLiteral("ContainerType"), QString());
    if (type != kCategoryType && type != kCategoryAndReports)
        failCategory(methodErrorPrefix(QStringLiteral("TReportCategory.loadFromCCF")) + u'\r'
             + QStringLiteral("Předaný konfigurační kontejner není obsahem kategorie!"));
    const TGConfigurationContainer *content = &container;
    const TGConfigurationContainer *reports = nullptr;
    if (type == kCategoryAndReports) {
        content = container.currentFindElement(kContent);
        reports = container.currentFindElement(kReportList);
        if (!content || !content->isContainer())
            failCategory(methodErrorPrefix(QStringLiteral("TReportCategory.loadFromCCF")) + u'\r'
                 + QStringLiteral("Předaný konfigurační kontejner není obsahem kategorie!"));
    }
    // An imported statement obeys the rules of an entered one.
    checkCategoryStatement(content->currentGetStringDefault(QStringLiteral("OriginalSQLText"), QString()),
                           sessionPlatform());
    std::unique_ptr<TReportCategory> c(new TReportCategory(manager, "loadFromCCF"));
    content->currentCopyTo(c->m_container, true);
    // storeToCCF writes the number of the manager the file came from. It is dropped because the
    // category now belongs to the manager passed in, and managerNumber asks that one.
    c->m_container.currentDeleteItem(QStringLiteral("ManagerNumber"));
    c->setCategoryName(name);
    c->setCategoryTitle(title);
    c->setOwnerName(ownerName);
    c->setIsSystem(false);
    c->setModified(true);
    c->m_container.currentSetBooleanDefault(QStringLiteral("Fixed"), false, false);
    c->setContainerType();
    c->makeOwnQuery();
    TReportCategory *category = c.release();
    // The category joins its manager before its reports are loaded, since each report is appended
    // to a category and takes over its owner name.
    manager->appendCategory(category);
    // When the container holds a plain category, reports is null and the loop does not run.
    for (int i = 0; reports && reports->isContainer() && i < reports->currentGetCountOfElements(); ++i) {
        const TGConfigurationContainer *element = reports->currentGetElement(i);
        if (!element->isContainer())
            continue;
        // The element's name is the report's title; the report name is derived from it by
        // titleToName and not read from the element.
        const QString reportTitle = reports->currentGetNameOfElement(i);
        TReport::loadFromCCF(reportClass, category, TReport::titleToName(reportTitle), reportTitle,
                             category->ownerName(), *element);
    }
    return category;
}

// --- keys ---

int TReportCategory::managerNumber() const
{
    return m_manager->managerNumber();
}

// Searches the loaded reports and returns the first match, letter case aside, or null. Rows stored
// but not loaded are the concern of reportExistsInDB.
TReport *TReportCategory::findReportByName(const QString &name) const
{
    for (TReport *r : m_reports)
        if (sameReportManagerName(r->reportName(), name))
            return r;
    return nullptr;
}

// These pairs read and write keys of m_container, so a setter changes the category in memory until
// storeToDatabase runs. A category without an owner key counts as owned by the implicit user.
KVORIX_STRING_KEY(TReportCategory, categoryName, setCategoryName, "CategoryName", QString())
KVORIX_STRING_KEY(TReportCategory, categoryTitle, setCategoryTitle, "CategoryTitle", QString())
KVORIX_STRING_KEY(TReportCategory, ownerName, setOwnerName, "OwnerName", TReport::kImplicitUser)
KVORIX_STRING_KEY(TReportCategory, description, setDescription, "Description", QString())
KVORIX_BOOL_KEY(TReportCategory, isSystem, setIsSystem, "IsSystem")
KVORIX_BOOL_KEY(TReportCategory, isPublic, setIsPublic, "IsPublic")
KVORIX_BOOL_KEY(TReportCategory, modified, setModified, "Modified")
KVORIX_DATE_KEY(TReportCategory, createDateTime, setCreateDateTime, "CreateDateTime")
KVORIX_DATE_KEY(TReportCategory, lastChangeDateTime, setLastChangeDateTime, "LastChangeDateTime")

bool TReportCategory::fixed() const
{
    return m_container.currentGetBooleanDefault(QStringLiteral("Fixed"), false);
}

QString TReportCategory::originalSQLText() const
{
    return m_container.currentGetStringDefault(QStringLiteral("OriginalSQLText"), QString());
}

// The statement is checked before anything changes, so a refused one leaves the old text and the
// open data set as they were.
void TReportCategory::setOriginalSQLText(const QString &sql)
{
    checkCategoryStatement(sql, sessionPlatform());
    m_container.currentSetStringDefault(QStringLiteral("OriginalSQLText"), sql, QString());
    // Closing the data set makes the next openStructureDataSet compose and open the new statement,
    // as that method returns at once for an active data set. The query of a fixed category is left
    // alone.
    if (m_dataSet && !fixed()) {
        m_dataSet->close();
        m_dataSet->setSQL(QString());
    }
}

// Not const because the first call may read the user's settings from the database.
bool TReportCategory::printOnlySums()
{
    return getSettingsCCF().currentGetBooleanDefault(QStringLiteral("PrintOnlySums"), false);
}

// Changes the settings in memory; storeSettingsCCFToDatabase writes them.
void TReportCategory::setPrintOnlySums(bool on)
{
    getSettingsCCF().currentSetBooleanDefault(QStringLiteral("PrintOnlySums"), on, false);
}

// The extended form adds the system mark, the owner and the last change to the title. A system
// category "Sales" owned by USER1 gives "<S> Sales  <USER1> <date time>", with the date in the
// locale's short format. The implicit user is not shown, and a change time of 0 means none is
// known.
QString TReportCategory::getDisplayCaption(bool extended) const
{
    QString caption = categoryTitle();
    if (!extended)
        return caption;
    if (isSystem())
        caption.prepend(QStringLiteral("<S> "));
    const QString owner = ownerName();
    if (!owner.isEmpty() && owner != TReport::kImplicitUser)
        caption += QStringLiteral("  <") + owner + u'>';
    if (lastChangeDateTime() != 0) {
        const QDateTime at = dateTimeToQDateTime(lastChangeDateTime());
        caption += QStringLiteral(" <") + QLocale().toString(at.date(), QLocale::ShortFormat) + u' '
                   + at.time().toString(QStringLiteral("hh:mm")) + u'>';
    }
    return caption;
}

bool TReportCategory::ownerOrAdministrator() const
{
    return TReportSession::current().isAdministrator() || TReportSession::current().userName() == ownerName();
}

// A fixed category cannot be changed, even by an administrator. A system category needs
// maintenance mode as well as the owner or an administrator: its owner without maintenance mode
// gets false.
bool TReportCategory::canModify() const
{
    return ownerOrAdministrator() && !fixed() && (!isSystem() || TReportSession::current().maintenanceMode());
}

// --- user settings ---

TGConfigurationContainer &TReportCategory::getSettingsCCF()
{
    // The container is made before loading, and its presence marks the settings as read, so later
    // calls do not go to the database.
    if (!m_settings) {
        m_settings = std::make_unique<TGConfigurationContainer>();
        loadSettingsCCFFromDatabase();
    }
    return *m_settings;
}

namespace {

// Returns the data set standing on the current user's row for this category, or at its end when
// there is none; callers tell the two apart by eof. The query narrows by application and manager,
// while user and category names are compared here, because they must match regardless of letter
// case.
std::unique_ptr<TDataSet> openSettingsRow(const TReportCategory &c, const QString &method)
{
    auto ds = Rows::open(TReportSession::current().connection(),
                         QStringLiteral("select applicationID,UserName,ManagerNumber,CategoryName,SettingsCCF from ")
                             + SYS_RMCS
                             + QStringLiteral(" where (applicationID = :a) and (ManagerNumber = :m)"),
                         {TReportSession::current().applicationID(), c.managerNumber()}, method, SYS_RMCS);
    for (ds->first(); !ds->eof(); ds->next())
        if (sameReportManagerName(ds->fieldByName(QStringLiteral("UserName")).asString(), TReportSession::current().userName())
            && sameReportManagerName(ds->fieldByName(QStringLiteral("CategoryName")).asString(), c.categoryName()))
            break;
    return ds;
}

} // namespace

void TReportCategory::loadSettingsCCFFromDatabase()
{
    if (!m_settings)
        m_settings = std::make_unique<TGConfigurationContainer>();
    // A reload replaces the settings, so values changed in memory but not stored are dropped.
    m_settings->currentClear();
    const QString method = QStringLiteral("TReportCategory.loadSettingsCCFFromDatabase");
    auto ds = openSettingsRow(*this, method);
    if (!ds->eof())
        loadFromBlobField(*m_settings, Rows::blobField(*ds, QStringLiteral("SettingsCCF"), method, SYS_RMCS));
    // Taken even when no row was found, so that a later store can distinguish settings known to
    // have no row from settings whose row was not read.
    m_settingsAsRead = TRowAsRead(*ds, SYS_RMCS);
}

void TReportCategory::storeSettingsCCFToDatabase()
{
    // Settings never read were not changed either.
    if (!m_settings)
        return;
    // Nor are settings as read: another program's store meanwhile stays.
    if ((m_settingsAsRead.isAbsent() || !m_settingsAsRead.isEmpty())
        && isEqualToStoredBlob(*m_settings, m_settingsAsRead.value(QStringLiteral("SettingsCCF")).toByteArray()))
        return;
    const QString method = QStringLiteral("TReportCategory.storeSettingsCCFToDatabase");
    auto ds = openSettingsRow(*this, method);
    // The key columns are filled for a newly made row only; an existing row has its settings blob
    // replaced and keeps its key.
    m_settingsAsRead.store(*ds, [&](TDataSet &row, bool made) {
        if (made) {
            row.fieldByName(QStringLiteral("applicationID")).setValue(TReportSession::current().applicationID());
            row.fieldByName(QStringLiteral("UserName")).setValue(TReportSession::current().userName());
            row.fieldByName(QStringLiteral("ManagerNumber")).setValue(managerNumber());
            row.fieldByName(QStringLiteral("CategoryName")).setValue(categoryName());
        }
        storeToBlobField(*m_settings, Rows::blobField(row, QStringLiteral("SettingsCCF"), method, SYS_RMCS));
    });
}

// --- the data set ---

void TReportCategory::openStructureDataSet(const TGConfigurationContainer *variables)
{
    // Does nothing without a data set, without a statement, or when the data set is already open,
    // so it can be called repeatedly. New variables therefore take effect only after the data set
    // has been closed.
    if (!m_dataSet || m_dataSet->active() || originalSQLText().isEmpty())
        return;
    // Noted before opening, because opening creates the fields. Fields that existed earlier are
    // not prepared a second time.
    const bool hadFields = m_dataSet->fieldCount() > 0;
    try {
        TGConfigurationContainer none;
        m_dataSet->setRestrictedTables(TReportManagerServices::instance().restrictedTables());
        // Null variables are replaced by an empty container, as the composing function takes a
        // reference.
        m_dataSet->setSQLLines(composeCategoryStructureStatement(TDBConnectionInfo(statementConnection()),
                                                                 originalSQLText(), variables ? *variables : none));
        m_dataSet->open();
    } catch (const TGException &e) {
        // A statement that fails is reported to the user and not passed on, so callers must look
        // at the data set's active state to learn whether it opened.
        TReportManagerServices::instance().showException(
            QStringLiteral("Daný SQL dotaz u kategorie: \"%1\" je chybný!").arg(categoryName()) + u'\r'
            + e.message());
        return;
    }
    if (!hadFields)
        prepareFieldsForReports();
}

void TReportCategory::prepareFieldsForReports()
{
    setQueryFieldsOrigin(*m_dataSet, true);
    TReportManagerServices::instance().labelFields(*m_dataSet);
}

// --- rows ---

void TReportCategory::storeToDatabase()
{
    const QString method = QStringLiteral("TReportCategory.storeToDatabase");
    auto ds = Rows::open(TReportSession::current().connection(),
                         QStringLiteral("select * from ") + SYS_RMRC
                             + QStringLiteral(" where (applicationID = :a) and (ManagerNumber = :m)"),
                         {TReportSession::current().applicationID(), managerNumber()}, method, SYS_RMRC);
    // Leaves the data set on this category's row or at its end. The name is compared here and not
    // in the query, so "Sales" finds a row "SALES" and no second row is made for it.
    for (ds->first(); !ds->eof(); ds->next())
        if (sameReportManagerName(ds->fieldByName(QStringLiteral("CategoryName")).asString(), categoryName()))
            break;
    // A category another user changed or deleted since it was read is not
    // overwritten, nor made again.
    if (!m_asRead.isEmpty())
        m_asRead.check(*ds);
    try {
        if (!ds->eof()) {
            ds->edit();
        } else {
            // Name and title are written for a new row only; in an existing row they are changed
            // by rename, which also has to keep the reports' rows in step.
            ds->append();
            ds->fieldByName(QStringLiteral("applicationID")).setValue(TReportSession::current().applicationID());
            ds->fieldByName(QStringLiteral("ManagerNumber")).setValue(managerNumber());
            ds->fieldByName(QStringLiteral("CategoryName")).setValue(categoryName());
            ds->fieldByName(QStringLiteral("CategoryTitle")).setValue(categoryTitle());
        }
        // The definition of a fixed category comes from the program at each start, so its
        // container is not written.
        if (!fixed())
            storeToBlobField(m_container, Rows::blobField(*ds, QStringLiteral("CategoryCCF"), method, SYS_RMRC));
        ds->fieldByName(QStringLiteral("OwnerName")).setValue(ownerName());
        ds->fieldByName(QStringLiteral("GPublic")).setValue(Rows::flagValue(isPublic()));
        ds->fieldByName(QStringLiteral("GModified")).setValue(Rows::flagValue(modified()));
        ds->fieldByName(QStringLiteral("GFixed")).setValue(Rows::flagValue(fixed()));
        ds->post();
    } catch (...) {
        // Leaves edit mode before the exception goes on, so the half-filled row is not kept
        // pending.
        if (ds->isEditing())
            ds->cancel();
        throw;
    }
    // The row just written becomes the new basis for comparison; without this the next store would
    // take the category's own change for another user's.
    m_asRead = TRowAsRead(*ds, SYS_RMRC);
}

void TReportCategory::storeReportsToDatabase()
{
    for (TReport *r : m_reports)
        r->storeToDatabase();
}

// Looks in the database, not in the loaded reports. When lastChange is given it is filled from the
// report's blob, with 0 if the blob has no such time; when no report is found it is left
// unchanged.
bool TReportCategory::reportExistsInDB(const QString &name, TDateTime *lastChange) const
{
    const QString method = QStringLiteral("TReportCategory.reportExistsInDB");
    auto ds = Rows::open(TReportSession::current().connection(),
                         QStringLiteral("select * from ") + SYS_RMRE
                             + QStringLiteral(" where (applicationID = :a) and (ManagerNumber = :m) "
                                              "and (CategoryName = :c)"),
                         {TReportSession::current().applicationID(), managerNumber(), categoryName()}, method, SYS_RMRE);
    for (ds->first(); !ds->eof(); ds->next()) {
        if (!sameReportManagerName(ds->fieldByName(QStringLiteral("ReportName")).asString(), name))
            continue;
        if (lastChange) {
            TGConfigurationContainer report;
            loadFromBlobField(report, Rows::blobField(*ds, QStringLiteral("ReportCCF"), method, SYS_RMRE));
            *lastChange = report.currentGetDateTimeDefault(QStringLiteral("LastChangeDateTime"), 0);
        }
        return true;
    }
    return false;
}

// Covers reports that are stored but not loaded here, for example ones another user has added
// since; deleteCategory relies on it.
bool TReportCategory::anyReportInDB() const
{
    auto ds = Rows::open(TReportSession::current().connection(),
                         QStringLiteral("select applicationID,ManagerNumber,CategoryName from ") + SYS_RMRE
                             + QStringLiteral(" where (applicationID = :a) and (ManagerNumber = :m) "
                                              "and (CategoryName = :c)"),
                         {TReportSession::current().applicationID(), managerNumber(), categoryName()},
                         QStringLiteral("TReportCategory.anyReportInDB"), SYS_RMRE);
    return !ds->isEmpty();
}

// --- files ---

void TReportCategory::storeToCCF(TGConfigurationContainer &target, bool withReports)
{
    target.currentClear();
    if (!withReports) {
        m_container.currentCopyTo(target, true);
        return;
    }
    target.currentSetString(QStringLiteral("ContainerType"), kCategoryAndReports, true);
    target.currentAddItem(kContent, TGConfigurationContainer::Create());
    TGConfigurationContainer *content = target.currentFindElement(kContent);
    m_container.currentCopyTo(*content, true);
    content->currentSetInteger(QStringLiteral("ManagerNumber"), managerNumber(), true);
    target.currentAddItem(kReportList, TGConfigurationContainer::Create());
    TGConfigurationContainer *list = target.currentFindElement(kReportList);
    // An unsorted list keeps the reports in the order they have in the category.
    list->setIsUnSortedContainer(true);
    for (TReport *r : m_reports) {
        // A title is one element's name, never a path of nested elements.
        TGConfigurationContainer *element = list->currentFindElement(r->reportTitle());
        if (!element) {
            list->currentAddItem(r->reportTitle(), TGConfigurationContainer::Create());
            element = list->currentFindElement(r->reportTitle());
        }
        r->storeToCCF(*element);
    }
}

// Returns false if the user declines to overwrite an existing file. The content is built in memory
// first and written in one step at the end.
bool TReportCategory::saveToFile(const QString &folder)
{
    if (fixed())
        failCategory(QStringLiteral("Pevnou (systémem definovanou) kategorii nelze uložit do souboru!"));
    const QString fileName = reportManagerFileName(folder, categoryTitle(), QStringLiteral(".RMC"));
    if (QFileInfo::exists(fileName)
        && !TReportManagerServices::instance().confirm(
            QStringLiteral("Soubor: \"%1\" již existuje.\r\nMá být tento soubor přepsán?").arg(fileName)))
        return false;
    TGConfigurationContainer file;
    storeToCCF(file, true); // a fixed report fails here, before anything is written
    file.saveToFile(fileName);
    return true;
}

// --- editing ---

bool TReportCategory::editSQL(const TGConfigurationContainer *variables, bool newCategory)
{
    if (!TReportSession::current().customRight(kEditRight))
        failCategory(QStringLiteral("Nemáte právo editovat kategorie!"));
    // The dialog changes the category itself; false means the user gave up, and then neither the
    // times nor the row are touched.
    if (!TReportManagerServices::instance().editCategorySQL(*this, variables))
        return false;
    setModified(true);
    if (newCategory)
        setCreateDateTime(Now());
    // The times are set before the store because they are kept in the container that the store
    // writes. A new category gets both, an existing one just the time of change.
    setLastChangeDateTime(Now());
    storeToDatabase();
    return true;
}

bool TReportCategory::editProperties()
{
    if (!TReportSession::current().customRight(kEditRight))
        failCategory(QStringLiteral("Nemáte právo editovat kategorie!"));
    // The dialog shows a category the user may not change read-only; nothing is stored then.
    if (!TReportManagerServices::instance().editProperties(this, nullptr, nullptr) || !canModify())
        return false;
    setModified(true);
    storeToDatabase();
    return true;
}

// Changes name and title in the database first and in memory afterwards, so an exception from the
// update leaves the object with its old name. Returns false when the user cancels the question.
bool TReportCategory::rename()
{
    if (fixed())
        failCategory(QStringLiteral("Pevnou (systémem definovanou) kategorii nelze přejmenovat!"));
    if (isSystem() && !TReportSession::current().maintenanceMode())
        failCategory(QStringLiteral("Systémovou kategorii nelze přejmenovat!"));
    if (!TReportSession::current().customRight(kEditRight))
        failCategory(QStringLiteral("Nemáte právo editovat kategorie!"));
    if (!ownerOrAdministrator())
        failCategory(QStringLiteral("Na změnu názvu kategorie: \"%1\" nemáte právo.\r\nZměnit název kategorie může pouze "
                            "její vlastník, nebo správce!")
                 .arg(categoryTitle()));
    TReportManagerServices &services = TReportManagerServices::instance();
    QString entry = categoryTitle();
    QString newName;
    // Returns the refusal text, or an empty text for a free name. A category found in the manager
    // blocks the name unless it is this one. If none is found, the database is asked about
    // categories not loaded, but not for a name equal to the present one apart from letter case:
    // changing "Sales" to "SALES" is allowed.
    const auto taken = [this](const QString &name) {
        TReportCategory *other = m_manager->findCategoryByName(name);
        const bool isTaken = other ? other != this
                                   : !sameReportManagerName(name, categoryName())
                                         && m_manager->categoryExistsInDB(name);
        return isTaken ? QStringLiteral("Kategorie s názvem: \"%1\" již existuje!").arg(name) : QString();
    };
    // An entry of blanks only folds to no name: refused like an empty one.
    if (!services.askFreeTitle(QStringLiteral("Změna názvu kategorie"), QStringLiteral("Název kategorie:"), entry,
                               newName, QStringLiteral("Název kategorie musí být zadán!"), taken, categoryName()))
        return false;
    // The reports' rows follow their category's key (the foreign key cascades the update).
    Rows::update(TReportSession::current().connection(), m_asRead,
                 {{QStringLiteral("CategoryName"), newName}, {QStringLiteral("CategoryTitle"), entry},
                  {QStringLiteral("GModified"), 1}},
                 QStringLiteral("Chyba při změně názvu kategorie v odpovídajícím záznamu v databázi!"));
    // The cascade has already changed the category name in the reports' rows. Their remembered
    // rows must follow, or the next store of a report would see its row as changed by someone
    // else.
    for (TReport *r : std::as_const(m_reports))
        r->m_asRead.setValue(QStringLiteral("CategoryName"), newName);
    setCategoryName(newName);
    setCategoryTitle(entry);
    setModified(true);
    return true;
}

// Deletes the category's row after checking the kind, the rights, the ownership and that no report
// is left, loaded or stored. The question to the user comes last, so it is not asked when deletion
// would be refused. The object itself is not destroyed here; true tells the caller that the row
// was deleted.
bool TReportCategory::deleteCategory()
{
    if (fixed())
        failCategory(QStringLiteral("Pevnou (systémem definovanou) kategorii nelze zrušit!"));
    if (!TReportSession::current().customRight(kEditRight))
        failCategory(QStringLiteral("Nemáte právo rušit kategorie!"));
    if (isSystem() && !TReportSession::current().maintenanceMode())
        failCategory(QStringLiteral("Systémovou kategorii nelze zrušit!"));
    if (!ownerOrAdministrator())
        failCategory(QStringLiteral("Na zrušení kategorie: \"%1\" nemáte právo.\r\nZrušit kategorii může pouze její "
                            "vlastník, nebo správce!")
                 .arg(categoryTitle()));
    if (!m_reports.isEmpty() || anyReportInDB())
        failCategory(QStringLiteral("Kategorie: \"%1\" obsahuje sestavy.\r\nZrušit lze pouze prázdnou kategorii!")
                 .arg(categoryTitle()));
    if (!TReportManagerServices::instance().confirm(
            QStringLiteral("Opravdu si přejete zrušit kategorii s názvem: \"%1\" ?").arg(categoryTitle())))
        return false;
    Rows::execute(TReportSession::current().connection(),
                  QStringLiteral("delete from ") + SYS_RMRC
                      + QStringLiteral(" where (applicationID = :a) and (ManagerNumber = :m) and (CategoryName = :c)"),
                  {TReportSession::current().applicationID(), managerNumber(), categoryName()},
                  QStringLiteral("Chyba při rušení kategorie z databáze!"));
    return true;
}
