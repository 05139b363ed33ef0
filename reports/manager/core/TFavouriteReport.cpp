/*
 * Keeps a favourite's choices in a settings container, stores them as a table row and runs the
 * report over a query of its own. Preview and print both go through prepareQuery, which checks the
 * kept filter and orderings against present rights, composes the statement and opens it only when
 * needed. Setters change just the container; storeToDatabase writes it, using the row remembered
 * at loading to notice changes made elsewhere. The report is a plain pointer that is not deleted
 * here, and its category supplies the statement, the columns and the connection.
 */
#include "TFavouriteReport.h"

#include "CategoryStatement.h"
#include "ContainerBlob.h"
#include "DBPlatform.h"
#include "DBUtils.h"
#include "ReportManagerRows.h"
#include "ReportManagerServices.h"
#include "SystemTableNames.h"
#include "TBrowserFilter.h"
#include "TDataSet.h"
#include "OrderReadRights.h"
#include "TOrderAndGroupingSettings.h"
#include "TReport.h"
#include "TReportCategory.h"
#include "TReportSession.h"
#include "WaitCursor.h"

using SystemTableNames::SYS_RMFR;
namespace Rows = ReportManagerRows;

namespace {

// The five values must be bound in the order application, user, manager, list, favourite; the
// lookup, the storing and the deletion share this text.
const QString kKeyCondition = QStringLiteral(" where (applicationID = :a) and (UserName = :u) and (ManagerNumber = :m)"
                                             " and (ListName = :l) and (FavouriteReportName = :f)");
const QString kFilterOwnCondition = QStringLiteral("FilterOwnCondition");

} // namespace

TFavouriteReport::TFavouriteReport(const QString &name, const QString &listName, TReport *report,
                                   const TFavouriteChoice &choice, bool printOnlySums, int numberOfCopies)
    : m_name(name), m_listName(listName), m_report(report)
{
    setText(QStringLiteral("FilterName"), choice.filterName);
    setText(QStringLiteral("Filter"), choice.filter);
    setText(QStringLiteral("OrderName"), choice.orderName);
    setText(QStringLiteral("Order"), choice.order);
    setText(QStringLiteral("GroupingName"), choice.groupingName);
    setText(QStringLiteral("Grouping"), choice.grouping);
    // Told whenever there is a filter (a favourite without the key is an older one).
    if (!choice.filter.trimmed().isEmpty())
        m_settings.currentSetBoolean(kFilterOwnCondition, choice.filterHoldsOwnCondition, true);
    setText(QStringLiteral("FilterOwner"), choice.filterOwner);
    setPrintOnlySums(printOnlySums);
    setNumberOfCopies(numberOfCopies);
}

TFavouriteReport::~TFavouriteReport() = default;

std::unique_ptr<TFavouriteReport> TFavouriteReport::LoadFromDataSetRecord(TReport *report, TDataSet &dataSet)
{
    // Built with an empty choice, so the constructor does not write FilterOwnCondition. A stored
    // row that lacks the key therefore still lacks it after loading, which
    // filterHoldsOwnCondition() relies on.
    auto favourite = std::make_unique<TFavouriteReport>(Rows::text(dataSet, QStringLiteral("FavouriteReportName")),
                                                        Rows::text(dataSet, QStringLiteral("ListName")), report,
                                                        TFavouriteChoice{}, false, 1);
    loadFromBlobField(favourite->m_settings,
                      Rows::blobField(dataSet, QStringLiteral("SettingsCCF"),
                                      QStringLiteral("TFavouriteReport.LoadFromDataSetRecord"), SYS_RMFR));
    // Must be taken while the data set still stands on this record; later storing and renaming
    // work against it.
    favourite->m_asRead = TRowAsRead(dataSet, SYS_RMFR);
    return favourite;
}

int TFavouriteReport::managerNumber() const
{
    // Zero when there is no report or it has no category; the key of the row is then built with 0.
    return m_report && m_report->category() ? m_report->category()->managerNumber() : 0;
}

bool TFavouriteReport::existsInDatabase(int managerNumber, const QString &listName, const QString &name)
{
    auto ds = Rows::open(TReportSession::current().connection(),
                         QStringLiteral("select applicationID,UserName,ManagerNumber,ListName,FavouriteReportName from ")
                             + SYS_RMFR + kKeyCondition,
                         {TReportSession::current().applicationID(), TReportSession::current().userName(), managerNumber, listName, name},
                         QStringLiteral("TFavouriteReport.existsInDatabase"), SYS_RMFR);
    // The database may compare text more loosely than this code, for instance without letter case,
    // so a returned row counts only when both names match exactly.
    for (ds->first(); !ds->eof(); ds->next())
        if (Rows::text(*ds, QStringLiteral("ListName")) == listName
            && Rows::text(*ds, QStringLiteral("FavouriteReportName")) == name)
            return true;
    return false;
}

