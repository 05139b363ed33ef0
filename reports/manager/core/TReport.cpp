/*
 * Creates, loads, stores, prints and edits reports that belong to a category and are kept as
 * database rows. Nearly all of a report's state lives in one configuration container, m_container,
 * with the report definition as a nested body element. A report read from a row without the body
 * column is only a header, so operations that need the body call ensureContent first. Storing
 * writes the container to a blob and repeats its main keys in columns, while m_asRead keeps the
 * row as last read to detect changes by other users. The factories fill a report before attaching
 * it to its category, which then lists it until the destructor takes it off.
 */
#include "TReport.h"

#include "ContainerBlob.h"
#include "ContainerKeyAccessors.h"
#include "ReportManagerNames.h"
#include "ReportManagerRows.h"
#include "ReportManagerServices.h"
#include "SystemTableNames.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TReportCategory.h"
#include "TReportManager.h"
#include "TReportSession.h"
#include "TReportTranslation.h"

#include <QFileInfo>
#include <QLocale>

using SystemTableNames::SYS_RMRE;
namespace Rows = ReportManagerRows;

namespace {

// The mark that tells a report's container from others; loadFromCCF refuses a container without
// it.
const QString kContainerType = QStringLiteral("RM_REPORT");
// Serves both as the name of the body element inside m_container and as the name of the blob
// column that holds the whole container. Changing it affects stored rows and files alike.
const QString kBody = QStringLiteral("ReportCCF");
const QString kFixedToFile = QStringLiteral("Pevnou (systémem definovanou) sestavu nelze uložit do souboru!");

[[noreturn]] void failReport(const QString &message)
{
    throw TReportManagerException(message);
}

// The key columns of a report's row, as bound values.
QString keyCondition()
{
    // The values must be bound in this order: application, manager number, category name, report
    // name.
    return QStringLiteral(" where (applicationID = :a) and (ManagerNumber = :m) and (CategoryName = :c) "
                          "and (ReportName = :r)");
}

} // namespace

TReport::TReport() = default;

// Takes the report off its category's list, so the category is not left with a pointer to a
// destroyed object.
TReport::~TReport()
{
    if (m_category)
        m_category->removeReport(this);
}

// The factories receive this maker instead of calling a constructor, so a caller can have them
// build a derived report class.
TReportClass TReport::reportClass()
{
    return [] { return std::make_unique<TReport>(); };
}

// Called by the factories once the report is filled, so the category never lists a half-built one.
// Without an owner the report is listed nowhere and the pointer the factory returns is the only
// one to it.
void TReport::attach(TReportCategory *owner, const char *)
{
    m_category = owner;
    if (owner)
        owner->appendReport(this);
}

// Has to follow a clear or copy of the container, which replaces its keys.
void TReport::setContainerType()
{
    m_container.currentSetString(QStringLiteral("ContainerType"), kContainerType, true);
}

TReport *TReport::Create(const TReportClass &cls, TReportCategory *owner, bool fixed, bool system,
                         const QString &typeCode, const QString &name, const QString &title,
                         const QString &ownerName, bool isPublic, bool modified, const QString &description)
{
    std::unique_ptr<TReport> r = cls();
    // A new report has nothing to read from the database, so it counts as loaded; otherwise
    // storeToDatabase would refuse it.
    r->m_contentLoaded = true;
    r->setFixed(fixed);
    r->setIsSystem(system);
    r->setTypeCode(typeCode);
    r->setReportName(name);
    r->setReportTitle(title);
    r->setDescription(description);
    r->setOwnerName(ownerName);
    r->setIsPublic(isPublic);
    r->setModified(modified);
    r->setContainerType();
    TReport *report = r.release();
    report->attach(owner, "Create");
    // Only a fixed report is stored at once, and only if the database has none of that name.
    // Others stay in memory until something stores them. This comes after attach because the row's
    // key takes the manager number and category name from the category.
    if (fixed && owner && !owner->reportExistsInDB(name))
        report->storeToDatabase();
    return report;
}

