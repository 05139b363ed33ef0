#pragma once
// One entry of the database list: a container in the application's
// configuration, named by the database's name, holding
//   "ConnectionStr"     binary: the connection string, scrambled
//   "ConnectionString"  older form, read only: plain text, or bytes in the
//                       older scrambled form
//   "MDBDatabasePath"   String: the SQLite file of the entry
//   "creationDateTime"  DateTime: when the entry was registered
// The object wraps the container without owning it. The connection string
// may hold a password: it is never logged, and shown only masked
// (maskedConnectionString).

#include "TDateTime.h"

#include <QString>

class TGConfigurationContainer;

class TDatabaseConnectionParameters {
public:
    explicit TDatabaseConnectionParameters(TGConfigurationContainer *entry) : m_entry(entry) {}

    TGConfigurationContainer *entry() const { return m_entry; }
    // Empty when the entry holds none, or on any failure while reading.
    QString getConnectionString() const;
    void setConnectionString(const QString &text);
    QString getMDBDatabasePath() const;
    // An empty path deletes the key.
    void setMDBDatabasePath(const QString &path);
    void setCreationDateTime(TDateTime time);

private:
    TGConfigurationContainer *m_entry;
};

// What stands for a password when a connection string is shown.
inline const QString kMaskedPassword = QStringLiteral("********");
// The connection string with every password value shown as kMaskedPassword.
QString maskedConnectionString(const QString &connectionString);
// An edited masked string: every password still shown as the mask takes the
// original's password again.
QString unmaskedConnectionString(const QString &edited, const QString &original);
