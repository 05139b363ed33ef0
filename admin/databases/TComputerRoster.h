#pragma once
// The computers connected to the application's database, and the readable
// descriptions of computers (a mapping from computer name to description kept
// as the public blob variable "ComputerDescriptions").
//
// Where the connections are known:
//   SQLite      the connection rows every running program of the family keeps
//               in SYS_VAR_CONTEXT (context "CONNECTION", one per computer);
//   Firebird    MON$ATTACHMENTS: one row per attachment, its id as "PID";
//   SQL Server  sp_who: one row per connection to this database.
// An administrator may end another connection on Firebird (by deleting its
// attachment) and on SQL Server (kill); the id is taken only as a number.

#include "DBPlatform.h"

#include <QList>
#include <QString>
#include <QStringList>

class TConnection;
class TGConfigurationContainer;

struct TConnectedComputer {
    QString computer;
    QString description;
    QString pid; // empty on SQLite
    bool operator==(const TConnectedComputer &) const = default;
};

namespace ComputerRoster {

// Whether the platform lists its connections at all.
bool isAvailable(TDBPlatformCode platform);
// Whether a connection can be ended there (the caller adds the
// administrator's condition).
bool canDisconnect(TDBPlatformCode platform);

// The connections, sorted by computer; a computer is listed once on SQLite.
QList<TConnectedComputer> list(TConnection &connection, const TGConfigurationContainer &descriptions);
// Ends the connection of the "PID" text; raises TGException for a text that
// is not a whole positive number, and the database's error otherwise.
void disconnect(TConnection &connection, const QString &pid);
// The statement that ends a SQL Server connection.
QString sqlServerKillStatement(qint64 pid);
// The id of a connection as a number; raises for anything else.
qint64 parseProcessId(const QString &pid);

} // namespace ComputerRoster

// The descriptions of computers: one String child per computer name
// (compared without regard to case).
class TComputerDescriptions {
public:
    explicit TComputerDescriptions(TGConfigurationContainer &container) : m_container(container) {}

    QList<QPair<QString, QString>> items() const;
    QString descriptionOf(const QString &computer) const;
    // Raises "Mapování popisu pro počítač: "<as typed>" již existuje!" when the
    // trimmed name is described already.
    void add(const QString &computer, const QString &description);
    void remove(const QString &computer);
    bool changed() const { return m_changed; }

private:
    TGConfigurationContainer &m_container;
    bool m_changed = false;
};