void TFavouriteReport::storeToDatabase()
{
    TWaitCursor wait;
    const QString method = QStringLiteral("TFavouriteReport.storeToDatabase");
    auto ds = Rows::open(TReportSession::current().connection(), QStringLiteral("select * from ") + SYS_RMFR + kKeyCondition,
                         {TReportSession::current().applicationID(), TReportSession::current().userName(), managerNumber(), m_listName, m_name},
                         method, SYS_RMFR);
    // Stops on the exact row or runs to the end; the position is what m_asRead.store() is given to
    // work from.
    for (ds->first(); !ds->eof(); ds->next())
        if (Rows::text(*ds, QStringLiteral("ListName")) == m_listName
            && Rows::text(*ds, QStringLiteral("FavouriteReportName")) == m_name)
            break;
    // Changed or deleted by another user since it was read, it is neither
    // written over nor made again.
    m_asRead.store(*ds, [&](TDataSet &row, bool made) {
        // Key columns are set only for a new row. An existing one keeps its key here, and its name
        // changes through rename().
        if (made) {
            row.fieldByName(QStringLiteral("applicationID")).setValue(TReportSession::current().applicationID());
            row.fieldByName(QStringLiteral("UserName")).setValue(TReportSession::current().userName());
            row.fieldByName(QStringLiteral("ManagerNumber")).setValue(managerNumber());
            row.fieldByName(QStringLiteral("ListName")).setValue(m_listName);
            row.fieldByName(QStringLiteral("FavouriteReportName")).setValue(m_name);
        }
        // Written on each store, also for an existing row, and empty when there is no report or
        // category.
        row.fieldByName(QStringLiteral("CategoryName"))
            .setValue(m_report && m_report->category() ? m_report->category()->categoryName() : QString());
        row.fieldByName(QStringLiteral("ReportName")).setValue(m_report ? m_report->reportName() : QString());
        storeToBlobField(m_settings, Rows::blobField(row, QStringLiteral("SettingsCCF"), method, SYS_RMFR));
    });
}

QString TFavouriteReport::getDisplayCaption() const
{
    // Built from the inside outwards: each later part is put in front, so the order of the tests
    // is the reverse of the order shown. Report "A", ordering "B", filter "C", two copies and the
    // name "N" give "N  -  2x  [Fl: C / Řz: B / Sest:A]".
    QString caption = QStringLiteral("Sest") + u':' + (m_report ? m_report->reportName() : QString());
    if (!orderName().isEmpty())
        caption = QStringLiteral("Řz") + QStringLiteral(": ") + orderName() + QStringLiteral(" / ") + caption;
    if (!groupingName().isEmpty())
        caption = QStringLiteral("Sk") + QStringLiteral(": ") + groupingName() + QStringLiteral(" / ") + caption;
    if (!filterName().isEmpty())
        caption = QStringLiteral("Fl") + QStringLiteral(": ") + filterName() + QStringLiteral(" / ") + caption;
    caption = u'[' + caption + u']';
    if (numberOfCopies() > 1)
        caption = QString::number(numberOfCopies()) + QStringLiteral("x  ") + caption;
    return m_name + QStringLiteral("  -  ") + caption;
}

void TFavouriteReport::setReportVariables(TGConfigurationContainer &variables) const
{
    // All five variables are set even when their values are empty, so that a report does not see
    // those of a favourite run before with the same container.
    const TReportCategory *category = m_report ? m_report->category() : nullptr;
    variables.currentSetString(QStringLiteral("CATEGORY_NAME"), category ? category->categoryName() : QString(), true);
    variables.currentSetString(QStringLiteral("FILTER_NAME"), filterName(), true);
    variables.currentSetString(QStringLiteral("FILTER"), filter(), true);
    variables.currentSetString(QStringLiteral("ORDERING_NAME"), orderName(), true);
    variables.currentSetString(QStringLiteral("ORDERING"), order(), true);
}

