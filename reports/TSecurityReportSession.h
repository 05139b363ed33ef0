#pragma once
// The session of the running program for the reports: the security object
// answers for the user and his rights, the program gives its connection,
// application identifier, report variables and command-line switches.

#include "TReportSession.h"

#include <functional>
#include <memory>

class TSecurity;

class TSecurityReportSession : public TReportSession {
public:
    struct Program {
        TConnection *connection = nullptr;
        QString applicationID;
        // The data module's report-variables hook.
        std::function<void(TGConfigurationContainer &)> reportVariables;
        bool maintenance = false;
        std::function<void()> refreshDatabaseCache;
    };
    TSecurityReportSession(TSecurity &security, Program program);
    ~TSecurityReportSession() override;

    TConnection &connection() override;
    TConnection &readOnlyConnection() override;
    QString applicationID() const override { return m_program.applicationID; }
    QString userName() const override;
    int securityType() const override;
    bool isAdministrator() const override;
    // A right that is not registered is not granted.
    bool customRight(const QString &right) const override;
    bool fieldReadRight(const TField &field) const override;
    TGConfigurationContainer &userSettings() override;
    void storeUserSettings() override;
    void setReportVariables(TGConfigurationContainer &variables) override;
    bool maintenanceMode() const override { return m_program.maintenance; }
    // The language the user interface is shown in.
    QString uiLanguage() const override;
    void refreshDatabaseCache() override;

private:
    TSecurity &m_security;
    Program m_program;
    std::unique_ptr<TConnection> m_readOnly;
};
