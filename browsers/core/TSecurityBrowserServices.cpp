/*
 * Answers the windows' questions about the user, rights and row restrictions by passing them on to
 * the security object at the moment they are asked. No answer is cached here, so each call
 * reflects what that object says then. A few methods adapt the result or the arguments: they
 * supply a fallback, turn an exception into a refusal, or translate a field into its table and
 * column.
 */
#include "TSecurityBrowserServices.h"

#include "BrowserScriptEvents.h"
#include "DBSecurity.h"
#include "RowRestriction.h"
#include "TDataSet.h"
#include "TField.h"

// The pointers are kept without being owned. The security object is used without a null test, so
// it must exist for as long as these services are used; the structure may be null.
TSecurityBrowserServices::TSecurityBrowserServices(TConnection *connection, TSecurity *security,
                                                   const TDBStructure *structure, const QString &applicationID)
    : m_connection(connection), m_security(security), m_structure(structure), m_applicationID(applicationID)
{
}

QString TSecurityBrowserServices::userName() const
{
    return m_security->userName();
}

QString TSecurityBrowserServices::userFirstName() const
{
    return m_security->firstName();
}

QString TSecurityBrowserServices::userLastName() const
{
    return m_security->surname();
}

TGConfigurationContainer *TSecurityBrowserServices::userSettings()
{
    // When the security object has no settings container, the base class supplies one.
    if (TGConfigurationContainer *c = m_security->userSettings())
        return c;
    return TBrowserServices::userSettings();
}

int TSecurityBrowserServices::securityType() const
{
    return m_security->typeOfSecurity();
}

bool TSecurityBrowserServices::isAdministrator() const
{
    return m_security->admin();
}

bool TSecurityBrowserServices::customRight(const QString &name) const
{
    try {
        return m_security->getCustomRight(name);
    } catch (const TSecurityException &) {
        return false;
    }
}

// Asks about the user named in the argument, who need not be the one logged in. Unlike in
// customRight(), an exception is not turned into false.
bool TSecurityBrowserServices::mayDefineOwnConditions(const QString &userName) const
{
    return m_security->getCustomRightOfUser(userName, QStringLiteral("Define_own_sql_conditions_in_filters"));
}

bool TSecurityBrowserServices::tableReadRight(const QString &table) const
{
    return m_security->getRightTableRead(table);
}

bool TSecurityBrowserServices::tableInsertRight(const QString &table) const
{
    return m_security->getRightTableInsert(table);
}

bool TSecurityBrowserServices::tableDeleteRight(const QString &table) const
{
    return m_security->getRightTableDelete(table);
}

bool TSecurityBrowserServices::fieldReadRight(const TField &field) const
{
    return m_security->getRightTFieldRead(&field);
}

bool TSecurityBrowserServices::fieldEditRight(const TField &field) const
{
    return m_security->getRightTFieldEdit(&field);
}

bool TSecurityBrowserServices::effectiveFieldReadRight(const QString &table, const QString &column) const
{
    return m_security->getEffectiveRightFieldRead(table, column);
}

QString TSecurityBrowserServices::tableRestrictionCondition(const QString &table) const
{
    return m_security->getTableRestrictionCondition(table);
}

std::shared_ptr<const TRestrictedTables> TSecurityBrowserServices::restrictedTables() const
{
    TRestrictedTables tables = m_security->getRestrictedTables();
    // A null pointer stands for "no restricted tables", so callers must test it before use.
    // Otherwise they share a constant copy that later changes of rights do not touch.
    return tables.isEmpty() ? nullptr : std::make_shared<const TRestrictedTables>(std::move(tables));
}

void TSecurityBrowserServices::checkRecordRestrictions(TDataSet &dataSet) const
{
    m_security->checkRecordRestrictions(dataSet);
}

void TSecurityBrowserServices::checkRecordRestrictionsOfTables(TDataSet &dataSet, const QStringList &tables) const
{
    m_security->checkRecordRestrictionsOfTables(dataSet, tables);
}

QString TSecurityBrowserServices::restrictionToSQLCondition(const QString &column, const QString &restriction,
                                                            TDBFieldKind kind) const
{
    // The security object works with field types, so the kind is converted first.
    return m_security->restrictionToSQLCondition(column, restriction, fieldTypeOfKind(kind));
}

bool TSecurityBrowserServices::isFieldValueInRestriction(const TField &field, const QString &item) const
{
    QString table, column;
    // The structure maps the field to its table and column. Without a structure, or when no column
    // is found, the field's own name serves as the column; with no structure the table stays
    // empty, so a field Jmeno is checked as column Jmeno of no table.
    if (m_structure)
        m_structure->getTableAndFieldNameFromField(&field, table, column);
    return m_security->isFieldValueInRestriction(&field, column.isEmpty() ? field.fieldName() : column, table, item);
}

std::unique_ptr<TBrowserScriptEvents> TSecurityBrowserServices::createScriptEvents(const QString &source,
                                                                                 const QStringList &codes)
{
    // The user name and the hook are taken as they are now, so the hook must be set before the
    // events are created.
    return makeScriptEvents(m_connection, m_applicationID, userName(), source, codes, m_variablesHook);
}
