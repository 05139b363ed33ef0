#pragma once
// The computers connected to the application's database, and the readable
// descriptions of computers (a mapping from computer name to description kept
// as the public blob variable "ComputerDescriptions").
//
// Where the connections are known:
//   SQLite      the connection rows every running copy of the programs of the
//               family keeps in SYS_VAR_CONTEXT (ConnectionRows.h): one per
//               copy, with its process id as "PID";
//   Firebird    MON$ATTACHMENTS: one row per attachment, the client's process
//               id as "PID";
//   SQL Server  sp_who: one row per connection to this database.
// The connections of this very program are marked as its own. An
// administrator may end another connection: on Firebird by deleting its
// attachment, on SQL Server by kill (the ids taken only as numbers), on SQLite
// by removing its row (a row left behind by a copy that ended without it).
// The program's own connections cannot be ended.

#include "DBPlatform.h"

#include <QList>
#include <QString>
#include <QStringList>

class TConnection;
class TGConfigurationContainer;

struct TConnectedComputer {
    QString computer;
    QString description;
    QString pid;        // the client's process id; empty when not known
    QString connection; // what ends it: the attachment id, spid or row name
    bool own = false;   // a connection of this very program
    bool operator==(const TConnectedComputer &) const = default;
};

namespace ComputerRoster {

// Whether the platform lists its connections at all.
bool isAvailable(TDBPlatformCode platform);
// Whether a connection can be ended there (the caller adds the
// administrator's condition).
bool canDisconnect(TDBPlatformCode platform);

// The connections, sorted by computer.
QList<TConnectedComputer> list(TConnection &connection, const TGConfigurationContainer &descriptions);
// The same without the program's own connections.
QList<TConnectedComputer> others(TConnection &connection);
// Ends a listed connection; raises TGException for one of the program's own,
// for an id that is not a whole positive number, and the database's error.
void disconnect(TConnection &connection, const TConnectedComputer &computer);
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
