/*
 * Stores, finds and applies the named filters of one list, each a serialized container in a table
 * row. A row is addressed by application, type number, list key, owner and filter name. Queries
 * write question marks and collect their values alongside; numbered() and bind() then pair the two
 * by position, so both must be built in the same order. To apply a filter, GetFilterCondition
 * loads the row the user may see, checks the right to own SQL conditions and has the SQL built
 * with sqlContext(). The current filter's name and the own-filters switch live in the settings
 * container, not in the table.
 */
#include "TBrowserFilter.h"

#include "ContainerBlob.h"
#include "DatabaseCollation.h"
#include "DBPlatform.h"
#include "DBSQLUtils.h"
#include "OwnSQLCondition.h"
#include "TBrowserServices.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TField.h"
#include "TGConfigurationContainer.h"

#include <QBuffer>

namespace {

const QString kActual = QStringLiteral("actualFilter");
const QString kOnlyUser = QStringLiteral("OnlyUserFilters");
const QString kPublishRight = QStringLiteral("Publish_Filters");
const QString kNoOwnConditionRight = QStringLiteral("Na vlastní SQL podmínky ve filtrech nemáte právo!");

TBrowserServices &services()
{
    return TBrowserServices::instance();
}

// Every access to the table goes through here, so a program without a connection gets a readable
// error instead of a null dereference.
TConnection &connection()
{
    TConnection *c = services().connection();
    if (!c)
        throw TGException(QStringLiteral("Filtry seznamu nejsou dostupné: program nemá spojení s databází!"));
    return *c;
}

// ":p0", ":p1" ... for the values in order.
QString numbered(QString sql)
{
    // "(a = ?) and (b = ?)" becomes "(a = :p0) and (b = :p1)". The search goes on after the
    // inserted name. Each question mark counts as a placeholder, so the statement text must not
    // hold one for any other purpose.
    int n = 0;
    for (int i = sql.indexOf(u'?'); i >= 0; i = sql.indexOf(u'?', i)) {
        const QString name = QStringLiteral(":p") + QString::number(n++);
        sql.replace(i, 1, name);
        i += int(name.size());
    }
    return sql;
}

// The value at index i goes to parameter "p" + i, so the list must follow the order of the
// question marks and match their number.
void bind(TDataSet &query, const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i)
        query.parameters().paramByName(QStringLiteral("p") + QString::number(i)).setValue(values.at(i));
}

QByteArray bytesOf(const TGConfigurationContainer &filter)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    filter.saveToStream(buffer);
    return bytes;
}

} // namespace

// The list key is cut to 40 characters once, here, so that storing, searching and the check of
// imported files all use the same shortened key. The data set may be null, which leaves
// GetFilterCondition empty, and so may the settings, which leaves no current filter remembered.
TBrowserFilter::TBrowserFilter(const QString &tableName, int typeNumber, const QString &listKey, TDataSet *dataSet,
                               TGConfigurationContainer *settings)
    : m_table(tableName), m_typeNumber(typeNumber), m_listKey(listKey.left(40)), m_dataSet(dataSet),
      m_settings(settings)
{
}

QString TBrowserFilter::commonCondition() const
{
    return QStringLiteral("(applicationID = ?) and (TypeNumber = ?) and (BrowserClassName = ?)");
}

// The order matches the three question marks of commonCondition(); change the two together.
QVariantList TBrowserFilter::commonValues() const
{
    return {services().applicationID(), m_typeNumber, m_listKey};
}

// Returns a further "and" term and appends its value, so the term must stand after all question
// marks whose values are already in the list. With a security type other than 2 nothing is
// restricted.
QString TBrowserFilter::visibility(QVariantList &values) const
{
    if (services().securityType() != 2)
        return {};
    // This is asked before the administrator test, so an administrator who turns the switch on
    // also sees only their own filters.
    if (onlyUserFilters()) {
        values.append(services().userName());
        return QStringLiteral(" and (UserName = ?)");
    }
    if (services().isAdministrator())
        return {};
    values.append(services().userName());
    return QStringLiteral(" and ((UserName = ?) or (GPublic = 1))");
}