TReport *TReport::CreateAsCopy(const TReportClass &cls, TReportCategory *owner, TReport &source,
                               const QString &name, const QString &title, const QString &ownerName)
{
    // The copy takes the body too: a header-only source reads it first.
    source.ensureContent();
    std::unique_ptr<TReport> r = cls();
    // Everything is copied first, then the identity keys are overwritten. Type code, public flag,
    // description and dates therefore come from the source, while the system and fixed flags are
    // cleared. m_asRead is not copied, so the first store of the copy does not compare against the
    // source's row.
    source.m_container.currentCopyTo(r->m_container, true);
    r->setReportName(name);
    r->setReportTitle(title);
    r->setOwnerName(ownerName);
    r->setModified(true);
    r->setIsSystem(false);
    r->setFixed(false);
    r->setContainerType();
    r->m_contentLoaded = true;
    TReport *report = r.release();
    report->attach(owner, "CreateAsCopy");
    return report;
}

TReport *TReport::loadFromDataSetRecord(const TReportClass &cls, TReportCategory *owner, TDataSet &dataSet)
{
    std::unique_ptr<TReport> r = cls();
    r->m_category = owner; // the manager number while reading
    r->reloadFromDataSet(dataSet);
    // Reset so that attach sets the category and the list entry together.
    r->m_category = nullptr;
    TReport *report = r.release();
    report->attach(owner, "loadFromDataSetRecord");
    return report;
}

TReport *TReport::loadFromCCF(const TReportClass &cls, TReportCategory *owner, const QString &name,
                              const QString &title, const QString &ownerName,
                              const TGConfigurationContainer &container)
{
    // The mark is checked before any report is made, so a wrong container leaves the category
    // unchanged.
    if (container.currentGetStringDefault(QStringLiteral("ContainerType"), QString()) != kContainerType)
        failReport(methodErrorPrefix(QStringLiteral("TReport.loadFromCCF")) + u'\r'
             + QStringLiteral("Předaný konfigurační kontejner není obsahem sestavy!"));
    std::unique_ptr<TReport> r = cls();
    container.currentCopyTo(r->m_container, true);
    // The file's own keys belong to the file, not to the report.
    for (const char *key : {"ManagerNumber", "OwnerCategoryTitle", "OwnerCategoryName"})
        r->m_container.currentDeleteItem(QString::fromLatin1(key));
    r->setReportName(name);
    r->setReportTitle(title);
    r->setOwnerName(ownerName);
    r->setFixed(false);
    r->setIsSystem(false);
    r->setModified(true);
    r->setContainerType();
    r->m_contentLoaded = true;
    TReport *report = r.release();
    report->attach(owner, "loadFromCCF");
    return report;
}

// The indexes here and in getTypeTitle run in parallel and have to be changed together. An index
// outside 0 to 2 gives an empty string.
QString TReport::getTypeCode(int index)
{
    switch (index) {
    case 0: return kDesigned;
    case 1: return kColumnal;
    case 2: return kExport;
    default: return {};
    }
}

QString TReport::getTypeTitle(int index)
{
    switch (index) {
    case 0: return QStringLiteral("Sestava v editoru sestav");
    case 1: return QStringLiteral("Sloupcová sestava");
    case 2: return QStringLiteral("Exportní sestava");
    default: return {};
    }
}

QString TReport::titleToName(const QString &title)
{
    return reportManagerTitleToName(title);
}

// Answers a maker, not a generator; print, preview and edit call the result to get a fresh
// generator each time.
TReportGeneratorClass TReport::getReportGeneratorClass() const
{
    return abstractReportGeneratorClass();
}

// --- keys ---

int TReport::managerNumber() const
{
    return m_category ? m_category->managerNumber() : 0;
}

// These accessors work on m_container, so clearing or copying the container replaces all their
// values at once.
KVORIX_STRING_KEY(TReport, reportName, setReportName, "ReportName", QString())
KVORIX_STRING_KEY(TReport, reportTitle, setReportTitle, "ReportTitle", QString())
KVORIX_STRING_KEY(TReport, typeCode, setTypeCode, "TypeCode", QString())
KVORIX_STRING_KEY(TReport, ownerName, setOwnerName, "OwnerName", kImplicitUser)
KVORIX_BOOL_KEY(TReport, fixed, setFixed, "Fixed")
KVORIX_BOOL_KEY(TReport, isSystem, setIsSystem, "IsSystem")
KVORIX_BOOL_KEY(TReport, isPublic, setIsPublic, "IsPublic")
KVORIX_BOOL_KEY(TReport, modified, setModified, "Modified")
KVORIX_DATE_KEY(TReport, createDateTime, setCreateDateTime, "CreateDateTime")
KVORIX_DATE_KEY(TReport, lastChangeDateTime, setLastChangeDateTime, "LastChangeDateTime")

