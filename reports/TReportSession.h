#pragma once
// What the reports ask of the running program: the database connection and
// the application identifier, the logged-in user with his rights and his
// settings, the report variables of the data module, the command-line switch
// "maintenance" and the language of the user interface. The program installs
// one session when the user has logged in (the data module and the security
// object answer through it); tests install their own.

#include <QString>

class TConnection;
class TField;
class TGConfigurationContainer;
enum TDBPlatformCode : quint8;

class TReportSession {
public:
    virtual ~TReportSession() = default;

    // The installed session; raises when the program has none.
    static TReportSession &current();
    static bool installed();
    // Installs a session (borrowed; nullptr removes it). Answers the one it replaces.
    static TReportSession *install(TReportSession *session);

    virtual TConnection &connection() = 0;
    // The platform of that database: statements that users write for reports
    // are read as it reads them.
    virtual TDBPlatformCode sqlPlatform();
    // A connection on the same database that cannot change data, for report
    // queries and the queries of templates (opened on first use).
    virtual TConnection &readOnlyConnection() = 0;
    virtual QString applicationID() const = 0;

    // The logged-in user (upper case; "¤" for the implicit user).
    virtual QString userName() const = 0;
    // 0, 1 or 2.
    virtual int securityType() const = 0;
    virtual bool isAdministrator() const = 0;
    // True for an administrator and under security types other than 2.
    virtual bool customRight(const QString &right) const = 0;
    virtual bool fieldReadRight(const TField &field) const = 0;
    // The user's settings container and its storing into the database.
    virtual TGConfigurationContainer &userSettings() = 0;
    virtual void storeUserSettings() = 0;

    // The data module's report variables (user, separators, the firm, its logo
    // as a picture in the binary object "COMPANY_LOGO").
    virtual void setReportVariables(TGConfigurationContainer &variables) = 0;
    // The program runs with the switch "maintenance".
    virtual bool maintenanceMode() const = 0;
    // The language of the user interface ("cs", "sk_SK", "en").
    virtual QString uiLanguage() const = 0;
    // Makes the database's cache current after a window changed rows (nothing on most databases).
    virtual void refreshDatabaseCache() {}
};