int TBrowserFilter::GetFilterNames(QStringList &names) const
{
    QVariantList values = commonValues();
    const QString sql = QStringLiteral("select FilterName from ") + m_table + QStringLiteral(" where ")
        + commonCondition() + visibility(values) + QStringLiteral(" order by ")
        + nameOrderItem(connection(), QStringLiteral("FilterName"));
    TDataSet query(&connection());
    query.setReadOnly(true);
    query.setSQL(numbered(sql));
    bind(query, values);
    query.open();
    for (query.first(); !query.eof(); query.next()) {
        const QString name = query.field(0)->asString().trimmed();
        // Filters of different owners may share a name; it is listed once.
        if (!names.contains(name))
            names.append(name);
    }
    // The index counts from the start of the caller's list, including names that were in it before
    // the call. A remembered name that is not in the list gives -1.
    return int(names.indexOf(GetActualFilterName()));
}

QString TBrowserFilter::GetActualFilterName() const
{
    return m_settings ? m_settings->currentGetStringDefault(kActual, QString()) : QString();
}

void TBrowserFilter::SetActualFilterName(const QString &name)
{
    if (m_settings)
        m_settings->currentSetStringDefault(kActual, name.trimmed(), QString());
}

bool TBrowserFilter::onlyUserFilters() const
{
    return m_settings && m_settings->currentGetBooleanDefault(kOnlyUser, false);
}

void TBrowserFilter::setOnlyUserFilters(bool on)
{
    if (m_settings)
        m_settings->currentSetBooleanDefault(kOnlyUser, on, false);
}

bool TBrowserFilter::loadFilter(const QString &name, TGConfigurationContainer &filter, QString *owner) const
{
    QVariantList values = commonValues();
    // The name must be appended before visibility() adds its own value, because its question mark
    // comes first in the statement.
    values.append(name.trimmed());
    const QString sql = QStringLiteral("select FilterCCF, UserName from ") + m_table + QStringLiteral(" where ")
        + commonCondition() + QStringLiteral(" and (FilterName = ?)") + visibility(values);
    TDataSet query(&connection());
    query.setReadOnly(true);
    query.setSQL(numbered(sql));
    bind(query, values);
    query.open();
    // A filter that exists but is hidden from the user ends here just like one that does not
    // exist; the container and owner are left untouched.
    if (query.isEmpty())
        return false;
    query.first();
    loadFromBlobField(filter, *query.field(0));
    if (owner)
        *owner = query.field(1)->asString().trimmed();
    return true;
}

TFilterSQLContext TBrowserFilter::sqlContext() const
{
    TFilterSQLContext context;
    context.dialect = services().dialect();
    context.connection = services().connection();
    context.structure = services().structure();
    context.rangeCondition = [](const QString &column, const QString &range, TDBFieldKind kind) {
        return services().restrictionToSQLCondition(column, range, kind);
    };
    // Without a data set the set of unreadable columns stays empty.
    if (m_dataSet)
        context.unreadableColumns = unreadableColumns(*m_dataSet);
    return context;
}

// One of the two rights is enough, so a filter by an entitled owner also works for a user who may
// not write such conditions.
bool TBrowserFilter::ownConditionsCountOf(const QString &owner)
{
    return services().mayDefineOwnConditions(services().userName()) || services().mayDefineOwnConditions(owner);
}