QString TReport::description() const
{
    return m_container.currentGetStringDefault(QStringLiteral("Description"), QString());
}

// Goes to the translation for the user interface language when the body has one, otherwise to the
// plain key. After a translated write description() still answers the old plain text;
// translatedDescription() shows the new one.
void TReport::setDescription(const QString &text)
{
    if (TGConfigurationContainer *t = getTranslationsCCF())
        t->currentSetString(ReportTranslation::descriptionKey(), text, true);
    else
        m_container.currentSetStringDefault(QStringLiteral("Description"), text, QString());
}

bool TReport::isType(const QString &code) const
{
    return typeCode().compare(code, Qt::CaseInsensitive) == 0;
}

// Makes the body on first use and replaces an element of that name that is not a container.
// Columnar and export bodies are made unsorted so their items keep the order in which they were
// added. The reference points into m_container, so it must not be kept across a reload, which
// clears the container.
TGConfigurationContainer &TReport::getReportCCF()
{
    TGConfigurationContainer *body = m_container.currentFindElement(kBody);
    if (!body || !body->isContainer()) {
        m_container.currentDeleteItem(kBody);
        m_container.currentAddItem(kBody, TGConfigurationContainer::Create());
        body = m_container.currentFindElement(kBody);
        if (isType(kColumnal) || isType(kExport))
            body->setIsUnSortedContainer(true);
    }
    return *body;
}

// Null for a header-only report, without an installed session, without a body, or when the lookup
// throws; callers then fall back to the plain keys. Unlike getReportCCF it never creates the body,
// so showing a caption does not alter the report.
TGConfigurationContainer *TReport::getTranslationsCCF() const
{
    if (!m_contentLoaded || !TReportSession::installed())
        return nullptr;
    const TGConfigurationContainer *body = m_container.currentFindElement(kBody);
    if (!body || !body->isContainer())
        return nullptr;
    try {
        return ReportTranslation::translationsFor(*body, TReportSession::current().uiLanguage());
    } catch (const TGException &) {
        return nullptr;
    }
}

QString TReport::translatedTitle() const
{
    if (const TGConfigurationContainer *t = getTranslationsCCF())
        return t->currentGetStringDefault(ReportTranslation::titleKey(), reportTitle());
    return reportTitle();
}

QString TReport::translatedDescription() const
{
    if (const TGConfigurationContainer *t = getTranslationsCCF())
        return t->currentGetStringDefault(ReportTranslation::descriptionKey(), description());
    return description();
}

// The extended form of a system report titled T with owner U reads "<S> T  <U> <date 14:30>", the
// date in the locale's short format. The implicit user is not shown as an owner, and a last change
// of 0 means no date part.
QString TReport::getDisplayCaption(bool extended) const
{
    QString caption = translatedTitle();
    if (!extended)
        return caption;
    if (isSystem())
        caption.prepend(QStringLiteral("<S> "));
    const QString owner = ownerName();
    if (!owner.isEmpty() && owner != kImplicitUser)
        caption += QStringLiteral("  <") + owner + u'>';
    if (lastChangeDateTime() != 0) {
        const QDateTime at = dateTimeToQDateTime(lastChangeDateTime());
        caption += QStringLiteral(" <") + QLocale().toString(at.date(), QLocale::ShortFormat) + u' '
                   + at.time().toString(QStringLiteral("hh:mm")) + u'>';
    }
    return caption;
}

// --- database ---

