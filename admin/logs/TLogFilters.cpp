/*
 * Describes the filters of each log as data and turns those switched on into a parameterised SQL
 * condition. One index identifies a filter throughout: its definition, its switch and its value
 * sit at the same position. The condition must become part of a query first, and bindValues then
 * fills the parameters that the query really has. Both steps take the names from parameterName,
 * which is what keeps them in agreement.
 */
#include "TLogFilters.h"

#include "DBSQLUtils.h"
#include "DatabaseCollation.h"
#include "PublicVariables.h"
#include "SystemTableNames.h"
#include "TDataSet.h"
#include "TDateTime.h"
#include "TGConfigurationContainer.h"
#include "TParameters.h"

namespace {

TLogFilterDefinition applicationFilter()
{
    return {QStringLiteral("Aplikace"), QStringLiteral("Jen pro zvolenou aplikaci"), QStringLiteral("applicationID"),
            QStringLiteral("OmezeniNaIdentifikatorAplikace"), QStringLiteral("AktIdentifikatorAplikace")};
}

TLogFilterDefinition dateFilter()
{
    // The empty column marks this as the date filter, and the empty value key means that only its
    // switch is kept in the settings.
    return {QStringLiteral("Datum"), QStringLiteral("Jen pro zvolené datum"), QString(), QStringLiteral("OmezeniDatum"),
            QString()};
}

TLogFilterDefinition userFilter()
{
    return {QStringLiteral("Uživatel"), QStringLiteral("Jen pro zvoleného uživatele"), QStringLiteral("UserName"),
            QStringLiteral("OmezeniNaUzivatele"), QStringLiteral("AktUzivatel")};
}

} // namespace

TLogFilters::TLogFilters(TLogKind kind) : m_kind(kind), m_date(QDate::currentDate())
{
    // Both lists get one entry per definition, so every valid filter index works before load is
    // called.
    m_on.assign(definitions().size(), false);
    for (size_t i = 0; i < definitions().size(); ++i)
        m_values << QString();
}

QString TLogFilters::table() const
{
    return m_kind == TLogKind::EventLog ? SystemTableNames::SYS_LOG : SystemTableNames::SYS_DB_LOG;
}

const std::vector<TLogFilterDefinition> &TLogFilters::definitions() const
{
    // Each list is built once and lives until the program ends, so the returned reference stays
    // valid. The order is the meaning of the filter index: inserting an entry moves the ones after
    // it, for example the user filter from 3 to 4.
    static const std::vector<TLogFilterDefinition> eventLog = {
        applicationFilter(),
        dateFilter(),
        {QStringLiteral("Kategorie"), QStringLiteral("Jen pro zvolenou kategorii"), QStringLiteral("GCategory"),
         QStringLiteral("OmezeniNaKategorii"), QStringLiteral("AktKategorie")},
        userFilter(),
    };
    static const std::vector<TLogFilterDefinition> changeLog = {
        applicationFilter(),
        dateFilter(),
        {QStringLiteral("Událost"), QStringLiteral("Jen pro zvolený typ události"), QStringLiteral("GEventType"),
         QStringLiteral("OmezeniNaTypUdalosti"), QStringLiteral("AktTypUdalosti")},
        userFilter(),
        {QStringLiteral("Tabulka"), QStringLiteral("Jen pro zvolenou tabulku"), QStringLiteral("GTableName"),
         QStringLiteral("OmezeniNaTabulku"), QStringLiteral("AktTabulka")},
        {QStringLiteral("Zdroj"), QStringLiteral("Jen pro zvolený zdroj události"), QStringLiteral("GSrcDescription"),
         QStringLiteral("OmezeniNaZdroj"), QStringLiteral("AktZdroj")},
    };
    return m_kind == TLogKind::EventLog ? eventLog : changeLog;
}