// Gathers names in three steps: the data set's own fields, the table columns it reads, and the
// names its statement gives to those already found. The last step needs the result of the first
// two. Names from the first two steps are put in upper case, so a lookup must use upper case too.
QSet<QString> TBrowserFilter::unreadableColumns(TDataSet &dataSet)
{
    QSet<QString> names;
    const TDBStructure *structure = services().structure();
    for (int i = 0; i < dataSet.fieldCount(); ++i)
        if (!services().fieldReadRight(*dataSet.field(i)))
            names.insert(dataSet.field(i)->fieldName().toUpper());
    forEachColumnReadBy(dataSet, structure, [&](const QString &table, const QString &column, TDBFieldKind, int) {
        if (!services().effectiveFieldReadRight(table, column))
            names.insert(column.toUpper());
    });
    // The last step reads the statement's text and the platform of its connection, so it is
    // limited to text commands with a connection.
    const bool statement = dataSet.commandType() == TDataSet::TCommandType::Text && dataSet.connection();
    // And the names under which the statement passes such a column on.
    if (statement && !names.isEmpty()) {
        try {
            names.unite(namesGivenToColumns(dataSet.sql(), getDBPlatformOfDataSet(dataSet), names));
        } catch (const TGException &) {
        }
    }
    return names;
}

TOwnConditionColumns TBrowserFilter::ownConditionColumns(TDataSet &dataSet)
{
    return ownConditionColumnsOf(dataSet, services().structure());
}

QString TBrowserFilter::GetFilterCondition(const QString &name, const TGConfigurationContainer *parameters,
                                           OwnConditionSource *source) const
{
    // The source is reset first and filled in only after the condition was built, so an early
    // return or an exception never leaves the caller with values from an earlier filter.
    if (source)
        *source = OwnConditionSource{};
    if (name.trimmed().isEmpty() || !m_dataSet)
        return {};
    TGConfigurationContainer filter;
    QString owner;
    if (!loadFilter(name, filter, &owner))
        return {};
    const bool holdsOwnCondition = filterHoldsOwnCondition(filter);
    // An own condition counts only when the user may write one, or its owner may:
    // a filter stored or published by someone without the right applies nothing.
    if (holdsOwnCondition && !ownConditionsCountOf(owner))
        throw EFilterConditionError(
            QStringLiteral("Filtr \"%1\" obsahuje vlastní SQL podmínku a jeho vlastník \"%2\" nemá právo vlastní "
                           "SQL podmínky definovat!")
                .arg(name.trimmed(), owner));
    const QString condition = GetFilterSQLCondition(*m_dataSet, filter, parameters, sqlContext());
    if (source)
        *source = OwnConditionSource{holdsOwnCondition, owner};
    // The parentheses let the caller join the condition with others by "and" even if it holds an
    // OR at its top level.
    return condition.isEmpty() ? QString() : u'(' + condition + u')';
}

// Under security type 2 the rows follow the same visibility as the filter menu. Otherwise only
// rows stored under the fixed user name "¤" are listed. Rows are ordered by filter name and then
// by owner, as the same name may occur under several owners.
QList<TBrowserFilter::Row> TBrowserFilter::windowRows() const
{
    QVariantList values = commonValues();
    QString condition = commonCondition();
    if (services().securityType() == 2) {
        condition += visibility(values);
    } else {
        condition += QStringLiteral(" and (UserName = ?)");
        values.append(QStringLiteral("¤"));
    }
    TDataSet query(&connection());
    query.setReadOnly(true);
    query.setSQL(numbered(QStringLiteral("select UserName, FilterName, GPublic from ") + m_table
                          + QStringLiteral(" where ") + condition + QStringLiteral(" order by ")
                          + nameOrderItem(connection(), QStringLiteral("FilterName")) + QStringLiteral(", ")
                          + nameOrderItem(connection(), QStringLiteral("UserName"))));
    bind(query, values);
    query.open();
    QList<Row> rows;
    for (query.first(); !query.eof(); query.next())
        rows.append({query.field(0)->asString().trimmed(), query.field(1)->asString().trimmed(),
                     !query.field(2)->isNull() && query.field(2)->asInteger() == 1});
    return rows;
}

// Finds the row by its exact owner and name and applies no visibility rule, unlike loadFilter.
void TBrowserFilter::loadRow(const Row &row, TGConfigurationContainer &filter) const
{
    QVariantList values = commonValues();
    values << row.userName << row.filterName;
    TDataSet query(&connection());
    query.setReadOnly(true);
    query.setSQL(numbered(QStringLiteral("select FilterCCF from ") + m_table + QStringLiteral(" where ")
                          + commonCondition() + QStringLiteral(" and (UserName = ?) and (FilterName = ?)")));
    bind(query, values);
    query.open();
    // Cleared before the test, so a row deleted in the meantime gives an empty container, not the
    // caller's previous contents.
    filter.currentClear();
    if (!query.isEmpty()) {
        query.first();
        loadFromBlobField(filter, *query.field(0));
    }
}