void TReport::reloadFromDataSet(TDataSet &dataSet)
{
    // The old content goes first, so keys absent from the new row do not survive. Without the body
    // column in the query the report becomes header-only and ensureContent reads the rest later.
    m_container.currentClear();
    if (dataSet.findField(kBody)) {
        loadFromBlobField(m_container, Rows::blobField(dataSet, kBody, QStringLiteral("TReport.reloadFromDataSet"),
                                                       SYS_RMRE));
        m_contentLoaded = true;
    } else {
        m_contentLoaded = false;
    }
    // Set after the blob is read, so the columns win over the same keys inside it. This matters
    // after rename, which updates the columns but not the blob: the blob still holds the old name
    // until the next full store.
    setFixed(Rows::flag(dataSet, QStringLiteral("GFixed")));
    setIsSystem(Rows::flag(dataSet, QStringLiteral("GSystem")));
    setIsPublic(Rows::flag(dataSet, QStringLiteral("GPublic")));
    setModified(Rows::flag(dataSet, QStringLiteral("GModified")));
    setReportName(Rows::text(dataSet, QStringLiteral("ReportName")));
    setReportTitle(Rows::text(dataSet, QStringLiteral("ReportTitle")));
    setOwnerName(Rows::text(dataSet, QStringLiteral("OwnerName")));
    setContainerType();
    m_asRead = TRowAsRead(dataSet, SYS_RMRE);
}

namespace {

// The rows of the report's key; names are compared as the users see them,
// so every row of the category is read and the matching one chosen.
std::unique_ptr<TDataSet> openReportRow(const TReport &report, const QString &method)
{
    // Answers the data set standing on the matching row, or at its end if there is none. Callers
    // test eof() and then read or edit that row in place.
    TReportCategory *c = report.category();
    auto ds = Rows::open(TReportSession::current().connection(),
                         QStringLiteral("select * from ") + SYS_RMRE
                             + QStringLiteral(" where (applicationID = :a) and (ManagerNumber = :m) "
                                              "and (CategoryName = :c)"),
                         {TReportSession::current().applicationID(), report.managerNumber(), c ? c->categoryName() : QString()},
                         method, SYS_RMRE);
    for (ds->first(); !ds->eof(); ds->next())
        if (sameReportManagerName(ds->fieldByName(QStringLiteral("ReportName")).asString(), report.reportName()))
            return ds;
    return ds; // at the end: no row
}

} // namespace

// The name is used to find the row before the container is cleared, and a missing row throws with
// the report still unchanged. On success, header keys changed in memory but not stored are lost.
void TReport::reloadFromDatabase()
{
    auto ds = openReportRow(*this, QStringLiteral("TReport.reloadFromDatabase"));
    if (ds->eof())
        failReport(methodErrorPrefix(QStringLiteral("TReport.reloadFromDatabase")) + u' '
             + QStringLiteral("Záznam s obsahem sestavy nebyl v databázi nalezen!"));
    reloadFromDataSet(*ds);
}

// Call it before setting keys, not after: on a header-only report it reloads the whole container
// and would discard them.
void TReport::ensureContent()
{
    if (!m_contentLoaded)
        reloadFromDatabase();
}

// Writes an existing row or adds a new one. A header-only report is refused, because storing it
// would replace the body in the database with a container that has none.
void TReport::storeToDatabase()
{
    const QString method = QStringLiteral("TReport.storeToDatabase");
    if (!m_contentLoaded)
        failReport(methodErrorPrefix(method) + u' '
             + QStringLiteral("Obsah sestavy není načten! Načtena je jen hlavička sestavy!"));
    auto ds = openReportRow(*this, method);
    // A report another user changed or deleted since it was read is not
    // overwritten, nor made again.
    if (!m_asRead.isEmpty())
        m_asRead.check(*ds);
    try {
        // The key columns are filled only for a new row; an existing row was found by them and
        // keeps them.
        if (!ds->eof()) {
            ds->edit();
        } else {
            ds->append();
            ds->fieldByName(QStringLiteral("applicationID")).setValue(TReportSession::current().applicationID());
            ds->fieldByName(QStringLiteral("ManagerNumber")).setValue(managerNumber());
            ds->fieldByName(QStringLiteral("CategoryName")).setValue(m_category ? m_category->categoryName() : QString());
            ds->fieldByName(QStringLiteral("ReportName")).setValue(reportName());
            ds->fieldByName(QStringLiteral("ReportTitle")).setValue(reportTitle());
        }
        ds->fieldByName(QStringLiteral("OwnerName")).setValue(ownerName());
        if (ds->state() == TDataSetState::Edit)
            ds->fieldByName(QStringLiteral("GSystem")).setValue(Rows::flagValue(isSystem()));
        ds->fieldByName(QStringLiteral("GPublic")).setValue(Rows::flagValue(isPublic()));
        // The blob takes the whole container, body and header keys together, not just the body.
        storeToBlobField(m_container, Rows::blobField(*ds, kBody, method, SYS_RMRE));
        ds->fieldByName(QStringLiteral("GFixed")).setValue(Rows::flagValue(fixed()));
        ds->fieldByName(QStringLiteral("GModified")).setValue(Rows::flagValue(modified()));
        ds->post();
    } catch (...) {
        // Leaves edit or append mode before passing the exception on, so no half-filled row stays
        // pending in the data set.
        if (ds->isEditing())
            ds->cancel();
        throw;
    }
    // From now on the row just written is the one to compare with; against the older state the
    // next store would take this report's own change for another user's.
    m_asRead = TRowAsRead(*ds, SYS_RMRE);
}