// Leaves an active query behind on success. Without a category or a statement it returns quietly,
// which is why callers test active() afterwards; a withdrawn right or an unreadable column stops
// it before the query is touched.
void TFavouriteReport::prepareQuery(const TGConfigurationContainer &variables)
{
    TWaitCursor wait;
    TReportCategory *category = m_report ? m_report->category() : nullptr;
    if (!category)
        return;
    TConnection &connection = category->statementConnection();
    // Created once and reused, so later calls can compare the new statement with the one already
    // open.
    if (!m_query) {
        m_query = std::make_unique<TDataSet>(&connection);
        m_query->setParamCheck(false);
        m_query->setReadOnly(true);
    }
    if (category->originalSQLText().isEmpty())
        return;
    // The restriction is read from the columns of the category's statement.
    if (category->dataSet().fieldCount() == 0)
        category->openStructureDataSet(&variables);
    // The favourite's own kept choices go in here, not the ones currently set in the category.
    TCategoryStatementChoice choice;
    choice.orderList = order();
    choice.groupingOrder = grouping();
    choice.filterCondition = filter();
    choice.filterHoldsOwnCondition = filterHoldsOwnCondition();
    // An empty owner means the right is asked for without naming anyone, and the message then
    // speaks of the user's own right; otherwise both the filter and its owner are named.
    if (filterHoldsOwnCondition()) {
        // The right is asked again: it may have been withdrawn since.
        if (!TBrowserFilter::ownConditionsCountOf(filterOwner()))
            throw EFilterConditionError(
                filterOwner().isEmpty()
                    ? QStringLiteral("Na vlastní SQL podmínky ve filtrech nemáte právo!")
                    : QStringLiteral("Filtr \"%1\" obsahuje vlastní SQL podmínku a jeho vlastník \"%2\" nemá právo "
                                     "vlastní SQL podmínky definovat!")
                          .arg(filterName(), filterOwner()));
        choice.ownConditionColumns = TBrowserFilter::ownConditionColumns(category->dataSet());
    }
    // The filter was kept when its columns could be read: it reads only those
    // that still can.
    choice.unreadableColumns = TBrowserFilter::unreadableColumns(category->dataSet());
    // The favourite's ordering may sort by a column whose right went since.
    checkOrderListReadable(category->dataSet(), choice.orderList);
    // The grouping is an order list as well and ends up in the same statement, so it needs the
    // same check as the ordering.
    checkOrderListReadable(category->dataSet(), choice.groupingOrder);
    // Filled by composeCategoryStatement through the pointer; it belongs to the statement composed
    // in the same call and is handed to the query together with it.
    std::shared_ptr<const TUserSQLGuard> guard;
    choice.collateOrder = [category](const QString &order) { return collateNameOrder(order, category->dataSet()); };
    const QString sql =
        composeCategoryStatement(TDBConnectionInfo(connection), category->originalSQLText(), choice, variables, &guard)
            .join(u'\n');
    // Same text and still open: the rows already fetched are used again. The checks above have run
    // by then, so a right lost since the last run is still noticed.
    if (m_query->active() && m_query->sql() == sql)
        return;
    // The order matters: the old result is closed before the text changes, and the guard and the
    // row restrictions are set before open() so that they apply to the first row read.
    m_query->close();
    m_query->setSQL(sql);
    m_query->setUserSQLGuard(guard);
    m_query->setRestrictedTables(TReportManagerServices::instance().restrictedTables());
    m_query->open();
    // Comes after open(), when the fields of the new result exist to be given their origin and
    // labels.
    setQueryFieldsOrigin(*m_query, true);
    TReportManagerServices::instance().labelFields(*m_query);
}

// The grouping is kept as an order list, while the report wants just the field names in it.
QString TFavouriteReport::groupingFields() const
{
    return TOrderAndGroupingSettings::OrderListFieldNames(grouping());
}

void TFavouriteReport::preview(const TGConfigurationContainer &variables)
{
    prepareQuery(variables);
    // m_query is created only once a category has been found through m_report, so a query that
    // exists also proves that m_report is not null.
    if (m_query && m_query->active())
        m_report->preview(&variables, *m_query, groupingFields(), printOnlySums());
}

// The number of copies is the caller's argument; numberOfCopies() is not consulted here, so a
// caller that wants the kept number must pass it.
void TFavouriteReport::print(const TGConfigurationContainer &variables, bool showPrintDialog, int printerIndex,
                             int copies)
{
    prepareQuery(variables);
    if (m_query && m_query->active())
        m_report->print(&variables, *m_query, showPrintDialog, printerIndex, copies, groupingFields(),
                        printOnlySums());
}