// Only the user's own rows count; a published filter of another owner does not take the name.
bool TBrowserFilter::nameTaken(const QString &name) const
{
    QVariantList values = commonValues();
    values << services().userName() << name.trimmed();
    TDataSet query(&connection());
    query.setReadOnly(true);
    query.setSQL(numbered(QStringLiteral("select FilterName from ") + m_table + QStringLiteral(" where ")
                          + commonCondition() + QStringLiteral(" and (UserName = ?) and (FilterName = ?)")));
    bind(query, values);
    query.open();
    return !query.isEmpty();
}

// Under security type 2 a user who is no administrator may change only their own rows, compared
// without regard to case: "NOVAK" owns the rows of "novak".
bool TBrowserFilter::mayChange(const Row &row) const
{
    if (services().securityType() != 2 || services().isAdministrator())
        return true;
    return row.userName.compare(services().userName(), Qt::CaseInsensitive) == 0;
}

bool TBrowserFilter::mayPublish(const Row &row) const
{
    if (services().securityType() != 2 || services().isAdministrator())
        return true;
    // Owning the filter is not enough: publishing also needs the custom right.
    return mayChange(row) && services().customRight(kPublishRight);
}

bool TBrowserFilter::maySave(const Row &row) const
{
    // Security type plays no part here, unlike in mayChange: outside type 2 a row of another owner
    // may be changed but not saved, except by an administrator.
    return services().isAdministrator() || row.userName.compare(services().userName(), Qt::CaseInsensitive) == 0;
}

void TBrowserFilter::checkOwnConditionRight(const TGConfigurationContainer &filter) const
{
    // The logged-in user's right decides, even when the row to be stored belongs to someone else.
    if (filterHoldsOwnCondition(filter) && !services().mayDefineOwnConditions(services().userName()))
        throw EFilterConditionError(kNoOwnConditionRight);
}

// The new row belongs to the logged-in user. The right is checked before the statement runs, so a
// refused filter leaves the table unchanged.
void TBrowserFilter::insertFilter(const QString &name, const TGConfigurationContainer &filter, bool isPublic)
{
    checkOwnConditionRight(filter);
    connection().execute(QStringLiteral("insert into ") + m_table
                             + QStringLiteral(" (applicationID, UserName, TypeNumber, BrowserClassName, FilterName, "
                                              "FilterCCF, GPublic) values (:a, :u, :t, :b, :n, :f, :p)"),
                         {services().applicationID(), services().userName(), m_typeNumber, m_listKey, name.trimmed(),
                          bytesOf(filter), isPublic ? 1 : 0});
}

void TBrowserFilter::updateFilter(const Row &row, const TGConfigurationContainer &filter)
{
    checkOwnConditionRight(filter);
    // Only the container is replaced; owner, name and publication stay. The values follow the
    // order of the placeholders in the statement, which is why the container comes first.
    connection().execute(QStringLiteral("update ") + m_table
                             + QStringLiteral(" set FilterCCF = :f where applicationID = :a and TypeNumber = :t and "
                                              "BrowserClassName = :b and UserName = :u and FilterName = :n"),
                         {bytesOf(filter), services().applicationID(), m_typeNumber, m_listKey, row.userName,
                          row.filterName});
}