// --- files ---

void TReport::checkNotFixed(const QString &message) const
{
    if (fixed())
        failReport(message);
}

// The category's title and name are written to the target only, to record where the report came
// from; loadFromCCF removes them again.
void TReport::storeToCCF(TGConfigurationContainer &target)
{
    checkNotFixed(kFixedToFile);
    ensureContent();
    m_container.currentCopyTo(target, true);
    target.currentSetString(QStringLiteral("OwnerCategoryTitle"), m_category ? m_category->categoryTitle() : QString(),
                            true);
    target.currentSetString(QStringLiteral("OwnerCategoryName"), m_category ? m_category->categoryName() : QString(),
                            true);
}

bool TReport::saveToFile(const QString &folder)
{
    // storeToCCF checks this too, but here it comes before the question about overwriting, so the
    // user is not asked about a file that cannot be written. Declining the overwrite gives false
    // and writes nothing.
    checkNotFixed(kFixedToFile);
    ensureContent();
    const QString fileName = reportManagerFileName(folder, reportTitle(), QStringLiteral(".RMR"));
    if (QFileInfo::exists(fileName)
        && !TReportManagerServices::instance().confirm(
            QStringLiteral("Soubor: \"%1\" již existuje.\r\nMá být tento soubor přepsán?").arg(fileName)))
        return false;
    // The file's keys go into the copy that is written, not into the report.
    TGConfigurationContainer file;
    storeToCCF(file);
    // Added for files only, which is why storeToCCF does not set it; loadFromCCF drops it on the
    // way back.
    file.currentSetInteger(QStringLiteral("ManagerNumber"), managerNumber(), true);
    file.saveToFile(fileName);
    return true;
}

// --- printing and editing ---

void TReport::print(const TGConfigurationContainer *variables, TDataSet &dataSet, bool showPrintDialog,
                    int printerIndex, int copies, const QString &groupingFields, bool printOnlySums)
{
    // The type decides which generator call is made, and both calls need the body. An export
    // report runs its export instead of printing, and does nothing if the data set is not active.
    ensureContent();
    if (isType(kDesigned)) {
        auto generator = getReportGeneratorClass()();
        generator->printReport(dataSet, reportTitle(), getReportCCF(), nullptr, false, variables, showPrintDialog,
                               printerIndex, copies);
    } else if (isType(kColumnal)) {
        auto generator = getReportGeneratorClass()();
        generator->printColumnarReport(dataSet, reportTitle(), getReportCCF(), nullptr, false, true, variables,
                                       groupingFields, printOnlySums, showPrintDialog, printerIndex, copies);
    } else if (isType(kExport)) {
        if (dataSet.active())
            TReportManagerServices::instance().runExport(dataSet, getReportCCF());
    } else {
        failReport(QStringLiteral("Neznámý typ sestavy"));
    }
}

void TReport::preview(const TGConfigurationContainer *variables, TDataSet &dataSet, const QString &groupingFields,
                      bool printOnlySums)
{
    ensureContent();
    if (isType(kDesigned)) {
        auto generator = getReportGeneratorClass()();
        generator->previewReport(dataSet, reportTitle(), getReportCCF(), nullptr, false, variables);
    } else if (isType(kColumnal)) {
        auto generator = getReportGeneratorClass()();
        generator->previewColumnarReport(dataSet, reportTitle(), getReportCCF(), nullptr, false, true, variables,
                                         groupingFields, printOnlySums);
    } else if (!isType(kExport)) {
        // An export report has no preview and is passed over silently; only an unknown type raises
        // an error.
        failReport(QStringLiteral("Neznámý typ sestavy"));
    }
}