void TLogFilters::load(const TGConfigurationContainer &settings)
{
    for (int i = 0; i < count(); ++i) {
        const TLogFilterDefinition &d = definitions()[size_t(i)];
        m_on[size_t(i)] = settings.currentGetBooleanDefault(d.switchKey, false);
        // A filter without a value key gets an empty value. The day in m_date is not touched by
        // loading.
        m_values[i] = d.valueKey.isEmpty() ? QString() : settings.currentGetStringDefault(d.valueKey, QString());
    }
}

void TLogFilters::store(TGConfigurationContainer &settings) const
{
    for (int i = 0; i < count(); ++i) {
        const TLogFilterDefinition &d = definitions()[size_t(i)];
        settings.currentSetBooleanDefault(d.switchKey, m_on[size_t(i)], false);
        if (!d.valueKey.isEmpty())
            settings.currentSetStringDefault(d.valueKey, m_values[i], QString());
    }
}

QString TLogFilters::parameterName(const TLogFilterDefinition &definition, int part)
{
    // The part matters only for the date, which needs two bounds. Any other filter has one
    // parameter named after its column, so UserName gives "LogFilter_UserName".
    if (definition.isDate())
        return part == 0 ? QStringLiteral("LogFilter_DateFrom") : QStringLiteral("LogFilter_DateTo");
    return QStringLiteral("LogFilter_") + definition.column;
}

QString TLogFilters::condition() const
{
    QStringList conditions;
    for (int i = 0; i < count(); ++i) {
        if (!m_on[size_t(i)])
            continue;
        const TLogFilterDefinition &d = definitions()[size_t(i)];
        // The range includes its start and excludes its end, so for 1 March 2024 it runs from
        // midnight that day up to midnight on 2 March. A row at 23:59:59.999 is still found,
        // whatever the precision of the time stamp.
        if (d.isDate())
            conditions << QStringLiteral("(GTimeStamp >= :%1) and (GTimeStamp < :%2)")
                              .arg(parameterName(d, 0), parameterName(d, 1));
        else
            conditions << QStringLiteral("%1 = :%2").arg(d.column, parameterName(d));
    }
    return joinSQLConditions(conditions);
}

void TLogFilters::bindValues(TParameters &parameters) const
{
    for (int i = 0; i < count(); ++i) {
        const TLogFilterDefinition &d = definitions()[size_t(i)];
        if (d.isDate()) {
            // The switches are not consulted here. A filter that is off has put no parameter into
            // the condition, so the lookup finds nothing and the filter is passed over.
            if (TParameter *from = parameters.findParam(parameterName(d, 0)))
                from->setValue(wallClockDateTime(m_date, QTime(0, 0)));
            // Adding a calendar day also carries over month and year ends: 31 December gives 1
            // January of the next year.
            if (TParameter *to = parameters.findParam(parameterName(d, 1)))
                to->setValue(wallClockDateTime(m_date.addDays(1), QTime(0, 0)));
        } else if (TParameter *parameter = parameters.findParam(parameterName(d))) {
            // An empty value is an empty text, never NULL.
            parameter->setValue(m_values[i].isNull() ? QStringLiteral("") : m_values[i]);
        }
    }
}

QStringList TLogFilters::distinctValues(TConnection &connection, int filter) const
{
    // An index out of range throws std::out_of_range instead of reading past the list.
    const TLogFilterDefinition &d = definitions().at(size_t(filter));
    if (d.isDate())
        return {};
    TDataSet query(&connection);
    query.setReadOnly(true);
    // The column and the table come from the fixed definitions, so no user input gets into this
    // statement.
    query.setSQLLines({QStringLiteral("select distinct ") + d.column, QStringLiteral("from ") + table(),
                       QStringLiteral("order by ") + nameOrderItem(connection, d.column)});
    query.open();
    QStringList values;
    for (query.first(); !query.eof(); query.next())
        values << PublicVariablesDetail::trimmedText(query.field(0)->asString());
    return values;
}