void TBrowserFilter::renameFilter(const Row &row, const QString &newName)
{
    // The old name is part of the row's address, so the caller's Row no longer finds the filter
    // after this and must be read again.
    connection().execute(QStringLiteral("update ") + m_table
                             + QStringLiteral(" set FilterName = :nn where applicationID = :a and TypeNumber = :t and "
                                              "BrowserClassName = :b and UserName = :u and FilterName = :n"),
                         {newName.trimmed(), services().applicationID(), m_typeNumber, m_listKey, row.userName,
                          row.filterName});
    // The current filter is remembered by name alone, so the remembered name has to follow the
    // rename. Another owner's filter of the same name must not move it, hence the test of the
    // user.
    if (GetActualFilterName() == row.filterName && row.userName == services().userName())
        SetActualFilterName(newName);
}

void TBrowserFilter::deleteFilter(const Row &row)
{
    // The remembered current name is not touched. If no visible filter bears it afterwards,
    // GetFilterNames answers -1 and GetFilterCondition gives an empty condition.
    connection().execute(QStringLiteral("delete from ") + m_table
                             + QStringLiteral(" where applicationID = :a and TypeNumber = :t and BrowserClassName = :b "
                                              "and UserName = :u and FilterName = :n"),
                         {services().applicationID(), m_typeNumber, m_listKey, row.userName, row.filterName});
}

void TBrowserFilter::setPublic(const Row &row, bool isPublic)
{
    // The right is needed in both directions, to publish and to withdraw, and is tested here
    // before the table is touched.
    if (!mayPublish(row))
        throw TGException(QStringLiteral("Na zveřejňování filtrů nemáte právo!"));
    connection().execute(QStringLiteral("update ") + m_table
                             + QStringLiteral(" set GPublic = :p where applicationID = :a and TypeNumber = :t and "
                                              "BrowserClassName = :b and UserName = :u and FilterName = :n"),
                         {isPublic ? 1 : 0, services().applicationID(), m_typeNumber, m_listKey, row.userName,
                          row.filterName});
}

void TBrowserFilter::saveToFile(const Row &row, const QString &fileName) const
{
    TGConfigurationContainer filter;
    loadRow(row, filter);
    // These marks go only into the local container, not into the table. loadFromFile reads them to
    // recognise the file and removes them again.
    filter.currentSetString(QStringLiteral("BrowserClassName"), m_listKey, true);
    filter.currentSetIntegerDefault(QStringLiteral("GPublic"), row.isPublic ? 1 : 0, 0);
    filter.currentSetString(QStringLiteral("FileType"), QStringLiteral("FILTER"), true);
    filter.saveToFile(fileName);
}

void TBrowserFilter::loadFromFile(const QString &fileName, const QString &name)
{
    TGConfigurationContainer filter;
    filter.loadFromFile(fileName);
    if (filter.currentGetStringDefault(QStringLiteral("FileType"), QString())
            .compare(QLatin1String("FILTER"), Qt::CaseInsensitive) != 0)
        throw TGException(QStringLiteral("Neplatný formát souboru!"));
    // Both sides are keys cut to 40 characters, as saveToFile writes the shortened one. The
    // comparison is exact, while that of the file type ignores case.
    if (filter.currentGetStringDefault(QStringLiteral("BrowserClassName"), QString()) != m_listKey)
        throw TGException(QStringLiteral("Filtr nepatří k této kategorii dat !"));
    const bool published = filter.currentGetIntegerDefault(QStringLiteral("GPublic"), 0) != 0;
    // The marks describe the file, not the filter, so they are taken out before the container is
    // checked and stored. The publication flag has to be read before this.
    for (const char *key : {"BrowserClassName", "GPublic", "FileType"})
        filter.currentDeleteItem(QString::fromLatin1(key));
    // A file may have been written where someone could read a column the
    // user may not: such a filter is not taken in (and would not run).
    if (m_dataSet)
        checkFilterReadsReadableColumns(*m_dataSet, filter, sqlContext());
    // mayPublish needs a row, and none exists yet. The ownership part of its test is not needed,
    // as the filter is stored as the user's own.
    const bool mayPublishOwn = services().securityType() != 2 || services().isAdministrator()
        || services().customRight(kPublishRight);
    // Without the right to publish, a filter marked as published is still stored, but as a private
    // one. insertFilter also makes the check for own SQL conditions.
    insertFilter(name, filter, published && mayPublishOwn);
}