// The user name is compared exactly, so a different letter case does not make someone the owner.
bool TReport::ownerOrAdministrator() const
{
    return TReportSession::current().isAdministrator() || TReportSession::current().userName() == ownerName();
}

// Ownership alone is not enough for a system report: even an administrator needs maintenance mode.
bool TReport::canModify() const
{
    if (!ownerOrAdministrator())
        return false;
    return !isSystem() || TReportSession::current().maintenanceMode();
}

bool TReport::edit(const TGConfigurationContainer *variables, bool newReport)
{
    if (!TReportSession::current().customRight(kEditRight))
        failReport(QStringLiteral("Nemáte právo editovat sestavy!"));
    ensureContent();
    TDataSet *data = m_category ? &m_category->dataSet() : nullptr;
    // A designed report needs only a category; columnar and export reports also need its data set
    // active.
    if (!data || (!data->active() && (isType(kColumnal) || isType(kExport))))
        failReport(QStringLiteral("Není definován SQL dotaz akt. kategorie.\r\nSloupcové a exportní sestavy a předlohy "
                            "hromadné korespondence nelze editovat,\r\npokud kategorie nemá definován platný SQL "
                            "dotaz!"));
    checkNotFixed(QStringLiteral("Pevnou (systémem definovanou) sestavu nelze editovat!"));
    if (isSystem() && !TReportSession::current().maintenanceMode())
        failReport(QStringLiteral("Systémovou sestavu nelze editovat!"));
    // The editor works on a copy; what it saves is copied back and stored.
    // Unsorted before the copy: a columnar report's columns keep their order.
    TGConfigurationContainer copy;
    copy.setIsUnSortedContainer(getReportCCF().IsUnSortedContainer());
    getReportCCF().currentCopyTo(copy, true);
    // Lacking this right does not stop the editor from opening; the flag is handed to it so that
    // it knows whether saving is allowed.
    const bool save = canModify();
    // Lets a designer store the work while it is still open. It holds the local copy by reference,
    // so it may be called only during the design call below. The export editor gets no such
    // callback, so its result is stored only after it closes.
    auto saved = [this, &copy] {
        copy.currentCopyTo(getReportCCF(), true);
        storeToDatabase();
    };
    bool changed = false;
    if (isType(kDesigned)) {
        auto generator = getReportGeneratorClass()();
        changed = generator->designReport(*data, reportTitle(), copy, nullptr, false, variables, save, saved);
    } else if (isType(kColumnal)) {
        auto generator = getReportGeneratorClass()();
        changed = generator->designColumnarReport(*data, reportTitle(), copy, nullptr, false, true, variables, save,
                                                  saved);
    } else if (isType(kExport)) {
        changed = TReportManagerServices::instance().editExportDefinition(*data, reportTitle(), copy, save);
    } else {
        failReport(QStringLiteral("Neznámý typ sestavy"));
    }
    // The body is copied back first, because the dates are then read from it into the report's own
    // keys. The creation date is taken over only for a new report, so later edits keep the
    // original one; a date missing from the body becomes 0.
    if (changed) {
        copy.currentCopyTo(getReportCCF(), true);
        setModified(true);
        if (newReport)
            setCreateDateTime(getReportCCF().currentGetDateTimeDefault(QStringLiteral("CreateDateTime"), 0));
        setLastChangeDateTime(getReportCCF().currentGetDateTimeDefault(QStringLiteral("LastChangeDateTime"), 0));
        storeToDatabase();
    }
    return changed;
}

bool TReport::editProperties(TGConfigurationContainer *settings)
{
    if (!TReportSession::current().customRight(kEditRight))
        failReport(QStringLiteral("Nemáte právo editovat sestavy!"));
    // The dialog works on this report itself, so the content must be there before it opens; a
    // later load would overwrite what the user entered.
    ensureContent();
    // The dialog shows a report the user may not change read-only; nothing is stored then.
    if (!TReportManagerServices::instance().editProperties(nullptr, this, settings) || !canModify())
        return false;
    setModified(true);
    storeToDatabase();
    return true;
}