bool TFavouriteReport::rename()
{
    TReportManagerServices &services = TReportManagerServices::instance();
    QString name = m_name;
    // Repeats until the name is acceptable or the user gives up; the refused text stays in the
    // variable handed to the next dialog.
    for (;;) {
        if (!services.inputText(QStringLiteral("Změna názvu oblíbené sestavy"),
                                QStringLiteral("Název oblíbené sestavy") + u':', kNameLength, name))
            return false;
        name = name.trimmed();
        // Must precede the lookup below, which would find the favourite's own row and call the
        // name taken. Trimming comes first, so adding only outer spaces counts as no change.
        if (name == m_name)
            return false;
        if (name.isEmpty()) {
            services.errorBox(QStringLiteral("Název oblíbené sestavy musí být zadán!"));
            continue;
        }
        if (existsInDatabase(managerNumber(), m_listName, name)) {
            services.errorBox(QStringLiteral("Oblíbená sestava s takovým názvem již v daném seznamu existuje.") + u'\r'
                              + QStringLiteral("Zadejte jiný název."));
            continue;
        }
        break;
    }
    TWaitCursor wait;
    // The table is updated before m_name: if the update throws, the object keeps the name under
    // which its row can still be found.
    Rows::update(TReportSession::current().connection(), m_asRead, {{QStringLiteral("FavouriteReportName"), name}},
                 QStringLiteral("Chyba při změně názvu oblíbené sestavy v odpovídajícín záznamu v databázi!"));
    m_name = name;
    return true;
}

bool TFavouriteReport::editProperties()
{
    // The dialog works on the favourite itself, so the settings are copied beforehand to have
    // something to return to.
    TGConfigurationContainer before;
    m_settings.copyTo(before, true);
    if (!TReportManagerServices::instance().editFavouriteProperties(*this))
        return false;
    try {
        storeToDatabase();
    } catch (...) {
        // Not stored: the favourite shows what the database holds of it.
        before.copyTo(m_settings, true);
        // Passed on after the settings are put back, so the caller still learns why storing
        // failed.
        throw;
    }
    return true;
}

// Removes only the table row. The object stays as it was, and taking it out of any list is left to
// the caller, who sees from true that the deletion was carried out.
bool TFavouriteReport::deleteFromDatabase()
{
    if (!TReportManagerServices::instance().confirm(
            QStringLiteral("Opravdu si přejete zrušit oblíbenou sestavu s názvem: \"%1\" ?").arg(m_name)))
        return false;
    TWaitCursor wait;
    Rows::execute(TReportSession::current().connection(), QStringLiteral("delete from ") + SYS_RMFR + kKeyCondition,
                  {TReportSession::current().applicationID(), TReportSession::current().userName(), managerNumber(), m_listName, m_name},
                  QStringLiteral("Chyba při rušení oblíbené sestavy z databáze!"));
    return true;
}

// --- the settings' keys ---

QString TFavouriteReport::text(const QString &key) const
{
    // A missing key reads as empty text, so callers cannot tell a choice never made from an empty
    // one.
    return m_settings.currentGetStringDefault(key, QString());
}

void TFavouriteReport::setText(const QString &key, const QString &value)
{
    m_settings.currentSetStringDefault(key, value, QString());
}

bool TFavouriteReport::filterHoldsOwnCondition() const
{
    // A stored Boolean decides. When it is missing or of another type, the cautious answer is
    // derived from the filter: a condition such as "A = 1" counts as an own condition and needs
    // the right, a blank one does not.
    const TGConfigurationContainer *told = m_settings.currentFindElement(kFilterOwnCondition);
    if (told && told->isBoolean())
        return told->readAsBoolean();
    return !filter().trimmed().isEmpty();
}

bool TFavouriteReport::printOnlySums() const
{
    return m_settings.currentGetBooleanDefault(QStringLiteral("PrintOnlySums"), false);
}

void TFavouriteReport::setPrintOnlySums(bool on)
{
    m_settings.currentSetBooleanDefault(QStringLiteral("PrintOnlySums"), on, false);
}

int TFavouriteReport::numberOfCopies() const
{
    // Reading never fails on a bad stored number: a missing one, 0 or -3 all give 1.
    return std::max(1, m_settings.currentGetIntegerDefault(QStringLiteral("NumberOfCopies"), 1));
}

void TFavouriteReport::setNumberOfCopies(int copies)
{
    // Unlike reading, setting refuses: 0 throws and leaves the earlier number in place. The
    // constructor passes through here too, so a favourite cannot be created with fewer than one
    // copy.
    if (copies < 1)
        throw TReportManagerException(QStringLiteral("Chybně zadaný počet kopií!"));
    m_settings.currentSetIntegerDefault(QStringLiteral("NumberOfCopies"), copies, 1);
}

void TFavouriteReport::setDescription(const QString &value)
{
    setText(QStringLiteral("Description"), value);
}
