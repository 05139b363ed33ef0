/*
 * Answers what the reports ask about the running program by passing the question on: user, rights
 * and user settings go to the security object, the rest to the values and hooks of the Program
 * structure. Both connections start from connection(), which raises when neither source has one,
 * so the read-only connection needs the ordinary one as well. The security object is held by
 * reference and must outlive the session.
 */
#include "TSecurityReportSession.h"

#include "DBSecurity.h"
#include "GTranslate.h"
#include "TConnection.h"
#include "TGConfigurationContainer.h"

#include <QCoreApplication>

TSecurityReportSession::TSecurityReportSession(TSecurity &security, Program program)
    : m_security(security), m_program(std::move(program))
{
}

TSecurityReportSession::~TSecurityReportSession() = default;

TConnection &TSecurityReportSession::connection()
{
    TConnection *c = m_program.connection ? m_program.connection : m_security.connection();
    if (!c)
        throw TGException(QCoreApplication::translate("TSecurityReportSession", "Program není připojen k databázi."));
    return *c;
}

TConnection &TSecurityReportSession::readOnlyConnection()
{
    // The read-only string is worked out anew on each call and compared with that of the kept
    // connection, so a change of database brings a fresh one. The replacement destroys the old
    // object, and references handed out earlier end with it.
    const QString readOnly = TConnection::readOnlyConnectionString(connection().connectionString());
    if (!m_readOnly || m_readOnly->connectionString() != readOnly)
        m_readOnly = std::make_unique<TConnection>(readOnly);
    return *m_readOnly;
}

QString TSecurityReportSession::userName() const
{
    return m_security.userName();
}

int TSecurityReportSession::securityType() const
{
    return m_security.typeOfSecurity();
}

bool TSecurityReportSession::isAdministrator() const
{
    return m_security.admin();
}

bool TSecurityReportSession::customRight(const QString &right) const
{
    try {
        return m_security.getCustomRight(right);
    } catch (const TGException &) {
        return false;
    }
}

bool TSecurityReportSession::fieldReadRight(const TField &field) const
{
    return m_security.getRightTFieldRead(&field);
}

TGConfigurationContainer &TSecurityReportSession::userSettings()
{
    if (!m_security.userSettings())
        throw TGException(QCoreApplication::translate("TSecurityReportSession", "Uživatel nemá nastavení."));
    return *m_security.userSettings();
}

void TSecurityReportSession::storeUserSettings()
{
    m_security.storeUserSettingCCFToDatabase();
}

void TSecurityReportSession::setReportVariables(TGConfigurationContainer &variables)
{
    // The hook is optional; calling an empty std::function would throw.
    if (m_program.reportVariables)
        m_program.reportVariables(variables);
}

QString TSecurityReportSession::uiLanguage() const
{
    return shownLanguage();
}

void TSecurityReportSession::refreshDatabaseCache()
{
    if (m_program.refreshDatabaseCache)
        m_program.refreshDatabaseCache();
}