// All rights are checked before the user is asked for a name. The new name, title and modified
// flag reach the database row first and the container afterwards, so if the update throws, the
// report in memory keeps its old name.
bool TReport::rename()
{
    checkNotFixed(QStringLiteral("Pevnou (systémem definovanou) sestavu nelze přejmenovat!"));
    if (isSystem() && !TReportSession::current().maintenanceMode())
        failReport(QStringLiteral("Systémovou sestavu nelze přejmenovat!"));
    if (!TReportSession::current().customRight(kEditRight))
        failReport(QStringLiteral("Nemáte právo editovat sestavy!"));
    if (!ownerOrAdministrator())
        failReport(QStringLiteral("Na změnu názvu sestavy: \"%1\" nemáte právo.\r\nZměnit název sestavy může pouze její "
                            "vlastník, nebo správce!")
                 .arg(reportTitle()));
    ensureContent();
    TReportManagerServices &services = TReportManagerServices::instance();
    QString entry = reportTitle();
    QString newName;
    // Answers an error text for a name in use, or an empty string for a free one. The category's
    // loaded reports are searched first and the database only if none matches. The entry is held
    // by reference, so the message shows its value at the time of the check. Without a category no
    // name counts as taken, so the category is not null where the message uses it.
    const auto taken = [this, &entry](const QString &name) {
        // Another report of the same name, as users compare names; a new
        // letter case of this report's own name is no other report.
        TReport *other = m_category ? m_category->findReportByName(name) : nullptr;
        const bool isTaken = other ? other != this
                                   : !sameReportManagerName(name, reportName()) && m_category
                                         && m_category->reportExistsInDB(name);
        return isTaken ? QStringLiteral("Sestava s názvem: \"%1\" již v kategorii: \"%2\" existuje!")
                             .arg(entry, m_category->categoryName())
                       : QString();
    };
    if (!services.askFreeTitle(QStringLiteral("Změna názvu sestavy"), QStringLiteral("Název sestavy:"), entry,
                               newName, QStringLiteral("Název sestavy musí být zadán!"), taken, reportName()))
        return false;
    Rows::update(TReportSession::current().connection(), m_asRead,
                 {{QStringLiteral("ReportName"), newName}, {QStringLiteral("ReportTitle"), entry},
                  {QStringLiteral("GModified"), 1}},
                 QStringLiteral("Chyba při změně názvu sestavy v odpovídajícín záznamu v databázi!"));
    setReportName(newName);
    setReportTitle(entry);
    setModified(true);
    return true;
}

// Removes only the database row, after the checks and the user's consent. The object stays alive
// and on its category's list until it is destroyed, so a caller that gets true still has to deal
// with it. False means the user declined.
bool TReport::deleteReport()
{
    checkNotFixed(QStringLiteral("Pevnou (systémem definovanou) sestavu nelze zrušit!"));
    if (!TReportSession::current().customRight(kEditRight))
        failReport(QStringLiteral("Nemáte právo rušit sestavy!"));
    if (isSystem() && !TReportSession::current().maintenanceMode())
        failReport(QStringLiteral("Systémovou sestavu nelze zrušit!"));
    if (!ownerOrAdministrator())
        failReport(QStringLiteral("Na zrušení sestavy: \"%1\" nemáte právo.\r\nZrušit sestavu může pouze její vlastník, "
                            "nebo správce!")
                 .arg(reportTitle()));
    if (!TReportManagerServices::instance().confirm(
            QStringLiteral("Opravdu si přejete zrušit sestavu s názvem: \"%1\" ?").arg(reportTitle())))
        return false;
    // The values follow the order of the placeholders in keyCondition.
    Rows::execute(TReportSession::current().connection(), QStringLiteral("delete from ") + SYS_RMRE + keyCondition(),
                  {TReportSession::current().applicationID(), managerNumber(), m_category ? m_category->categoryName() : QString(),
                   reportName()},
                  QStringLiteral("Chyba při rušení sestavy z databáze!"));
    return true;
}
