#pragma once
// The windows' services on the program's security object: the logged-in
// user, his settings, custom and table and column rights, row restrictions and
// the record check come from TSecurity; the connection, the structure
// definition and the application identifier from the program.

#include "TBrowserServices.h"
#include "TScriptManager.h"

class TSecurity;

class TSecurityBrowserServices : public TBrowserServices {
public:
    TSecurityBrowserServices(TConnection *connection, TSecurity *security, const TDBStructure *structure,
                             const QString &applicationID);

    TSecurity *security() const { return m_security; }
    // The values scripts of window events get (the data module's).
    void setScriptVariablesHook(TScriptVariablesHook hook) { m_variablesHook = std::move(hook); }

    TConnection *connection() const override { return m_connection; }
    QString applicationID() const override { return m_applicationID; }
    QString userName() const override;
    QString userFirstName() const override;
    QString userLastName() const override;
    const TDBStructure *structure() const override { return m_structure; }
    TGConfigurationContainer *userSettings() override;
    int securityType() const override;
    bool isAdministrator() const override;
    // An unregistered right is not granted.
    bool customRight(const QString &name) const override;
    bool mayDefineOwnConditions(const QString &userName) const override;
    bool tableReadRight(const QString &table) const override;
    bool tableInsertRight(const QString &table) const override;
    bool tableDeleteRight(const QString &table) const override;
    bool fieldReadRight(const TField &field) const override;
    bool fieldEditRight(const TField &field) const override;
    bool effectiveFieldReadRight(const QString &table, const QString &column) const override;
    QString tableRestrictionCondition(const QString &table) const override;
    std::shared_ptr<const TRestrictedTables> restrictedTables() const override;
    void checkRecordRestrictions(TDataSet &dataSet) const override;
    void checkRecordRestrictionsOfTables(TDataSet &dataSet, const QStringList &tables) const override;
    QString restrictionToSQLCondition(const QString &column, const QString &restriction,
                                      TDBFieldKind kind) const override;
    bool isFieldValueInRestriction(const TField &field, const QString &item) const override;
    std::unique_ptr<TBrowserScriptEvents> createScriptEvents(const QString &source, const QStringList &codes) override;

private:
    TConnection *m_connection;
    TSecurity *m_security;
    const TDBStructure *m_structure;
    QString m_applicationID;
    TScriptVariablesHook m_variablesHook;
};
